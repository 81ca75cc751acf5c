/*
 * Registers the session's window and page commands with the hub, each optionally with a tray menu
 * entry built from a TOwnEntry. InstallSessionWindows adds the quick launch, settings, skins and
 * keep-on-top commands, then the floating window's entries, the account's web pages and the URL
 * history commands. The lambdas hold references to the context, its session and the main window,
 * so these must outlive the hub's commands. Entries with visible false are registered but kept out
 * of the tray, and the quick launch panel reaches several of them by object name.
 */
#include "session/U_SessionWindows.h"

#include "session/AppContext.h"
#include "session/CommandChecks.h"
#include "session/Commands.h"
#include "session/U_ChangeSkin.h"
#include "session/U_Main.h"
#include "session/U_QuickLaunch.h"
#include "session/U_Set.h"
#include "session/WebPages.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace pintaro {

namespace {

    constexpr TBiText NewCollectCaption { u"添加新收藏", u"Add New BookMark" };
    constexpr TBiText OpenMainFormCaption { u"恢复浮动窗口", u"Show Main Window" };
    constexpr TBiText MyWwwCaption { u"查看我的导航", u"View My Navigation" };
    constexpr TBiText MyPintaroCaption { u"打开我的Pintaro", u"Open My Pintaro" };
    constexpr TBiText MyNoteCaption { u"查看我的便签", u"View My Note" };
    constexpr TBiText MyPendingCaption { u"查看我的提醒", u"View My Remind" };
    constexpr TBiText ChatCaption { u"聊天", u"Chat" };
    constexpr TBiText UploadHistoryCaption { u"上传URL历史记录", u"Upload Url History" };
    constexpr TBiText DownloadHistoryCaption { u"下载URL历史记录", u"Download Url History" };
    constexpr TBiText ClearHistoryCaption { u"清除本地URL历史记录", u"Clear Local Url History" };
    constexpr TBiText FriendCaption { u"邀请朋友", u"Invite Friends" };
    constexpr TBiText AdviceCaption { u"意见与建议", u"Idea And Advice" };
    constexpr TBiText ChangeSkinCaption { u"换肤", u"ChangeSkin" };
    constexpr TBiText SetCaption { u"设置", u"Setting" };

    // A tray menu entry of the session's own: its place, look and check.
    struct TOwnEntry
    {
        // Object name of the menu action; the quick launch panel looks entries up by these names,
        // so renaming one here or there breaks the link.
        const char *name;
        TBiText caption;
        int icon;
        int section;
        // Sort key inside its section, for example N_MyWWW 10, N_MyPintaro 20, N_MyBrief 30.
        int order;
        bool visible = true;
    };

    TMenuEntry MenuEntry(const TOwnEntry &own)
    {
        TMenuEntry entry;
        entry.ObjectName = QLatin1StringView(own.name);
        entry.Caption = own.caption;
        entry.Icon = own.icon;
        entry.Section = own.section;
        entry.Order = own.order;
        entry.Visible = own.visible;
        return entry;
    }

    // The web pages of the account, opened in the browser; the hidden ones
    // are reached from the quick launch panel.
    void InstallPageEntries(TAppContext &context)
    {
        TSessionHub &hub = context.Hub;
        TSessionCore &session = *context.Session;
        struct Page
        {
            TOwnEntry own;
            WebPage page;
        };
        // The first five are hidden from the tray menu; the last two are shown in the Friends
        // section.
        const Page pages[] = {
            { { "N_MyWWW", MyWwwCaption, 1, menusection::Pages, 10, false }, WebPage::MyWWW },
            { { "N_MyBrief", MyPintaroCaption, 2, menusection::Pages, 30, false },
                WebPage::MyBrief },
            { { "N_MyNote", MyNoteCaption, 6, menusection::Pages, 40, false }, WebPage::MyNote },
            { { "N_MyPending", MyPendingCaption, 9, menusection::Pages, 50, false },
                WebPage::MyPending },
            { { "N_Chat", ChatCaption, 3, menusection::Pages, 60, false }, WebPage::Chat },
            { { "N_Friend", FriendCaption, 4, menusection::Friends, 10 }, WebPage::Friend },
            { { "N_Advice", AdviceCaption, 5, menusection::Friends, 20 }, WebPage::Advice },
        };
        for (const Page &page : pages)
            hub.RegisterCommand(
                u"session.page."_s + QLatin1StringView(page.own.name),
                [&session, which = page.page] { session.OpenPage(which); }, MenuEntry(page.own));
        // N_MyPintaro is the visible page entry; its order of 20 places it between the hidden
        // N_MyWWW and N_MyBrief.
        hub.RegisterCommand(
            u"session.my-pintaro"_s, [&session] { session.OpenMyPintaro(); },
            MenuEntry({ "N_MyPintaro", MyPintaroCaption, 2, menusection::Pages, 20 }));
    }

    // The typed addresses kept for the account, up and down; hidden entries.
    void InstallUrlHistoryEntries(TAppContext &context)
    {
        TSessionHub &hub = context.Hub;
        TSessionCore &session = *context.Session;
        TMenuEntry upload = MenuEntry(
            { "N_UploadUrlHistory", UploadHistoryCaption, -1, menusection::Pages, 90, false });
        // Upload and download carry a Ready check for a signed-in account; clearing the local
        // history has none.
        upload.Ready = [&context] { return RequireSignedIn(context); };
        hub.RegisterCommand(
            u"session.url-history.upload"_s,
            [&session] { session.UrlHistory.Upload(session.Link.Jid()); }, std::move(upload));
        TMenuEntry download = MenuEntry(
            { "N_DownloadUrlHistory", DownloadHistoryCaption, -1, menusection::Pages, 100, false });
        download.Ready = [&context] { return RequireSignedIn(context); };
        hub.RegisterCommand(
            u"session.url-history.download"_s, [&session] { session.UrlHistory.Download(); },
            std::move(download));
        hub.RegisterCommand(
            u"session.url-history.clear"_s, [&session] { session.UrlHistory.ClearTypedUrls(); },
            MenuEntry(
                { "N_ClearUrlHistory", ClearHistoryCaption, -1, menusection::Pages, 110, false }));
    }

    // The floating window's own entries, the program's settings and its end.
    void InstallWindowEntries(TAppContext &context, Tfrm_Main &main)
    {
        TSessionHub &hub = context.Hub;
        TMenuEntry collect
            = MenuEntry({ "N_CreateNewCollect", NewCollectCaption, 11, menusection::Collect, 10 });
        // This is a lambda rather than a value: the entry is enabled only while the hub holds
        // commands::CollectBookmark at the moment it is asked.
        collect.EnabledWhen = [&hub] { return hub.HasCommand(commands::CollectBookmark); };
        hub.RegisterCommand(
            commands::CollectFromWindow, [&main] { main.img_CollectedClick(); },
            std::move(collect));
        hub.RegisterCommand(
            commands::ShowFloatingWindow, [&main] { main.ShowFloatingWindow(); },
            MenuEntry({ "N_OpenMainForm", OpenMainFormCaption, -1, menusection::Collect, 20 }));

        TMenuEntry logout = MenuEntry({ "N_Logout", LoginCaption, -1, menusection::Program, 30 });
        // The caption follows the sign-in state: the Logout caption while signed in, the Login
        // caption otherwise; the static caption is only the starting one.
        logout.CurrentCaption
            = [&main] { return main.IsSignedIn() ? LogoutCaption : LoginCaption; };
        hub.RegisterCommand(
            u"session.log-off"_s, [&main] { main.N_LogoutClick(); }, std::move(logout));
        hub.RegisterCommand(
            u"session.exit"_s, [&main] { main.N_ExitClick(); },
            MenuEntry({ "N_Exit", QuitCaption, -1, menusection::Program, 40 }));
    }

} // namespace

void InstallSessionWindows(TAppContext &context, Tfrm_Main &main)
{
    TSessionHub &hub = context.Hub;
    // A new panel after each sign-in; the one of an earlier sign-in goes.
    auto quickLaunch = std::make_shared<QPointer<Tfrm_QuickLaunch>>();
    hub.RegisterCommand(commands::OpenQuickLaunch, [&main, quickLaunch] {
        // Deleting a null pointer does nothing, which covers the first run; later runs free the
        // earlier panel, which closing only hid.
        delete quickLaunch->data();
        *quickLaunch = new Tfrm_QuickLaunch(main);
        // With the panel as context object, the connection goes away when the panel is deleted, so
        // a panel already freed by the next run is not deleted again when main goes.
        QObject::connect(&main, &QObject::destroyed, quickLaunch->data(),
            [panel = quickLaunch->data()] { delete panel; });
        (*quickLaunch)->show();
    });
    hub.RegisterCommand(
        commands::OpenSettings, [&main] { Tfrm_Set::Open(main); },
        MenuEntry({ "N_Set", SetCaption, -1, menusection::Program, 20 }));
    // The skin dialog lives as long as the floating window and is reused.
    auto *skins = new Tfrm_ChangeSkin(main);
    QObject::connect(&main, &QObject::destroyed, skins, [skins] { delete skins; });
    hub.RegisterCommand(
        commands::OpenSkins, [skins] { skins->ShowModal(); },
        MenuEntry({ "N_ChangeSkin", ChangeSkinCaption, 10, menusection::Program, 10 }));
    // No menu entry: this is reachable only as a command.
    hub.RegisterCommand(commands::KeepOnTop, [&main] { main.raise(); });
    InstallWindowEntries(context, main);
    InstallPageEntries(context);
    InstallUrlHistoryEntries(context);
}

} // namespace pintaro
