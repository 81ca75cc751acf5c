#include "platform/MemoryRelease.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pintaro {

void ReleaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

namespace {

    // Closing a window deletes its rows later (deferred deletes), so the
    // release waits a little and runs once for a burst of closes.
    class TReleaseOnClose : public QObject
    {
    public:
        TReleaseOnClose()
        {
            m_delay.setSingleShot(true);
            m_delay.setInterval(2000);
            connect(&m_delay, &QTimer::timeout, this, [] { ReleaseFreedMemory(); });
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Close && watched->isWidgetType())
                m_delay.start();
            return false;
        }

    private:
        QTimer m_delay;
    };

} // namespace

void InstallMemoryReleaseOnClose()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    auto *watcher = new TReleaseOnClose;
    watcher->setParent(app);
    app->installEventFilter(watcher);
}

} // namespace pintaro
