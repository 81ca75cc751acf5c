/*
 * Implements the capture tool's selection as a small state machine driven by LeftPress, MouseMove
 * and Release, with RightPress to drop the rectangle or close the tool. Before a rectangle exists
 * (Fixed false), a press starts Drawing, moves set the right and bottom edges, and Release
 * normalises the corners and sets Fixed. Once fixed, a press picks a handle, an edge or the
 * interior, and each move shifts the chosen edges or the whole rectangle by the pointer's step
 * from m_origin. CursorAt uses the same hit tests to show what a press would do.
 */
#include "collect/CaptureSelection.h"

#include <algorithm>
#include <cstdlib>

namespace pintaro {

QPoint TCaptureSelection::HandlePoint(int handle) const
{
    // Middles drop the fraction towards the low side.
    const auto middle = [](int low, int high) {
        const int sum = low + high;
        // Plain division truncates towards zero, so a negative sum is lowered by one first to
        // round down: low -3 and high 0 give (-4)/2 = -2, which is floor(-1.5), not -1.
        return sum >= 0 ? sum / 2 : (sum - 1) / 2;
    };
    const int midX = middle(SelLeft, SelRight);
    const int midY = middle(SelTop, SelBottom);
    // Any number outside 1..8 gives the origin point.
    switch (handle) {
    case 1:
        return { SelLeft, SelTop };
    case 2:
        return { midX, SelTop };
    case 3:
        return { SelRight, SelTop };
    case 4:
        return { SelRight, midY };
    case 5:
        return { SelRight, SelBottom };
    case 6:
        return { midX, SelBottom };
    case 7:
        return { SelLeft, SelBottom };
    case 8:
        return { SelLeft, midY };
    default:
        return {};
    }
}

int TCaptureSelection::HandleAt(QPoint p) const
{
    int found = 0;
    // The loop never stops early, so where zones overlap on a small rectangle the highest number
    // wins: with left 0 and right 4, the point (2, 0) is within reach of handles 1, 2 and 3, and 3
    // is returned.
    for (int handle = 1; handle <= 8; ++handle) {
        const QPoint h = HandlePoint(handle);
        if (std::abs(p.x() - h.x()) <= HandleReach && std::abs(p.y() - h.y()) <= HandleReach)
            found = handle;
    }
    return found;
}

void TCaptureSelection::LeftPress(QPoint p)
{
    // Set on every press; MouseMove acts on a fixed rectangle only while it is set.
    ButtonDown = true;
    if (!Fixed) {
        // The press point becomes both corners; moves then drag the right and bottom corner, even
        // to the left of or above the start, until Release normalises.
        SelLeft = SelRight = p.x();
        SelTop = SelBottom = p.y();
        Drawing = true;
        return;
    }
    m_origin = p;
    // A press away from every handle grabs none, so it can never move an
    // edge grabbed earlier; on a plain edge it grabs that edge's handle.
    Handle = HandleAt(p);
    if (Handle == 0) {
        switch (CursorAt(p)) {
        case CaptureCursor::SizeHorizontal:
            // A point exactly on SelLeft means the left edge's middle handle 8; otherwise it is
            // the right edge's handle 4.
            Handle = p.x() == SelLeft ? 8 : 4;
            break;
        case CaptureCursor::SizeVertical:
            Handle = p.y() == SelTop ? 2 : 6;
            break;
        default:
            break;
        }
    }
    // Only a strictly interior press moves the whole rectangle; a press outside leaves Handle 0
    // and m_moving false, so later moves change nothing.
    m_moving = Handle == 0 && CursorAt(p) == CaptureCursor::Move;
}

bool TCaptureSelection::RightPress()
{
    // With no fixed rectangle, even while drawing, nothing is reset and the caller is told to
    // close the tool.
    if (!Fixed)
        return true;
    SelLeft = SelTop = SelRight = SelBottom = 0;
    Fixed = false;
    Drawing = false;
    Handle = 0;
    m_moving = false;
    return false;
}

void TCaptureSelection::MouseMove(QPoint p)
{
    if (Drawing) {
        SelRight = p.x();
        SelBottom = p.y();
        return;
    }
    if (!ButtonDown || !Fixed)
        return;
    const int dx = p.x() - m_origin.x();
    const int dy = p.y() - m_origin.y();
    // The origin follows the pointer, so each move applies only the step since the previous move.
    m_origin = p;
    if (Handle != 0)
        MoveHandle(p, dx, dy);
    else if (m_moving) {
        SelLeft += dx;
        SelRight += dx;
        SelTop += dy;
        SelBottom += dy;
    }
}

void TCaptureSelection::MoveHandle(QPoint p, int dx, int dy)
{
    // A middle handle moves its edge only while the pointer is within the rectangle's span along
    // that edge; corner handles always move both edges.
    const bool betweenLeftAndRight = p.x() >= SelLeft && p.x() <= SelRight;
    const bool betweenTopAndBottom = p.y() >= SelTop && p.y() <= SelBottom;
    bool left = false, top = false, right = false, bottom = false;
    switch (Handle) {
    case 1:
        left = top = true;
        break;
    case 2:
        top = betweenLeftAndRight;
        break;
    case 3:
        right = top = true;
        break;
    case 4:
        right = betweenTopAndBottom;
        break;
    case 5:
        right = bottom = true;
        break;
    case 6:
        bottom = betweenLeftAndRight;
        break;
    case 7:
        left = bottom = true;
        break;
    case 8:
        left = betweenTopAndBottom;
        break;
    default:
        break;
    }
    if (left) {
        SelLeft += dx;
        // An edge pushed onto or past its opposite stops MinimumGap short of it: left 100, right
        // 110 and dx 20 give 120, clamped to 105.
        if (SelLeft >= SelRight)
            SelLeft = SelRight - MinimumGap;
    }
    if (right) {
        SelRight += dx;
        if (SelRight <= SelLeft)
            SelRight = SelLeft + MinimumGap;
    }
    if (top) {
        SelTop += dy;
        if (SelTop >= SelBottom)
            SelTop = SelBottom - MinimumGap;
    }
    if (bottom) {
        SelBottom += dy;
        if (SelBottom <= SelTop)
            SelBottom = SelTop + MinimumGap;
    }
}

void TCaptureSelection::Release()
{
    ButtonDown = false;
    m_moving = false;
    // Ending a drag on a fixed rectangle only clears the button state; Handle stays until the next
    // press recomputes it.
    if (!Drawing)
        return;
    // Normalise makes left at most right and top at most bottom, which the handle and clamp
    // arithmetic assume.
    Normalise();
    Drawing = false;
    Fixed = true;
}

void TCaptureSelection::Normalise()
{
    if (SelLeft > SelRight)
        std::swap(SelLeft, SelRight);
    if (SelTop > SelBottom)
        std::swap(SelTop, SelBottom);
}

CaptureCursor TCaptureSelection::CursorAt(QPoint p) const
{
    // No handle or move shape is offered until the rectangle is fixed.
    if (!Fixed)
        return CaptureCursor::Arrow;
    switch (HandleAt(p)) {
    case 1:
    case 5:
        return CaptureCursor::SizeTopLeft;
    case 3:
    case 7:
        return CaptureCursor::SizeTopRight;
    case 2:
    case 6:
        return CaptureCursor::SizeVertical;
    case 4:
    case 8:
        return CaptureCursor::SizeHorizontal;
    default:
        break;
    }
    const bool withinX = p.x() >= SelLeft && p.x() <= SelRight;
    const bool withinY = p.y() >= SelTop && p.y() <= SelBottom;
    // Points exactly on an edge line, within its span, resize that edge; LeftPress maps them to
    // that edge's middle handle.
    if (withinY && (p.x() == SelLeft || p.x() == SelRight))
        return CaptureCursor::SizeHorizontal;
    if (withinX && (p.y() == SelTop || p.y() == SelBottom))
        return CaptureCursor::SizeVertical;
    // The strict comparisons leave the border out of the interior, so the border never offers a
    // move.
    if (p.x() > SelLeft && p.x() < SelRight && p.y() > SelTop && p.y() < SelBottom)
        return CaptureCursor::Move;
    return CaptureCursor::Arrow;
}

int PanelLeftAfterHover(int panelLeft, int screenWidth)
{
    // Any position other than 5 sends the panel back to 5: on a 1920-wide screen it goes 5, 1757,
    // 5.
    return panelLeft == 5 ? screenWidth - 163 : 5;
}

QRect ScreenPieceOfDesktop(const QSize &picturePixels, const QRect &desktop, const QRect &screen)
{
    if (desktop.isEmpty() || picturePixels.isEmpty())
        return {};
    // Per-axis scale from desktop coordinates to picture pixels: a 3840-pixel picture of a
    // 1920-wide desktop gives 2.
    const double sx = double(picturePixels.width()) / desktop.width();
    const double sy = double(picturePixels.height()) / desktop.height();
    // A 1920x1080 desktop at (0, 0), a 3840x2160 picture and a screen at (960, 0) sized 960x1080
    // give the piece at (1920, 0) sized 1920x2160.
    const QRect piece(QPoint(qRound((screen.left() - desktop.left()) * sx),
                          qRound((screen.top() - desktop.top()) * sy)),
        QSize(qRound(screen.width() * sx), qRound(screen.height() * sy)));
    // Clipping to the picture trims a screen that lies partly off it and empties one wholly off
    // it.
    return piece.intersected(QRect(QPoint(0, 0), picturePixels));
}

} // namespace pintaro
