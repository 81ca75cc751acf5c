#pragma once

// The signed-in session without its windows: the session lists, the
// handling of everything the server sends (replies to the main window's own
// requests, pushed messages, presences and roster changes), the steps after
// a sign-in, the synchronisation of the cached lists, the version check, and
// the log-off and exit steps. The main window owns one TSessionCore, hands
// it WM_INCOMING_QUEUED and WM_REPLY_READY, and implements SessionWindows
// for what has to be shown.

#include "foundation/ClientVersion.h"
#include "platform/WindowMessages.h"
#include "session/Cache.h"
#include "session/ComponentServiceTable.h"
#include "session/Group.h"
#include "session/Manage.h"
#include "session/Roster.h"
#include "session/SessionTexts.h"
#include "session/UrlHistory.h"
#include "session/WebPages.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace pintaro {

class TCommunicateThread;
class TPostDataList;
class TSelfInfo;

// The connection worker as the session sees it.
class SessionLink
{
public:
    virtual ~SessionLink() = default;
    virtual quint8 State() const = 0;      // Idle, Start, ... Online
    virtual quint8 LinkStatus() const = 0; // SignedIn, Connected, Disconnected
    virtual void SetState(quint8 state) = 0;
    virtual void SetLinkStatus(quint8 status) = 0;
    virtual void SetCloseOnPause(bool close) = 0;
    virtual void MarkSignedIn() = 0;
    virtual void SendOfflinePresence() = 0;
    virtual void LogOff() = 0;
    virtual QString Jid() const = 0;        // own bare JID
    virtual QString UserName() const = 0;   // account name without domain
    virtual QString ServerHost() const = 0; // the domain signed in to
    virtual QString GetRandKey() const = 0;
    virtual QString GetScrambledPassword() const = 0;
    virtual QString GetResource() const = 0;
    virtual WindowHandle LoginWindow() const = 0;
};

// SessionLink over the real connection worker.
std::unique_ptr<SessionLink> LinkToWorker(TCommunicateThread &worker);

// What the session asks of the main window.
class SessionWindows
{
public:
    virtual ~SessionWindows() = default;
    virtual void ShowNotice(const QString &text) = 0;
    virtual void ShowUpdatePrompt(const QString &text, const QString &url) = 0;
    // After a sign-in: the tray hint, the end of the tray animation, the
    // application brought back, and the login window saved and freed.
    virtual void SignedIn(const QString &trayHint) = 0;
    // A refused sign-in: the login window goes back to its login page.
    virtual void ShowLoginPage() = 0;
    virtual void OpenQuickLaunch() = 0;
    // The collect dialog's SMS-binding check for the new session.
    virtual void StartSmsCheck() = 0;
    // The number of friends changed.
    virtual void RefreshFriendLists() = 0;
    // Log-off: the news comment windows go.
    virtual void CloseNewsCommentWindows() = 0;
    virtual void OpenUrl(const QString &url) = 0;
};

// Opens an address with the browser of the "GenerallyBrowser" setting, else
// the desktop's default browser, through a private page (OpenUrlThroughPage).
bool OpenUrl(const QString &url);


inline constexpr TBiText NotSignedInText{u"尚未登录！", u"Not yet login"};
inline constexpr TBiText InitializingText{u"正在初始化，请稍候！", u"Initializing..."};
inline constexpr TBiText LogOffRunningText{u"已经打开登录窗体", u"already open"};
inline constexpr TBiText SignInRefusedText{u"用户名和密码不匹配！",
                                           u"The user name or password is not true"};
inline constexpr TBiText AcceptedText{u"收到了您的发送！", u"Your sending is accepted"};
inline constexpr TBiText RejectedText{u"拒绝了您的发送！", u"Your sending is refused"};
inline constexpr TBiText RosterGroupFailedText{u"花名册组读取失败！", u"Load Roster Group Failed!"};
inline constexpr TBiText RosterGroupSyncFailedText{u"花名册组读取失败！", u"花名册组读取失败！"};
inline constexpr TBiText RosterFailedText{u"花名册读取失败！", u"Load Roster Failed"};
inline constexpr TBiText RosterSyncFailedText{u"花名册读取失败！", u"花名册读取失败！"};
inline constexpr TBiText ModulesFailedText{u"本身花名册信息读取失败！", u"Load My Roster Failed"};
inline constexpr TBiText NewVersionText{u"检测到新版本，是否更新？", u"Have new version, Update?"};

inline constexpr TBiText TrayHintSuffix{u"的Pintaro书签", u" of Pintaro Bookmarks"};

struct SessionOptions
{
    QString AppDataFolder;                    // empty: the "AppData" shell folder
    int ProfileIntervalMs = 100;              // at most one profile request per interval
    std::unique_ptr<TypedUrlStore> TypedUrls; // empty: the browser's list
};

class TSessionCore
{
public:
    // mainWindow: the handle of the main window, requester of the session's
    // own requests.
    TSessionCore(TPostDataList &queue, SessionLink &link, SessionWindows &windows,
                 TSelfInfo &self, int languageType, WindowHandle mainWindow,
                 SessionOptions options = {});
    ~TSessionCore();

    TPostDataList &Queue;
    SessionLink &Link;
    SessionWindows &Windows;
    TSelfInfo &Self;
    const int LanguageType;
    const WindowHandle MainWindow;

    TUserInfoPacer Pacer;
    TComponentServiceTable Services;
    TGroupList Brief;
    TGroupList Www;
    TGroupList News;
    TGroupList Scratch;
    TRosterList Roster;
    TRosterGroupList RosterGroups;
    TManage Manage;
    TLocalCache Cache;
    std::unique_ptr<TypedUrlStore> TypedUrls;
    TUrlHistoryList UrlHistory;

    int StartOutcome = 0;  // 0 first login window open, 1 signed in, 2 closed without
    int MyPintaroIndex = 0; // the "MyPintaro" setting, read at sign-in

    QString Text(const TBiText &text) const { return text.For(LanguageType); }
    bool SignedIn() const;
    CachedLists Lists() { return {Brief, Www, News, RosterGroups, Roster}; }

    // Pushed messages of an extension namespace go to its handler, when the
    // message passes the namespace's check (for instance: not sent by the
    // user himself). A namespace without a handler is ignored.
    using PushHandler = std::function<void(const QString &message)>;
    void RegisterPushHandler(const QString &xNamespace, PushHandler handler);

    // WM_INCOMING_QUEUED: hands every received stanza to where it belongs.
    void DrainQueue();
    // WM_REPLY_READY to the main window: replies to its own requests and
    // pushed presences.
    void HandleReply(const QString &request, const QString &reply);
    // WM_LOGIN_CLOSED.
    void LoginClosed();

    // Page commands; a notice instead when not signed in.
    void OpenPage(WebPage page);
    void OpenMyPintaro();

    // Log-off: saves the lists when online and pauses the worker, which
    // closes the session. The main window then shows a new login window.
    void LogOff();
    // Exit: when signed in, saves the lists and asks the worker to log off;
    // it posts WM_SESSION_CLOSED when done, and true is returned. False: end
    // the program at once.
    bool Exit();

private:
    void SignInCompleted();
    void SignInRefused();
    void HandlePushedMessage(const QString &message);
    void Synchronise(const QString &reply);
    void CheckVersion(const QString &reply);
    void HandleIqReply(const QString &request, const QString &reply);
    void RosterChanged(int countBefore);
    void Notice(const TBiText &text) { Windows.ShowNotice(Text(text)); }

    QHash<QString, PushHandler> m_pushHandlers;
};

} // namespace pintaro
