#include "session/U_SessionWindows.h"

#include "session/AppContext.h"
#include "session/Commands.h"
#include "session/U_ChangeSkin.h"
#include "session/U_Main.h"
#include "session/U_QuickLaunch.h"
#include "session/U_Set.h"

#include <QtCore/QPointer>

namespace pintaro {

void InstallSessionWindows(TAppContext &context, Tfrm_Main &main)
{
    TSessionHub &hub = context.Hub;
    // A new panel after each sign-in; the one of an earlier sign-in goes.
    auto quickLaunch = std::make_shared<QPointer<Tfrm_QuickLaunch>>();
    hub.RegisterCommand(commands::OpenQuickLaunch, [&main, quickLaunch] {
        delete quickLaunch->data();
        *quickLaunch = new Tfrm_QuickLaunch(main);
        QObject::connect(&main, &QObject::destroyed, quickLaunch->data(),
            [panel = quickLaunch->data()] { delete panel; });
        (*quickLaunch)->show();
    });
    hub.RegisterCommand(commands::OpenSettings, [&main] { Tfrm_Set::Open(main); });
    // The skin dialog lives as long as the floating window and is reused.
    auto *skins = new Tfrm_ChangeSkin(main);
    QObject::connect(&main, &QObject::destroyed, skins, [skins] { delete skins; });
    hub.RegisterCommand(commands::OpenSkins, [skins] { skins->ShowModal(); });
    hub.RegisterCommand(commands::ShowFloatingWindow, [&main] { main.ShowFloatingWindow(); });
    hub.RegisterCommand(commands::KeepOnTop, [&main] { main.raise(); });
}

} // namespace pintaro
