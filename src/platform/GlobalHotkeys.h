#pragma once

// System-wide hotkeys: a key with Alt and/or Ctrl that reaches the program
// whichever window has the focus.
//
// On X11 the key is grabbed on the root window, once for every combination
// of the lock modifiers (NumLock, CapsLock), so that the hotkey still works
// with either lock on. A Wayland session lets no program grab keys; there
// the desktop's GlobalShortcuts portal (over D-Bus) binds them when the
// desktop offers it, and may let the user confirm or change the keys.
// Elsewhere (no portal, no display at all) the stub registers nothing: the
// caller's menu and buttons remain the way to the commands.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <functional>
#include <memory>

class QDBusArgument;

namespace pintaro {

struct THotkey
{
    int Key = 0; // a Qt::Key
    bool Alt = false;
    bool Ctrl = false;

    bool IsEmpty() const { return Key == 0; }
    friend bool operator==(const THotkey &, const THotkey &) = default;
};

// A hotkey field accepts a key with Alt or Ctrl, and no Shift combination.
bool AcceptableHotkey(int key, bool alt, bool ctrl, bool shift);

class GlobalHotkeys
{
public:
    virtual ~GlobalHotkeys() = default;
    // False when the key cannot be grabbed (another program holds it, an
    // unknown key, no display); Refused tells which of these the desktop
    // refused. The portal answers later: true there means the shortcut
    // was handed to the desktop.
    virtual bool Register(int id, const THotkey &hotkey) = 0;
    virtual void Unregister(int id) = 0;
    virtual bool IsRegistered(int id) const = 0;

    // What the hotkey does, in the user's language: the portal shows it to
    // the user beside the key. Set before Register.
    void Describe(int id, const QString &text) { m_descriptions[id] = text; }
    QString Description(int id) const { return m_descriptions.value(id); }

    // Called on the thread that created the object when a hotkey is pressed.
    std::function<void(int id)> Pressed;
    // Called when the desktop will not let the program have a key: another
    // X11 client holds it (BadAccess), the key has no key code, or the
    // portal refused the shortcut. The X11 grab calls it inside Register,
    // the portal later. Never called where there are no hotkeys at all.
    std::function<void(int id)> Refused;

private:
    QHash<int, QString> m_descriptions;
};

enum class THotkeyBackend { X11Grab, Portal, Stub };

// The way to global hotkeys on this desktop: X11 grabs for a program on an
// X11 display (Qt's "xcb"), except in a Wayland session, where grabs only
// reach the program while one of its windows has the focus and the portal
// is taken when it exists; the portal for a native Wayland program; nothing
// otherwise (offscreen, no portal).
THotkeyBackend ChooseHotkeyBackend(
    const QString &platformName, bool waylandSession, bool portalAvailable);

// A hotkey in the desktop's shortcut notation, as the portal takes it as
// the preferred trigger: modifiers in capitals, then the key's name
// ("ALT+F2", "CTRL+ALT+k"); empty for a key without a name.
QString ShortcutTrigger(const THotkey &hotkey);

// One shortcut as the portal's BindShortcuts takes it: an id and its
// properties ("description", "preferred_trigger").
struct TPortalShortcut
{
    QString Id;
    QVariantMap Properties;
};
// Marshalled as the portal's (sa{sv}).
QDBusArgument &operator<<(QDBusArgument &argument, const TPortalShortcut &shortcut);
const QDBusArgument &operator>>(const QDBusArgument &argument, TPortalShortcut &shortcut);

// The shortcuts to bind for the registered hotkeys, in id order; the id is
// "hotkey-<id>", the description the caller's text, else the trigger.
QList<TPortalShortcut> PortalShortcuts(
    const QMap<int, THotkey> &hotkeys, const QHash<int, QString> &descriptions);
// The hotkey id of a portal shortcut id; -1 when it is none of ours.
int HotkeyIdOfShortcut(const QString &shortcutId);

// The hotkeys of the backend ChooseHotkeyBackend picks for the running Qt
// platform and session; the stub when that backend cannot be opened.
std::unique_ptr<GlobalHotkeys> OpenGlobalHotkeys(const QString &platformName);
// True when the session bus has the GlobalShortcuts portal.
bool GlobalShortcutsPortalAvailable();
// Hotkeys bound through the portal on the session bus.
std::unique_ptr<GlobalHotkeys> OpenPortalHotkeys();
// Registers nothing, for desktops without hotkeys and for tests.
std::unique_ptr<GlobalHotkeys> StubGlobalHotkeys();

} // namespace pintaro

Q_DECLARE_METATYPE(pintaro::TPortalShortcut)
