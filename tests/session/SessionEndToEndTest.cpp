// The session against the real devserver, through the real connection
// worker: the lists fetched, cached and synchronised, presences, receipts
// and roster pushes between two signed-in friends.

#include "DevserverProcess.h"
#include "SessionTestSupport.h"
#include "TestUiServices.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "link/CommunicateThread.h"
#include "link/PostData.h"
#include "link/SelfInfo.h"
#include "link/TrafficLog.h"
#include "platform/Folders.h"
#include "session/SessionDispatcher.h"
#include "session/SessionHub.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// The same key goes to the devserver's command line and to the client's service configuration, so
// both ends use one key.
const QString ScrambleKey = u"testscrambl"_s;

// Runs one devserver process for a test and points the process-wide service configuration at it,
// so every Client made afterwards connects to that server; Admin changes the server's data while
// clients are signed in or between sign-ins.
class Devserver
{
public:
    // Returns false as soon as the process fails to start, leaving the service configuration
    // untouched; the extra arguments (users, friendships) are appended after the fixed hash-cost
    // and scramble-key options.
    bool Start(const QStringList &extra)
    {
        if (!m_process.Start(
                QStringList { u"--hash-cost"_s, u"min"_s, u"--scramble-key"_s, ScrambleKey }
                + extra))
            return false;
        // The ports are known only once the process has started, so they are copied here and not
        // before.
        SocketPort = m_process.SocketPort;
        HttpPort = m_process.HttpPort;
        ServiceConfig config;
        config.ServerDomain = u"localhost"_s;
        config.SocketPort = SocketPort;
        config.HttpBindPort = HttpPort;
        // The domain is "localhost", which SignIn uses to build JIDs such as "alice@localhost",
        // while the socket host and the HTTP bind URL use the loopback address.
        config.HttpBindUrl = u"http://127.0.0.1:%1/JHB/"_s.arg(HttpPort);
        config.ScrambleKey = ScrambleKey;
        SetService(config);
        return true;
    }

    // One admin command; returns the answer ("ok ...").
    QString Admin(const QString &path, const QList<std::pair<QString, QString>> &parameters)
    {
        // Each value is percent-encoded before it is added, so a group name such as "50% & more"
        // keeps its '%' and '&' as text instead of splitting the form into extra fields.
        QUrlQuery query;
        for (const auto &[name, value] : parameters)
            query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        QNetworkRequest request(QUrl(u"http://127.0.0.1:%1/admin/"_s.arg(HttpPort) + path));
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
        request.setRawHeader("X-Admin-Token", m_process.AdminToken());
        QNetworkReply *reply = m_network.post(request, query.toString(QUrl::FullyEncoded).toUtf8());
        // WaitFor's result is not checked: on a timeout the answer is only what had been read so
        // far, and callers see that through their startsWith("ok") checks.
        testsupport::WaitFor([&] { return reply->isFinished(); }, 10000);
        const QString answer = QString::fromUtf8(reply->readAll());
        // The reply belongs to the network manager; deleteLater frees it on a later pass of the
        // event loop.
        reply->deleteLater();
        return answer;
    }

    int SocketPort = 0;
    int HttpPort = 0;

private:
    testsupport::DevserverProcess m_process;
    QNetworkAccessManager m_network;
};

// One client: queue, hub, worker and session, as the program has them.
class Client
{
public:
    // With logTraffic the traffic log goes through trafficlog::SetFile, a free function rather
    // than a per-client setting; the test that runs two clients at once passes false for both.
    explicit Client(const QString &appData, bool logTraffic = true)
    {
        // The log shows every request that went out, however fast its reply.
        if (logTraffic) {
            m_trafficLog = appData + u"/traffic.log"_s;
            QDir().mkpath(appData);
            // The tests sign in several times with the same folder, so the old log is removed to
            // make ListRequests count only this client's requests.
            QFile::remove(m_trafficLog);
            trafficlog::SetFile(m_trafficLog);
        }
        worker = std::make_unique<TCommunicateThread>(&queue);
        // The worker's SessionClosed is queued into the hub, so the hub re-emits it from the event
        // loop that WaitFor runs.
        QObject::connect(worker.get(), &TCommunicateThread::SessionClosed, &hub,
            &TSessionHub::SessionClosed, Qt::QueuedConnection);
        link = LinkToWorker(*worker);
        SessionOptions options;
        options.AppDataFolder = appData;
        options.ProfileIntervalMs = 5;
        // The core is built in Chinese, which is why the receipt notice in the friends test is
        // checked against Chinese text.
        core
            = std::make_unique<TSessionCore>(hub, *link, self, LanguageChinese, std::move(options));
        // ExitProgram waits on this flag.
        QObject::connect(
            &hub, &TSessionHub::SessionClosed, &hub, [this] { m_sessionClosed = true; });
        // Counts every FriendsChanged, so the roster-push test can compare the count before and
        // after a server change.
        QObject::connect(
            &hub, &TSessionHub::FriendsChanged, &hub, [this] { ++friendListRefreshes; });
    }

    // The core is reset before the hub, link and self it was given are destroyed by the usual
    // reverse order of members; the log setting is cleared only if this client set it.
    ~Client()
    {
        worker.reset(); // stops using the queue
        core.reset();
        if (!m_trafficLog.isEmpty())
            trafficlog::SetFile({});
    }

    // Fills in the worker's credentials and the matching self JID before switching it to Start;
    // returns false if the session is not signed in and settled within 20 seconds.
    bool SignIn(const QString &user, const QString &password)
    {
        worker->UserName = user;
        worker->Password = password;
        worker->Jid = user + u"@localhost"_s;
        worker->ServerHost = u"127.0.0.1"_s;
        self.Jid = worker->Jid;
        worker->SetState(Start);
        return testsupport::WaitFor([&] { return core->SignedIn() && Settled(); }, 20000);
    }

    // Signed in and every list request answered.
    bool Settled() const
    {
        // Needs a roster timestamp stored in Manage, nothing left in the pacer and no outgoing
        // request still waiting for its reply.
        return !core->Manage.Value(u"iq-roster"_s).isEmpty() && core->Pacer.Pending() == 0
            && PendingReplies() == 0;
    }

    int PendingReplies() const
    {
        int waiting = 0;
        for (int i = 0; i < queue.Count(); ++i) {
            const TPostData entry = queue.At(i);
            // Only outgoing entries that expect a reply count, and an entry stays counted until it
            // is both answered and delivered; an answered but undelivered entry still counts as
            // waiting.
            if (entry.AwaitsReply && !entry.Incoming && !(entry.Answered && entry.Delivered))
                ++waiting;
        }
        return waiting;
    }

    bool ExitProgram()
    {
        // Returns false at once if the core refuses to exit; otherwise waits up to 10 seconds for
        // the hub's SessionClosed.
        if (!core->Exit())
            return false;
        return testsupport::WaitFor([&] { return m_sessionClosed; }, 10000);
    }

    // "type namespace" of every list request this client made.
    QStringList ListRequests() const
    {
        // If the log was never written, open fails and readAll gives an empty text, so the result
        // is an empty list.
        QFile log(m_trafficLog);
        log.open(QIODevice::ReadOnly);
        const QString traffic = QString::fromUtf8(log.readAll());
        QStringList requests;
        // Each outgoing entry in the log starts with "---->>["; the text before the first marker
        // is also looked at but only counts if it begins with "<iq".
        for (const QString &chunk : traffic.split(u"---->>["_s)) {
            // Skips past the first "]<" to the '<' that starts the stanza; a chunk without "]<" is
            // kept whole and then normally fails the "<iq" check.
            const QString text = chunk.mid(chunk.indexOf(u"]<"_s) + 1);
            if (!text.startsWith(u"<iq"))
                continue;
            const QString ns = AttributeIn(text, u"query", u"xmlns");
            // Keeps group lists and the roster, giving entries such as "get jabber:iq:roster" or
            // "sync jabber:iq:briefUserGroup".
            if (ns.endsWith(u"Group") || ns == u"jabber:iq:roster")
                requests << AttributeIn(text, u"iq", u"type") + u' ' + ns;
        }
        return requests;
    }

    // Sends a stanza as is, expecting nothing back.
    void Send(const QString &stanza) { queue.PostRequest(&hub, stanza, false, false); }

    // The queue is declared first because the hub is built from it and the worker is given its
    // address, so it must be constructed before both and destroyed after both.
    TPostDataList queue;
    TSessionHub hub { queue };
    std::unique_ptr<TCommunicateThread> worker;
    std::unique_ptr<SessionLink> link;
    TSelfInfo self;
    std::unique_ptr<TSessionCore> core;
    int friendListRefreshes = 0;

private:
    QString m_trafficLog;
    bool m_sessionClosed = false;
};

class SessionEndToEndTest : public ::testing::Test
{
protected:
    // Alice and bob start as friends; carol exists but is friended only later, by the roster-push
    // test.
    void SetUp() override
    {
        testsupport::EnsureCoreApp();
        SetPintaroHome(home.path());
        ASSERT_TRUE(server.Start({ u"--user"_s, u"alice:secret"_s, u"--user"_s, u"bob:hunter2"_s,
            u"--user"_s, u"carol:pw"_s, u"--friend"_s, u"alice:bob"_s }));
        // Every list of alice holds something, so each has a timestamp of
        // its own (a list the server never changed reports "0", which
        // always asks for the whole list).
        ASSERT_TRUE(server
                        .Admin(u"group"_s,
                            { { u"user"_s, u"alice"_s }, { u"kind"_s, u"1"_s },
                                { u"name"_s, u"50% & more"_s } })
                        .startsWith(u"ok"));
        ASSERT_TRUE(
            server
                .Admin(u"group"_s,
                    { { u"user"_s, u"alice"_s }, { u"kind"_s, u"2"_s }, { u"name"_s, u"Sites"_s } })
                .startsWith(u"ok"));
        // Puts bob in alice's group named "Friends".
        ASSERT_TRUE(
            server
                .Admin(u"friend"_s,
                    { { u"a"_s, u"alice"_s }, { u"b"_s, u"bob"_s }, { u"group"_s, u"Friends"_s } })
                .startsWith(u"ok"));
    }
    // Clears the home folder setting so the next test does not use a deleted temporary directory.
    void TearDown() override { SetPintaroHome({}); }

    QString AppData(const char *name) const { return home.filePath(QString::fromLatin1(name)); }
    // For example CacheFile("a", "alice", "roster.dat") gives <home>/a/Pintaro/alice/roster.dat.
    QString CacheFile(const char *client, const char *user, const char *file) const
    {
        return AppData(client) + u"/Pintaro/"_s + QString::fromLatin1(user) + u'/'
            + QString::fromLatin1(file);
    }

    QTemporaryDir home;
    Devserver server;
    testsupport::TestUiServices ui; // the notices of every client
};

// The five list requests of a sign-in without a cache, in the order ListRequests reports them.
const QStringList EveryListInFull { u"get jabber:iq:briefUserGroup"_s,
    u"get jabber:iq:wwwUserGroup"_s, u"get jabber:iq:newsGroup"_s, u"get jabber:iq:rosterGroup"_s,
    u"get jabber:iq:roster"_s };

// Three sign-ins with one folder: the first fetches every list and writes five cache files, the
// second finds them all in the cache and asks for nothing, and after the server adds a kind 1
// group the third only synchronises the brief list.
TEST_F(SessionEndToEndTest, CacheMakesTheSecondSignInQuietAndChangesArriveBySync)
{
    {
        Client alice(AppData("a"));
        ASSERT_TRUE(alice.SignIn(u"alice"_s, u"secret"_s));
        EXPECT_TRUE(QDir(AppData("a") + u"/Pintaro/alice"_s).exists());
        EXPECT_EQ(alice.ListRequests(), EveryListInFull);
        // The brief list keeps the timestamp stored in Manage, or "0" when none is stored.
        EXPECT_EQ(alice.core->Brief.Timestamp,
            alice.core->Manage.Value(u"iq-briefUserGroup"_s).isEmpty()
                ? u"0"_s
                : alice.core->Manage.Value(u"iq-briefUserGroup"_s));
        ASSERT_NE(alice.core->Brief.FindByName(u"50% & more"_s, 0), nullptr);
        ASSERT_NE(alice.core->Roster.FindByJid(u"bob@localhost"_s), nullptr);
        EXPECT_TRUE(ui.notices.isEmpty()) << ui.notices.join(u'|').toStdString();
        // The exit happens inside the scope, so the client is gone before the cache files are
        // checked.
        ASSERT_TRUE(alice.ExitProgram());
    }
    for (const char *file : { "BriefUserGroup.dat", "wwwUserGroup.dat", "newsGroup.dat",
             "rosterGroup.dat", "roster.dat" })
        EXPECT_TRUE(QFile::exists(CacheFile("a", "alice", file))) << file;

    {
        Client alice(AppData("a"));
        ASSERT_TRUE(alice.SignIn(u"alice"_s, u"secret"_s));
        // Nothing is fetched: both lists below come from the cache alone.
        EXPECT_EQ(alice.ListRequests(), QStringList());

        EXPECT_NE(alice.core->Brief.FindByName(u"50% & more"_s, 0), nullptr);
        EXPECT_NE(alice.core->Roster.FindByJid(u"bob@localhost"_s), nullptr);
        ASSERT_TRUE(alice.ExitProgram());
    }

    // The server changes one list while no client is signed in.
    ASSERT_TRUE(
        server
            .Admin(u"group"_s,
                { { u"user"_s, u"alice"_s }, { u"kind"_s, u"1"_s }, { u"name"_s, u"Later"_s } })
            .startsWith(u"ok"));
    {
        Client alice(AppData("a"));
        ASSERT_TRUE(alice.SignIn(u"alice"_s, u"secret"_s));
        EXPECT_EQ(alice.ListRequests(), QStringList { u"sync jabber:iq:briefUserGroup"_s });
        EXPECT_NE(alice.core->Brief.FindByName(u"Later"_s, 0), nullptr);
        ASSERT_TRUE(alice.ExitProgram());
    }
}

// Three cache files are damaged in three ways: one is cut short, one has a changed byte, and one
// is a readable file holding text that is not well-formed. Only those three lists are fetched
// again; the roster group list and roster still come from the cache.
TEST_F(SessionEndToEndTest, DamagedCacheFilesAreFetchedAgainWithoutANotice)
{
    {
        Client alice(AppData("a"));
        ASSERT_TRUE(alice.SignIn(u"alice"_s, u"secret"_s));
        ASSERT_TRUE(alice.ExitProgram());
    }
    // Reads the whole file, truncates it to zero and writes back the damaged bytes, in place and
    // under the same name.
    const auto rewrite
        = [&](const char *file, const std::function<QByteArray(QByteArray)> &damage) {
              QFile f(CacheFile("a", "alice", file));
              ASSERT_TRUE(f.open(QIODevice::ReadWrite));
              const QByteArray data = damage(f.readAll());
              f.resize(0);
              f.write(data);
          };
    // Keeps the first half of the bytes; a 200-byte file becomes 100 bytes.
    rewrite("BriefUserGroup.dat", [](QByteArray d) { return d.left(d.size() / 2); });
    rewrite("wwwUserGroup.dat", [](QByteArray d) {
        // XOR with 0xff inverts every bit of the seventh byte, so it differs from its old value
        // whatever that value was.
        d[6] = char(d[6] ^ 0xff);
        return d;
    });
    // A sound file whose text is not well-formed.
    WriteCacheDocument(CacheFile("a", "alice", "newsGroup.dat"), u"<iq><query></iq>"_s);

    Client alice(AppData("a"));
    ASSERT_TRUE(alice.SignIn(u"alice"_s, u"secret"_s));
    EXPECT_EQ(alice.ListRequests(),
        (QStringList { u"get jabber:iq:briefUserGroup"_s, u"get jabber:iq:wwwUserGroup"_s,
            u"get jabber:iq:newsGroup"_s }));
    EXPECT_TRUE(ui.notices.isEmpty()) << ui.notices.join(u'|').toStdString();
    // The brief service still ends up ready after the damaged file is replaced by a fresh fetch.
    EXPECT_TRUE(alice.core->Services.BriefReady);
    ASSERT_TRUE(alice.ExitProgram());
}

// Both clients run without a traffic log. Each sees the other's presence, alice gets a notice for
// bob's receipt, then sees him go offline, and a friendship added on the server reaches her as a
// roster push.
TEST_F(SessionEndToEndTest, FriendsSeeEachOtherAndTheirReceiptsAndRosterPushes)
{
    Client alice(AppData("a"), false);
    ASSERT_TRUE(alice.SignIn(u"alice"_s, u"secret"_s));
    {
        // Bob lives in an inner scope, so his client is destroyed after he exits while alice stays
        // signed in.
        Client bob(AppData("b"), false);
        ASSERT_TRUE(bob.SignIn(u"bob"_s, u"hunter2"_s));
        EXPECT_TRUE(testsupport::WaitFor(
            [&] { return alice.core->Roster.OnLine.IsOnline(u"bob@localhost"_s); }, 10000));
        EXPECT_TRUE(testsupport::WaitFor(
            [&] { return bob.core->Roster.OnLine.IsOnline(u"alice@localhost"_s); }, 10000));

        // Sent raw through the queue, with no reply expected; alice's side turns it into a notice.
        bob.Send(u"<message type=\"headline\" to=\"alice@localhost\"><x type=\"accept\" "
                 u"xmlns=\"jabber:x:briefUser\"></x></message>"_s);
        EXPECT_TRUE(testsupport::WaitFor([&] { return !ui.notices.isEmpty(); }, 10000));
        // The notice starts with bob's name and is in Chinese because the core was built with
        // LanguageChinese.
        EXPECT_EQ(ui.notices.value(0), u"bob收到了您的发送！");

        ASSERT_TRUE(bob.ExitProgram());
    }
    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return !alice.core->Roster.OnLine.IsOnline(u"bob@localhost"_s); }, 10000));

    // The count is taken before the change so only refreshes caused by the push are compared.
    const int refreshes = alice.friendListRefreshes;
    ASSERT_TRUE(server.Admin(u"friend"_s, { { u"a"_s, u"alice"_s }, { u"b"_s, u"carol"_s } })
                    .startsWith(u"ok"));
    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return alice.core->Roster.FindByJid(u"carol@localhost"_s) != nullptr; }, 10000));
    EXPECT_GT(alice.friendListRefreshes, refreshes);
    ASSERT_TRUE(alice.ExitProgram());
}

} // namespace
