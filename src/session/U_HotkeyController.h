#pragma once

// The program's global hotkeys: the collect, capture and search keys, as
// the user chose them in an earlier run, registered with the desktop; a key
// the desktop refuses is told to the user once; a pressed key runs its
// command through the hub.

#include "platform/GlobalHotkeys.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <functional>
#include <memory>

namespace pintaro {

class TAppContext;

// The global hotkeys' ids.
inline constexpr int CollectHotkeyId = 0x4000 + 0x0C01;
inline constexpr int CaptureHotkeyId = 0x4000 + 0x0C02;
inline constexpr THotkey DefaultCollectHotkey { Qt::Key_F2, true, false };
inline constexpr THotkey DefaultCaptureHotkey { Qt::Key_F3, true, false };
// Ctrl+Alt+B ("bookmarks"): Alt+F2 and Alt+F3 are taken by the two above,
// and no common desktop binds Ctrl+Alt+B (its Ctrl+Alt letters are T, L, D
// and the arrows), nor do browsers, where the search is wanted most.
inline constexpr int SearchHotkeyId = 0x4000 + 0x0C03;
inline constexpr THotkey DefaultSearchHotkey { Qt::Key_B, true, true };

// Held: the key reaches the program; Taken: the desktop refused it; None:
// no key set, or no hotkeys on this desktop at all.
enum class THotkeyState { None, Held, Taken };

class THotkeyController : public QObject
{
    Q_OBJECT
public:
    // hotkeys: null for the desktop's own (X11 grabs on an X11 display).
    // Registers the keys stored in the settings at once.
    THotkeyController(
        TAppContext &context, std::unique_ptr<GlobalHotkeys> hotkeys, QObject *parent = nullptr);
    ~THotkeyController() override;

    GlobalHotkeys &Hotkeys() { return *m_hotkeys; }
    // Replaces both hotkeys for the rest of the run. A key the desktop
    // refuses stays unregistered; the user is told once which key it was
    // and the settings open, where another can be chosen.
    void SetHotkeys(const THotkey &collect, const THotkey &capture);
    THotkeyState State(int id) const;
    THotkey CollectHotkey() const { return m_collect; }
    THotkey CaptureHotkey() const { return m_capture; }
    bool HotkeysChosen() const { return m_chosen; }
    // The search window's hotkey; false when it could not be registered.
    bool SetSearchHotkey(const THotkey &hotkey);
    THotkey SearchHotkey() const { return m_search; }
    // Runs the key's command.
    void Pressed(int id);
    // The keys' descriptions in the current language (the portal shows them).
    void Describe();

    // True while refusals are not worth telling: a second copy of the
    // program (another account) finds the keys held by the first.
    std::function<bool()> QuietRefusals;

private:
    void Refused(int id);
    void ReportRefused();

    TAppContext &m_context;
    std::unique_ptr<GlobalHotkeys> m_hotkeys;
    THotkey m_collect = DefaultCollectHotkey;
    THotkey m_capture = DefaultCaptureHotkey;
    THotkey m_search = DefaultSearchHotkey;
    bool m_chosen = false;
    QSet<int> m_refused;
    bool m_reportDue = false;
};

} // namespace pintaro
