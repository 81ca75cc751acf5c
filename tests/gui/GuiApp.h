#pragma once

// One QApplication for the widget tests (offscreen unless a display is set).

#include "WidgetApp.h"

inline QApplication &GuiApp()
{
    return testsupport::EnsureWidgetApp("gui_tests");
}

// Processes events until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()> &condition, int ms = 5000)
{
    return testsupport::WaitFor(condition, ms);
}
