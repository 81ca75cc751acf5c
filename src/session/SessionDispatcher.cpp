/*
 * Runs a signed-in session on top of the hub and the worker link. The constructor wires the
 * profile pacer, the clock-skew notice, the outbox notices and the pushed message, presence and
 * roster stanzas to the lists, and the destructor clears the hub callbacks that capture this
 * object. When sign-in succeeds, SignInCompleted clears the lists, loads the cache, resends the
 * outbox and sends the start requests. Synchronise then handles the module list reply: it compares
 * each list's timestamp with the server's and asks for either the changes or the whole list.
 * ListReply merges each answer into its list. WorkerLink adapts TCommunicateThread to SessionLink.
 */
#include "session/SessionDispatcher.h"

#include "foundation/IqStanza.h"
#include "foundation/RegEdit.h"
#include "foundation/ServiceConfig.h"
#include "foundation/Settings.h"
#include "foundation/StanzaText.h"
#include "link/CommunicateThread.h"
#include "link/PostData.h"
#include "link/SelfInfo.h"
#include "platform/Browser.h"
#include "session/Presence.h"
#include "session/ServiceClock.h"
#include "session/SessionHub.h"
#include "session/UiServices.h"

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // ---------------------------------------------------------------------------
    // The worker behind SessionLink

    class WorkerLink : public SessionLink
    {
    public:
        // Holds a reference only, so the worker must outlive the link.
        explicit WorkerLink(TCommunicateThread &worker)
            : m_worker(worker)
        {
        }

        // State and link status are read with load(), since the worker owns these atomics.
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

    private:
        TCommunicateThread &m_worker;
    };

    // ---------------------------------------------------------------------------
    // Stanzas of the session start

    QString ModuleListStanza()
    {
        // A get in jabber:iq:manage with an empty target; its reply feeds Synchronise.
        return IqRequest(u"get"_s, QString(), u"jabber:iq:manage"_s).Text();
    }

    QString VersionStanza()
    {
        // Asks the system service for version information about this client in a single item;
        // CheckVersion reads the reply.
        TIqStanza stanza = IqRequest(u"get"_s, Service().SysService, u"jabber:iq:versionCtl"_s);
        const int item = stanza.AddItem();
        stanza.Add(item, u"type"_s, u"Pintaro"_s);
        stanza.Add(item, u"page"_s, u"1"_s);
        stanza.Add(item, u"pages"_s, u"1"_s);
        const int version = stanza.Add(item, u"version"_s);
        stanza.Doc.AddAttribute(version, u"order"_s, u"1"_s);
        return stanza.Text();
    }

    // Text before '@', or empty when there is none.
    QString UserPart(const QString &jid)
    {
        const qsizetype at = jid.indexOf(u'@');
        return at < 0 ? QString() : jid.left(at);
    }

    // A receipt: the friend accepted or refused what the user sent.
    bool IsReceipt(const TStanza &message, const QString &)
    {
        const QString kind = message.AttributeOf(u"x", u"type");
        return kind == u"accept" || kind == u"reject";
    }

} // namespace

// The caller owns the returned link, and the worker must outlive it.
std::unique_ptr<SessionLink> LinkToWorker(TCommunicateThread &worker)
{
    return std::make_unique<WorkerLink>(worker);
}

// ---------------------------------------------------------------------------
// TSessionCore

TSessionCore::TSessionCore(
    TSessionHub &hub, SessionLink &link, TSelfInfo &self, int languageType, SessionOptions options)
    : Hub(hub)
    , Link(link)
    , Self(self)
    , LanguageType(languageType)
    , Pacer(hub, options.ProfileIntervalMs)
    , Brief(GroupKindBrief, languageType)
    , Www(GroupKindWww, languageType)
    , News(GroupKindNews, languageType)
    , Scratch(GroupKindScratch, languageType)
    , RosterGroups(languageType)
    , Cache(options.AppDataFolder)
    , TypedUrls(options.TypedUrls ? std::move(options.TypedUrls) : BrowserTypedUrls())
    , UrlHistory(hub, *TypedUrls)
{
    // The pacer and the roster are both members, so the roster's pointer to the pacer lives as
    // long as the roster.
    Roster.Pacer = &Pacer;
    // Profile replies reach the roster only when they are Ok.
    Pacer.OnReply = [this](const TIqReply &reply) {
        if (reply.Ok())
            Roster.MergeUserInfo(reply.Text);
    };
    UrlHistory.ShowNotice = [this](const TBiText &text) { Notice(text); };
    Hub.IsConnected = [this] { return SignedIn(); };
    // The global clock keeps this lambda; the destructor clears it. The offset is shown in whole
    // minutes: -7500 seconds shows as 125.
    ServiceClock().OnSkew = [this](qint64 offsetSecs) {
        Ui().ShowNotice(Text(ClockSkewText).arg(qAbs(offsetSecs) / 60));
    };
    QObject::connect(&Hub, &TSessionHub::OutboxOutcome, &Hub,
        [this](const QString &label, bool delivered, const QString &reason) {
            // The item's label follows the saved or not-saved text, and a non-empty reason follows
            // after a space.
            QString text = Text(delivered ? OutboxSavedText : OutboxNotSavedText) + label;
            if (!reason.isEmpty())
                text += u' ' + reason;
            Ui().ShowNotice(text);
        });
    Subscribe();
}

// Each hub or clock callback that captures this object is reset, so none can call into a destroyed
// session.
TSessionCore::~TSessionCore()
{
    // Replies still on their way would reach lists that are gone.
    Hub.DropPendingRequests();
    Hub.IsConnected = nullptr;
    ServiceClock().OnSkew = nullptr;
    Hub.OnSignInReply = nullptr;
    Hub.OwnJid = nullptr;
}

// Receipts reach Receipt only through the IsReceipt filter, every presence goes to Presence, and
// only roster iqs of type set count as roster pushes.
void TSessionCore::Subscribe()
{
    Hub.OwnJid = [this] { return Link.Jid(); };
    Hub.OnSignInReply = [this](const QString &reply) { SignInReply(reply); };
    Hub.Subscribe({ PushKind::Message, QString(), IsReceipt,
        [this](const TStanza &message) { Receipt(message); } });
    Hub.Subscribe({ PushKind::Presence, QString(), {},
        [this](const TStanza &presence) { Presence(presence); } });
    Hub.Subscribe({ PushKind::Iq, u"jabber:iq:roster"_s,
        [](const TStanza &stanza, const QString &) {
            return stanza.AttributeOf(u"iq", u"type") == u"set";
        },
        [this](const TStanza &stanza) { RosterPush(stanza); } });
    QObject::connect(&Hub, &TSessionHub::LoginClosed, &Hub, [this] { LoginClosed(); });
}

// Both conditions are needed: the state must be Online and the link status must be SignedIn.
bool TSessionCore::SignedIn() const
{
    return Link.State() == Online && Link.LinkStatus() == TLinkStatusValue::SignedIn;
}

// The bare JID, a slash, then the resource, as sync stanzas send it.
QString TSessionCore::FullJid() const
{
    return Link.Jid() + u'/' + Link.GetResource();
}

void TSessionCore::Notice(const TBiText &text)
{
    Ui().ShowNotice(Text(text));
}

void TSessionCore::LoginClosed()
{
    StartOutcome = TStartOutcome::Closed;
}

// Only a change in the friend count emits FriendsChanged, so edits to existing friends are silent.
void TSessionCore::RosterChanged(int countBefore)
{
    if (Roster.Count() != countBefore)
        emit Hub.FriendsChanged();
}

// ---------------------------------------------------------------------------
// Sign-in

void TSessionCore::SignInReply(const QString &reply)
{
    // Reply types other than result and error are ignored.
    const QString outcome = AttributeIn(reply, u"iq", u"type");
    if (outcome == u"result")
        SignInCompleted();
    else if (outcome == u"error")
        SignInRefused();
}

void TSessionCore::SignInCompleted()
{
    // The lists are emptied before LoadCache, so the cached copies merge into empty lists.
    Brief.Clear();
    Www.Clear();
    News.Clear();
    Roster.Clear();
    RosterGroups.Clear();
    // Requests the user filed while the connection was down have not gone
    // out yet; they stay and follow the sign-in.
    Hub.Queue().DropForReconnect();
    if (Cache.NewsHistory.Clear)
        Cache.NewsHistory.Clear();

    // The account folder is recorded in Spare1 only when the cache loaded.
    if (Cache.LoadCache(Link.UserName(), Lists(), Services))
        Self.Spare1 = Cache.AccountFolder;
    // Without an account folder, or when it fails to open, the outbox is attached as null.
    if (!Cache.AccountFolder.isEmpty() && !Store.Open(Cache.AccountFolder))
        qWarning("account database not opened: %s", qPrintable(Store.LastError()));
    // What waits from before goes first, ahead of the session's own
    // requests; the worker sends nothing else until it is marked signed in.
    Hub.AttachOutbox(Store.IsOpen() ? &Store : nullptr);
    // Resending comes before MarkSignedIn so that the waiting requests are queued ahead of the
    // start requests below.
    Hub.ResendOutbox();
    Link.MarkSignedIn();
    Link.SendOfflinePresence();

    Hub.Send(ModuleListRequest());
    UrlHistory.RequestAll();
    Hub.Send(VersionRequest());
    UploadKey.clear(); // the key of the previous connection is gone with it
    // Clearing the key first means a failed reply leaves no key at all instead of the previous
    // one.
    Hub.Send(UploadKeyRequest());
    Hub.Send(ClockRequest());

    StartOutcome = TStartOutcome::SignedIn;
    // An automatic reconnect is the same session: the panel and the pages
    // the user asked for at sign-in are not opened again.
    const bool signedInByUser = !m_sessionActive;
    m_sessionActive = true;
    emit Hub.SignedIn(Link.UserName() + Text(TrayHintSuffix));

    if (signedInByUser)
        RunFirstSignInSteps();
    emit Hub.SessionStarted();
}

// The settings are read anew at each sign-in by the user, so changes take effect then.
void TSessionCore::RunFirstSignInSteps()
{
    const TRegEdit settings;
    if (!settings.ReadBool(settings::NotOpenQuickLaunch))
        Hub.RunCommand(OpenQuickLaunchCommand);
    if (settings.ReadBool(settings::AutoOpenBrief))
        OpenPage(WebPage::MyBrief);
    if (settings.ReadBool(settings::AutoOpenWWW))
        OpenPage(WebPage::MyWWW);
    MyPintaroIndex = settings.ReadSetting(settings::MyPintaro).toInt();
}

// Empty when there is no reconnect and nothing waiting; otherwise one line for each of the two.
QString TSessionCore::LinkHint() const
{
    QStringList lines;
    if (Reconnecting())
        lines << Text(ReconnectingText);
    if (const int waiting = Hub.OutboxCount(); waiting > 0)
        lines << Text(WaitingToSendText).arg(waiting);
    return lines.join(u'\n');
}

QString TSessionCore::QuitNotice() const
{
    const int waiting = Hub.OutboxCount();
    // Empty when nothing waits to be sent.
    return waiting > 0 ? Text(QuitWithWaitingText).arg(waiting) : QString();
}

void TSessionCore::SignInRefused()
{
    // The link is paused and disconnected before the signal, so listeners see it as down.
    Link.SetState(Paused);
    Link.SetLinkStatus(Disconnected);
    emit Hub.SignInRefused();
    Notice(SignInRefusedText);
}

// ---------------------------------------------------------------------------
// Pushed stanzas

void TSessionCore::Receipt(const TStanza &message)
{
    // Only the user part of the sender's JID is shown.
    const QString sender = UserPart(message.AttributeOf(u"message", u"from"));
    const bool accepted = message.AttributeOf(u"x", u"type") == u"accept";
    Ui().ShowNotice(sender + Text(accepted ? AcceptedText : RejectedText));
}

void TSessionCore::Presence(const TStanza &presence)
{
    PresenceContext context { Roster, RosterGroups, Brief, Www,
        [this](TGroupList &list) {
            Hub.Send(ListRequest(&list == &Brief ? TSessionList::Brief : TSessionList::Www, true));
        },
        Link.Jid() };
    const int before = Roster.Count();
    HandlePresence(presence, context);
    RosterChanged(before);
}

void TSessionCore::RosterPush(const TStanza &stanza)
{
    const int before = Roster.Count();
    Roster.ApplyRosterPush(stanza);
    RosterChanged(before);
}

// ---------------------------------------------------------------------------
// The session's requests and their reply rules

std::unique_ptr<TRequest> TSessionCore::ModuleListRequest()
{
    // A reply that is neither Ok nor Failed gets no notice.
    return MakeRequest(ModuleListStanza(), [this](const TIqReply &reply) {
        if (reply.Ok())
            Synchronise(reply.Text);
        else if (reply.Failed())
            Notice(ModulesFailedText);
    });
}

std::unique_ptr<TRequest> TSessionCore::ClockRequest()
{
    // ServiceTimeIn gives 0 for a non-result reply, and Observe then leaves the clock alone.
    return MakeRequest(ProbeStanza(),
        [](const TIqReply &reply) { ServiceClock().Observe(ServiceTimeIn(reply.Text)); });
}

std::unique_ptr<TRequest> TSessionCore::VersionRequest()
{
    return MakeRequest(VersionStanza(), [this](const TIqReply &reply) {
        if (reply.Ok())
            CheckVersion(reply.Text);
    });
}

std::unique_ptr<TRequest> TSessionCore::UploadKeyRequest()
{
    return MakeRequest(IqRequest(u"get"_s, QString(), u"pintaro:iq:uploadKey"_s).Text(),
        [this](const TIqReply &reply) {
            // The key is kept trimmed and is set only on an Ok reply.
            if (reply.Ok())
                UploadKey = ChildTextIn(reply.Text, u"key").trimmed();
        });
}

QString TSessionCore::ListStanza(TSessionList list, bool sync) const
{
    // Works for every list because each one offers ChangesStanza and FullStanza.
    const auto stanza = [&](const auto &cached) {
        return sync ? cached.ChangesStanza(FullJid()) : cached.FullStanza();
    };
    switch (list) {
    case TSessionList::Brief:
        return stanza(Brief);
    case TSessionList::Www:
        return stanza(Www);
    case TSessionList::News:
        return stanza(News);
    case TSessionList::RosterGroups:
        return stanza(RosterGroups);
    case TSessionList::Roster:
        return stanza(Roster);
    }
    // Reached only for a value outside the enumerators; it returns an empty stanza.
    return {};
}

std::unique_ptr<TRequest> TSessionCore::ListRequest(TSessionList list, bool sync)
{
    return MakeRequest(ListStanza(list, sync),
        [this, list, sync](const TIqReply &reply) { ListReply(list, sync, reply); });
}

void TSessionCore::ListReply(TSessionList list, bool sync, const TIqReply &reply)
{
    // Only full replies set the Brief and Www ready flags, so a sync reply leaves them as they
    // were.
    const bool result = reply.Ok();
    switch (list) {
    case TSessionList::Brief:
        if (result)
            Brief.Merge(reply.Text, sync);
        if (!sync)
            Services.BriefReady = result;
        return;
    case TSessionList::Www:
        if (result)
            Www.Merge(reply.Text, sync);
        // A failed www request makes the www list unusable, not the brief
        // list.
        if (!sync)
            Services.WwwReady = result;
        return;
    case TSessionList::News:
        if (result)
            News.Merge(reply.Text, sync);
        else
            Services.BriefReady = false;
        return;
    case TSessionList::RosterGroups:
        if (result)
            RosterGroups.Merge(reply.Text, sync);
        else if (reply.Failed())
            Notice(sync ? RosterGroupSyncFailedText : RosterGroupFailedText);
        return;
    case TSessionList::Roster:
        if (result) {
            const int before = Roster.Count();
            Roster.Merge(reply.Text, sync ? RosterMerge::Sync : RosterMerge::Full);
            // After each roster merge, friends that are in no group are filed under the
            // unclassified group.
            RosterGroups.FileUngrouped(Roster);
            RosterChanged(before);
        } else if (reply.Failed()) {
            Notice(sync ? RosterSyncFailedText : RosterFailedText);
        }
        return;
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

    // A list restored from the cache asks only for what changed since, and
    // nothing when the server has nothing newer; a list without a cache
    // asks for everything. Its timestamp moves only when the reply that
    // filled it has come: a session that ends before keeps asking.
    const auto bringUpToDate
        = [&](TSessionList which, TMirvexList &list, const char16_t *module, bool cached) {
              // The server's timestamp for this list is the text of the module's element in the
              // module list reply.
              const QString serverTimestamp = ChildTextIn(reply, QStringView(module));
              if (cached) {
                  // The timestamps are compared as text, and changes are requested only when the
                  // list's own timestamp is lower.
                  if (list.Timestamp < serverTimestamp)
                      Hub.Send(ListRequest(which, true));
                  return;
              }
              // The list and the timestamp are captured, and the list's timestamp moves to the
              // server's only after an Ok answer.
              Hub.Send(MakeRequest(ListStanza(which, false),
                  [this, which, &list, serverTimestamp](const TIqReply &answer) {
                      ListReply(which, false, answer);
                      if (answer.Ok())
                          list.RaiseTimestamp(serverTimestamp);
                  }));
          };
    // A group list counts as cached when its timestamp is not "0"; the roster uses CacheLoaded
    // instead.
    bringUpToDate(TSessionList::Brief, Brief, u"iq-briefUserGroup", Brief.Timestamp != u"0");
    bringUpToDate(TSessionList::Www, Www, u"iq-wwwUserGroup", Www.Timestamp != u"0");
    bringUpToDate(TSessionList::News, News, u"iq-newsGroup", News.Timestamp != u"0");
    bringUpToDate(TSessionList::RosterGroups, RosterGroups, u"iq-rosterGroup",
        RosterGroups.Timestamp != u"0");
    bringUpToDate(TSessionList::Roster, Roster, u"iq-roster", Roster.CacheLoaded);
    emit Hub.ModulesLoaded();
}

void TSessionCore::CheckVersion(const QString &reply)
{
    // The versions are compared as text. The notice carries the download address and the newer
    // version.
    if (ChildTextIn(reply, u"version") > QStringView(ClientVersion))
        Ui().ShowNotice(
            Text(NewVersionText), ChildTextIn(reply, u"url"), ChildTextIn(reply, u"version"));
}

// ---------------------------------------------------------------------------
// Commands

void TSessionCore::OpenPage(WebPage page)
{
    if (!SignedIn()) {
        Notice(NotSignedInText);
        return;
    }
    // The sign-in data is captured by value, so a late token reply uses the account that asked.
    const WebSignIn signIn { Link.UserName(), Link.ServerHost(), Link.Jid(), Link.GetRandKey(),
        Link.GetScrambledPassword() };
    if (!PageNeedsSignIn(page)) {
        Ui().OpenUrl(WebPageAddress(page, signIn));
        return;
    }
    Hub.Send(MakeRequest(WebTokenStanza(), [this, page, signIn](const TIqReply &reply) {
        const TWebTokenAnswer answer = ReadWebTokenAnswer(reply);
        // A token opens the tokened address, an unknown outcome falls back to the plain address,
        // and anything else shows a refusal.
        if (answer.Outcome == TWebTokenAnswer::Token)
            Ui().OpenUrl(WebPageTokenAddress(page, signIn, answer.Value));
        else if (answer.Outcome == TWebTokenAnswer::Unknown)
            Ui().OpenUrl(WebPageAddress(page, signIn));
        else
            Notice(WebPageRefusedText);
    }));
}

void TSessionCore::OpenMyPintaro()
{
    WebPage page;
    // Nothing opens when the stored index maps to no page.
    if (MyPintaroPage(MyPintaroIndex, page))
        OpenPage(page);
}

void TSessionCore::SaveCache()
{
    // A failed save is logged and shown, but the session goes on.
    if (Cache.SaveCache(Lists()))
        return;
    // The lists come back from the service at the next sign-in; the user
    // still hears that the copy on this computer is not current.
    qWarning("the cached lists were not saved in %s", qPrintable(Cache.AccountFolder));
    Notice(CacheNotSavedText);
}

void TSessionCore::LogOff()
{
    // Marks the next sign-in as one by the user, so it runs the first-sign-in steps again.
    m_sessionActive = false;
    emit Hub.LoggingOff();
    // The cache is saved only while online, and the link then closes when paused.
    if (Link.State() == Online) {
        SaveCache();
        Link.SetCloseOnPause(true);
    }
    Link.SetState(Paused);
    Link.SetLinkStatus(Disconnected);
}

bool TSessionCore::Exit()
{
    // When not signed in, nothing is saved and false is returned.
    if (!SignedIn())
        return false;
    SaveCache();
    Link.LogOff();
    return true;
}

} // namespace pintaro
