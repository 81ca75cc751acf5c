#pragma once

// A picture of the whole desktop for the capture tool.
//
// On an X11 session the program reads the screen itself (the root window of
// the display). On a Wayland session no program may read the screen: the
// desktop's Screenshot portal takes the picture, after asking the user when
// the desktop wants to, and hands back a file. The choice follows the
// session's own variables; where neither way is open the capture tool tells
// the user so instead of showing an empty screen.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <functional>
#include <memory>

class QProcessEnvironment;

namespace pintaro {

enum class ScreenGrabRoute {
    X11Screen, // read the root window of $DISPLAY
    Portal, // ask the desktop's Screenshot portal over the session bus
    Unavailable, // no display the program can read
};

// Wayland when XDG_SESSION_TYPE says "wayland" or WAYLAND_DISPLAY is set
// (an X11 display beside it is the compatibility server, whose root window
// shows none of the native windows); else X11 when DISPLAY is set.
ScreenGrabRoute ChooseScreenGrabRoute(const QProcessEnvironment &environment);

// The outcome of one request for the desktop's picture. Exactly one of
// Pixels (read from the X server) or File (written by the portal) holds the
// picture when Result is Picture.
struct TScreenPicture
{
    enum Outcome { Picture, Cancelled, Failed };
    Outcome Result = Failed;
    int Width = 0;
    int Height = 0;
    QByteArray Pixels; // Width x Height pixels, 4 bytes each, 0xffRRGGBB in host order
    QString File; // a picture file
    QString Error; // why it failed, for the notice
};

// One way of taking the picture. Done runs exactly once, on the thread that
// called Request, possibly before Request returns.
class ScreenGrabber
{
public:
    virtual ~ScreenGrabber() = default;
    virtual void Request(std::function<void(const TScreenPicture &)> done) = 0;
};

// The root window of an X11 display (the default display when empty).
TScreenPicture GrabX11Screen(const QString &displayName = {});
std::unique_ptr<ScreenGrabber> MakeX11ScreenGrabber(const QString &displayName = {});

} // namespace pintaro
