#pragma once

// The process-wide application object of the tests and benchmarks, created
// once, on first use, and waiting on its event loop. Targets that link
// QtWidgets get the QApplication as well.

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#ifdef QT_WIDGETS_LIB
#include <QtWidgets/QApplication>
#endif
#include <functional>
#include <string>

namespace testsupport {

namespace detail {

    // argv as the application object keeps it: alive for the whole process.
    inline char **Arguments(int &argc, const char *name)
    {
        static std::string program = name;
        static char *argv[] = { program.data(), nullptr };
        argc = 1;
        return argv;
    }

} // namespace detail

inline QCoreApplication &EnsureCoreApp(const char *name = "pintaro_tests")
{
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        new QCoreApplication(argc, detail::Arguments(argc, name));
    }
    return *QCoreApplication::instance();
}

#ifdef QT_WIDGETS_LIB
// Created under the name of the first call. Offscreen unless QT_QPA_PLATFORM
// names a platform, when offscreenByDefault.
inline QApplication &EnsureWidgetApp(const char *name, bool offscreenByDefault = true)
{
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        if (offscreenByDefault && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, detail::Arguments(argc, name));
    }
    return *qApp;
}
#endif

// Processes events (when there is an application object) until the
// condition holds or the time is up; false when it never held.
template <typename Condition> bool WaitFor(Condition condition, int ms = 5000)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Until the file exists, or the time is up.
inline bool WaitForFile(const QString &path, int ms = 5000)
{
    return WaitFor([&] { return QFileInfo::exists(path); }, ms);
}

} // namespace testsupport
