#pragma once

// The program's main window on a desktop where some hotkeys are held by
// another program: for the hotkey tests and the settings picture.

#include "TestApp.h"
#include "platform/GlobalHotkeys.h"
#include "session/AppContext.h"
#include "session/Commands.h"
#include "session/U_Main.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

namespace pintaro::testgui {

// Refuses the keys another program is said to hold, as the X11 grab does.
class TakenKeys : public GlobalHotkeys
{
public:
    explicit TakenKeys(QList<THotkey> taken)
        : m_taken(std::move(taken))
    {
    }
    bool Register(int id, const THotkey &hotkey) override
    {
        if (m_taken.contains(hotkey)) {
            if (Refused)
                Refused(id);
            return false;
        }
        m_held.insert(id);
        return true;
    }
    void Unregister(int id) override { m_held.remove(id); }
    bool IsRegistered(int id) const override { return m_held.contains(id); }

private:
    QList<THotkey> m_taken;
    QSet<int> m_held;
};

struct Launch
{
    explicit Launch(QList<THotkey> taken)
        : main(context, std::make_unique<TakenKeys>(std::move(taken)))
    {
        main.InstanceCount = 1; // other test processes may run beside this one
        context.Hub.RegisterCommand(commands::OpenSettings, [this] { ++settingsOpened; });
        QCoreApplication::processEvents();
    }
    TAppContext context { QStringList { QStringLiteral("pintaro") } };
    Tfrm_Main main;
    int settingsOpened = 0;
};

} // namespace pintaro::testgui
