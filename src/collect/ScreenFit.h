#pragma once

// Where a window stands on a desktop of one or several screens, without a
// window: fitting it into a screen's free area, and the place the user left
// it, as kept in the settings.

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <optional>

namespace pintaro {

// The window as close to wanted as the area allows: no larger than the
// area, moved the least distance that brings it wholly inside.
QRect FitOnScreen(const QRect &wanted, const QRect &area);

// A top-left corner as kept in the settings ("x,y"), and back; nothing for
// a text that is not two whole numbers.
QString PlaceToText(const QPoint &place);
std::optional<QPoint> PlaceFromText(const QString &text);

} // namespace pintaro
