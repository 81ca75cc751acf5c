#pragma once

// One QApplication for the widget tests (offscreen unless a display is set).

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <functional>

inline QApplication &GuiApp()
{
    static int argc = 1;
    static char name[] = "gui_tests";
    static char *argv[] = { name, nullptr };
    if (!QApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    return *qApp;
}

// Processes events until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()> &condition, int ms = 5000)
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
