/*
 * Chooses how to capture the desktop from the session's environment, and on X11 reads the root
 * window into 32-bit 0xffRRGGBB pixels. GrabX11Screen opens its own display connection and sets an
 * error handler that ignores errors while it works. It fetches the whole root window as one XImage
 * and converts it either by a direct row copy or pixel by pixel through each colour mask.
 * X11Grabber wraps this synchronous grab in the ScreenGrabber interface.
 */
#include "platform/ScreenGrab.h"

#include <QtCore/QProcessEnvironment>
#include <QtCore/QSysInfo>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstring>

namespace pintaro {

using namespace Qt::StringLiterals;

ScreenGrabRoute ChooseScreenGrabRoute(const QProcessEnvironment &environment)
{
    const QString session = environment.value(u"XDG_SESSION_TYPE"_s).trimmed().toLower();
    // Wayland is checked first because such a session may also set DISPLAY for its compatibility
    // server.
    if (session == u"wayland" || !environment.value(u"WAYLAND_DISPLAY"_s).isEmpty())
        return ScreenGrabRoute::Portal;
    if (!environment.value(u"DISPLAY"_s).isEmpty())
        return ScreenGrabRoute::X11Screen;
    return ScreenGrabRoute::Unavailable;
}

namespace {

    // Returning 0 swallows the error, so the failing request's own return value tells
    // GrabX11Screen what went wrong.
    int IgnoreXError(Display *, XErrorEvent *)
    {
        return 0;
    }

    // The position of a colour mask's lowest bit and its width, to scale
    // any true-colour visual to 8 bits per channel.
    struct Channel
    {
        int Shift = 0;
        int Bits = 0;
        explicit Channel(unsigned long mask)
        {
            // A zero mask leaves Bits at 0, which GrabX11Screen treats as a visual without true
            // colour.
            if (!mask)
                return;
            // Example: the mask 0xf800 gives Shift 11 and Bits 5.
            while (!(mask & 1)) {
                mask >>= 1;
                ++Shift;
            }
            while (mask & 1) {
                mask >>= 1;
                ++Bits;
            }
        }
        quint32 Eight(unsigned long pixel) const
        {
            if (!Bits)
                return 0;
            // Example: for 5 bits, 31 scales to 31*255/31 = 255 and 16 to 16*255/31 = 131. A
            // 10-bit channel is shifted right by 2 to keep its top 8 bits.
            const unsigned long value = (pixel >> Shift) & ((1ul << Bits) - 1);
            return Bits >= 8 ? quint32(value >> (Bits - 8))
                             : quint32(value * 255 / ((1ul << Bits) - 1));
        }
    };

    TScreenPicture Failure(const QString &why)
    {
        TScreenPicture picture;
        picture.Result = TScreenPicture::Failed;
        picture.Error = why;
        return picture;
    }

    class X11Grabber final : public ScreenGrabber
    {
    public:
        explicit X11Grabber(QString displayName)
            : m_display(std::move(displayName))
        {
        }
        void Request(std::function<void(const TScreenPicture &)> done) override
        {
            // The grab is synchronous, so done runs before Request returns.
            done(GrabX11Screen(m_display));
        }

    private:
        QString m_display;
    };

} // namespace

TScreenPicture GrabX11Screen(const QString &displayName)
{
    const QByteArray name = displayName.toLocal8Bit();
    // An empty name passes null, which opens the display named by $DISPLAY.
    Display *display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display)
        return Failure(u"no X11 display"_s);
    // A root window that cannot be read (a restricted server) must not end
    // the program through Xlib's default error handler.
    const auto previous = XSetErrorHandler(IgnoreXError);
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes {};
    TScreenPicture picture;
    if (!XGetWindowAttributes(display, root, &attributes) || attributes.width <= 0
        || attributes.height <= 0) {
        picture = Failure(u"the X11 root window has no size"_s);
    } else if (XImage *image = XGetImage(display, root, 0, 0, unsigned(attributes.width),
                   unsigned(attributes.height), AllPlanes, ZPixmap)) {
        const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
        if (!red.Bits || !green.Bits || !blue.Bits) {
            picture = Failure(u"the X11 screen has no true-colour visual"_s);
        } else {
            picture.Result = TScreenPicture::Picture;
            picture.Width = image->width;
            picture.Height = image->height;
            // Allocates 4 bytes per pixel. The width is widened to qsizetype before multiplying,
            // so a large screen does not overflow int.
            picture.Pixels.resize(qsizetype(image->width) * image->height * 4);
            auto *out = reinterpret_cast<quint32 *>(picture.Pixels.data());
            // The usual 24-bit screen is already laid out as we want it, row by row.
            const bool asIs = image->bits_per_pixel == 32 && image->red_mask == 0xff0000
                && image->green_mask == 0xff00 && image->blue_mask == 0xff
                && image->byte_order
                    == (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? LSBFirst : MSBFirst);
            // Exactly one of the two loops runs, chosen by asIs. Each row starts at y *
            // bytes_per_line, which can be more than width * 4 when rows are padded.
            for (int y = 0; asIs && y < image->height; ++y) {
                const auto *row = reinterpret_cast<const quint32 *>(
                    image->data + qsizetype(y) * image->bytes_per_line);
                for (int x = 0; x < image->width; ++x)
                    *out++ = 0xff000000u | row[x];
            }
            for (int y = 0; !asIs && y < image->height; ++y) {
                for (int x = 0; x < image->width; ++x) {
                    // XGetPixel reads any depth and byte order, and the Channel scaling brings
                    // each colour to 8 bits.
                    const unsigned long pixel = XGetPixel(image, x, y);
                    *out++ = 0xff000000u | (red.Eight(pixel) << 16) | (green.Eight(pixel) << 8)
                        | blue.Eight(pixel);
                }
            }
        }
        XDestroyImage(image);
    } else {
        picture = Failure(u"the X11 server refused to hand out the screen"_s);
    }
    // XSync waits until every request above is answered, so any error from them arrives while
    // IgnoreXError is still set.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return picture;
}

std::unique_ptr<ScreenGrabber> MakeX11ScreenGrabber(const QString &displayName)
{
    return std::make_unique<X11Grabber>(displayName);
}

} // namespace pintaro
