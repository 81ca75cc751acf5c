/*
 * Computes the floating window's placement and look as pure functions of rectangles, screen
 * metrics and skin numbers. Docking takes two steps: DetectDockEdge or NearestDockEdge picks an
 * edge, then DockedPosition turns that edge and the revealed state into a top-left corner. The
 * entry animation, the instance offset and the skin tables are separate lookups.
 */
#include "session/FloatingWindow.h"

namespace pintaro {

namespace {

    // The pixels left showing when docked and hidden, and the gap between program copies in
    // InstanceOffset.
    constexpr int kStrip = 5;

    void AddSteps(QList<QPoint> &steps, int count, QPoint step)
    {
        for (int i = 0; i < count; ++i)
            steps.append(step);
    }

} // namespace

TDockEdge DetectDockEdge(const QRect &window, const TScreenMetrics &screen)
{
    if (window.left() <= screen.Left)
        return TDockEdge::Left;
    // The right edge uses MaxClientWidth with one pixel of slack: with Left 0 and MaxClientWidth
    // 1280, a 100-wide window at x 1180 ends at 1280, which is at least 1279.
    if (window.left() + window.width() >= screen.Left + screen.MaxClientWidth - 1)
        return TDockEdge::Right;
    if (window.top() <= screen.Top)
        return TDockEdge::Top;
    if (window.top() + window.height() >= screen.Top + screen.Height - 1)
        return TDockEdge::Bottom;
    return TDockEdge::None;
}

TDockEdge NearestDockEdge(const QRect &window, const TScreenMetrics &screen)
{
    // The distances follow the order of the TDockEdge values 1 to 4. A window past an edge gets a
    // negative distance and wins, and ties go to the earlier edge.
    const int distances[] = { window.x() - screen.Left,
        screen.Left + screen.MaxClientWidth - (window.x() + window.width()),
        window.y() - screen.Top, screen.Top + screen.Height - (window.y() + window.height()) };
    int nearest = 0;
    for (int i = 1; i < 4; ++i)
        if (distances[i] < distances[nearest])
            nearest = i;
    return TDockEdge(nearest + 1);
}

QPoint DockedPosition(
    TDockEdge edge, const QRect &window, const TScreenMetrics &screen, bool revealed)
{
    const int w = window.width(), h = window.height();
    QPoint place = window.topLeft();
    switch (edge) {
    case TDockEdge::None:
        break;
    case TDockEdge::Left:
        // Hidden, a 265-wide window sits at Left - 260, so only kStrip pixels stay on screen.
        place.setX(screen.Left + (revealed ? -kStrip : kStrip - w));
        break;
    case TDockEdge::Right:
        place.setX(screen.Left + (revealed ? screen.Width - w + kStrip : screen.Width - kStrip));
        break;
    case TDockEdge::Top:
        place.setY(screen.Top + (revealed ? -kStrip : kStrip - h));
        break;
    case TDockEdge::Bottom:
        place.setY(screen.Top + (revealed ? screen.Height - h : screen.Height - kStrip));
        break;
    }
    return place;
}

const QList<QPoint> &EntryAnimationSteps()
{
    static const QList<QPoint> steps = [] {
        QList<QPoint> list;
        AddSteps(list, 9, { 5, -5 });
        AddSteps(list, 9, { 3, -5 });
        AddSteps(list, 12, { -3, 5 });
        AddSteps(list, 8, { -5, -5 });
        return list;
    }();
    return steps;
}

int InstanceOffset(int instanceCount, int windowWidth)
{
    // Three copies of a 265-wide window: 2 * (265 + 5) = 540.
    return instanceCount > 1 ? (instanceCount - 1) * (windowWidth + kStrip) : 0;
}

bool SkinLayout(int skin, TSkinLayout &layout)
{
    switch (skin) {
    case 1:
        layout = { { 265, 43 }, { 0, 0 }, { 62, 0 }, { 124, 0 }, { 186, 0 }, { 252, 31 },
            { 62, 42 }, { 62, 42 }, { 12, 12 }, true, { 20, 16 }, 0xFFFFFF, false, 0 };
        return true;
    case 2:
        layout = { { 97, 85 }, { 4, 2 }, { 61, 56 }, { 61, 4 }, { 61, 30 }, { 84, 74 }, { 54, 56 },
            { 22, 22 }, { 10, 10 }, false, { 18, 61 }, 0x336699, true, 5 };
        return true;
    case 3:
        layout = { { 176, 48 }, { 5, 6 }, { 45, 6 }, { 85, 6 }, { 125, 6 }, { 160, 34 }, { 34, 34 },
            { 34, 34 }, { 12, 12 }, false, { 18, 61 }, 0x336699, false, 5 };
        return true;
    default:
        return false;
    }
}

int SkinFromSetting(const QString &value)
{
    // Text that is not a number gives 0, which falls back to skin 1 like any value outside 1 to 3.
    const int skin = value.trimmed().toInt();
    return skin >= 1 && skin <= 3 ? skin : 1;
}

int RadioOfSkin(int skin)
{
    // Skin 3 is on radio 1; a skin that is not in SkinOfRadio maps to radio 0.
    for (int radio = 0; radio < 3; ++radio)
        if (SkinOfRadio[radio] == skin)
            return radio;
    return 0;
}

} // namespace pintaro
