/*
 * Keeps a window's rectangle inside a screen area, and converts the saved top-left corner to and
 * from its "x,y" settings text.
 */
#include "collect/ScreenFit.h"

#include <QtCore/QStringList>
#include <algorithm>

namespace pintaro {

QRect FitOnScreen(const QRect &wanted, const QRect &area)
{
    // An empty area gives no bounds, so the wanted rectangle is returned unchanged.
    if (area.isEmpty())
        return wanted;
    const int width = std::min(wanted.width(), area.width());
    const int height = std::min(wanted.height(), area.height());
    // The clamp range is left through left plus the spare width. For area (0,0,1920,1080) and
    // wanted (1800,100,400,300), x is held to 0..1520 and becomes 1520. A window as wide as the
    // area gets x equal to left.
    const int x = std::clamp(wanted.x(), area.left(), area.left() + area.width() - width);
    const int y = std::clamp(wanted.y(), area.top(), area.top() + area.height() - height);
    return { x, y, width, height };
}

QString PlaceToText(const QPoint &place)
{
    return QString::number(place.x()) + u',' + QString::number(place.y());
}

std::optional<QPoint> PlaceFromText(const QString &text)
{
    // "10,20,30" or "10" give a part count other than two, and so nothing. Negative numbers are
    // accepted, for screens left of or above the primary one.
    const QStringList parts = text.split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    bool xOk = false, yOk = false;
    // Blanks around each number are trimmed, so "10, 20" reads as (10, 20).
    const int x = parts[0].trimmed().toInt(&xOk);
    const int y = parts[1].trimmed().toInt(&yOk);
    if (!xOk || !yOk)
        return std::nullopt;
    return QPoint(x, y);
}

} // namespace pintaro
