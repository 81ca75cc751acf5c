/*
 * Lists the top-level windows of an X11 desktop, front first, with their class, title, visibility
 * and process id, and collects the titles of their descendant windows, all through Xlib.
 * OpenDesktopWindowList opens the display named by DISPLAY, and X11WindowList owns that connection
 * until it is destroyed; the atoms it needs are interned once in its constructor. Each public call
 * installs an error handler that ignores X errors while the call runs, and ends with XSync, so
 * that errors from its requests arrive while that handler is still installed. Every property read
 * goes through ReadProperty, which owns the returned buffer and drops values of an unexpected
 * type.
 */
#include "platform/DesktopWindows.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <memory>

// Xlib last: its macros (None, Bool, Status ...) would clash with Qt headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pintaro {
namespace {

    // Windows come and go while they are read; a window that vanished
    // between the list and the read gives BadWindow, which must not end the
    // program (Xlib's default handler exits).
    int IgnoreXError(Display *, XErrorEvent *)
    {
        return 0;
    }

    // XSetErrorHandler is process-wide, so the previous handler is restored on every way out of
    // the scope, early returns included.
    class ScopedErrorHandler
    {
    public:
        ScopedErrorHandler()
            : previous(XSetErrorHandler(IgnoreXError))
        {
        }
        ~ScopedErrorHandler() { XSetErrorHandler(previous); }
        ScopedErrorHandler(const ScopedErrorHandler &) = delete;
        ScopedErrorHandler &operator=(const ScopedErrorHandler &) = delete;

    private:
        XErrorHandler previous;
    };

    struct XFreeDeleter
    {
        // Takes the Xlib buffers that ReadProperty and the XQueryTree and XGetWMName callers hold
        // in unique_ptr.
        void operator()(void *p) const
        {
            if (p)
                XFree(p);
        }
    };

    // One property of a window; empty when missing or of another type.
    struct Property
    {
        // The type the server reports for the property, which ReadProperty compares with the
        // requested one.
        Atom Type = 0;
        // 8, 16 or 32 bits per item, as the server reports it; callers check it before casting
        // Data.
        int Format = 0;
        // Number of items, not bytes.
        unsigned long Count = 0;
        std::unique_ptr<unsigned char, XFreeDeleter> Data;
    };

    // The length is counted in 32-bit units: 65536 × 4 bytes = 256 KiB. A longer value is cut off
    // here, and the rest is not read.
    constexpr long MaxPropertyLongs = 1 << 16; // 256 KiB: far above any title or list

    Property ReadProperty(Display *display, Window window, Atom name, Atom type)
    {
        Property property;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        // Reads from offset 0 and leaves the property on the window (delete is False).
        if (XGetWindowProperty(display, window, name, 0, MaxPropertyLongs, False, type,
                &property.Type, &property.Format, &property.Count, &after, &data)
                != Success
            || !data) {
            return {};
        }
        property.Data.reset(data);
        // On a type mismatch the buffer is already owned, and it is freed when this Property is
        // dropped.
        if (type != AnyPropertyType && property.Type != type)
            return {};
        return property;
    }

    class X11WindowList : public DesktopWindowList
    {
    public:
        explicit X11WindowList(Display *display)
            : display(display)
        {
            const char *names[] = { "_NET_CLIENT_LIST_STACKING", "_NET_WM_NAME", "UTF8_STRING",
                "_NET_WM_PID", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "WM_STATE" };
            // One round trip interns all seven names; with only_if_exists False, a missing atom is
            // created rather than returned as 0.
            Atom atoms[std::size(names)] = {};
            XInternAtoms(display, const_cast<char **>(names), int(std::size(names)), False, atoms);
            clientListStacking = atoms[0];
            netWmName = atoms[1];
            utf8String = atoms[2];
            netWmPid = atoms[3];
            netWmState = atoms[4];
            netWmStateHidden = atoms[5];
            wmState = atoms[6];
        }
        // The list owns the connection that OpenDesktopWindowList opened.
        ~X11WindowList() override { XCloseDisplay(display); }

        QList<DesktopWindow> TopLevelWindows() override
        {
            ScopedErrorHandler ignoreVanished;
            QList<DesktopWindow> windows;
            for (const Window id : FrontToBack())
                windows.append(Describe(id));
            // Waits for the server, so errors from the reads above reach the ignoring handler
            // before it is removed.
            XSync(display, False);
            return windows;
        }

        QList<WindowTextNode> ChildTexts(quint64 window) override
        {
            ScopedErrorHandler ignoreVanished;
            QList<WindowTextNode> texts = ChildTextsOf(Window(window), 0);
            XSync(display, False);
            return texts;
        }

    private:
        // The window manager's stacking order (bottom to top) turned round;
        // without one, the root's children that are mapped or managed.
        QList<Window> FrontToBack()
        {
            QList<Window> order;
            // The list runs from bottom to top; reading it backwards turns [A, B, C] into C, B, A,
            // with the topmost window first.
            const Property stacking
                = ReadProperty(display, DefaultRootWindow(display), clientListStacking, XA_WINDOW);
            if (stacking.Data && stacking.Format == 32) {
                // Xlib hands out format-32 items as C long values, so they are read as unsigned
                // long even on 64-bit systems.
                const auto *ids = reinterpret_cast<const unsigned long *>(stacking.Data.get());
                for (unsigned long i = stacking.Count; i > 0; --i)
                    order.append(Window(ids[i - 1]));
                return order;
            }
            Window root = 0, parent = 0;
            Window *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
                return order;
            std::unique_ptr<Window, XFreeDeleter> owned(children);
            // XQueryTree returns children from bottom to top, so this loop also walks from the end
            // to put the front window first.
            for (unsigned int i = count; i > 0; --i) {
                XWindowAttributes attributes;
                const Window id = children[i - 1];
                // Override-redirect windows bypass the window manager, so they are not treated as
                // top-level windows.
                if (!XGetWindowAttributes(display, id, &attributes) || attributes.override_redirect)
                    continue;
                // An unmapped window still counts when it carries WM_STATE, that is, when a window
                // manager manages it while it is iconified.
                if (attributes.map_state != IsUnmapped || HasWmState(id))
                    order.append(id);
            }
            return order;
        }

        bool HasWmState(Window id)
        {
            // WM_STATE is typed with its own atom, so the name is passed as the type as well.
            return ReadProperty(display, id, wmState, wmState).Data != nullptr;
        }

        DesktopWindow Describe(Window id)
        {
            DesktopWindow window;
            window.Id = id;
            // Both strings are allocated by Xlib when the call succeeds, and they are freed right
            // after conversion.
            XClassHint hint { nullptr, nullptr };
            if (XGetClassHint(display, id, &hint)) {
                window.InstanceName = QString::fromLocal8Bit(hint.res_name);
                window.ClassName = QString::fromLocal8Bit(hint.res_class);
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            window.Title = TitleOf(id);
            window.Visible = IsVisible(id);
            const Property pid = ReadProperty(display, id, netWmPid, XA_CARDINAL);
            // Pid stays 0 when the window sets no _NET_WM_PID.
            if (pid.Data && pid.Format == 32 && pid.Count > 0)
                window.Pid = qint64(*reinterpret_cast<const unsigned long *>(pid.Data.get()));
            return window;
        }

        QString TitleOf(Window id)
        {
            const Property utf8 = ReadProperty(display, id, netWmName, utf8String);
            // Only 8-bit UTF8_STRING data is taken as UTF-8; anything else falls back to WM_NAME.
            if (utf8.Data && utf8.Format == 8)
                return QString::fromUtf8(
                    reinterpret_cast<const char *>(utf8.Data.get()), qsizetype(utf8.Count));
            return LegacyName(id);
        }

        // WM_NAME in whatever encoding it was set: STRING (Latin-1),
        // COMPOUND_TEXT or UTF8_STRING, converted by Xlib.
        QString LegacyName(Window id)
        {
            XTextProperty text { nullptr, 0, 0, 0 };
            if (!XGetWMName(display, id, &text) || !text.value)
                return {};
            std::unique_ptr<unsigned char, XFreeDeleter> owned(text.value);
            // Plain STRING data is Latin-1 and is converted directly, without a round trip through
            // Xlib.
            if (text.encoding == XA_STRING && text.format == 8)
                return QString::fromLatin1(
                    reinterpret_cast<const char *>(text.value), qsizetype(text.nitems));
            char **list = nullptr;
            int count = 0;
            QString name;
            // A positive result counts characters that could not be converted, and the converted
            // rest is still used; only a negative result is dropped.
            if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && list) {
                // A name split into several strings is joined with no separator.
                for (int i = 0; i < count; ++i)
                    name += QString::fromUtf8(list[i]);
                XFreeStringList(list);
            }
            return name;
        }

        // Minimised windows are unmapped by the window manager or carry the
        // hidden state; windows on another desktop are unmapped too.
        bool IsVisible(Window id)
        {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, id, &attributes)
                || attributes.map_state != IsViewable) {
                return false;
            }
            const Property state = ReadProperty(display, id, netWmState, XA_ATOM);
            if (state.Data && state.Format == 32) {
                const auto *atoms = reinterpret_cast<const unsigned long *>(state.Data.get());
                for (unsigned long i = 0; i < state.Count; ++i) {
                    // Any _NET_WM_STATE_HIDDEN atom in the state list marks the window as hidden,
                    // whatever else the list holds.
                    if (Atom(atoms[i]) == netWmStateHidden)
                        return false;
                }
            }
            const Property icccm = ReadProperty(display, id, wmState, wmState);
            if (icccm.Data && icccm.Format == 32 && icccm.Count > 0) {
                // The first field of WM_STATE is the ICCCM state; IconicState marks a minimised
                // window.
                if (*reinterpret_cast<const unsigned long *>(icccm.Data.get()) == IconicState)
                    return false;
            }
            return true;
        }

        // Child windows rarely carry text on X11, but when they do it is
        // their name; a bounded depth keeps a deep toolkit tree cheap.
        QList<WindowTextNode> ChildTextsOf(Window id, int depth)
        {
            QList<WindowTextNode> nodes;
            // Depth 0 covers the given window's children, so at most six levels below it are read.
            if (depth >= 6)
                return nodes;
            Window root = 0, parent = 0;
            Window *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, id, &root, &parent, &children, &count))
                return nodes;
            std::unique_ptr<Window, XFreeDeleter> owned(children);
            for (unsigned int i = 0; i < count; ++i)
                nodes.append({ TitleOf(children[i]), ChildTextsOf(children[i], depth + 1) });
            return nodes;
        }

        Display *display;
        Atom clientListStacking = 0;
        Atom netWmName = 0;
        Atom utf8String = 0;
        Atom netWmPid = 0;
        Atom netWmState = 0;
        Atom netWmStateHidden = 0;
        Atom wmState = 0;
    };

} // namespace

std::unique_ptr<DesktopWindowList> OpenDesktopWindowList()
{
    // Without DISPLAY no connection is tried, and an empty FixedWindowList is returned.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::make_unique<FixedWindowList>();
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return std::make_unique<FixedWindowList>();
    return std::make_unique<X11WindowList>(display);
}

} // namespace pintaro
