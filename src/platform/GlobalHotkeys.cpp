/*
 * Chooses and implements the global-hotkey backend. OpenGlobalHotkeys reads the session type from
 * the environment and lets ChooseHotkeyBackend pick X11 grabs, the portal or the stub. The X11
 * backend grabs each hotkey's key code on the root window with every lock combination, reads
 * presses off the display socket, and maps them back to ids through m_grabs. ShortcutTrigger and
 * PortalShortcuts turn hotkeys into the portal's notation, and HotkeyIdOfShortcut reads the ids
 * back.
 */
#include "platform/GlobalHotkeys.h"

#include <QtCore/QHash>
#include <QtCore/QSocketNotifier>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace pintaro {

bool AcceptableHotkey(int key, bool alt, bool ctrl, bool shift)
{
    // Any Shift is refused, and Alt or Ctrl is required: Alt+K passes, while Ctrl+Shift+K and a
    // bare K fail.
    if (shift || !(alt || ctrl))
        return false;
    switch (key) {
    case 0:
    case Qt::Key_Alt:
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_unknown:
        return false;
    default:
        return true;
    }
}

namespace {

    class StubHotkeys : public GlobalHotkeys
    {
    public:
        bool Register(int, const THotkey &) override { return false; }
        void Unregister(int) override { }
        bool IsRegistered(int) const override { return false; }
    };

    // The keysym of a Qt key, for the keys a hotkey field offers.
    KeySym KeySymOf(int key)
    {
        // F-keys are contiguous both in Qt and in X keysyms, so Key_F5 maps to XK_F1 + 4.
        if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
            return XK_F1 + (key - Qt::Key_F1);
        if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
            return KeySym(key); // Latin-1 keys share their codes
        if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
            return KeySym(key);
        static const QHash<int, KeySym> named { { Qt::Key_Escape, XK_Escape },
            { Qt::Key_Tab, XK_Tab }, { Qt::Key_Backspace, XK_BackSpace },
            { Qt::Key_Return, XK_Return }, { Qt::Key_Enter, XK_KP_Enter },
            { Qt::Key_Insert, XK_Insert }, { Qt::Key_Delete, XK_Delete },
            { Qt::Key_Pause, XK_Pause }, { Qt::Key_Print, XK_Print }, { Qt::Key_Home, XK_Home },
            { Qt::Key_End, XK_End }, { Qt::Key_Left, XK_Left }, { Qt::Key_Up, XK_Up },
            { Qt::Key_Right, XK_Right }, { Qt::Key_Down, XK_Down }, { Qt::Key_PageUp, XK_Prior },
            { Qt::Key_PageDown, XK_Next } };
        // Any other key yields NoSymbol, which Register refuses and ShortcutTrigger turns into an
        // empty trigger.
        return named.value(key, NoSymbol);
    }

    // The error a grab ends with (BadAccess when another client holds the
    // key); Xlib reports errors through one process-wide handler.
    int g_grabError = 0;
    // Keeps the last error code, so Register can tell after its XSync whether any of its grabs
    // failed.
    int RecordGrabError(Display *, XErrorEvent *event)
    {
        g_grabError = event->error_code;
        return 0;
    }

    class X11Hotkeys : public GlobalHotkeys
    {
    public:
        // Takes the display over: the destructor closes it. The notifier watches the connection's
        // socket, so ReadEvents runs on the creating thread's event loop whenever the server sends
        // something.
        explicit X11Hotkeys(Display *display)
            : m_display(display)
            , m_root(DefaultRootWindow(display))
            , m_notifier(ConnectionNumber(display), QSocketNotifier::Read)
        {
            // The NumLock bit is looked up only here, so LockCombinations uses it for the object's
            // whole life.
            m_numLock = ModifierMaskOf(XK_Num_Lock);
            QObject::connect(
                &m_notifier, &QSocketNotifier::activated, &m_notifier, [this] { ReadEvents(); });
        }
        ~X11Hotkeys() override
        {
            // Every grab is released for all of its lock combinations before the connection is
            // closed.
            for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it)
                Ungrab(it.value());
            XCloseDisplay(m_display);
        }

        bool Register(int id, const THotkey &hotkey) override
        {
            // Registering an id again first drops its old grab, so a changed hotkey never leaves
            // the previous key grabbed; an empty hotkey therefore just unregisters.
            Unregister(id);
            if (hotkey.IsEmpty())
                return false;
            const KeySym symbol = KeySymOf(hotkey.Key);
            // A key without a keysym gets code 0, which is refused below; Mod1Mask stands for Alt.
            const Grab grab { symbol == NoSymbol ? KeyCode(0) : XKeysymToKeycode(m_display, symbol),
                (hotkey.Alt ? Mod1Mask : 0u) | (hotkey.Ctrl ? ControlMask : 0u) };
            if (grab.Code == 0)
                return Refuse(id);
            // The first sync settles errors from earlier requests, so g_grabError only sees these
            // grabs; the second waits for the server's answer to all four grabs before the old
            // handler returns.
            XSync(m_display, False);
            g_grabError = 0;
            auto previous = XSetErrorHandler(RecordGrabError);
            for (unsigned locks : LockCombinations())
                XGrabKey(m_display, grab.Code, grab.Modifiers | locks, m_root, False, GrabModeAsync,
                    GrabModeAsync);
            XSync(m_display, False);
            XSetErrorHandler(previous);
            if (g_grabError != 0) {
                // One failed combination undoes all four, so a key is never left half-grabbed.
                Ungrab(grab);
                return Refuse(id);
            }
            m_grabs.insert(id, grab);
            // The syncs may have pulled events into Xlib's queue, where the
            // socket notifier does not see them.
            QMetaObject::invokeMethod(
                &m_notifier, [this] { ReadEvents(); }, Qt::QueuedConnection);
            return true;
        }

        void Unregister(int id) override
        {
            const auto found = m_grabs.constFind(id);
            if (found == m_grabs.cend())
                return;
            Ungrab(found.value());
            m_grabs.erase(found);
        }

        bool IsRegistered(int id) const override { return m_grabs.contains(id); }

    private:
        struct Grab
        {
            KeyCode Code = 0;
            unsigned Modifiers = 0;
        };

        bool Refuse(int id)
        {
            // Register returns false whether or not Refused is set.
            if (Refused)
                Refused(id);
            return false;
        }

        QList<unsigned> LockCombinations() const
        {
            // There are four grabs per hotkey. With NumLock on Mod2, Alt+F2 is grabbed as Mod1,
            // Mod1|Lock, Mod1|Mod2 and Mod1|Lock|Mod2.
            return { 0u, unsigned(LockMask), m_numLock, unsigned(LockMask) | m_numLock };
        }

        void Ungrab(const Grab &grab)
        {
            for (unsigned locks : LockCombinations())
                XUngrabKey(m_display, grab.Code, grab.Modifiers | locks, m_root);
            XFlush(m_display);
        }

        unsigned ModifierMaskOf(KeySym symbol) const
        {
            const KeyCode code = XKeysymToKeycode(m_display, symbol);
            XModifierKeymap *map = XGetModifierMapping(m_display);
            // The scan below looks for the symbol's key code in the eight modifier rows, and the
            // row index gives the bit: a hit in row 4 gives 1<<4, which is Mod2Mask. When there is
            // no key code or no hit, Mod2Mask stays.
            unsigned mask = Mod2Mask; // where NumLock usually is
            if (map && code) {
                for (int modifier = 0; modifier < 8; ++modifier)
                    for (int k = 0; k < map->max_keypermod; ++k)
                        if (map->modifiermap[modifier * map->max_keypermod + k] == code)
                            mask = 1u << modifier;
            }
            if (map)
                XFreeModifiermap(map);
            return mask;
        }

        void ReadEvents()
        {
            // Only Alt and Ctrl are compared, so a press with CapsLock or NumLock on still matches
            // the grab's modifiers.
            const unsigned relevant = Mod1Mask | ControlMask;
            // Drains everything Xlib holds, not only what the socket just delivered; events other
            // than key presses are discarded.
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type != KeyPress)
                    continue;
                for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
                    // The first grab with the same code and modifiers wins, so one press calls
                    // Pressed once, or not at all when Pressed is unset.
                    if (it.value().Code == event.xkey.keycode
                        && (event.xkey.state & relevant) == it.value().Modifiers && Pressed) {
                        Pressed(it.key());
                        break;
                    }
                }
            }
        }

        Display *m_display;
        Window m_root;
        QSocketNotifier m_notifier;
        unsigned m_numLock = Mod2Mask;
        QHash<int, Grab> m_grabs;
    };

} // namespace

std::unique_ptr<GlobalHotkeys> StubGlobalHotkeys()
{
    return std::make_unique<StubHotkeys>();
}

THotkeyBackend ChooseHotkeyBackend(
    const QString &platformName, bool waylandSession, bool portalAvailable)
{
    // An X11 program in a Wayland session takes the portal when one exists and grabs otherwise:
    // with a portal that gives Portal, without one X11Grab.
    if (platformName == u"xcb")
        return waylandSession && portalAvailable ? THotkeyBackend::Portal : THotkeyBackend::X11Grab;
    if (platformName.startsWith(u"wayland"))
        return portalAvailable ? THotkeyBackend::Portal : THotkeyBackend::Stub;
    // offscreen, minimal: no desktop to ask, whatever the session
    return THotkeyBackend::Stub;
}

QString ShortcutTrigger(const THotkey &hotkey)
{
    const KeySym symbol = KeySymOf(hotkey.Key);
    // XKeysymToString gives the X name, so XK_F2 gives "F2"; a key without a keysym or name yields
    // an empty trigger.
    const char *name = symbol == NoSymbol ? nullptr : XKeysymToString(symbol);
    if (!name)
        return {};
    QString key = QString::fromLatin1(name);
    // The unshifted symbol: a letter key is "a", not "A".
    if (hotkey.Key >= Qt::Key_A && hotkey.Key <= Qt::Key_Z)
        key = key.toLower();
    // Ctrl precedes Alt: Ctrl+Alt with Qt::Key_K gives "CTRL+ALT+k".
    QString trigger;
    if (hotkey.Ctrl)
        trigger += u"CTRL+";
    if (hotkey.Alt)
        trigger += u"ALT+";
    return trigger + key;
}

QList<TPortalShortcut> PortalShortcuts(
    const QMap<int, THotkey> &hotkeys, const QHash<int, QString> &descriptions)
{
    QList<TPortalShortcut> shortcuts;
    for (auto it = hotkeys.cbegin(); it != hotkeys.cend(); ++it) {
        const QString trigger = ShortcutTrigger(it.value());
        const QString description = descriptions.value(it.key());
        // The description falls back to the trigger, and preferred_trigger is left out for a key
        // without a name, so a hotkey with neither gets an empty description.
        QVariantMap properties { { QStringLiteral("description"),
            description.isEmpty() ? trigger : description } };
        if (!trigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), trigger);
        // Id 3 becomes "hotkey-3", which HotkeyIdOfShortcut reads back as 3.
        shortcuts.append({ QStringLiteral("hotkey-%1").arg(it.key()), properties });
    }
    return shortcuts;
}

int HotkeyIdOfShortcut(const QString &shortcutId)
{
    if (!shortcutId.startsWith(u"hotkey-"))
        return -1;
    bool ok = false;
    // Skips the seven characters of "hotkey-": "hotkey-12" gives 12, while "hotkey-x" and
    // "hotkey--1" give -1.
    const int id = shortcutId.mid(7).toInt(&ok);
    return ok && id >= 0 ? id : -1;
}

std::unique_ptr<GlobalHotkeys> OpenGlobalHotkeys(const QString &platformName)
{
    // Either variable marks the session as Wayland.
    const bool wayland = qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland"
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // Asking the bus costs a round trip; only a Wayland session needs it.
    const bool portal = wayland && (platformName == u"xcb" || platformName.startsWith(u"wayland"))
        && GlobalShortcutsPortalAvailable();
    switch (ChooseHotkeyBackend(platformName, wayland, portal)) {
    case THotkeyBackend::Portal:
        return OpenPortalHotkeys();
    case THotkeyBackend::X11Grab:
        // When no X display can be opened, the result is the stub rather than nothing.
        if (Display *display = XOpenDisplay(nullptr))
            return std::make_unique<X11Hotkeys>(display);
        return StubGlobalHotkeys();
    case THotkeyBackend::Stub:
        break;
    }
    return StubGlobalHotkeys();
}

} // namespace pintaro
