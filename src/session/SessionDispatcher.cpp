#include "session/SessionDispatcher.h"

#include "foundation/RegEdit.h"
#include "foundation/ServiceConfig.h"
#include "foundation/Settings.h"
#include "foundation/StanzaText.h"
#include "foundation/XmlDoc.h"
#include "link/CommunicateThread.h"
#include "link/PostData.h"
#include "link/SelfInfo.h"
#include "platform/Browser.h"
#include "session/Presence.h"

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

// ---------------------------------------------------------------------------
// The worker behind SessionLink

class WorkerLink : public SessionLink
{
public:
    explicit WorkerLink(TCommunicateThread &worker) : m_worker(worker) { }

    quint8 State() const override { return m_worker.State.load(); }
    quint8 LinkStatus() const override { return m_worker.LinkStatus.load(); }
    void SetState(quint8 state) override { m_worker.SetState(state); }
    void SetLinkStatus(quint8 status) override { m_worker.LinkStatus = status; }
    void SetCloseOnPause(bool close) override { m_worker.CloseOnPause = close; }
    void MarkSignedIn() override { m_worker.MarkSignedIn(); }
    void SendOfflinePresence() override { m_worker.SendOfflinePresence(); }
    void LogOff() override { m_worker.LogOff(); }
    QString Jid() const override { return m_worker.Jid; }
    QString UserName() const override { return m_worker.UserName; }
    QString ServerHost() const override { return m_worker.ServerHost; }
    QString GetRandKey() const override { return m_worker.GetRandKey(); }
    QString GetScrambledPassword() const override { return m_worker.GetScrambledPassword(); }
    QString GetResource() const override { return m_worker.GetResource(); }
    WindowHandle LoginWindow() const override { return m_worker.LoginWindow.load(); }

private:
    TCommunicateThread &m_worker;
};

// ---------------------------------------------------------------------------
// Requests of the session start

QString ModuleListRequest()
{
    TXMLDoc doc;
    const int iq = doc.AddElement(0, u"iq"_s);
    doc.AddAttribute(iq, u"xmlns"_s, u"jabber:client"_s);
    doc.AddAttribute(iq, u"id"_s, u"%s"_s);
    doc.AddAttribute(iq, u"type"_s, u"get"_s);
    doc.AddAttribute(iq, u"to"_s, QString());
    const int query = doc.AddElement(iq, u"query"_s);
    doc.AddAttribute(query, u"xmlns"_s, u"jabber:iq:manage"_s);
    return doc.ToText();
}

QString VersionRequest()
{
    TXMLDoc doc;
    const int iq = doc.AddElement(0, u"iq"_s);
    doc.AddAttribute(iq, u"xmlns"_s, u"jabber:client"_s);
    doc.AddAttribute(iq, u"id"_s, u"%s"_s);
    doc.AddAttribute(iq, u"type"_s, u"get"_s);
    doc.AddAttribute(iq, u"to"_s, Service().SysService);
    const int query = doc.AddElement(iq, u"query"_s);
    doc.AddAttribute(query, u"xmlns"_s, u"jabber:iq:versionCtl"_s);
    const int item = doc.AddElement(query, u"item"_s);
    doc.AddElement(item, u"type"_s, u"Pintaro"_s);
    doc.AddElement(item, u"page"_s, u"1"_s);
    doc.AddElement(item, u"pages"_s, u"1"_s);
    const int version = doc.AddElement(item, u"version"_s);
    doc.AddAttribute(version, u"order"_s, u"1"_s);
    return doc.ToText();
}

QString IqType(const QString &stanza)
{
    return AttributeIn(stanza, u"iq", u"type");
}

QString QueryNamespace(const QString &stanza)
{
    return AttributeIn(stanza, u"query", u"xmlns");
}

QString UserPart(const QString &jid)
{
    const qsizetype at = jid.indexOf(u'@');
    return at < 0 ? QString() : jid.left(at);
}

// Which pushed messages reach their window: the extension namespaces in the
// order they are tried, each with the check a message must pass.
struct PushRoute
{
    const char16_t *Namespace;
    bool (*Accepts)(const QString &message, const QString &ownJid);
};

bool Always(const QString &, const QString &)
{
    return true;
}

bool NotFromSelf(const QString &message, const QString &ownJid)
{
    return ChildTextIn(message, u"from") != ownJid;
}

bool SourceNotSelf(const QString &message, const QString &ownJid)
{
    return ChildTextIn(message, u"srcJid") != ownJid;
}

bool DueReminder(const QString &message, const QString &)
{
    return !ChildTextIn(message, u"body").trimmed().isEmpty()
        && !ChildTextIn(message, u"eventId").trimmed().isEmpty();
}

bool FromCommentGateway(const QString &message, const QString &)
{
    return AttributeIn(message, u"message", u"type") == u"headline"
        && AttributeIn(message, u"message", u"from") == Service().NewsCommentGateway;
}

constexpr PushRoute PushRoutes[] = {
    {u"jabber:x:note", Always},
    {u"jabber:x:briefReview", NotFromSelf},
    {u"jabber:x:wwwUser", SourceNotSelf},
    {u"jabber:x:briefUser", SourceNotSelf},
    {u"jabber:x:event", SourceNotSelf},
    {u"jabber:x:eventNotify", DueReminder},
    {u"jabber:x:newsComment", FromCommentGateway},
};

} // namespace

std::unique_ptr<SessionLink> LinkToWorker(TCommunicateThread &worker)
{
    return std::make_unique<WorkerLink>(worker);
}

bool OpenUrl(const QString &url)
{
    // The service's pages carry the sign-in key and the password: through a
    // page, never on the browser's command line.
    return OpenUrlThroughPage(url, TRegEdit().ReadText(settings::GenerallyBrowser));
}

// ---------------------------------------------------------------------------
// TSessionCore

TSessionCore::TSessionCore(TPostDataList &queue, SessionLink &link, SessionWindows &windows,
                           TSelfInfo &self, int languageType, WindowHandle mainWindow,
                           SessionOptions options)
    : Queue(queue),
      Link(link),
      Windows(windows),
      Self(self),
      LanguageType(languageType),
      MainWindow(mainWindow),
      Pacer(queue, options.ProfileIntervalMs),
      Brief(GroupKindBrief, languageType),
      Www(GroupKindWww, languageType),
      News(GroupKindNews, languageType),
      Scratch(GroupKindScratch, languageType),
      RosterGroups(languageType),
      Cache(options.AppDataFolder),
      TypedUrls(options.TypedUrls ? std::move(options.TypedUrls) : BrowserTypedUrls()),
      UrlHistory(queue, *TypedUrls)
{
    Roster.Pacer = &Pacer;
    Roster.ProfileWindow = MainWindow;
    UrlHistory.ShowNotice = [this](const TBiText &text) { Notice(text); };
}

TSessionCore::~TSessionCore() = default;

bool TSessionCore::SignedIn() const
{
    return Link.State() == Online && Link.LinkStatus() == TLinkStatusValue::SignedIn;
}

void TSessionCore::RegisterPushHandler(const QString &xNamespace, PushHandler handler)
{
    m_pushHandlers.insert(xNamespace, std::move(handler));
}

void TSessionCore::LoginClosed()
{
    StartOutcome = 2;
}

// ---------------------------------------------------------------------------
// Draining the queue

void TSessionCore::DrainQueue()
{
    Queue.ResetDelivery();
    while (Queue.NextDelivery()) {
        const TPostData entry = Queue.TakeDelivery();
        const QString request = entry.Incoming ? QString() : entry.RequestText;
        const QString &reply = entry.ReplyText;

        if (QueryNamespace(request) == u"jabber:iq:auth") {
            const QString outcome = IqType(reply);
            if (outcome == u"result") {
                SignInCompleted();
                continue;
            }
            if (outcome == u"error") {
                SignInRefused();
                continue;
            }
        }

        switch (StanzaKind(reply)) {
        case StanzaIq:
            if (entry.Incoming) {
                if (IqType(reply) == u"set" && QueryNamespace(reply) == u"jabber:iq:roster") {
                    const int before = Roster.Count();
                    Roster.ApplyRosterPush(reply);
                    RosterChanged(before);
                }
            } else if (entry.Requester == MainWindow) {
                HandleReply(request, reply);
            } else {
                WindowMessage message;
                message.Msg = WM_REPLY_READY;
                message.RequestText = request;
                message.ReplyText = reply;
                SendMessage(entry.Requester, message);
            }
            break;
        case StanzaMessage:
            HandlePushedMessage(reply);
            break;
        case StanzaPresence:
            HandleReply(QString(), reply);
            break;
        default:
            break;
        }
    }
    Queue.PurgeDelivered();
}

void TSessionCore::RosterChanged(int countBefore)
{
    if (Roster.Count() != countBefore)
        Windows.RefreshFriendLists();
}

// ---------------------------------------------------------------------------
// Sign-in

void TSessionCore::SignInCompleted()
{
    Brief.Clear();
    Www.Clear();
    News.Clear();
    Roster.Clear();
    RosterGroups.Clear();
    // Requests the user filed while the connection was down have not gone
    // out yet; they stay and follow the sign-in.
    Queue.DropForReconnect();
    if (Cache.NewsHistory.Clear)
        Cache.NewsHistory.Clear();

    Link.MarkSignedIn();
    if (Cache.LoadCache(Link.UserName(), Lists(), Services))
        Self.Spare1 = Cache.AccountFolder;
    Link.SendOfflinePresence();

    Queue.PostRequest(MainWindow, ModuleListRequest());
    UrlHistory.RequestAll(MainWindow);
    Queue.PostRequest(MainWindow, VersionRequest());

    Windows.SignedIn(Link.UserName() + Text(TrayHintSuffix));
    StartOutcome = 1;
    WindowMessage result;
    result.Msg = WM_LOGIN_RESULT;
    result.WParam = 1;
    PostMessage(Link.LoginWindow(), result);

    const TRegEdit settings;
    if (!settings.ReadBool(settings::NotOpenQuickLaunch))
        Windows.OpenQuickLaunch();
    if (settings.ReadBool(settings::AutoOpenBrief))
        OpenPage(WebPage::MyBrief);
    if (settings.ReadBool(settings::AutoOpenWWW))
        OpenPage(WebPage::MyWWW);
    MyPintaroIndex = settings.ReadSetting(settings::MyPintaro).toInt();
    Windows.StartSmsCheck();
}

void TSessionCore::SignInRefused()
{
    Link.SetState(Paused);
    Link.SetLinkStatus(Disconnected);
    Windows.ShowLoginPage();
    Notice(SignInRefusedText);
}

// ---------------------------------------------------------------------------
// Pushed messages

void TSessionCore::HandlePushedMessage(const QString &message)
{
    const QString kind = AttributeIn(message, u"x", u"type");
    const QString sender = UserPart(AttributeIn(message, u"message", u"from"));
    if (kind == u"accept") {
        Windows.ShowNotice(sender + Text(AcceptedText));
        return;
    }
    if (kind == u"reject") {
        Windows.ShowNotice(sender + Text(RejectedText));
        return;
    }

    TInterface reader;
    reader.Load(QString(), message);
    for (const PushRoute &route : PushRoutes) {
        const QString ns = QString::fromUtf16(route.Namespace);
        if (!reader.HasElementWithAttribute(u"x"_s, u"xmlns"_s, true, ns))
            continue;
        const auto handler = m_pushHandlers.constFind(ns);
        if (route.Accepts(message, Link.Jid()) && handler != m_pushHandlers.constEnd())
            (*handler)(message);
        return;
    }
}

// ---------------------------------------------------------------------------
// Replies to the main window

void TSessionCore::HandleReply(const QString &request, const QString &reply)
{
    switch (StanzaKind(reply)) {
    case StanzaPresence: {
        PresenceContext context{Roster, RosterGroups, Brief, Www, Queue, MainWindow,
                                Link.Jid() + u'/' + Link.GetResource(), Link.Jid()};
        const int before = Roster.Count();
        HandlePresence(reply, context);
        RosterChanged(before);
        return;
    }
    case StanzaIq:
        HandleIqReply(request, reply);
        return;
    default:
        return;
    }
}

void TSessionCore::HandleIqReply(const QString &request, const QString &reply)
{
    const QString requestType = IqType(request);
    const QString outcome = IqType(reply);
    const bool result = outcome == u"result";
    const bool error = outcome == u"error";

    if (QueryNamespace(request) == u"jabber:iq:urlHistory"
        && (requestType == u"remove" || requestType == u"add" || requestType == u"get")) {
        UrlHistory.HandleReply(requestType, request, reply, outcome);
        return;
    }

    const QString ns = QueryNamespace(reply);
    const bool get = requestType == u"get";
    const bool sync = requestType == u"sync";
    if (!get && !sync)
        return;

    if (ns == u"jabber:iq:briefUserGroup") {
        if (get) {
            if (result)
                Brief.Merge(reply, false);
            Services.BriefReady = result;
        } else if (result) {
            Brief.Merge(reply, true);
        }
    } else if (ns == u"jabber:iq:wwwUserGroup") {
        if (get) {
            if (result)
                Www.Merge(reply, false);
            // A failed www request makes the www list unusable, not the
            // brief list.
            Services.WwwReady = result;
        } else if (result) {
            Www.Merge(reply, true);
        }
    } else if (ns == u"jabber:iq:newsGroup") {
        if (result)
            News.Merge(reply, sync);
        else
            Services.BriefReady = false;
    } else if (ns == u"jabber:iq:rosterGroup") {
        if (result)
            RosterGroups.Merge(reply, sync);
        else if (error)
            Notice(get ? RosterGroupFailedText : RosterGroupSyncFailedText);
    } else if (ns == u"jabber:iq:userInfo") {
        if (get && result)
            Roster.MergeUserInfo(reply);
    } else if (ns == u"jabber:iq:roster") {
        if (result) {
            const int before = Roster.Count();
            Roster.Merge(reply, get ? RosterMerge::Full : RosterMerge::Sync);
            RosterGroups.FileUngrouped(Roster);
            RosterChanged(before);
        } else if (error) {
            Notice(get ? RosterFailedText : RosterSyncFailedText);
        }
    } else if (ns == u"jabber:iq:manage") {
        if (get && result)
            Synchronise(reply);
        else if (get && error)
            Notice(ModulesFailedText);
    } else if (ns == u"jabber:iq:versionCtl") {
        if (get && result)
            CheckVersion(reply);
    }
}

// ---------------------------------------------------------------------------
// Session synchronisation and version check

void TSessionCore::Synchronise(const QString &reply)
{
    Manage.ClearModules();
    Manage.LoadModules(reply);
    Self.FullName = ChildTextIn(reply, u"name");
    Self.Nickname = ChildTextIn(reply, u"nickName");
    const QString fullJid = Link.Jid() + u'/' + Link.GetResource();

    // A list restored from the cache asks only for what changed since, and
    // nothing when the server has nothing newer; a list without a cache
    // asks for everything.
    const auto bringUpToDate = [&](auto &list, const char16_t *module, bool cached) {
        const QString serverTimestamp = ChildTextIn(reply, QStringView(module));
        if (cached) {
            if (list.Timestamp < serverTimestamp)
                list.SendSync(Queue, MainWindow, fullJid);
            return;
        }
        list.SendGetAll(Queue, MainWindow);
        list.SetTimestamp(serverTimestamp);
    };
    bringUpToDate(Brief, u"iq-briefUserGroup", Brief.Timestamp != u"0");
    bringUpToDate(Www, u"iq-wwwUserGroup", Www.Timestamp != u"0");
    bringUpToDate(News, u"iq-newsGroup", News.Timestamp != u"0");
    bringUpToDate(RosterGroups, u"iq-rosterGroup", RosterGroups.Timestamp != u"0");
    bringUpToDate(Roster, u"iq-roster", Roster.CacheLoaded);
}

void TSessionCore::CheckVersion(const QString &reply)
{
    if (ChildTextIn(reply, u"version") > QStringView(ClientVersion))
        Windows.ShowUpdatePrompt(Text(NewVersionText), ChildTextIn(reply, u"url"));
}

// ---------------------------------------------------------------------------
// Commands

void TSessionCore::OpenPage(WebPage page)
{
    if (!SignedIn()) {
        Notice(NotSignedInText);
        return;
    }
    const WebSignIn signIn{Link.UserName(), Link.ServerHost(), Link.Jid(), Link.GetRandKey(),
                           Link.GetScrambledPassword()};
    Windows.OpenUrl(WebPageAddress(page, signIn));
}

void TSessionCore::OpenMyPintaro()
{
    WebPage page;
    if (MyPintaroPage(MyPintaroIndex, page))
        OpenPage(page);
}

void TSessionCore::LogOff()
{
    Windows.CloseNewsCommentWindows();
    if (Link.State() == Online) {
        Cache.SaveCache(Lists());
        Link.SetCloseOnPause(true);
    }
    Link.SetState(Paused);
    Link.SetLinkStatus(Disconnected);
}

bool TSessionCore::Exit()
{
    if (!SignedIn())
        return false;
    Cache.SaveCache(Lists());
    Link.LogOff();
    return true;
}

} // namespace pintaro
