#pragma once

// One QApplication for the widget tests (offscreen unless a display is set).

#include "TestApp.h"

#include <QtGui/QImage>

inline QApplication &GuiApp()
{
    return testsupport::EnsureWidgetApp("gui_tests");
}

using testsupport::WaitFor;

// A picture large enough to show in the size of whatever loads it: a label
// or a document that stays small did not read it.
inline QString WriteBigPicture(const QString &path)
{
    QImage big(600, 600, QImage::Format_RGB32);
    big.fill(Qt::red);
    return big.save(path) ? path : QString();
}
