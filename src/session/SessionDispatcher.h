#pragma once

// The signed-in session without its windows: the session lists, the steps
// after a sign-in, the synchronisation of the cached lists, the version
// check, the pushed presences, roster changes and receipts, and the log-off
// and exit steps. It talks through the session hub: its requests take their
// own replies, its pushed stanzas are subscriptions, and what the windows
// must show goes out as the hub's signals and through the UI services.

#include "foundation/ClientVersion.h"
#include "foundation/Stanza.h"
#include "session/AccountStore.h"
#include "session/Cache.h"
#include "session/Commands.h"
#include "session/ComponentServiceTable.h"
#include "session/Group.h"
#include "session/Manage.h"
#include "session/Request.h"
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
class TSelfInfo;
class TSessionHub;

// The connection worker as the session sees it.
class SessionLink
{
public:
    virtual ~SessionLink() = default;
    virtual quint8 State() const = 0; // Idle, Start, ... Online
    virtual quint8 LinkStatus() const = 0; // SignedIn, Connected, Disconnected
    virtual void SetState(quint8 state) = 0;
    virtual void SetLinkStatus(quint8 status) = 0;
    virtual void SetCloseOnPause(bool close) = 0;
    virtual void MarkSignedIn() = 0;
    virtual void SendOfflinePresence() = 0;
    virtual void LogOff() = 0;
    virtual QString Jid() const = 0; // own bare JID
    virtual QString UserName() const = 0; // account name without domain
    virtual QString ServerHost() const = 0; // the domain signed in to
    virtual QString GetRandKey() const = 0;
    virtual QString GetScrambledPassword() const = 0;
    virtual QString GetResource() const = 0;
};

// SessionLink over the real connection worker.
std::unique_ptr<SessionLink> LinkToWorker(TCommunicateThread &worker);

inline constexpr TBiText NotSignedInText { u"尚未登录！", u"Not signed in!" };
inline constexpr TBiText InitializingText { u"正在初始化，请稍候！", u"Initializing..." };
inline constexpr TBiText LogOffRunningText { u"已经打开登录窗体", u"already open" };
inline constexpr TBiText SignInRefusedText { u"用户名和密码不匹配！",
    u"The user name or password is not true" };
inline constexpr TBiText AcceptedText { u"收到了您的发送！", u"Your sending is accepted" };
inline constexpr TBiText RejectedText { u"拒绝了您的发送！", u"Your sending is refused" };
inline constexpr TBiText RosterGroupFailedText { u"花名册组读取失败！",
    u"Load Roster Group Failed!" };
inline constexpr TBiText RosterGroupSyncFailedText { u"花名册组读取失败！",
    u"The friend groups could not be read!" };
inline constexpr TBiText RosterFailedText { u"花名册读取失败！", u"Load Roster Failed" };
inline constexpr TBiText RosterSyncFailedText { u"花名册读取失败！",
    u"The friend list could not be read!" };
inline constexpr TBiText ModulesFailedText { u"本身花名册信息读取失败！",
    u"Load My Roster Failed" };
inline constexpr TBiText WebPageRefusedText { u"服务没有打开网页，请稍后再试。",
    u"The service did not open the page; please try again later." };
inline constexpr TBiText NewVersionText { u"检测到新版本，是否更新？",
    u"Have new version, Update?" };

inline constexpr TBiText CacheNotSavedText { u"本地缓存没有保存（磁盘已满或不能写入）。",
    u"The local copy of your lists was not saved (disk full or not writable)." };

inline constexpr TBiText TrayHintSuffix { u"的Pintaro书签", u" of Pintaro Bookmarks" };
inline constexpr TBiText ReconnectingText { u"正在重新连接…", u"Reconnecting…" };
// "%1": how many requests wait in the outbox.
inline constexpr TBiText WaitingToSendText { u"%1 条待发送", u"%1 waiting to be sent" };
inline constexpr TBiText QuitWithWaitingText { u"%1 条待发送，将在下次登录时发送。",
    u"%1 waiting to be sent; they go out at the next sign-in." };
// The outcome of a request whose window is gone, followed by its label.
inline constexpr TBiText OutboxSavedText { u"已保存：", u"Saved: " };
inline constexpr TBiText OutboxNotSavedText { u"未能保存：", u"Not saved: " };
// "%1": minutes.
inline constexpr TBiText ClockSkewText {
    u"电脑时钟与服务器时间相差约 %1 分钟，提醒时间按服务器时间计算。",
    u"The computer's clock is about %1 minutes off the service's; reminder times follow the "
    u"service's clock."
};

// The command the session runs after a sign-in unless the user turned the
// quick launch panel off; its window registers it.
inline const QString &OpenQuickLaunchCommand = commands::OpenQuickLaunch;

enum class TStartOutcome {
    Waiting, // the first login window is up
    SignedIn, // the user signed in: the program runs
    Closed, // the login window closed without a sign-in: the program ends
};

// The synchronised lists, for their requests.
enum class TSessionList { Brief, Www, News, RosterGroups, Roster };

struct SessionOptions
{
    QString AppDataFolder; // empty: the "AppData" shell folder
    int ProfileIntervalMs = 100; // at most one profile request per interval
    std::unique_ptr<TypedUrlStore> TypedUrls; // empty: the browser's list
};

class TSessionCore
{
public:
    // Registers the session's subscriptions with the hub.
    TSessionCore(TSessionHub &hub, SessionLink &link, TSelfInfo &self, int languageType,
        SessionOptions options = {});
    ~TSessionCore();

    TSessionHub &Hub;
    SessionLink &Link;
    TSelfInfo &Self;
    int LanguageType; // follows the user's choice in the settings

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
    // The signed-in account's database; open from the sign-in on (before
    // the hub's SignedIn), and it stays open after a log-off until another
    // account signs in, so what waits for the account stays with it.
    TAccountStore Store;
    std::unique_ptr<TypedUrlStore> TypedUrls;
    TUrlHistoryList UrlHistory;

    TStartOutcome StartOutcome = TStartOutcome::Waiting;
    int MyPintaroIndex = 0; // the "MyPintaro" setting, read at sign-in
    // The key the service handed this sign-in for picture uploads; empty
    // until it answers, and with a service that hands out none.
    QString UploadKey;

    QString Text(const TBiText &text) const { return text.For(LanguageType); }
    bool SignedIn() const;
    // From the user's sign-in to his log-off: the session's windows work
    // (saving goes to the outbox) while the connection is down.
    bool SessionActive() const { return m_sessionActive; }
    // The user signed in and the connection is being made again.
    bool Reconnecting() const { return m_sessionActive && !SignedIn(); }
    // The tray hint's line about the connection and the outbox: empty when
    // signed in with nothing waiting.
    QString LinkHint() const;
    // The notice for a quit while requests wait; empty when none do.
    QString QuitNotice() const;
    CachedLists Lists() { return { Brief, Www, News, RosterGroups, Roster }; }

    // The session's requests, each with its reply rule.
    std::unique_ptr<TRequest> ModuleListRequest();
    std::unique_ptr<TRequest> VersionRequest();
    std::unique_ptr<TRequest> UploadKeyRequest();
    // A ping whose answer carries the service's clock (ServiceClock).
    std::unique_ptr<TRequest> ClockRequest();
    // The full list, or (sync) the changes since the list's timestamp.
    std::unique_ptr<TRequest> ListRequest(TSessionList list, bool sync);

    // The reply of the worker's sign-in stanza.
    void SignInReply(const QString &reply);
    // The first login window closed without a sign-in.
    void LoginClosed();

    // Page commands; a notice instead when not signed in.
    void OpenPage(WebPage page);
    void OpenMyPintaro();

    // Log-off: saves the lists when online and pauses the worker, which
    // closes the session. The main window then shows a new login window.
    void LogOff();
    // Exit: when signed in, saves the lists and asks the worker to log off;
    // the hub's SessionClosed follows when it is done, and true is
    // returned. False: end the program at once.
    bool Exit();

private:
    void Subscribe();
    void SignInCompleted();
    void SignInRefused();
    void Receipt(const TStanza &message);
    void Presence(const TStanza &presence);
    void RosterPush(const TStanza &stanza);
    void Synchronise(const QString &reply);
    void CheckVersion(const QString &reply);
    QString ListStanza(TSessionList list, bool sync) const;
    void ListReply(TSessionList list, bool sync, const TIqReply &reply);
    void RosterChanged(int countBefore);
    QString FullJid() const;
    void Notice(const TBiText &text);
    void SaveCache();
    void RunFirstSignInSteps();

    bool m_sessionActive = false;
};

} // namespace pintaro
