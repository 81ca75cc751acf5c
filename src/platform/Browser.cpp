#include "platform/Browser.h"

#include <QtCore/QMutex>
#include <QtCore/QProcess>

namespace pintaro {
namespace {

    QMutex starterMutex;
    std::function<bool(const QString &, const QStringList &)> testStarter;

    bool Start(const QString &program, const QStringList &arguments)
    {
        {
            QMutexLocker lock(&starterMutex);
            if (testStarter)
                return testStarter(program, arguments);
        }
        return QProcess::startDetached(program, arguments);
    }

} // namespace

void SetProgramStarterForTests(std::function<bool(const QString &, const QStringList &)> starter)
{
    QMutexLocker lock(&starterMutex);
    testStarter = std::move(starter);
}

bool OpenUrlInBrowser(const QString &url, const QString &browserProgram)
{
    const QString address = url.trimmed();
    if (address.isEmpty() || address.startsWith(u'-'))
        return false;
    const QString browser = browserProgram.trimmed();
    if (!browser.isEmpty() && Start(browser, { address }))
        return true;
    return Start(QStringLiteral("xdg-open"), { address });
}

} // namespace pintaro
