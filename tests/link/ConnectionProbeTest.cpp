/*
 * Tests the connection probe's two checks against loopback peers: the socket path, which must get
 * a stream header back from the configured domain, and the HTTP proxy path, which must get the
 * bind request through a proxy. StreamPeer plays the service and PointServiceAt rewrites the
 * process-wide service configuration, which the fixture restores after each test. RunCheck starts
 * a check and runs the event loop until Finished arrives. It then keeps pumping briefly so that a
 * second report would be counted. The table test checks that each case reports exactly once,
 * within 3 s, with the expected result and a reason that never contains the password.
 */
#include "link/ConnectionProbe.h"

#include "../app/TinyHttpServer.h"
#include "../support/BlackHole.h"
#include "LinkTestSupport.h"
#include "foundation/ServiceConfig.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <optional>

using namespace pintaro;
using namespace linktest;

namespace {

// A loopback peer for the socket path: accepts, records what it is sent
// and answers the stream header (or not) as its mode says.
class StreamPeer : public QObject
{
public:
    enum Mode { Answers, Silent, AnswersThenCloses, AnswersForAnotherDomain };

    explicit StreamPeer(Mode mode)
        : m_mode(mode)
    {
        // Port 0 lets the system pick a free loopback port, which Port() then reports.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can cover several connections, so the loop drains every
            // pending socket and gives each its own read handler.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        });
    }
    int Port() const { return m_server.serverPort(); }
    // Bytes from every accepted socket end up in this one buffer, so tests can see everything the
    // probe wrote, including its closing tag.
    QByteArray Received;

private:
    void Read(QTcpSocket *socket)
    {
        // Only the first chunk ever received, across all sockets, is answered; later chunks, such
        // as the probe's closing tag, are only recorded.
        const bool first = Received.isEmpty();
        Received += socket->readAll();
        if (!first || m_mode == Silent)
            return;
        // "elsewhere" differs from the configured ServerDomain, which the table expects to fail
        // with "did not answer".
        const QByteArray from = m_mode == AnswersForAnotherDomain ? "elsewhere" : "127.0.0.1";
        socket->write("<?xml version='1.0'?><stream:stream xmlns='jabber:client' from='" + from
            + "' id='1' version='1.0'>");
        if (m_mode == AnswersThenCloses)
            socket->disconnectFromHost();
    }

    Mode m_mode;
    QTcpServer m_server;
};

// Starts from the current configuration so that other fields keep their values. The bind URL
// always points at loopback port 1, so neither check reaches anything outside the test.
void PointServiceAt(int socketPort, const QString &httpBindUrl)
{
    ServiceConfig config = Service();
    config.ServerDomain = QStringLiteral("127.0.0.1");
    config.SocketPort = socketPort;
    config.HttpBindUrl = httpBindUrl;
    SetService(config);
}

// Emitted counts Finished signals, so a value above 1 exposes a double report; Ms is the time from
// start to the first report.
struct Outcome
{
    bool Passed = false;
    QString Reason;
    int Emitted = 0;
    qint64 Ms = 0;
};

// Starts the check and runs the event loop until it finishes (or 10 s).
Outcome RunCheck(TConnectionProbe &probe, const std::function<void()> &start)
{
    Outcome outcome;
    // The probe is the context object, and the disconnect at the end removes this slot before the
    // local outcome it captures by reference goes out of scope.
    QObject::connect(&probe, &TConnectionProbe::Finished, &probe,
        [&outcome](bool passed, const QString &reason) {
            outcome.Passed = passed;
            outcome.Reason = reason;
            ++outcome.Emitted;
        });
    QElapsedTimer clock;
    clock.start();
    start();
    // The check must still be running right after it starts; a result reported synchronously,
    // inside start(), fails here.
    EXPECT_TRUE(probe.Running());
    // Uses PumpUntil's default limit of 10000 ms.
    PumpUntil([&] { return outcome.Emitted > 0; });
    outcome.Ms = clock.elapsed();
    Pump(50); // a second Finished would show here
    probe.disconnect(&probe);
    return outcome;
}

// Saves the service configuration in SetUp and restores it in TearDown, so PointServiceAt in one
// test cannot leak into the next.
class ConnectionProbeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        m_saved = Service();
    }
    void TearDown() override { SetService(m_saved); }

private:
    ServiceConfig m_saved;
};

TEST_F(ConnectionProbeTest, SocketPathAndHttpProxyOutcomes)
{
    const QString password = QStringLiteral("s3cret-Pw");
    enum Peer {
        StreamAnswers,
        StreamSilent,
        StreamCloses,
        StreamOtherDomain,
        ClosedPort,
        BlackHolePort,
        ProxyAnswers,
        ProxyRefusesPost,
        ProxyRefusesConnect,
        ProxySilent,
        ProxyClosedPort
    };
    // reasonHas is checked with contains in every case; for passing cases it is empty, and
    // QString::contains accepts an empty needle, so only the empty-reason check applies to them.
    struct Case
    {
        const char *name;
        Peer peer;
        bool passed;
        const char *reasonHas; // part of the reason when it fails
    } cases[] = {
        { "service answers the stream header", StreamAnswers, true, "" },
        { "service accepts but never answers", StreamSilent, false, "did not answer" },
        { "service answers then hangs up", StreamCloses, false, "" },
        { "answer names another domain", StreamOtherDomain, false, "did not answer" },
        { "nothing listens on the port", ClosedPort, false, "" },
        { "connect never completes", BlackHolePort, false, "no answer within 300 ms" },
        { "proxy forwards the post, 200", ProxyAnswers, true, "" },
        { "proxy refuses the post, 407", ProxyRefusesPost, false, "" },
        { "proxy refuses CONNECT, 403", ProxyRefusesConnect, false, "" },
        { "proxy accepts but never answers", ProxySilent, false, "no answer within 300 ms" },
        { "nothing listens on the proxy port", ProxyClosedPort, false, "" },
    };
    // Each case builds a fresh peer, proxy and probe. Because the probe is declared last, it is
    // destroyed first, before the listeners it talks to.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // These are optional so that only the case that needs a listener creates one.
        std::optional<StreamPeer> stream;
        std::optional<testsupport::BlackHole> hole;
        TinyHttpServer proxy;
        TConnectionProbe probe;
        std::function<void()> start;
        // start captures probe by reference; it is only called through RunCheck within this same
        // iteration.
        const auto socketPath = [&](int port) {
            PointServiceAt(port, QStringLiteral("http://127.0.0.1:1/JHB/"));
            start = [&] { probe.TestSocketPath(300); };
        };
        // The service's own socket port is set to 1, so only the proxy path can pass. The proxy
        // host is given with surrounding spaces, and the ProxyAnswers case still expects a pass.
        // port is captured by value because the lambda parameter is gone by the time start runs.
        const auto httpProxy = [&](int port, const QString &bindUrl) {
            PointServiceAt(1, bindUrl);
            start = [&, port] {
                probe.TestHttpProxy(QStringLiteral(" 127.0.0.1 "), QString::number(port),
                    QStringLiteral("bob"), password, 300);
            };
        };
        const QString plainBind = QStringLiteral("http://127.0.0.1:1/JHB/");
        switch (c.peer) {
        case StreamAnswers:
        case StreamSilent:
        case StreamCloses:
        case StreamOtherDomain: {
            // This array follows the order of the first four Peer values, so c.peer -
            // StreamAnswers picks the mode: for example, StreamCloses (2) selects
            // AnswersThenCloses.
            const StreamPeer::Mode modes[] = { StreamPeer::Answers, StreamPeer::Silent,
                StreamPeer::AnswersThenCloses, StreamPeer::AnswersForAnotherDomain };
            stream.emplace(modes[c.peer - StreamAnswers]);
            socketPath(stream->Port());
            break;
        }
        case ClosedPort:
            // UnusedPort has already released its listener, so nothing accepts on this port.
            socketPath(UnusedPort());
            break;
        case BlackHolePort:
            hole.emplace();
            // ASSERT_NE leaves the whole test, not just this case, when the hole has no port.
            ASSERT_NE(hole->Port(), 0);
            socketPath(hole->Port());
            break;
        case ProxyAnswers:
            proxy.Serve("/JHB/", { 200, "<body sid='1'/>" });
            httpProxy(proxy.Port(), plainBind);
            break;
        case ProxyRefusesPost:
            proxy.Serve("/JHB/", { 407, "who are you" });
            httpProxy(proxy.Port(), plainBind);
            break;
        case ProxyRefusesConnect:
            proxy.Serve("127.0.0.1:1", { 403, "no tunnels" });
            httpProxy(proxy.Port(), QStringLiteral("https://127.0.0.1:1/JHB/"));
            break;
        case ProxySilent:
            // A Silent StreamPeer stands in for a proxy that accepts the connection and never
            // answers.
            stream.emplace(StreamPeer::Silent);
            httpProxy(stream->Port(), plainBind);
            break;
        case ProxyClosedPort:
            httpProxy(UnusedPort(), plainBind);
            break;
        }

        const Outcome outcome = RunCheck(probe, start);
        EXPECT_EQ(outcome.Emitted, 1);
        EXPECT_EQ(outcome.Passed, c.passed) << outcome.Reason.toStdString();
        EXPECT_FALSE(probe.Running());
        // Failing cases are bounded by the 300 ms limits, so 3 s leaves a wide margin.
        EXPECT_LT(outcome.Ms, 3000);
        if (c.passed)
            EXPECT_TRUE(outcome.Reason.isEmpty());
        else
            EXPECT_FALSE(outcome.Reason.isEmpty());
        EXPECT_TRUE(outcome.Reason.contains(QString::fromUtf8(c.reasonHas)))
            << outcome.Reason.toStdString();
        // The password is passed to every proxy check and must never appear in a reason.
        EXPECT_FALSE(outcome.Reason.contains(password));
    }
}

// Uses TestSocketPath with its default limit and checks what actually went over the wire.
TEST_F(ConnectionProbeTest, SocketPathSpeaksTheStreamAndClosesIt)
{
    StreamPeer peer(StreamPeer::Answers);
    PointServiceAt(peer.Port(), QStringLiteral("http://127.0.0.1:1/JHB/"));
    TConnectionProbe probe;
    ASSERT_TRUE(RunCheck(probe, [&] { probe.TestSocketPath(); }).Passed);
    // The closing tag may arrive after Finished, so this waits up to 2 s for it.
    ASSERT_TRUE(PumpUntil([&] { return peer.Received.endsWith("</stream:stream>"); }, 2000))
        << peer.Received.toStdString();
    EXPECT_TRUE(
        peer.Received.startsWith("<stream:stream to=\"127.0.0.1\" xmlns=\"jabber:client\""));
}

// With empty credentials, the proxy must receive exactly one POST whose request line carries the
// full bind URL, and a body with rid="1" addressed to the domain.
TEST_F(ConnectionProbeTest, HttpProxyGetsTheAbsoluteSessionRequest)
{
    TinyHttpServer proxy;
    proxy.Serve("/JHB/", { 200, "<body sid='1'/>" });
    PointServiceAt(1, QStringLiteral("http://127.0.0.1:1/JHB/"));
    TConnectionProbe probe;
    ASSERT_TRUE(RunCheck(probe, [&] {
        probe.TestHttpProxy(
            QStringLiteral("127.0.0.1"), QString::number(proxy.Port()), QString(), QString());
    }).Passed);
    ASSERT_EQ(proxy.RequestLines.size(), 1);
    EXPECT_TRUE(proxy.RequestLines[0].startsWith("POST http://127.0.0.1:1/JHB/"));
    EXPECT_TRUE(proxy.Bodies[0].contains("rid=\"1\" to=\"127.0.0.1\""));
}

// Neither a cancelled check nor one replaced by a new start may ever emit Finished.
TEST_F(ConnectionProbeTest, CancelledOrRestartedCheckNeverReports)
{
    StreamPeer silent(StreamPeer::Silent);
    StreamPeer answering(StreamPeer::Answers);
    PointServiceAt(silent.Port(), QStringLiteral("http://127.0.0.1:1/JHB/"));
    TConnectionProbe probe;
    int emitted = 0;
    bool passed = false;
    QObject::connect(&probe, &TConnectionProbe::Finished, [&](bool ok, const QString &) {
        ++emitted;
        passed = ok;
    });

    probe.TestSocketPath(300);
    // Waits until the probe's header has reached the silent peer, so that Cancel interrupts a
    // check that is in flight.
    ASSERT_TRUE(PumpUntil([&] { return !silent.Received.isEmpty(); }, 2000));
    probe.Cancel();
    EXPECT_FALSE(probe.Running());
    // Pumping past AnswerWindowMs plus the 300 ms limit gives any leftover timer the chance to
    // fire a late report.
    Pump(TConnectionProbe::AnswerWindowMs + 300);
    EXPECT_EQ(emitted, 0);

    // A new check replaces a running one; only the new one reports.
    probe.TestSocketPath(300);
    PointServiceAt(answering.Port(), QStringLiteral("http://127.0.0.1:1/JHB/"));
    probe.TestSocketPath(300);
    ASSERT_TRUE(PumpUntil([&] { return emitted > 0; }, 3000));
    Pump(TConnectionProbe::AnswerWindowMs + 300);
    // Exactly one report arrives, and it is a pass, so it came from the answering peer.
    EXPECT_EQ(emitted, 1);
    EXPECT_TRUE(passed);
}

} // namespace
