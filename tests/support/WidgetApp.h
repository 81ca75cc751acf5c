#pragma once

// The process-wide QApplication of the widget tests and benchmarks, and
// waiting on its event loop.

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <functional>
#include <string>

namespace testsupport {

// Created on first use, under the name of that first call. Offscreen
// unless QT_QPA_PLATFORM names a platform, when offscreenByDefault.
inline QApplication &EnsureWidgetApp(const char *name, bool offscreenByDefault = true)
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static std::string program = name;
        static char *argv[] = { program.data(), nullptr };
        if (offscreenByDefault && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    return *qApp;
}

// Processes events until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace testsupport
