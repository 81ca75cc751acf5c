/*
 * Drives the session core and hub through a fake link, fake windows and a real request queue,
 * filing received stanzas into the queue and draining them on the test thread. Each test gets a
 * fresh queue, hub and core rooted in a temporary home folder, and Reset rebuilds them mid-test to
 * stand for a restart that finds the caches saved before. SendAll stamps waiting requests with
 * counting ids, and Answer replies to each sent, unanswered request through a reply function such
 * as ServerReply. The tests check what the core asked for, what reached the windows as notices,
 * events and URLs, and what the link was told to do. ServiceClockAhead is shared between
 * ServerReply's ping answer and the clock test, and SetUp sets it back to zero.
 */
#include "session/SessionDispatcher.h"

#include "FileSizeLimit.h"
#include "SessionTestSupport.h"
#include "TestUiServices.h"
#include "foundation/RegEdit.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "link/CommunicateThread.h"
#include "link/SelfInfo.h"
#include "platform/Folders.h"
#include "session/ServiceClock.h"
#include "session/SessionHub.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// How far the test service's clock is ahead of the computer's.
qint64 ServiceClockAhead = 0;

// A link whose state and status are plain fields that tests set directly, with counters for
// sign-ins, offline presences and log-offs. Its identity getters return fixed values that show up
// in expected requests and URLs; for example, RK and SP appear in the fallback page address.
class FakeLink : public SessionLink
{
public:
    // Starts Online and Connected, so a fresh core sees a connected link that is not yet signed
    // in.
    quint8 state = Online;
    quint8 status = TLinkStatusValue::Connected;
    // Set by the core on log-off; the log-off test expects it true.
    bool closeOnPause = false;
    // Counters only go up; tests compare them after each step, e.g. logOffs stays 0 when Exit
    // finds the link no longer signed in.
    int markedSignedIn = 0, offlinePresences = 0, logOffs = 0;

    quint8 State() const override { return state; }
    quint8 LinkStatus() const override { return status; }
    void SetState(quint8 s) override { state = s; }
    void SetLinkStatus(quint8 s) override { status = s; }
    void SetCloseOnPause(bool close) override { closeOnPause = close; }
    // Counts the call and moves status to SignedIn, so later LinkStatus checks see a signed-in
    // link without the test setting it.
    void MarkSignedIn() override
    {
        ++markedSignedIn;
        status = TLinkStatusValue::SignedIn;
    }
    void SendOfflinePresence() override { ++offlinePresences; }
    void LogOff() override { ++logOffs; }
    QString Jid() const override { return u"ann@pintaro.test"_s; }
    QString UserName() const override { return u"ann"_s; }
    QString ServerHost() const override { return u"pintaro.test"_s; }
    QString GetRandKey() const override { return u"RK"_s; }
    QString GetScrambledPassword() const override { return u"SP"_s; }
    QString GetResource() const override { return u"res"_s; }
};

// What the windows would see of the session: its notices and opened pages
// (through the UI services) and the hub's events.
class FakeWindows : public testsupport::TestUiServices
{
public:
    // Hub signals as short labels in arrival order, so a test can check order, e.g. "quick launch"
    // before "sms check" at sign-in.
    QStringList events;
    // Only the last hint sent with SignedIn is kept.
    QString trayHint;

    // Must be called for each new hub, and Reset does so. The hub is the context object of each
    // connection, so the connections go away with the hub.
    void Follow(TSessionHub &hub)
    {
        QObject::connect(
            &hub, &TSessionHub::SignedIn, &hub, [this](const QString &hint) { trayHint = hint; });
        QObject::connect(
            &hub, &TSessionHub::SignInRefused, &hub, [this] { events << u"login page"_s; });
        QObject::connect(
            &hub, &TSessionHub::SessionStarted, &hub, [this] { events << u"sms check"_s; });
        QObject::connect(
            &hub, &TSessionHub::FriendsChanged, &hub, [this] { events << u"friends"_s; });
        QObject::connect(
            &hub, &TSessionHub::LoggingOff, &hub, [this] { events << u"close comments"_s; });
        // A command handler rather than a signal; with NotOpenQuickLaunch set, "quick launch"
        // never appears.
        hub.RegisterCommand(OpenQuickLaunchCommand, [this] { events << u"quick launch"_s; });
    }
};

// A typed-URL store that reads empty text and keeps nothing, so no typed URL carries over between
// runs.
class MapTypedUrls : public TypedUrlStore
{
public:
    QString ReadText(const QString &) override { return {}; }
    void WriteText(const QString &, const QString &) override { }
    bool DeleteValue(const QString &) override { return false; }
};

class DispatcherTest : public ::testing::Test
{
protected:
    // Runs the same preparation before every test: core app, test service, home folder, then
    // clock.
    void SetUp() override
    {
        testsupport::EnsureCoreApp();
        test::UseTestService();
        // Per-user folders and caches go under the temporary folder; TearDown clears the setting
        // again.
        SetPintaroHome(home.path());
        // Clears the learned offset and the value the fake service adds, so one test's clock skew
        // cannot leak into the next.
        ServiceClock().Reset();
        ServiceClockAhead = 0;
        Reset();
    }
    void TearDown() override { SetPintaroHome({}); }

    // Stands for a program restart when called mid-test: home is kept, so a second SignIn finds
    // the cache and outbox files the first run saved.
    void Reset()
    {
        // The core is destroyed before the hub because it was built holding a reference to the
        // hub.
        core.reset();
        hub.reset();
        queue = std::make_unique<TPostDataList>();
        // The hub is built over the new queue, so requests it files land where Pending and SendAll
        // look.
        hub = std::make_unique<TSessionHub>(*queue);
        windows.Follow(*hub);
        SessionOptions options;
        options.AppDataFolder = home.filePath(u"appdata"_s);
        options.ProfileIntervalMs = 0;
        // A fresh store for each core, since the options are moved into it.
        options.TypedUrls = std::make_unique<MapTypedUrls>();
        core
            = std::make_unique<TSessionCore>(*hub, link, self, LanguageChinese, std::move(options));
    }

    // Files received stanzas as the worker would, then drains.
    void Receive(const QStringList &stanzas)
    {
        // All stanzas are filed before one drain, so they are handled as one batch; the sign-in
        // test relies on this.
        for (const QString &stanza : stanzas)
            queue->FileStanza(stanza);
        hub->DrainQueue();
    }

    // The requests waiting to be sent.
    QStringList Pending() const
    {
        QStringList texts;
        // Incoming entries and entries already marked sent are skipped; order is queue order.
        for (int i = 0; i < queue->Count(); ++i) {
            if (!queue->At(i).Sent && !queue->At(i).Incoming)
                texts << queue->At(i).RequestText;
        }
        return texts;
    }

    // Marks every waiting request as sent with ids 1, 2, 3 ... in order.
    QStringList SendAll()
    {
        QStringList ids;
        // Rewinds the send cursor so NextToSend walks from the start of the queue.
        queue->ResetSend();
        while (queue->NextToSend()) {
            // The lock is held while the entry is edited, as the worker holds it while sending.
            QMutexLocker lock(&queue->Lock());
            TPostData *entry = queue->CurrentToSend();
            // Only entries still holding the "%s" placeholder get a number, and the placeholder in
            // their text is replaced too. Fixed ids such as "auth1" stay, e.g. auth1 then two new
            // requests give ids auth1, 1, 2.
            if (entry->Id == u"%s") {
                entry->Id = QString::number(++m_nextId);
                entry->RequestText.replace(u"%s"_s, entry->Id);
            }
            entry->Sent = true;
            ids << entry->Id;
        }
        return ids;
    }

    // Sends what waits and answers each request with the reply the function
    // gives for it (nothing for an empty reply).
    void Answer(const std::function<QString(const QString &request)> &replyFor)
    {
        // Sends first, so every waiting request has its real id before the reply function sees its
        // text.
        SendAll();
        QStringList replies;
        for (int i = 0; i < queue->Count(); ++i) {
            const TPostData entry = queue->At(i);
            // Unsent entries and entries already answered get no reply, so calling Answer twice
            // never answers a request twice.
            if (!entry.Sent || entry.Answered)
                continue;
            const QString reply = replyFor(entry.RequestText);
            // The "ID" placeholder in the reply becomes the request's id so the reply matches it.
            // An empty reply leaves the request waiting.
            if (!reply.isEmpty())
                replies << QString(reply).replace(u"ID"_s, entry.Id);
        }
        // All replies go in one batch, so requests filed by these handlers wait for the next
        // Answer.
        Receive(replies);
    }

    // Queues the authentication ahead of everything with the fixed id auth1 and feeds its success
    // result. That result is what starts the session steps checked by the tests.
    void SignIn()
    {
        queue->QueueFirst(u"<iq type=\"set\" id=\"auth1\"><query xmlns=\"jabber:iq:auth\">"
                          u"</query></iq>"_s,
            u"auth1"_s, true);
        SendAll();
        Receive({ u"<iq type=\"result\" id=\"auth1\"/>"_s });
    }

    // The folder and everything under it are removed when the fixture is destroyed.
    QTemporaryDir home;
    FakeLink link;
    FakeWindows windows;
    TSelfInfo self;
    std::unique_ptr<TPostDataList> queue;
    std::unique_ptr<TSessionHub> hub;
    std::unique_ptr<TSessionCore> core;
    // Not reset by Reset, so ids keep growing across a restart within one test.
    int m_nextId = 0;
};

// The manage reply gives one timestamp to all four group lists and another to the roster. With 500
// for both, lists cached at 500 are not fetched again.
QString ModuleReply(const QString &groups, const QString &roster)
{
    return u"<iq type=\"result\" id=\"ID\"><query xmlns=\"jabber:iq:manage\"><name>Ann Lee</name>"
           u"<nickName>annie</nickName><iq-briefUserGroup>"_s
        + groups + u"</iq-briefUserGroup><iq-wwwUserGroup>"_s + groups
        + u"</iq-wwwUserGroup><iq-newsGroup>"_s + groups + u"</iq-newsGroup><iq-rosterGroup>"_s
        + groups + u"</iq-rosterGroup><iq-roster>"_s + roster + u"</iq-roster></query></iq>"_s;
}

// What a server with a few groups and one friend answers.
QString ServerReply(const QString &request)
{
    // Chooses the answer by query namespace; the ping has no query and is matched on its text
    // further down.
    const QString ns = AttributeIn(request, u"query", u"xmlns");
    const QString type = AttributeIn(request, u"iq", u"type");
    const auto result = [&](const QString &inner) {
        return u"<iq type=\"result\" id=\"ID\"><query xmlns=\""_s + ns + u"\" timestamp=\"500\">"_s
            + inner + u"</query></iq>"_s;
    };
    if (ns == u"jabber:iq:manage")
        return ModuleReply(u"500"_s, u"500"_s);
    // The three bookmark-like group lists each add one group with id 3 under parent 0.
    if (ns.endsWith(u"UserGroup") || ns == u"jabber:iq:newsGroup")
        return result(u"<item timestamp=\"400\" action=\"add\"><groupId>3</groupId>"
                      u"<groupName>G</groupName><groupParentId>0</groupParentId></item>"_s);
    // Files only the first roster friend under group W, so the second friend has no group.
    if (ns == u"jabber:iq:rosterGroup")
        return result(u"<item action=\"add\"><group>W</group><jid>bob@pintaro.test</jid></item>"_s);
    if (ns == u"jabber:iq:roster")
        return result(u"<item jid=\"bob@pintaro.test\" name=\"Bob\" timestamp=\"450\""
                      u" action=\"add\"></item><item jid=\"cy@pintaro.test\" name=\"Cy\""
                      u" timestamp=\"450\" action=\"add\"></item>"_s);
    // Echoes destJid from the request so the profile lands on the friend it was asked for.
    if (ns == u"jabber:iq:userInfo")
        return u"<iq type=\"result\" id=\"ID\"><query xmlns=\"jabber:iq:userInfo\"><item "
               u"destJid=\""_s
            + ChildTextIn(request, u"destJid") + u"\"><city>Xi'an</city></item></query></iq>"_s;
    if (ns == u"jabber:iq:urlHistory" && type == u"get")
        return result(u"<item><historyId>1</historyId><url>http://a/</url></item>"_s);
    if (ns == u"pintaro:iq:uploadKey")
        return result(u"<key>K1</key>"_s);
    if (ns == u"pintaro:iq:webToken")
        return result(u"<token>00112233445566778899aabbccddeeff</token>"_s);
    // The service time is the computer's time plus ServiceClockAhead; with 86400 the service runs
    // one day ahead.
    if (request.contains(u"urn:xmpp:ping"))
        return u"<iq type=\"result\" id=\"ID\" stamp=\"%1\"/>"_s.arg(
            QDateTime::currentSecsSinceEpoch() + ServiceClockAhead);
    if (ns == u"jabber:iq:versionCtl")
        return u"<iq type=\"result\" id=\"ID\"><query><item><version>v1.1.2.6</version>"
               u"</item></query></iq>"_s;
    // Anything else stays unanswered, since Answer skips empty replies.
    return {};
}

QStringList Namespaces(const QStringList &requests)
{
    // Gives "type xmlns" per request, e.g. "get jabber:iq:manage". A request with no query, such
    // as the ping, gives "get ".
    QStringList result;
    for (const QString &request : requests)
        result << AttributeIn(request, u"iq", u"type") + u' '
                + AttributeIn(request, u"query", u"xmlns");
    return result;
}

TEST_F(DispatcherTest, SignInDiscardsTheRestOfTheBatchAndStartsTheSession)
{
    // Filed before the authentication, which QueueFirst then places ahead of it.
    queue->PostRequest(nullptr, u"<iq id=\"%s\" type=\"get\"><query xmlns=\"keep\"/></iq>"_s);
    queue->QueueFirst(u"<iq type=\"set\" id=\"auth1\"><query xmlns=\"jabber:iq:auth\"></query>"
                      u"</iq>"_s,
        u"auth1"_s, true);
    queue->ResetSend();
    // Only one step of the cursor, so only the authentication is marked sent and the keep request
    // is still waiting.
    queue->NextToSend(); // only the authentication goes out before the sign-in
    {
        QMutexLocker lock(&queue->Lock());
        queue->CurrentToSend()->Sent = true;
    }
    // The message and presence in the same batch as the auth result are discarded, so no receipt
    // notice and no online friend.
    Receive({ u"<iq type=\"result\" id=\"auth1\"/>"_s,
        u"<message from=\"bob@pintaro.test\"><x type=\"accept\"/></message>"_s,
        u"<presence from=\"bob@pintaro.test/r\"><status>on</status></presence>"_s });

    EXPECT_TRUE(windows.notices.isEmpty()); // the rest of the batch is gone
    EXPECT_FALSE(core->Roster.OnLine.IsOnline(u"bob@pintaro.test"_s));
    EXPECT_EQ(link.markedSignedIn, 1);
    // One offline presence goes out as part of the sign-in.
    EXPECT_EQ(link.offlinePresences, 1);
    EXPECT_EQ(core->StartOutcome, TStartOutcome::SignedIn);
    EXPECT_EQ(windows.trayHint, u"ann的Pintaro书签");
    EXPECT_EQ(windows.events, (QStringList { u"quick launch"_s, u"sms check"_s }));
    EXPECT_TRUE(QDir(home.filePath(u"appdata/Pintaro/ann"_s)).exists());
    // Spare1 receives the per-user folder under appdata.
    EXPECT_EQ(self.Spare1, home.filePath(u"appdata/Pintaro/ann"_s));
    EXPECT_TRUE(core->Store.IsOpen());
    EXPECT_EQ(core->Store.Path(), home.filePath(u"appdata/Pintaro/ann/account.sqlite"_s));

    // The request filed before the sign-in stays first, then the four
    // session start requests.
    const QStringList pending = Pending();
    // Six entries: the keep request, manage, URL history, version, upload key, and the clock ping
    // as sixth.
    ASSERT_EQ(pending.size(), 6);
    EXPECT_TRUE(pending[0].contains(u"keep"));
    EXPECT_EQ(pending[1],
        u"<iq xmlns=\"jabber:client\" id=\"%s\" type=\"get\" to=\"\">"
        u"<query xmlns=\"jabber:iq:manage\"></query></iq>");
    EXPECT_EQ(pending[2],
        u"<iq xmlns=\"jabber:client\" type=\"get\" id=\"%s\" "
        u"to=\"brief.pintaro.test\"><query xmlns=\"jabber:iq:urlHistory\">"
        u"<item></item></query></iq>");
    EXPECT_EQ(pending[3],
        u"<iq xmlns=\"jabber:client\" id=\"%s\" type=\"get\" "
        u"to=\"sys.pintaro.test\"><query xmlns=\"jabber:iq:versionCtl\"><item>"
        u"<type>Pintaro</type><page>1</page><pages>1</pages>"
        u"<version order=\"1\"></version></item></query></iq>");
    EXPECT_EQ(pending[4],
        u"<iq xmlns=\"jabber:client\" id=\"%s\" type=\"get\" to=\"\">"
        u"<query xmlns=\"pintaro:iq:uploadKey\"></query></iq>");
    EXPECT_TRUE(pending[5].contains(u"urn:xmpp:ping")) << "the service's clock";
    // Six entries in total, so the answered authentication is no longer in the queue.
    EXPECT_EQ(queue->Count(), 6);
}

TEST_F(DispatcherTest, SignInFollowsTheSettings)
{
    // Settings written before sign-in are read by it: no quick launch, open the bookmark page, and
    // page index 3.
    TRegEdit settings;
    settings.WriteBool(u"NotOpenQuickLaunch"_s, true);
    settings.WriteBool(u"AutoOpenBrief"_s, true);
    settings.WriteText(u"MyPintaro"_s, u"3"_s);
    link.state = Online;
    SignIn();
    EXPECT_EQ(windows.events, QStringList { u"sms check"_s });
    // The bookmark page waits for the web token answer and opens with that token in its address.
    Answer(ServerReply);
    EXPECT_EQ(windows.urls,
        QStringList { u"http://site.test/index.jsp?action=index&jid=ann@pintaro.test"
                      u"&token=00112233445566778899aabbccddeeff"_s });
    EXPECT_EQ(core->MyPintaroIndex, 3);
    // A second page is opened with a new token request, so another Answer is needed before its URL
    // appears.
    core->OpenMyPintaro();
    Answer(ServerReply);
    EXPECT_TRUE(windows.urls.last().contains(u"action=event"));
}

// An error reply to the authentication pauses and disconnects the link, shows the login page with
// one notice, and leaves StartOutcome at Waiting.
TEST_F(DispatcherTest, RefusedSignInPausesTheWorker)
{
    queue->QueueFirst(
        u"<iq type=\"set\" id=\"a\"><query xmlns=\"jabber:iq:auth\"/></iq>"_s, u"a"_s, true);
    SendAll();
    Receive({ u"<iq type=\"error\" id=\"a\"/>"_s });
    EXPECT_EQ(link.state, Paused);
    EXPECT_EQ(link.status, TLinkStatusValue::Disconnected);
    EXPECT_EQ(windows.events, QStringList { u"login page"_s });
    EXPECT_EQ(windows.notices, QStringList { u"用户名和密码不匹配！"_s });
    EXPECT_EQ(core->StartOutcome, TStartOutcome::Waiting);
}

TEST_F(DispatcherTest, FirstSignInFetchesEverythingAndSecondFetchesNothing)
{
    SignIn();
    // Answer everything, profile requests included, until nothing is left.
    for (int round = 0; round < 5 && !Pending().isEmpty(); ++round) {
        QCoreApplication::processEvents();
        Answer(ServerReply);
    }
    EXPECT_EQ(self.FullName, u"Ann Lee");
    EXPECT_EQ(self.Nickname, u"annie");
    EXPECT_EQ(core->Brief.Count(), 2);
    EXPECT_TRUE(core->Services.BriefReady);
    EXPECT_TRUE(core->Services.WwwReady);
    EXPECT_EQ(core->Roster.Count(), 2);
    EXPECT_EQ(core->Roster.At(0)->city, u"Xi'an");
    // Cy is in no roster group: filed as unclassified.
    EXPECT_TRUE(core->RosterGroups.FindGroup(u"未分类"_s)->HasMember(u"cy@pintaro.test"_s));
    // The stored timestamps are the module list's 500, not the 400 and 450 inside the list items.
    EXPECT_EQ(core->Brief.Timestamp, u"500");
    EXPECT_EQ(core->Roster.Timestamp, u"500");
    EXPECT_EQ(core->UrlHistory.Count(), 1);
    EXPECT_EQ(core->UploadKey, u"K1"_s);
    EXPECT_TRUE(windows.notices.isEmpty());
    // An empty queue means every request was answered and removed.
    EXPECT_EQ(queue->Count(), 0);
    EXPECT_TRUE(windows.events.contains(u"friends"_s));

    // Exit logs off only a signed-in link and returns true here.
    link.status = TLinkStatusValue::SignedIn;
    ASSERT_TRUE(core->Exit());
    EXPECT_EQ(link.logOffs, 1);

    // Second run of the program: the cache answers for every list.
    Reset();
    SignIn();
    QStringList asked;
    // Three rounds at most; with a full cache, the first round should be all there is.
    for (int round = 0; round < 3 && !Pending().isEmpty(); ++round) {
        asked << Namespaces(Pending());
        Answer(ServerReply);
    }
    // Only the session start requests; no list is fetched because the cache matches every module
    // timestamp.
    EXPECT_EQ(asked,
        (QStringList { u"get jabber:iq:manage"_s, u"get jabber:iq:urlHistory"_s,
            u"get jabber:iq:versionCtl"_s, u"get pintaro:iq:uploadKey"_s, u"get "_s }));
    EXPECT_EQ(core->Brief.Count(), 2);
    EXPECT_EQ(core->Roster.Count(), 2);
    EXPECT_TRUE(core->Services.BriefReady);
}

TEST_F(DispatcherTest, SynchronisationAsksOnlyForNewerLists)
{
    SignIn();
    // Against module timestamps of 500 for groups and 7 for the roster: 500 equal and 600 newer
    // are not asked, 499 is synced from 499. The group list at 0 with no cache is fetched whole,
    // and the roster at 0 with its cache loaded is synced from 0.
    core->Brief.SetTimestamp(u"500"_s);
    core->Www.SetTimestamp(u"499"_s);
    core->News.SetTimestamp(u"600"_s);
    core->RosterGroups.SetTimestamp(u"0"_s);
    core->Roster.SetTimestamp(u"0"_s);
    core->Roster.CacheLoaded = true;
    SendAll();
    // The module list is answered directly; SendAll before it keeps the manage request out of
    // Pending.
    core->ModuleListRequest()->Reply({ {}, ModuleReply(u"500"_s, u"7"_s), u"result"_s });
    const QStringList sent = Pending();
    EXPECT_EQ(Namespaces(sent),
        (QStringList { u"sync jabber:iq:wwwUserGroup"_s, u"get jabber:iq:rosterGroup"_s,
            u"sync jabber:iq:roster"_s }));
    EXPECT_TRUE(sent[0].contains(u"from=\"ann@pintaro.test/res\" timestamp=\"499\""));
    EXPECT_TRUE(sent[2].contains(u"timestamp=\"0\""));

    // The module list's timestamp is the list's only once the full list has
    // come: a session that ends before (log-off, exit, an error reply)
    // keeps asking for it next time.
    EXPECT_EQ(core->RosterGroups.Timestamp, u"0");
    // Log-off before the roster group list arrives must not store the module timestamp.
    core->LogOff();
    EXPECT_EQ(core->RosterGroups.Timestamp, u"0");
    // Only the roster group request gets an error; its timestamp must stay 0 after that too.
    Answer([](const QString &request) {
        return AttributeIn(request, u"query", u"xmlns") == u"jabber:iq:rosterGroup"
            ? u"<iq type=\"error\" id=\"ID\"/>"_s
            : QString();
    });
    EXPECT_EQ(core->RosterGroups.Timestamp, u"0");

    // A new module reply plus a full answer: once the list arrives, the stored timestamp becomes
    // 500.
    core->ModuleListRequest()->Reply({ {}, ModuleReply(u"500"_s, u"7"_s), u"result"_s });
    Answer(ServerReply);
    EXPECT_EQ(core->RosterGroups.Timestamp, u"500");
}

TEST_F(DispatcherTest, PushedRosterChangesAndPresences)
{
    // A roster push of type get is not applied.
    Receive({ u"<iq type=\"get\" id=\"x\"><query xmlns=\"jabber:iq:roster\"><item "
              u"jid=\"n@p\" action=\"add\"/></query></iq>"_s });
    EXPECT_EQ(core->Roster.Count(), 0);

    // A push of type set adds the friend, and the presence in the same batch marks them online.
    Receive({ u"<iq type=\"set\" id=\"y\"><query xmlns=\"jabber:iq:roster\"><item jid=\"n@p\" "
              u"name=\"N\" subscription=\"none\" action=\"add\"></item></query></iq>"_s,
        u"<presence from=\"n@p/home\"><status>hi</status></presence>"_s });
    EXPECT_EQ(core->Roster.Count(), 1);
    EXPECT_EQ(windows.events, QStringList { u"friends"_s });
    EXPECT_TRUE(core->Roster.OnLine.IsOnline(u"n@p"_s));
    // The profile request for the new friend went out through the hub.
    ASSERT_EQ(Pending().size(), 1);
    // The last queue entry is the new friend's profile request, filed with the hub as requester.
    EXPECT_EQ(queue->At(queue->Count() - 1).Requester, hub.get());
}

TEST_F(DispatcherTest, ReceiptsAndRoutedMessages)
{
    QStringList routed;
    // One recording handler per namespace; each handler adds its own name when called.
    for (const char *ns : { "jabber:x:note", "jabber:x:wwwUser", "jabber:x:briefUser",
             "jabber:x:eventNotify", "jabber:x:newsComment", "jabber:x:briefReview" }) {
        const QString name = QString::fromLatin1(ns);
        hub->Subscribe(
            { PushKind::Message, name, {}, [&routed, name](const QString &) { routed << name; } });
    }
    const struct
    {
        QString message;
        QString notice; // expected notice, or empty
        QString route; // expected handler, or empty
    } cases[] = {
        { u"<message from=\"bob@p/r\"><x type=\"accept\" xmlns=\"jabber:x:note\"/></message>"_s,
            u"bob收到了您的发送！"_s, {} },
        { u"<message from=\"bob@p\"><x type=\"reject\"/></message>"_s, u"bob拒绝了您的发送！"_s,
            {} },
        { u"<message from=\"gateway\"><x type=\"accept\"/></message>"_s, u"收到了您的发送！"_s,
            {} },
        { u"<message><x xmlns=\"jabber:x:briefUser\"/><srcJid>bob@p</srcJid></message>"_s, {},
            u"jabber:x:briefUser"_s },
        // Which namespace takes a message, and whether its sender may send
        // it, is the routes' business (the notify tests).
        // Known namespace without a handler, and an unknown one.
        { u"<message><x xmlns=\"jabber:x:event\"/><srcJid>bob@p</srcJid></message>"_s, {}, {} },
        { u"<message><x xmlns=\"jabber:x:other\"/></message>"_s, {}, {} },
    };
    // Notices and routes are cleared per case so each case is checked alone.
    for (const auto &c : cases) {
        windows.notices.clear();
        routed.clear();
        Receive({ c.message });
        EXPECT_EQ(windows.notices.value(0), c.notice) << c.message.toStdString();
        EXPECT_EQ(routed.value(0), c.route) << c.message.toStdString();
        // A message reaches at most one handler.
        EXPECT_LE(routed.size(), 1);
    }
}

TEST_F(DispatcherTest, ErrorRepliesShowTheirNoticesAndClearReadiness)
{
    core->Services.BriefReady = core->Services.WwwReady = true;
    // Each reply reaches the request of that type and namespace.
    const auto reply = [&](const char *requestType, const char *ns, const char *type) {
        const QString name = QString::fromLatin1(ns);
        const bool sync = QByteArray(requestType) == "sync";
        const QString text = u"<iq type=\""_s + QString::fromLatin1(type) + u"\"><query xmlns=\""_s
            + name + u"\"/></iq>"_s;
        const TIqReply answer { {}, text, QString::fromLatin1(type) };
        const std::map<QString, TSessionList> lists { { u"jabber:iq:briefUserGroup"_s,
                                                          TSessionList::Brief },
            { u"jabber:iq:wwwUserGroup"_s, TSessionList::Www },
            { u"jabber:iq:newsGroup"_s, TSessionList::News },
            { u"jabber:iq:rosterGroup"_s, TSessionList::RosterGroups },
            { u"jabber:iq:roster"_s, TSessionList::Roster } };
        if (lists.count(name))
            core->ListRequest(lists.at(name), sync)->Reply(answer);
        else if (name == u"jabber:iq:manage")
            core->ModuleListRequest()->Reply(answer);
        else if (name == u"jabber:iq:urlHistory")
            core->UrlHistory.HandleReply(QString::fromLatin1(requestType), {}, text, answer.Type);
    };
    reply("get", "jabber:iq:rosterGroup", "error");
    reply("sync", "jabber:iq:rosterGroup", "error");
    reply("get", "jabber:iq:roster", "error");
    reply("sync", "jabber:iq:roster", "timeout"); // neither result nor error: silent
    reply("get", "jabber:iq:manage", "error");
    reply("add", "jabber:iq:urlHistory", "error");
    // Six replies give five notices because the timeout is silent. Get and sync errors on the
    // roster group list give the same text.
    EXPECT_EQ(windows.notices,
        (QStringList { u"花名册组读取失败！"_s, u"花名册组读取失败！"_s, u"花名册读取失败！"_s,
            u"本身花名册信息读取失败！"_s, u"操作URL历史记录错误"_s }));

    // An error on the www group list clears only WwwReady.
    reply("get", "jabber:iq:wwwUserGroup", "error");
    EXPECT_TRUE(core->Services.BriefReady);
    EXPECT_FALSE(core->Services.WwwReady);
    // A cancel on a news group sync clears BriefReady, and a result on the bookmark group list
    // sets it again.
    reply("sync", "jabber:iq:newsGroup", "cancel");
    EXPECT_FALSE(core->Services.BriefReady);
    reply("get", "jabber:iq:briefUserGroup", "result");
    EXPECT_TRUE(core->Services.BriefReady);
}

TEST_F(DispatcherTest, VersionCheckComparesAsText)
{
    const struct
    {
        const char *version;
        bool prompt;
    } cases[] = { { "v1.1.2.6", false }, { "v1.1.2.10", false }, { "v1.1.3.0", true },
        { "v1.1.2.7", true } };
    for (const auto &c : cases) {
        windows.notices.clear();
        core->VersionRequest()->Reply({ {},
            u"<iq type=\"result\"><query xmlns=\"jabber:iq:versionCtl\"><item><version>"_s
                + QString::fromLatin1(c.version)
                + u"</version><url>http://dl/p.exe</url></item></query></iq>"_s,
            u"result"_s });
        EXPECT_EQ(!windows.notices.isEmpty(), c.prompt) << c.version;
    }
    // Notices are cleared per case, so only the last case's prompt remains, with its download
    // address.
    EXPECT_EQ(windows.notices, QStringList { u"检测到新版本，是否更新？"_s });
    EXPECT_EQ(windows.updateUrl, u"http://dl/p.exe");
}

TEST_F(DispatcherTest, AFriendsMessageCarryingAVersionReplyOffersNothing)
{
    SignIn();
    SendAll();
    QString versionId;
    // Finds the id the version request was sent with.
    for (int i = 0; i < queue->Count(); ++i) {
        if (queue->At(i).RequestText.contains(u"jabber:iq:versionCtl"))
            versionId = queue->At(i).Id;
    }
    ASSERT_FALSE(versionId.isEmpty());
    const QString forged = u"<iq id='"_s + versionId
        + u"' type='result'><query xmlns='jabber:iq:versionCtl'><item><version>v9.9.9.9"
          u"</version><url>http://mallory.test/Pintaro_update</url></item></query></iq>"_s;
    // A version result with that id, inside a headline message from another user, must not be
    // treated as the reply.
    Receive({ u"<message type='headline' from='mallory@pintaro.test/r' "
              u"to='ann@pintaro.test'><body>hi</body>"_s
        + forged + u"</message>"_s });
    EXPECT_TRUE(windows.notices.isEmpty());
    EXPECT_TRUE(windows.updateUrl.isEmpty());

    // The server's own reply still finds the request waiting.
    Receive({ u"<iq type='result' id='"_s + versionId
        + u"'><query xmlns='jabber:iq:versionCtl'><item><version>v1.1.3.0</version>"
          u"<url>http://dl/p</url></item></query></iq>"_s });
    EXPECT_EQ(windows.updateUrl, u"http://dl/p");
    EXPECT_EQ(windows.updateVersion, u"v1.1.3.0");
}

TEST_F(DispatcherTest, PagesNeedASignedInSession)
{
    // Connected but not signed in: a notice, no URL and no request.
    link.status = TLinkStatusValue::Connected;
    core->OpenPage(WebPage::MyNote);
    EXPECT_EQ(windows.notices, QStringList { u"尚未登录！"_s });
    EXPECT_TRUE(windows.urls.isEmpty());
    EXPECT_TRUE(Pending().isEmpty());
}

// The browser gets a single-use token from the service; only a service that
// does not know the request gets the address with the key pair.
TEST_F(DispatcherTest, PagesOpenWithAWebTokenAndFallBackOnlyWhenTheServiceLacksIt)
{
    link.status = TLinkStatusValue::SignedIn;
    const QString token = u"0123456789abcdef0123456789abcdef"_s;
    const QString oldNote
        = u"http://site.test/index.jsp?action=note&jid=ann@pintaro.test&randkey=RK&key=SP"_s;
    // Builds an error reply with the given stanza error condition.
    auto error = [](const char *condition) {
        return u"<iq type=\"error\" id=\"ID\"><query xmlns=\"pintaro:iq:webToken\"/><error "
               "type=\"cancel\"><%1 xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error></iq>"_s
                   .arg(QString::fromLatin1(condition));
    };
    const struct
    {
        const char *what;
        WebPage page;
        QString reply;
        QString url; // empty: nothing opens and a notice says so
    } cases[] = {
        { "token", WebPage::MyNote,
            u"<iq type=\"result\" id=\"ID\"><query xmlns=\"pintaro:iq:webToken\"><token>"_s + token
                + u"</token></query></iq>"_s,
            u"http://site.test/index.jsp?action=note&jid=ann@pintaro.test&token="_s + token },
        { "forum with a token", WebPage::Advice,
            u"<iq type=\"result\" id=\"ID\"><query><token>"_s + token + u"</token></query></iq>"_s,
            u"http://forum.test/preauth.php?username=ann@pintaro.test&password="_s + token },
        { "unknown request", WebPage::MyNote, error("feature-not-implemented"), oldNote },
        { "service unavailable", WebPage::MyNote, error("service-unavailable"), oldNote },
        { "refused", WebPage::MyNote, error("forbidden"), {} },
        { "no token", WebPage::MyNote,
            u"<iq type=\"result\" id=\"ID\"><query xmlns=\"pintaro:iq:webToken\"/></iq>"_s, {} },
        { "a token that is no plain word", WebPage::MyNote,
            u"<iq type=\"result\" id=\"ID\"><query><token>x&amp;jid=eve@evil.test&amp;token=1234567890abcdef</token></query></iq>"_s,
            {} },
    };
    // Each case files exactly one web token request, without the scrambled password, and opens
    // nothing until the answer. feature-not-implemented and service-unavailable fall back to the
    // old key-pair address. A refusal, a missing token or a token with other characters opens
    // nothing and gives one notice.
    for (const auto &c : cases) {
        windows.urls.clear();
        windows.notices.clear();
        core->OpenPage(c.page);
        EXPECT_TRUE(windows.urls.isEmpty()) << c.what << ": nothing opens before the answer";
        const QStringList waiting = Pending();
        ASSERT_EQ(waiting.size(), 1) << c.what;
        EXPECT_EQ(AttributeIn(waiting[0], u"query", u"xmlns"), u"pintaro:iq:webToken"_s);
        EXPECT_FALSE(waiting[0].contains(u"SP"_s)) << c.what;
        Answer([&](const QString &) { return c.reply; });
        if (c.url.isEmpty()) {
            EXPECT_TRUE(windows.urls.isEmpty()) << c.what;
            EXPECT_EQ(windows.notices.size(), 1) << c.what;
        } else {
            EXPECT_EQ(windows.urls, QStringList { c.url }) << c.what;
            EXPECT_TRUE(windows.notices.isEmpty()) << c.what;
        }
    }
    // The invitation page is not signed in and needs no token.
    windows.urls.clear();
    // The invitation page opens at once with the user name and files no request.
    core->OpenPage(WebPage::Friend);
    EXPECT_EQ(windows.urls, QStringList { u"http://site.test/sendPintaro.jsp?fjid=ann"_s });
    EXPECT_TRUE(Pending().isEmpty());
}

TEST_F(DispatcherTest, LogOffSavesWhenOnlineAndPauses)
{
    SignIn();
    // Merging makes the bookmark cache hold something to save.
    core->Brief.Merge(u"<iq><query timestamp=\"9\"></query></iq>"_s, false);
    // Log-off with a signed-in link saves the cache file, asks for close on pause, pauses and
    // disconnects the link, and emits LoggingOff last.
    core->LogOff();
    EXPECT_TRUE(link.closeOnPause);
    EXPECT_EQ(link.state, Paused);
    EXPECT_EQ(link.status, TLinkStatusValue::Disconnected);
    EXPECT_TRUE(QFile::exists(home.filePath(u"appdata/Pintaro/ann/BriefUserGroup.dat"_s)));
    EXPECT_EQ(windows.events.last(), u"close comments");
    // With the link no longer signed in, Exit returns false and sends no log-off.
    EXPECT_FALSE(core->Exit()); // not signed in any more: end at once
    EXPECT_EQ(link.logOffs, 0);

    // Closing the login afterwards sets StartOutcome to Closed.
    core->LoginClosed();
    EXPECT_EQ(core->StartOutcome, TStartOutcome::Closed);
}

TEST_F(DispatcherTest, ACacheThatCannotBeSavedAtExitIsReported)
{
    SignIn();
    core->Brief.Merge(u"<iq><query timestamp=\"9\"></query></iq>"_s, false);
    windows.notices.clear();
    {
        // While this object lives, the cache file cannot be written in full. Exit still returns
        // true, and the failure reaches the user as one notice.
        testsupport::FileSizeLimit full(4);
        ASSERT_TRUE(full.Active());
        EXPECT_TRUE(core->Exit());
    }
    EXPECT_EQ(windows.notices, QStringList { CacheNotSavedText.For(LanguageChinese) });
}

// Requests as the collect dialog files them, cut down to what the outbox
// and the notices look at.
const QString BookmarkSave
    = u"<iq xmlns=\"jabber:client\" type=\"add\" id=\"%s\" to=\"brief.pintaro.test\"><query "
      u"xmlns=\"jabber:iq:briefUser\"><item><briefName>Tea 茶</briefName>"
      u"<briefURL>http://t.example/</briefURL></item></query></iq>"_s;
// The note's abstract is the name notices use for it.
const QString NoteSave
    = u"<iq xmlns=\"jabber:client\" type=\"add\" id=\"%s\" to=\"note.pintaro.test\">"
      u"<query xmlns=\"jabber:iq:note\"><item><abstract>Call Li</abstract>"
      u"</item></query></iq>"_s;
// A message; its request is set not to await a reply.
const QString ShareMessage = u"<message type=\"headline\" id=\"%s\" to=\"bob@pintaro.test\">"
                             u"<body>look</body></message>"_s;

// The service of these tests: the bookmark is there already, the note is
// saved, pings are answered, the rest as ServerReply.
QString OutboxReply(const QString &request)
{
    // The bookmark gets a 409 "already exists" error, which still counts as delivered. The note
    // and the ping get a plain result.
    if (request.contains(u"briefName"))
        return u"<iq type=\"error\" id=\"ID\"><error code=\"409\">have exists.</error></iq>"_s;
    if (request.contains(u"jabber:iq:note") || request.contains(u"urn:xmpp:ping"))
        return u"<iq type=\"result\" id=\"ID\"/>"_s;
    return ServerReply(request);
}

// The connection drops after the saves went out and before any answer: on
// the next sign-in they go again, first, in filing order, with ids left
// for the new connection; each is answered once, "already exists" counts
// as delivered, and a query is not sent again.
TEST_F(DispatcherTest, SavesSentOnALostConnectionGoAgainFirstAndAreAnsweredOnce)
{
    SignIn();
    Answer(ServerReply);
    QStringList heard, delivered;
    // Records each request the hub reports delivered.
    QObject::connect(hub.get(), &TSessionHub::ItemDelivered, hub.get(),
        [&](const QString &request, const QString &) { delivered << request; });
    hub->Send(
        MakeRequest(BookmarkSave, [&](const TIqReply &r) { heard << u"bookmark "_s + r.Type; }));
    hub->Send(MakeRequest(NoteSave, [&](const TIqReply &r) { heard << u"note "_s + r.Type; }));
    // Counted in the outbox and delivered without any reply.
    auto share = MakeRequest(ShareMessage);
    share->AwaitsReply = false;
    hub->Send(std::move(share));
    // A query is not kept in the outbox, so the count is 3.
    hub->Send(MakeRequest(u"<iq type=\"get\" id=\"%s\"><query xmlns=\"jabber:iq:manage\"/></iq>"_s,
        [&](const TIqReply &) { heard << u"query"_s; }));
    EXPECT_EQ(hub->OutboxCount(), 3);
    SendAll();

    // Retry with a disconnected link is reconnecting, and the hint counts the three waiting saves.
    link.state = Retry;
    link.status = TLinkStatusValue::Disconnected;
    EXPECT_TRUE(core->Reconnecting());
    EXPECT_EQ(core->LinkHint(), u"正在重新连接…\n3 条待发送"_s);
    // Clears the queue state of the lost connection before the new sign-in.
    queue->DropForReconnect();
    link.state = Online;
    link.status = TLinkStatusValue::Connected;
    SignIn();

    const QStringList pending = Pending();
    ASSERT_GE(pending.size(), 5);
    // The saves come back first in filing order, with their "%s" placeholders, so new ids are
    // given.
    EXPECT_EQ(pending.mid(0, 3), (QStringList { BookmarkSave, NoteSave, ShareMessage }));
    EXPECT_TRUE(pending[3].contains(u"urn:xmpp:ping")) << pending[3].toStdString();
    EXPECT_TRUE(pending[4].contains(u"jabber:iq:manage")) << "the session's own requests follow";
    EXPECT_EQ(pending.filter(u"jabber:iq:manage\"/>"_s).size(), 0) << "a query is not sent again";

    // The first Answer covers the resent saves and session start; the second covers what those
    // replies filed.
    Answer(OutboxReply);
    Answer(OutboxReply);
    // The bookmark's handler hears the error, yet ItemDelivered still lists it.
    EXPECT_EQ(heard, (QStringList { u"bookmark error"_s, u"note result"_s }));
    EXPECT_EQ(delivered, (QStringList { BookmarkSave, NoteSave, ShareMessage }));
    EXPECT_EQ(hub->OutboxCount(), 0);
    EXPECT_EQ(core->LinkHint(), QString());
    // Quick launch stays at one, since the reconnect is not a new sign-in.
    EXPECT_EQ(windows.events.count(u"quick launch"_s), 1) << "a reconnect is no new sign-in";

    // After another reconnect nothing is resent.
    queue->DropForReconnect();
    SignIn();
    EXPECT_TRUE(Pending().filter(u"Tea"_s).isEmpty());
}

// Saved while the connection was down, then the program quit: the next
// start sends it at the sign-in and tells the outcome once, by name.
TEST_F(DispatcherTest, WhatWaitsAtAQuitGoesAtTheNextSignInAndIsToldOnce)
{
    SignIn();
    Answer(ServerReply);
    link.state = Retry;
    link.status = TLinkStatusValue::Disconnected;
    // Sent while disconnected, the saves only wait in the outbox.
    EXPECT_FALSE(hub->Connected());
    hub->Send(MakeRequest(BookmarkSave, [](const TIqReply &) {}));
    hub->Send(MakeRequest(NoteSave, [](const TIqReply &) {}));
    EXPECT_EQ(core->QuitNotice(), u"2 条待发送，将在下次登录时发送。"_s);

    // Same home folder, so the next start finds the saved outbox once it signs in.
    Reset(); // a quit and a new start
    link.state = Online;
    link.status = TLinkStatusValue::Connected;
    EXPECT_EQ(core->QuitNotice(), QString()) << "nothing is known before the sign-in";
    SignIn();
    EXPECT_EQ(Pending().mid(0, 2), (QStringList { BookmarkSave, NoteSave }));
    windows.notices.clear();
    // The note fails with code 500. The notices name each item by its text: one saved, one failed
    // with the error text.
    Answer([](const QString &request) {
        if (request.contains(u"jabber:iq:note"))
            return u"<iq type=\"error\" id=\"ID\"><error code=\"500\">disk full</error></iq>"_s;
        return OutboxReply(request);
    });
    EXPECT_EQ(
        windows.notices, (QStringList { u"已保存：Tea 茶"_s, u"未能保存：Call Li disk full"_s }));

    // A third start resends neither item, so the failed note is not sent again.
    Reset();
    link.status = TLinkStatusValue::Connected;
    SignIn();
    EXPECT_TRUE(Pending().filter(u"Tea"_s).isEmpty());
    EXPECT_TRUE(Pending().filter(u"Call Li"_s).isEmpty());
}

// The quick launch panel and the pages the user opens at sign-in come once
// per sign-in by the user: not again after an automatic reconnect, again
// after a log-off and a new sign-in.
TEST_F(DispatcherTest, AReconnectDoesNotRepeatTheFirstSignInSteps)
{
    TRegEdit settings;
    settings.WriteBool(u"AutoOpenBrief"_s, true);
    settings.WriteBool(u"AutoOpenWWW"_s, true);
    SignIn();
    // Two auto-open pages, each opened only after its web token.
    Answer(ServerReply); // the signed-in pages wait for their web token
    EXPECT_EQ(windows.events.count(u"quick launch"_s), 1);
    EXPECT_EQ(windows.urls.size(), 2);

    queue->DropForReconnect();
    link.status = TLinkStatusValue::Connected;
    // After a reconnect, neither quick launch nor the pages come again.
    SignIn();
    Answer(ServerReply); // the signed-in pages wait for their web token
    EXPECT_EQ(windows.events.count(u"quick launch"_s), 1);
    EXPECT_EQ(windows.urls.size(), 2);
    EXPECT_TRUE(core->SessionActive());

    // Log-off ends the session, so the next sign-in counts as new: quick launch twice and four
    // URLs in all.
    core->LogOff();
    EXPECT_FALSE(core->SessionActive());
    EXPECT_FALSE(core->Reconnecting()) << "logged off is not reconnecting";
    link.state = Online;
    link.status = TLinkStatusValue::Connected;
    SignIn();
    Answer(ServerReply); // the signed-in pages wait for their web token
    EXPECT_EQ(windows.events.count(u"quick launch"_s), 2);
    EXPECT_EQ(windows.urls.size(), 4);
}

// The service's clock a day ahead of the computer's (a computer clock a day
// behind): the sign-in learns the difference, the user hears of it once,
// and the service's time is what reminders start from.
TEST_F(DispatcherTest, TheServicesClockIsTheReferenceAndAWrongComputerClockIsToldOnce)
{
    // 86400 seconds is one day, which the notice gives as 1440 minutes.
    ServiceClockAhead = 86400;
    SignIn();
    Answer(ServerReply);
    EXPECT_TRUE(ServiceClock().Known());
    // Five seconds of tolerance covers the time between the ping stamp and the check.
    EXPECT_NEAR(double(ServiceClock().OffsetSecs()), 86400.0, 5.0);
    EXPECT_NEAR(
        double(QDateTime::currentDateTimeUtc().secsTo(ServiceClock().NowUtc())), 86400.0, 5.0);
    EXPECT_EQ(windows.notices,
        QStringList { u"电脑时钟与服务器时间相差约 1440 分钟，提醒时间按服务器时间计算。"_s });

    // A reconnect learns it again, without a second notice.
    queue->DropForReconnect();
    link.status = TLinkStatusValue::Connected;
    SignIn();
    Answer(ServerReply);
    EXPECT_EQ(windows.notices.size(), 1);

    // A clock within a few minutes is no news.
    ServiceClock().Reset();
    // 90 seconds ahead gives no notice, and the offset is still learned.
    ServiceClockAhead = 90;
    queue->DropForReconnect();
    SignIn();
    Answer(ServerReply);
    EXPECT_EQ(windows.notices.size(), 1);
    EXPECT_NEAR(double(ServiceClock().OffsetSecs()), 90.0, 5.0);
}

} // namespace
