/*
 * Runs TCommunicateThread end to end. Each Client ties a queue, a Dispatcher and a worker
 * together. The dispatcher drains the queue whenever IncomingQueued fires. A result reply to the
 * jabber:iq:auth request completes sign-in through MarkSignedIn and SendOfflinePresence. Other
 * entries are sorted into Replies and Pushed. Tests without a service use unused ports and
 * scripted peers to drive retries, proxy detection, watchdogs and teardown. Tests with a service
 * start DevServer with alice and bob as friends and check the traffic log that TrafficCapture
 * collects.
 */
#include "BlackHole.h"
#include "LinkTestSupport.h"
#include "MovedHome.h"
#include "foundation/RegEdit.h"
#include "foundation/ServiceConfig.h"
#include "link/Base.h"
#include "link/CommunicateThread.h"
#include "link/LinkTimings.h"
#include "link/PostData.h"
#include "link/TrafficLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>
#include <thread>
#include <time.h>

using namespace pintaro;
using namespace linktest;

namespace {

// What the main window's dispatcher does with the worker's traffic, cut
// down to what the link needs: the sign-in result, replies and pushes.
class Dispatcher
{
public:
    // The queued connection with Window as context runs Drain from this thread's event loop, never
    // inside the code that emits the signal.
    explicit Dispatcher(TPostDataList &queue)
        : m_queue(queue)
    {
        QObject::connect(
            &m_queue, &TPostDataList::IncomingQueued, &Window, [this] { Drain(); },
            Qt::QueuedConnection);
    }

    // Follow must come before the first sign-in reply, because Drain calls methods on Worker.
    void Follow(TCommunicateThread &worker)
    {
        Worker = &worker;
        QObject::connect(
            &worker, &TCommunicateThread::SessionClosed, &Window, [this] { ++SessionsClosed; },
            Qt::QueuedConnection);
    }

    TCommunicateThread *Worker = nullptr;
    int SignIns = 0;
    int SessionsClosed = 0;
    QList<TPostData> Replies;
    QStringList Pushed;

private:
    void Drain()
    {
        m_queue.ResetDelivery();
        while (m_queue.NextDelivery()) {
            const TPostData entry = m_queue.TakeDelivery();
            // A sign-in reply counts if type is result in either quote style. Any other sign-in
            // reply is dropped without being counted.
            if (entry.RequestText.contains(QStringLiteral("jabber:iq:auth"))) {
                if (entry.ReplyText.contains(QStringLiteral("type=\"result\""))
                    || entry.ReplyText.contains(QStringLiteral("type='result'"))) {
                    m_queue.DropForReconnect();
                    Worker->MarkSignedIn();
                    Worker->SendOfflinePresence();
                    ++SignIns;
                }
            } else if (entry.Incoming) {
                Pushed << entry.ReplyText;
            } else {
                Replies << entry;
            }
        }
        m_queue.PurgeDelivered();
    }

    TPostDataList &m_queue;

public:
    // Window is declared last, so it is destroyed first, which removes the connections that use it
    // as context before m_queue goes.
    QObject Window; // the requester of the test's own requests
};

// One client: queue, dispatcher and worker, signed in as the given user.
struct Client
{
    // The worker is built with a pointer to Queue. With http set, TryOther is true, and
    // HttpSignInUsesRidsFromOneAndPollsForPushes expects such a client to end up on ctHttp.
    Client(const QString &user, const QString &password, bool http = false)
    {
        Worker = std::make_unique<TCommunicateThread>(&Queue);
        Events.Follow(*Worker);
        Worker->UserName = user;
        Worker->Password = password;
        Worker->ServerHost = QStringLiteral("127.0.0.1");
        Worker->Jid = user + QStringLiteral("@localhost");
        Worker->TryOther = http;
    }
    // The worker is reset before Queue and Events are destroyed.
    ~Client() { Worker.reset(); }

    // Starts a paused worker, then waits until count sign-ins have been counted and the link
    // reports SignedIn. A count of 2 waits for a reconnect.
    bool SignIn(int count = 1, int timeoutMs = 15000)
    {
        if (Worker->State == Paused)
            Worker->SetState(Start);
        return PumpUntil(
            [&] { return Events.SignIns >= count && Worker->LinkStatus == SignedIn; }, timeoutMs);
    }

    const QObject *Requester() const { return &Events.Window; }

    TPostDataList Queue;
    Dispatcher Events { Queue };
    std::unique_ptr<TCommunicateThread> Worker;
};

// %s becomes the stanza id on sending.
const QString ModuleListRequest
    = QStringLiteral("<iq xmlns=\"jabber:client\" id=\"%s\" type=\"get\" to=\"\"><query "
                     "xmlns=\"jabber:iq:manage\"></query></iq>");

QString MessageTo(const QString &user, const QString &text)
{
    return QStringLiteral(
        "<message to=\"%1@localhost\" type=\"headline\"><body>%2</body></message>")
        .arg(user, text);
}

// Short intervals so that every path of the worker runs in a test's time.
void ShortenTimings()
{
    TLinkTimings &t = LinkTimings();
    t.SendRetryPause = 20;
    t.RetryPause = 100;
    t.FailedAttemptPause = 150;
    t.ProbeTimeout = 300;
    t.SocketReadTimeout = 1000;
    t.HttpReadTimeout = 2000;
    t.StreamReplyWait = 1000;
    t.BrowserProxyLookup = false;
}

class WorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        ShortenTimings();
    }

    // Two accounts that are friends let bob's messages reach alice as pushes. The worker is then
    // pointed at the service's socket and HTTP ports.
    bool StartServer()
    {
        if (DevServer::Placeholder())
            return false;
        if (!server.Start({ QStringLiteral("--user"), QStringLiteral("alice:secret"),
                QStringLiteral("--user"), QStringLiteral("bob:pw2"), QStringLiteral("--friend"),
                QStringLiteral("alice:bob") }))
            return false;
        UseServer(server.SocketPort, server.HttpPort);
        return true;
    }

    ScopedLinkTimings timings;
    TrafficCapture traffic;
    DevServer server;
};

// ------------------------------------------------------ without a server

TEST_F(WorkerTest, AttemptsAlternateBetweenSocketAndHttpWhileUnreachable)
{
    // Both ports are unused, so every attempt fails. Consecutive log lines naming the same
    // transport count as one attempt, so the list shows switches from one transport to the other.
    // It must begin socket, HTTP, socket, HTTP, socket.
    UseServer(UnusedPort(), UnusedPort());
    Client alice(QStringLiteral("alice"), QStringLiteral("secret"));
    alice.Worker->SetState(Start);
    static const QRegularExpression kind(QStringLiteral("ClientType: ?(ctSocket|ctHttp)"));
    QStringList attempts;
    PumpUntil(
        [&] {
            attempts.clear();
            for (const auto &match : kind.globalMatch(traffic.Text())) {
                if (attempts.isEmpty() || attempts.last() != match.captured(1))
                    attempts << match.captured(1);
            }
            return attempts.size() >= 5;
        },
        20000);
    alice.Worker->SetState(Paused);
    ASSERT_GE(attempts.size(), 5);
    EXPECT_EQ(attempts.mid(0, 5),
        (QStringList { QStringLiteral("ctSocket"), QStringLiteral("ctHttp"),
            QStringLiteral("ctSocket"), QStringLiteral("ctHttp"), QStringLiteral("ctSocket") }));
    EXPECT_NE(alice.Worker->LinkStatus, SignedIn);
    // Proxy detection ran after the failures and found nothing.
    TRegEdit settings;
    EXPECT_EQ(settings.ReadText(QStringLiteral("ProxyType")), QStringLiteral("2"));
    EXPECT_TRUE(settings.ReadText(QStringLiteral("ProxyAddress")).isEmpty());
    EXPECT_FALSE(settings.ReadBool(QStringLiteral("UseBrowserProxyInfo")));
}

// ProxyAutodetect rewrites ProxyType but must leave the stored user name, password and domain as
// they were.
TEST_F(WorkerTest, ProxyDetectionKeepsTheStoredProxyCredentials)
{
    testsupport::MovedHome home;
    UseServer(UnusedPort(), UnusedPort()); // the direct probe fails
    TRegEdit settings;
    settings.WriteText(QStringLiteral("ProxyUserName"), QStringLiteral("ann"));
    settings.WriteText(QStringLiteral("ProxyPassword"), QStringLiteral("proxy-pw"));
    settings.WriteText(QStringLiteral("ProxyDomain"), QStringLiteral("LAN"));
    TPostDataList queue;
    TCommunicateThread worker(&queue);
    worker.ProxyAutodetect();
    EXPECT_EQ(settings.ReadText(QStringLiteral("ProxyType")), QStringLiteral("2"));
    EXPECT_EQ(settings.ReadText(QStringLiteral("ProxyUserName")), QStringLiteral("ann"));
    EXPECT_EQ(settings.ReadText(QStringLiteral("ProxyPassword")), QStringLiteral("proxy-pw"));
    EXPECT_EQ(settings.ReadText(QStringLiteral("ProxyDomain")), QStringLiteral("LAN"));
}

// The peer answers stream headers but never the sign-in. After AuthWatchdog, 400 ms, a second
// connection must follow. The lower bound of 300 allows for timer slack.
TEST_F(WorkerTest, UnansweredSignInReconnectsAfterTheWatchdogInterval)
{
    LinkTimings().AuthWatchdog = 400;
    ScriptedPeer peer;
    peer.AnswerStreamHeaders(true);
    UseServer(peer.Port(), UnusedPort());
    Client alice(QStringLiteral("alice"), QStringLiteral("secret"));
    alice.Worker->SetState(Start);
    QTcpSocket *first = peer.NextConnection();
    ASSERT_NE(first, nullptr);
    QElapsedTimer clock;
    clock.start();
    peer.ReadUntil(first, "</iq>");
    QTcpSocket *second = peer.NextConnection(5000);
    const qint64 elapsed = clock.elapsed();
    alice.Worker->SetState(Paused);
    ASSERT_NE(second, nullptr);
    EXPECT_GE(elapsed, 300);
    // Only the sign-in stanza went out on the first connection, with id 1.
    const QByteArray sent = peer.Received(first);
    // The client header ends with " >", so afterHeader is everything written after the stream was
    // opened.
    const QByteArray afterHeader = sent.mid(sent.indexOf(" >") + 2);
    EXPECT_TRUE(afterHeader.startsWith(
        "<iq id=\"1\" type=\"set\" version=\"v1.1.2.6\"><query xmlns=\"jabber:iq:auth\">"))
        << sent.constData();
    EXPECT_TRUE(afterHeader.endsWith("</query></iq>")) << sent.constData();
    // The new connection starts its ids again.
    EXPECT_TRUE(peer.ReadUntil(second, "</iq>").contains("<iq id=\"1\" type=\"set\""));
}

// The 30 s reply wait would outlast the 2 s limit, so the worker must be stopped without waiting
// for the timeout.
TEST_F(WorkerTest, DestroyingTheWorkerEndsAWaitingAttemptAtOnce)
{
    LinkTimings().StreamReplyWait = 30000;
    ScriptedPeer peer; // takes the stream header and never answers
    UseServer(peer.Port(), UnusedPort());
    Client alice(QStringLiteral("alice"), QStringLiteral("secret"));
    alice.Worker->SetState(Start);
    QTcpSocket *connection = peer.NextConnection();
    ASSERT_NE(connection, nullptr);
    peer.ReadUntil(connection, "<stream:stream");
    QElapsedTimer clock;
    clock.start();
    alice.Worker.reset();
    EXPECT_LT(clock.elapsed(), 2000);
}

// The 5 s probe timeout outlasts the 2 s limit. Start is still set after 300 ms, so the worker is
// destroyed while the probe runs.
TEST_F(WorkerTest, DestroyingTheWorkerEndsAProxyProbeAtOnce)
{
    LinkTimings().ProbeTimeout = 5000;
    testsupport::BlackHole hole;
    ASSERT_NE(hole.Port(), 0);
    UseServer(hole.Port(), UnusedPort());
    Client alice(QStringLiteral("alice"), QStringLiteral("secret"));
    alice.Worker->DetectProxy = true; // as the login window with the desktop's proxy
    alice.Worker->SetState(Start);
    Pump(300);
    // The probe runs on the worker, ahead of the first attempt.
    EXPECT_EQ(alice.Worker->State.load(), Start);
    QElapsedTimer clock;
    clock.start();
    alice.Worker.reset();
    EXPECT_LT(clock.elapsed(), 2000);
}

// The login window writes the proxy record while the worker copies it for
// every attempt and detection rewrites it after every failure. Under
// ThreadSanitizer this is the check for the race; in any build no copy may
// mix two writes.
TEST_F(WorkerTest, ProxyRecordStaysWholeWhileEditedDuringAttempts)
{
    // Port minus 41000 recovers the n of the same edit, since n runs from 1 to 200. Any Address
    // that does not match its Port, or an empty Address with a nonzero Port, counts as torn. The
    // loop keeps editing while attempts fail every 20 ms.
    UseServer(UnusedPort(), UnusedPort());
    LinkTimings().FailedAttemptPause = 20;
    Client alice(QStringLiteral("alice"), QStringLiteral("secret"));
    alice.Worker->SetState(Start);
    std::atomic_bool done { false };
    std::atomic_int torn { 0 };
    std::thread reader([&] {
        while (!done) {
            const TProxyInfo proxy = alice.Worker->Proxy.Get();
            const bool whole = proxy.Address.isEmpty()
                ? proxy.Port == 0
                : proxy.Address == QStringLiteral("127.0.0.%1").arg(proxy.Port - 41000);
            if (!whole)
                ++torn;
        }
    });
    for (int i = 0; i < 300; ++i) {
        const int n = 1 + i % 200;
        alice.Worker->Proxy.Edit([&](TProxyInfo &proxy) {
            proxy.ProxyType = 2;
            proxy.Address = QStringLiteral("127.0.0.%1").arg(n);
            proxy.Port = 41000 + n;
        });
        Pump(5);
    }
    done = true;
    reader.join();
    alice.Worker->SetState(Paused);
    EXPECT_EQ(torn.load(), 0);
    // The worker went on trying (and detecting) all along.
    EXPECT_GE(traffic.Text().count(QStringLiteral("Socket connect error")), 2);
}

// ------------------------------------------------------- with the server

// The ids of the iq stanzas written to the server, in order, over either
// transport.
QStringList SentIqIds(const QString &log)
{
    // Matches outgoing log lines of either transport: the direction marker, the time and alias
    // tags, an optional POST request line and body wrapper, then the first iq's double-quoted
    // numeric id.
    static const QRegularExpression sent(
        QStringLiteral("---->>\\[[^\\]]*\\]\\[Alias:[^\\]]*\\](?:POST "
                       "[^<]*)?(?:<body[^>]*>)?<iq\\b[^>]*?\\bid=\"(\\d+)\""));
    QStringList ids;
    for (const auto &match : sent.globalMatch(log))
        ids << match.captured(1);
    return ids;
}

// Skips when only the placeholder server is built; a server that is built but fails to start fails
// the test.
#define REQUIRE_SERVER()                                                                           \
    if (DevServer::Placeholder())                                                                  \
        GTEST_SKIP() << "pintaro-devserver is not built yet";                                      \
    ASSERT_TRUE(StartServer())

// Both users sign in over the socket. alice's request must come back to her requester with the
// reply carrying the same id in either quote style. bob's message, containing terminate and
// Chinese text, must arrive as a push without a second sign-in.
TEST_F(WorkerTest, SocketSignInRepliesAndPushes)
{
    REQUIRE_SERVER();
    Client alice(QStringLiteral("alice"), QStringLiteral("secret"));
    Client bob(QStringLiteral("bob"), QStringLiteral("pw2"));
    ASSERT_TRUE(alice.SignIn());
    ASSERT_TRUE(bob.SignIn());
    EXPECT_EQ(alice.Worker->TransportName(), QStringLiteral("ctSocket"));

    alice.Queue.PostRequest(alice.Requester(), ModuleListRequest);
    ASSERT_TRUE(PumpUntil([&] { return !alice.Events.Replies.isEmpty(); }));
    const TPostData reply = alice.Events.Replies.first();
    EXPECT_EQ(reply.Requester, alice.Requester());
    EXPECT_TRUE(reply.ReplyText.contains(QStringLiteral("jabber:iq:manage")))
        << reply.ReplyText.toStdString();
    EXPECT_TRUE(reply.ReplyText.contains(QStringLiteral("id=\"") + reply.Id + u'"')
        || reply.ReplyText.contains(QStringLiteral("id='") + reply.Id + u'\''));

    // Pushed message from a friend, with a word that once ended sessions.
    bob.Queue.PostRequest(bob.Requester(),
        MessageTo(QStringLiteral("alice"), QStringLiteral("terminate? 书签")), false, false);
    ASSERT_TRUE(
        PumpUntil([&] { return !alice.Events.Pushed.filter(QStringLiteral("书签")).isEmpty(); }));
    Pump(200);
    EXPECT_EQ(alice.Events.SignIns, 1);
    EXPECT_EQ(alice.Worker->LinkStatus, SignedIn);

    // The password never reaches the traffic log.
    EXPECT_FALSE(traffic.Text().contains(alice.Worker->GetScrambledPassword()));
}

// The keep-alive is set before the server starts. Session creation uses rid 1, and the sign-in
// follows in the rid 2 body with iq id 1, so the rid and stanza counters are separate. bob's
// message reaches alice through polling.
TEST_F(WorkerTest, HttpSignInUsesRidsFromOneAndPollsForPushes)
{
    LinkTimings().HttpKeepAlive = 150;
    REQUIRE_SERVER();
    Client alice(QStringLiteral("alice"), QStringLiteral("secret"), true);
    Client bob(QStringLiteral("bob"), QStringLiteral("pw2"));
    ASSERT_TRUE(alice.SignIn());
    ASSERT_TRUE(bob.SignIn());
    EXPECT_EQ(alice.Worker->TransportName(), QStringLiteral("ctHttp"));
    const QString log = traffic.Text();
    const qsizetype creation = log.indexOf(
        QStringLiteral("<body content=\"text/xml; charset=utf-8\" hold=\"1\" rid=\"1\""));
    const qsizetype auth = log.indexOf(QStringLiteral("<body rid=\"2\" sid=\""));
    ASSERT_GE(creation, 0);
    ASSERT_GT(auth, creation);
    EXPECT_TRUE(log.mid(auth, 400).contains(QStringLiteral("><iq id=\"1\" type=\"set\"")))
        << log.mid(auth, 400).toStdString();

    bob.Queue.PostRequest(bob.Requester(),
        MessageTo(QStringLiteral("alice"), QStringLiteral("polled")), false, false);
    ASSERT_TRUE(
        PumpUntil([&] { return !alice.Events.Pushed.filter(QStringLiteral("polled")).isEmpty(); }));

    alice.Queue.PostRequest(alice.Requester(), ModuleListRequest);
    ASSERT_TRUE(PumpUntil([&] { return !alice.Events.Replies.isEmpty(); }));
    EXPECT_TRUE(
        alice.Events.Replies.first().ReplyText.contains(QStringLiteral("jabber:iq:manage")));
}

TEST_F(WorkerTest, SocketKeepAliveFollowsSilence)
{
    LinkTimings().SocketKeepAlive = 200;
    REQUIRE_SERVER();
    Client alice(QStringLiteral("alice"), QStringLiteral("secret"));
    ASSERT_TRUE(alice.SignIn());
    // Matches a socket alias tag followed by a space and then another marker or the line end, so
    // the logged text is blank. Two such entries must appear within 5 s of silence.
    static const QRegularExpression blank(
        QStringLiteral("\\[Alias:Socket_\\d+\\] (?=<<----|---->>|\\*|$)"));
    ASSERT_TRUE(PumpUntil([&] { return traffic.Text().count(blank) >= 2; }, 5000));
    // Keep-alives answer nothing and stay out of the queue.
    Pump(100);
    EXPECT_EQ(alice.Queue.Count(), 0);
    EXPECT_EQ(alice.Worker->LinkStatus, SignedIn);
}

// The request is posted while the service is down and the link is lost. After the restart and the
// second sign-in it is delivered. In the log the second-to-last iq is the new sign-in with id 1,
// and the last is the kept request with its reply's id.
TEST_F(WorkerTest, RequestFiledDuringAnOutageIsDeliveredAfterReconnect)
{
    REQUIRE_SERVER();
    Client alice(QStringLiteral("alice"), QStringLiteral("secret"));
    ASSERT_TRUE(alice.SignIn());
    server.Kill();
    ASSERT_TRUE(PumpUntil([&] { return alice.Worker->LinkStatus != SignedIn; }));
    alice.Queue.PostRequest(alice.Requester(), ModuleListRequest);
    Pump(300);
    ASSERT_TRUE(server.Restart());
    ASSERT_TRUE(alice.SignIn(2, 20000));
    ASSERT_TRUE(PumpUntil([&] { return !alice.Events.Replies.isEmpty(); }));
    EXPECT_TRUE(
        alice.Events.Replies.first().ReplyText.contains(QStringLiteral("jabber:iq:manage")));
    // On the new connection the sign-in took id 1 again and the kept
    // request went out after it.
    const QStringList ids = SentIqIds(traffic.Text());
    ASSERT_GE(ids.size(), 2) << traffic.Text().toStdString();
    EXPECT_EQ(ids.at(ids.size() - 2), QStringLiteral("1"));
    EXPECT_EQ(ids.last(), alice.Events.Replies.first().Id);
}

// A relay between the client and the service on the test's thread. Each
// connection it takes gets one of its own to the service; Silence swallows
// everything of the connections made so far, in both directions, while the
// sockets stay open: a service that stopped reading, as a frozen process
// or a broken middlebox leaves it.
class Relay
{
public:
    explicit Relay(int servicePort)
        : m_servicePort(servicePort)
    {
        // Listens on any free loopback port; Port reports which.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { Accept(); });
    }
    int Port() const { return int(m_server.serverPort()); }
    int Connections() const { return m_connections; }
    // Mutes every connection numbered up to now; later connections have higher numbers and forward
    // again.
    void Silence() { m_silencedBelow = m_connections; }

private:
    void Accept()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            const int number = ++m_connections;
            // The service socket is a child of the client socket, so it is deleted with it.
            auto *service = new QTcpSocket(client);
            service->connectToHost(QHostAddress::LocalHost, quint16(m_servicePort));
            // Data is always read, even while muted, and then dropped. QPointer skips the write if
            // the other socket is already gone.
            const auto forward = [this, number](QTcpSocket *from, QPointer<QTcpSocket> to) {
                const QByteArray data = from->readAll();
                if (number > m_silencedBelow && to)
                    to->write(data);
            };
            QObject::connect(
                client, &QTcpSocket::readyRead, client, [=] { forward(client, service); });
            QObject::connect(
                service, &QTcpSocket::readyRead, service, [=] { forward(service, client); });
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
    int m_servicePort;
    int m_connections = 0;
    int m_silencedBelow = 0;
};

// Nothing received for a while: a ping goes out, and a connection that
// leaves it unanswered is replaced, though its socket looks open.
TEST_F(WorkerTest, ASilencedConnectionIsReplaced)
{
    // While the connection is healthy the pings are answered, and one connection serves 1500 ms.
    // Once silenced, the ping goes unanswered and the link must sign in again over a second relay
    // connection.
    LinkTimings().ProbeAfterSilence = 400;
    LinkTimings().ProbeAnswerWait = 400;
    REQUIRE_SERVER();
    Relay relay(server.SocketPort);
    UseServer(relay.Port(), server.HttpPort);
    Client alice(QStringLiteral("alice"), QStringLiteral("secret"));
    ASSERT_TRUE(alice.SignIn());
    // A quiet but healthy connection answers its pings and stays.
    Pump(1500);
    EXPECT_EQ(alice.Events.SignIns, 1);
    EXPECT_EQ(relay.Connections(), 1);
    EXPECT_TRUE(traffic.Text().contains(QStringLiteral("urn:xmpp:ping")));

    relay.Silence();
    QElapsedTimer replaced;
    replaced.start();
    ASSERT_TRUE(alice.SignIn(2, 10000));
    EXPECT_EQ(relay.Connections(), 2);
    // Silence limit and answer wait, a retry pause and a sign-in.
    EXPECT_LT(replaced.elapsed(), 5000);
}

// SIGSTOP freezes the service without closing its sockets. SIGCONT is sent before the assertion,
// so a failed check does not leave the service stopped. After the thaw a second sign-in must
// follow.
TEST_F(WorkerTest, AFrozenServiceIsNoticedAndTheSessionComesBackWhenItThaws)
{
    LinkTimings().ProbeAfterSilence = 300;
    LinkTimings().ProbeAnswerWait = 300;
    REQUIRE_SERVER();
    Client alice(QStringLiteral("alice"), QStringLiteral("secret"));
    ASSERT_TRUE(alice.SignIn());
    const qint64 pid = server.ProcessId();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    const bool noticed = PumpUntil([&] { return alice.Worker->LinkStatus != SignedIn; }, 5000);
    ::kill(pid_t(pid), SIGCONT);
    ASSERT_TRUE(noticed);
    ASSERT_TRUE(alice.SignIn(2, 20000));
}

// Over the socket the session ends with </stream:stream>; over HTTP it ends with a terminate body
// holding unavailable presence. Either way SessionClosed fires once, the state becomes Idle, and
// the request posted just before is gone from the queue.
TEST_F(WorkerTest, LogOffClosesTheSession)
{
    struct Case
    {
        bool http;
        const char *closing;
    } cases[] = {
        { false, "</stream:stream>" },
        { true,
            "type=\"terminate\" xmlns=\"http://jabber.org/protocol/httpbind\"><presence "
            "type=\"unavailable\" "
            "xmlns=\"jabber:client\"/></body>" },
    };
    REQUIRE_SERVER();
    for (const Case &c : cases) {
        Client alice(QStringLiteral("alice"), QStringLiteral("secret"), c.http);
        ASSERT_TRUE(alice.SignIn());
        alice.Queue.PostRequest(alice.Requester(), ModuleListRequest);
        alice.Worker->LogOff();
        ASSERT_TRUE(PumpUntil([&] { return alice.Events.SessionsClosed == 1; })) << c.closing;
        EXPECT_EQ(alice.Worker->State, Idle);
        EXPECT_TRUE(traffic.Text().contains(QString::fromUtf8(c.closing))) << c.closing;
        EXPECT_EQ(alice.Queue.Count(), 0);
    }
}

// With CloseOnPause set, pausing writes the stream close and clears the flag. The worker stays
// Paused and SessionClosed never fires.
TEST_F(WorkerTest, LoggingOutClosesTheSessionBeforePausing)
{
    REQUIRE_SERVER();
    Client alice(QStringLiteral("alice"), QStringLiteral("secret"));
    ASSERT_TRUE(alice.SignIn());
    alice.Worker->CloseOnPause = true;
    alice.Worker->SetState(Paused);
    alice.Worker->LinkStatus = Disconnected;
    ASSERT_TRUE(
        PumpUntil([&] { return traffic.Text().contains(QStringLiteral("</stream:stream>")); }));
    Pump(100);
    EXPECT_EQ(alice.Worker->State, Paused);
    EXPECT_FALSE(alice.Worker->CloseOnPause);
    EXPECT_EQ(alice.Events.SessionsClosed, 0);
}

// While this thread pumps events the session stays. Blocking it for longer than SilenceLimit must
// lead to a second sign-in.
TEST_F(WorkerTest, SilenceOfTheUserInterfaceThreadReconnects)
{
    LinkTimings().WatchTimerInterval = 50;
    LinkTimings().SilenceLimit = 1000;
    REQUIRE_SERVER();
    Client alice(QStringLiteral("alice"), QStringLiteral("secret"));
    ASSERT_TRUE(alice.SignIn());
    Pump(1500);
    EXPECT_EQ(alice.Events.SignIns, 1); // a ticking timer keeps the session
    QThread::msleep(1500); // as if the computer had slept
    ASSERT_TRUE(alice.SignIn(2));
}

// Milliseconds of the given clock, taken from seconds and nanoseconds.
qint64 ClockMs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A suspended computer is played by a time namespace whose boot clock is a
// day ahead of its monotonic clock: the time it "slept". The test runs
// itself in there.
TEST(WatchdogClock, CountsTheTimeTheComputerSlept)
{
    // The child sees the boot clock 86400 s (86,400,000 ms) ahead of the monotonic clock, so the
    // gap must exceed 80,000,000 ms. TickCount must stay within 1 s of the boot clock; the signed
    // 32-bit difference allows for wrap.
    if (qEnvironmentVariableIsSet("PINTARO_SLEPT_CHILD")) {
        ASSERT_GT(ClockMs(CLOCK_BOOTTIME) - ClockMs(CLOCK_MONOTONIC), 80000000);
        const auto drift = qint32(TickCount() - quint32(ClockMs(CLOCK_BOOTTIME)));
        EXPECT_LT(qAbs(drift), 1000) << "the watchdog ticks on the monotonic clock";
        return;
    }
    EnsureApp();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PINTARO_SLEPT_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Reruns this test binary, filtered to this test, inside a new time namespace; the environment
    // variable makes that run take the child branch.
    child.start(QStringLiteral("unshare"),
        { QStringLiteral("--time"), QStringLiteral("--boottime"), QStringLiteral("86400"),
            QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_filter=WatchdogClock.CountsTheTimeTheComputerSlept") });
    if (!child.waitForStarted(5000) || !child.waitForFinished(30000))
        GTEST_SKIP() << "unshare cannot be run here";
    const QString output = QString::fromLocal8Bit(child.readAll());
    // unshare prefixes its own errors this way, which separates a missing feature from a failing
    // test.
    if (output.startsWith(QStringLiteral("unshare:")))
        GTEST_SKIP() << "no time namespaces here: " << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// With an HTTP proxy set, both attempts use HTTP and never try the socket. Every request line uses
// the absolute URL. Two session creations and two sign-ins give at least four such lines, in the
// log and in the proxy's own log.
TEST_F(WorkerTest, EveryAttemptGoesThroughTheConfiguredHttpProxy)
{
    HttpProxy proxy;
    ASSERT_TRUE(proxy.Start());
    REQUIRE_SERVER();
    Client alice(QStringLiteral("alice"), QStringLiteral("secret"));
    TProxyInfo record;
    record.ProxyType = 2;
    record.Address = QStringLiteral("127.0.0.1");
    record.Port = proxy.Port;
    alice.Worker->Proxy.Set(record);
    ASSERT_TRUE(alice.SignIn());
    // Setting the state back to Connecting starts a second attempt.
    alice.Worker->SetState(Connecting); // a second attempt
    ASSERT_TRUE(alice.SignIn(2));
    EXPECT_EQ(alice.Worker->TransportName(), QStringLiteral("ctHttp"));

    const QString log = traffic.Text();
    const QString target
        = QStringLiteral("POST http://127.0.0.1:%1/JHB/ HTTP/1.1").arg(server.HttpPort);
    EXPECT_GE(log.count(target), 4)
        << log.left(2000).toStdString(); // two session creations, two sign-ins
    EXPECT_FALSE(log.contains(QStringLiteral("POST /JHB/")));
    EXPECT_FALSE(log.contains(QStringLiteral("ClientType:ctSocket")));
    EXPECT_GE(
        proxy.Log().count(QStringLiteral("POST http://127.0.0.1:%1/JHB/").arg(server.HttpPort)), 4);
}

// A leftover sign-in stanza with another version string is queued before the worker starts.
// Exactly one sign-in query may appear in the log, and the leftover's version string never may.
TEST_F(WorkerTest, SignInStanzaLeftFromAnEarlierAttemptIsNotSent)
{
    REQUIRE_SERVER();
    Client alice(QStringLiteral("alice"), QStringLiteral("secret"));
    // An attempt that ended before its sign-in stanza went out left it queued.
    alice.Queue.QueueText(AuthStanzaText(QStringLiteral("alice"), QStringLiteral("Pintaro_1_1"),
                              QStringLiteral("00"), QStringLiteral("11")),
        QString(), true);
    ASSERT_TRUE(alice.SignIn());
    alice.Queue.PostRequest(alice.Requester(), ModuleListRequest);
    ASSERT_TRUE(PumpUntil([&] { return !alice.Events.Replies.isEmpty(); }));
    EXPECT_EQ(traffic.Text().count(QStringLiteral("<query xmlns=\"jabber:iq:auth\">")), 1);
    EXPECT_FALSE(traffic.Text().contains(QStringLiteral("Pintaro_1_1")));
}

} // namespace
