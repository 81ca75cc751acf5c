#pragma once

// The selection of the capture tool as plain arithmetic: a rectangle
// dragged out on the frozen screen picture, adjusted with eight handles or
// moved whole, and the cursor shape each point offers. All coordinates are
// picture pixels.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace pintaro {

enum class CaptureCursor { Arrow, SizeTopLeft, SizeTopRight, SizeVertical, SizeHorizontal, Move };

class TCaptureSelection
{
public:
    static constexpr int HandleReach = 3; // a handle is 7 x 7 pixels
    static constexpr int MinimumGap = 5; // what is left when an edge passes its opposite

    int SelLeft = 0, SelTop = 0, SelRight = 0, SelBottom = 0;
    bool Drawing = false;
    bool Fixed = false;
    bool ButtonDown = false;
    int Handle = 0; // 1 top-left, clockwise to 8 middle of the left edge; 0 none

    // Handle 1..8's point.
    QPoint HandlePoint(int handle) const;
    // The handle whose zone holds p, later handles winning; 0 for none.
    int HandleAt(QPoint p) const;

    void LeftPress(QPoint p);
    // True: close the tool (no rectangle yet); false: the rectangle is gone.
    bool RightPress();
    void MouseMove(QPoint p);
    void Release();

    // What a press at p would do, shown as the cursor while no button is held.
    CaptureCursor CursorAt(QPoint p) const;
    // A double click at p saves the rectangle.
    bool CanCapture(QPoint p) const { return Fixed && CursorAt(p) == CaptureCursor::Move; }
    QRect Area() const { return QRect(SelLeft, SelTop, SelRight - SelLeft, SelBottom - SelTop); }

private:
    void Normalise();
    void MoveHandle(QPoint p, int dx, int dy);
    QPoint m_origin;
    bool m_moving = false;
};

// Where the information panel goes when the mouse comes onto it: the other
// side of the screen.
int PanelLeftAfterHover(int panelLeft, int screenWidth);

// The pixels of one screen in a picture of the whole desktop. The picture
// covers the desktop's geometry; the geometries are in desktop
// coordinates, which a scale factor makes smaller than the pixels. Empty
// when the screen is not on the picture.
QRect ScreenPieceOfDesktop(const QSize &picturePixels, const QRect &desktop, const QRect &screen);

} // namespace pintaro
