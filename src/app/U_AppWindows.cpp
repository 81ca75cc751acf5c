#include "app/U_AppWindows.h"

#include "app/U_Login.h"
#include "app/U_Message.h"
#include "link/CommunicateThread.h"

namespace pintaro {

void InstallAppWindows()
{
    Tfrm_Main::NoticeWindows()
        = [](Tfrm_Main &main, const QString &text, const QString &url) -> TPopupWindow * {
        auto *notice = new Tfrm_Message;
        notice->Text = text;
        notice->UpdateUrl = url;
        const TProxyInfo proxy = main.Worker->Proxy.Get();
        notice->Proxy = DownloadProxy { proxy.ProxyType, proxy.Address, proxy.Port, proxy.User,
            proxy.PasswordText };
        return notice;
    };
    Tfrm_Main::LoginWindows() = [](Tfrm_Main &main) -> TLoginWindow * {
        return new Tfrm_Login(main.Worker.get(), main.RegEdit.get(), main.SelfInfo.get(), &main);
    };
}

} // namespace pintaro
