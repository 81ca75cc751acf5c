#pragma once

// System-wide hotkeys: a key with Alt and/or Ctrl that reaches the program
// whichever window has the focus.
//
// On X11 the key is grabbed on the root window, once for every combination
// of the lock modifiers (NumLock, CapsLock), so that the hotkey still works
// with either lock on. Elsewhere (a Wayland session without an X11 display,
// no display at all) the stub registers nothing: the caller's menu and
// buttons remain the way to the commands.

#include <QtCore/QString>
#include <functional>
#include <memory>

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
    // unknown key, no display); the caller says nothing about it.
    virtual bool Register(int id, const THotkey &hotkey) = 0;
    virtual void Unregister(int id) = 0;
    virtual bool IsRegistered(int id) const = 0;

    // Called on the thread that created the object when a hotkey is pressed.
    std::function<void(int id)> Pressed;
};

// The X11 implementation when an X11 display can be opened, else the stub.
std::unique_ptr<GlobalHotkeys> OpenGlobalHotkeys();
// Registers nothing, for desktops without hotkeys and for tests.
std::unique_ptr<GlobalHotkeys> StubGlobalHotkeys();

} // namespace pintaro
