/*
 * Tests the link layer's text helpers and its socket and HTTP transports against a scripted
 * loopback peer. Table-driven cases call the static helpers directly. The transport fixtures run
 * each blocking client call (Connect and OpenStream, SendEntry, SendCurrent, CreateSession)
 * through std::async on a worker thread. Meanwhile the test thread plays the server through peer
 * and pumps its event loop with PumpUntil until the future is ready. UseServer takes the socket
 * port first and the HTTP port second. RecordingHost collects what the transport hands up (Filed,
 * Lost, Touches) so each test can check it.
 */
#include "LinkTestSupport.h"
#include "foundation/ServiceConfig.h"
#include "link/Base.h"
#include "link/LinkTimings.h"
#include "link/MirvexHttp.h"
#include "link/MirvexSocket.h"
#include "link/PostData.h"
#include "link/TrafficLog.h"

#include <QFileInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace pintaro;
using namespace linktest;

namespace {

// Converts a UTF-8 literal, so that table entries holding Chinese text compare as the same
// characters.
QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// Only the first placeholder is filled. An upper-case ID="%S" comes back as lower-case id="7", and
// text without a placeholder is returned unchanged.
TEST(LinkText, IdPlaceholderIsFilledOnceInAnyLetterCase)
{
    struct Case
    {
        const char *text;
        const char *expected;
    } cases[] = {
        { R"(<iq id="%s" type="get"/>)", R"(<iq id="7" type="get"/>)" },
        { R"(<iq ID="%S" type="get"/>)", R"(<iq id="7" type="get"/>)" },
        { R"(<iq id="%s"><x id="%s"/></iq>)", R"(<iq id="7"><x id="%s"/></iq>)" },
        { R"(<presence type="offline"/>)", R"(<presence type="offline"/>)" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(FillIdPlaceholder(S(c.text), QStringLiteral("7")), S(c.expected)) << c.text;
}

// The sid value is read between either kind of quote, and a body without a sid attribute gives an
// empty string.
TEST(LinkText, SessionIdIsReadWithEitherQuote)
{
    struct Case
    {
        const char *text;
        const char *expected;
    } cases[] = {
        { R"(<body sid="ab12" wait="60"/>)", "ab12" },
        { R"(<body sid='x9' wait='60'/>)", "x9" },
        { R"(<body wait="60"/>)", "" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(TBase::ExtractSessionId(S(c.text)), S(c.expected)) << c.text;
}

// The result is what lies between the opening body tag and </body>, without the surrounding
// whitespace. A self-closing body and a bare HTTP header both give an empty string.
TEST(LinkText, BodyContentStripsTheBodyElement)
{
    struct Case
    {
        const char *response;
        const char *expected;
    } cases[] = {
        { R"( <body xmlns="x"><iq id="1"/><message/></body> )", R"(<iq id="1"/><message/>)" },
        { R"(<body xmlns="x"/>)", "" },
        { "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMirvexHttp::BodyContent(S(c.response)), S(c.expected)) << c.response;
}

// Each TBase numbers stanzas and requests separately, and a new instance starts both at "1" again.
TEST(LinkText, CountersStartAtOneForEveryConnection)
{
    TBase first;
    EXPECT_EQ(first.NextStanzaId(), QStringLiteral("1"));
    EXPECT_EQ(first.NextStanzaId(), QStringLiteral("2"));
    EXPECT_EQ(first.NextRequestId(), QStringLiteral("1"));
    TBase second;
    EXPECT_EQ(second.NextStanzaId(), QStringLiteral("1"));
}

// The user name stays readable, while the password and randKey contents both become ***.
TEST(LinkText, TrafficLogMasksTheSignInSecret)
{
    const QString stanza = AuthStanzaText(QStringLiteral("alice"), QStringLiteral("Pintaro_1_2"),
        QStringLiteral("A1B2C3"), QStringLiteral("0123456789ABCDEF"));
    const QString masked = trafficlog::MaskSecrets(stanza);
    EXPECT_FALSE(masked.contains(QStringLiteral("A1B2C3")));
    EXPECT_FALSE(masked.contains(QStringLiteral("0123456789ABCDEF")));
    EXPECT_TRUE(masked.contains(QStringLiteral("<username>alice</username>")));
    EXPECT_TRUE(masked.contains(QStringLiteral("<password>***</password><randKey>***</randKey>")));
}

// The sid is masked whichever quote it uses, and every sid on the line is masked. The file is
// created as 0600 although the umask of 022 would allow 0644. The old mask is restored straight
// after the write so that later tests are unaffected.
TEST(LinkText, TrafficLogIsPrivateAndHidesTheHttpSession)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("traffic.log"));
    const mode_t oldMask = ::umask(022);
    trafficlog::SetFile(path);
    trafficlog::Write(QStringLiteral("---->>[t][Alias:Http_1]<body rid=\"7\" sid=\"s3cr3t\" "
                                     "xmlns=\"http://jabber.org/protocol/httpbind\"/>"
                                     "<body sid='other9'/>\r\n"),
        trafficlog::Traffic);
    ::umask(oldMask);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("s3cr3t")));
    EXPECT_FALSE(text.contains(QStringLiteral("other9")));
    EXPECT_TRUE(text.contains(QStringLiteral("<body rid=\"7\" sid=\"***\" xmlns=")));
    // Returns only the permission bits. It returns 0 when stat fails, so a missing file fails the
    // comparison instead of matching by chance.
    const auto mode = [](const QString &file) {
        struct stat info = {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    };
    EXPECT_EQ(mode(path), 0600u);

    // A log left readable by an older version is narrowed at the next line.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    trafficlog::Write(QStringLiteral("<<----[t] \r\n"), trafficlog::Traffic);
    EXPECT_EQ(mode(path), 0600u);

    // Another user's link in place of the log is never followed.
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    const QString link = dir.filePath(QStringLiteral("link.log"));
    // target does not exist yet, so if Write followed the link, target would be created; the last
    // check rules that out.
    ASSERT_TRUE(QFile::link(target, link));
    trafficlog::SetFile(link);
    trafficlog::Write(QStringLiteral("<<----[t]<body sid='x'/>\r\n"), trafficlog::Traffic);
    // The log file name is reset before the temporary directory is removed at the end of the test.
    trafficlog::SetFile(QString());
    EXPECT_FALSE(QFileInfo::exists(target));
}

// Each WrapBody call takes the next rid, starting at 1, and writes Session.SessionId as sid. An
// empty payload still gets an explicit </body> and is not written self-closing. ContentLength
// counts UTF-8 bytes, not QChars. With the second argument true, type="terminate" goes between sid
// and xmlns.
TEST(LinkText, PollBodyCarriesItsUtf8LengthAndExplicitEndTag)
{
    EnsureApp();
    UseServer(5222, 5280);
    RecordingHost host;
    TMirvexHttp http(&host);
    http.Path = QStringLiteral("/JHB/");
    http.Session.SessionId = QStringLiteral("s1");
    const QString poll = http.WrapBody(QString(), false);
    EXPECT_EQ(poll,
        QStringLiteral(
            "<body rid=\"1\" sid=\"s1\" xmlns=\"http://jabber.org/protocol/httpbind\"></body>"));
    EXPECT_EQ(http.ContentLength, poll.toUtf8().size());

    const QString chinese = http.WrapBody(S("<message><body>书签</body></message>"), true);
    EXPECT_TRUE(
        chinese.startsWith(QStringLiteral("<body rid=\"2\" sid=\"s1\" type=\"terminate\" xmlns=")));
    EXPECT_EQ(http.ContentLength, chinese.size() + 4); // two characters of three bytes each
    // The request line takes Path, the Host header is written without a space after the colon, and
    // the stored ContentLength is used before the wrapped body is appended.
    EXPECT_EQ(http.BuildHttpRequest(chinese, false),
        QStringLiteral(
            "POST /JHB/ HTTP/1.1\r\nHost:localhost\r\nContent-Type: text/xml; charset=utf-8\r\n"
            "Content-Length: %1\r\n\r\n")
                .arg(http.ContentLength)
            + chinese);
}

// ------------------------------------------------------------------ socket

class SocketTransport : public ::testing::Test
{
protected:
    // Every test gets a new transport but keeps the fixture's peer and host, so Filed and Lost
    // start empty for this test.
    void SetUp() override
    {
        EnsureApp();
        UseServer(peer.Port(), 1);
        socket = std::make_unique<TMirvexSocket>(&host);
    }

    // Connects, answers the stream header and lets the reader run.
    QTcpSocket *Open()
    {
        // Connect and OpenStream wait on the peer, so they must run off this thread. This thread
        // accepts the connection, reads the client header up to its first '>', and answers with a
        // header that carries an id.
        auto opened = std::async(std::launch::async, [this] {
            return socket->Connect(QStringLiteral("alice"), QStringLiteral("secret"), peer.Port(),
                       QStringLiteral("127.0.0.1"))
                && socket->OpenStream();
        });
        QTcpSocket *server = peer.NextConnection();
        // Returning here still waits: the std::async future's destructor blocks until Connect
        // gives up.
        if (!server)
            return nullptr;
        const QByteArray header = peer.ReadUntil(server, ">");
        EXPECT_TRUE(header.startsWith(
            "<stream:stream to=\"localhost\" xmlns=\"jabber:client\" "
            "xmlns:stream=\"http://etherx.jabber.org/streams\" version=\"1.0\" >"))
            << header.constData();
        peer.Write(server, "<stream:stream from='localhost' id='abc' xmlns='jabber:client'>");
        // Keeps this thread's event loop running, so the peer's write goes out, until the worker's
        // future is ready.
        PumpUntil(
            [&] { return opened.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        EXPECT_TRUE(opened.get());
        socket->SetPaused(false);
        return server;
    }

    ScriptedPeer peer;
    RecordingHost host;
    std::unique_ptr<TMirvexSocket> socket;
};

// Joining the filed list and comparing it with the sent bytes checks that neither the order nor
// the content of the two stanzas changed.
TEST_F(SocketTransport, TwoStanzasInOneReadAreFiledInOrder)
{
    QTcpSocket *server = Open();
    ASSERT_NE(server, nullptr);
    peer.Write(server, "<iq id='1' type='result'/><message from='bob'><body>hi</body></message>");
    ASSERT_TRUE(PumpUntil([&] { return !host.Filed().isEmpty(); }));
    EXPECT_EQ(host.Filed().join(QString()),
        QStringLiteral("<iq id='1' type='result'/><message from='bob'><body>hi</body></message>"));
}

TEST_F(SocketTransport, StanzaSplitInsideACharacterIsFiledOnceWhole)
{
    QTcpSocket *server = Open();
    ASSERT_NE(server, nullptr);
    const QByteArray message = QStringLiteral("<message><body>书签</body></message>").toUtf8();
    // Six bytes of "<body>" plus one byte of the first three-byte character, so the first write
    // ends inside a character.
    const qsizetype cut = message.indexOf("<body>") + 7; // inside the first character's three bytes
    peer.Write(server, message.left(cut));
    // Gives the reader time to run; nothing may be filed from the incomplete stanza.
    Pump(100);
    EXPECT_TRUE(host.Filed().isEmpty());
    peer.Write(server, message.mid(cut));
    ASSERT_TRUE(PumpUntil([&] { return !host.Filed().isEmpty(); }));
    EXPECT_EQ(host.Filed(), QStringList { QStringLiteral("<message><body>书签</body></message>") });
}

// The words terminate, /stream:stream and stream:error inside a message body are only text. A real
// </stream:stream> ends the session, and the stanza before it in the same read is still filed.
TEST_F(SocketTransport, OnlyStreamMarkersEndTheSession)
{
    QTcpSocket *server = Open();
    ASSERT_NE(server, nullptr);
    peer.Write(
        server, "<message><body>please terminate /stream:stream stream:error</body></message>");
    ASSERT_TRUE(PumpUntil([&] { return host.Filed().size() == 1; }));
    Pump(50);
    EXPECT_EQ(host.Lost, 0);

    peer.Write(server, "<iq id='5' type='result'/></stream:stream>");
    ASSERT_TRUE(PumpUntil([&] { return host.Lost == 1; }));
    EXPECT_EQ(host.Filed().last(), QStringLiteral("<iq id='5' type='result'/>"));
}

// With MaxPendingChars at 64K, eight 16K blocks (128K) of an unclosed message exceed the limit.
// The loop stops writing as soon as the loss is reported. The complete message sent before it is
// still filed, and the buffered text is dropped.
TEST_F(SocketTransport, AStanzaThatNeverEndsClosesTheConnection)
{
    ScopedLinkTimings timings;
    LinkTimings().MaxPendingChars = 64 * 1024;
    QTcpSocket *server = Open();
    ASSERT_NE(server, nullptr);
    peer.Write(server, "<message from='bob'><body>before</body></message><message><body>");
    const QByteArray block(16 * 1024, 'a');
    for (int i = 0; i < 8 && host.Lost == 0; ++i)
        peer.Write(server, block);
    ASSERT_TRUE(PumpUntil([&] { return host.Lost == 1; }));
    EXPECT_EQ(host.Filed(),
        QStringList { QStringLiteral("<message from='bob'><body>before</body></message>") });
    EXPECT_EQ(socket->InBuffer.Size(), 0) << "the text read so far is let go";
    // Whatever follows on the old connection is not read any more.
    peer.Write(server, "</body></message><message><body>after</body></message>");
    Pump(100);
    EXPECT_EQ(host.Filed().size(), 1);
}

// The peer's disconnect is reported once; the extra Pump shows it is not reported a second time.
TEST_F(SocketTransport, PeerClosingEndsTheSession)
{
    QTcpSocket *server = Open();
    ASSERT_NE(server, nullptr);
    server->disconnectFromHost();
    EXPECT_TRUE(PumpUntil([&] { return host.Lost == 1; }));
    Pump(50);
    EXPECT_EQ(host.Lost, 1);
}

// A StreamReplyWait of 300 keeps the unanswered case short. Only the first answer opens the
// stream. A header without an id fails, a header with an id that also carries stream:error fails,
// and silence fails.
TEST_F(SocketTransport, StreamHeaderAnswerDecidesWhetherTheStreamOpens)
{
    ScopedLinkTimings timings;
    LinkTimings().StreamReplyWait = 300;
    struct Case
    {
        const char *answer;
        bool opens;
    } cases[] = {
        { "<stream:stream from='localhost' id='x1'>", true },
        { "<stream:stream from='localhost'>", false },
        { "<stream:stream id='x2'><stream:error><host-unknown/></stream:error>", false },
        { "", false },
    };
    for (const Case &c : cases) {
        // Each case gets its own transport and connection, while all cases share the fixture's
        // host and peer.
        TMirvexSocket fresh(&host);
        auto opened = std::async(std::launch::async, [&] {
            return fresh.Connect(QStringLiteral("a"), QStringLiteral("b"), peer.Port(),
                       QStringLiteral("127.0.0.1"))
                && fresh.OpenStream();
        });
        QTcpSocket *server = peer.NextConnection();
        ASSERT_NE(server, nullptr);
        peer.ReadUntil(server, ">");
        // For the empty case nothing is written, so OpenStream waits out StreamReplyWait.
        if (*c.answer)
            peer.Write(server, c.answer);
        PumpUntil(
            [&] { return opened.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        EXPECT_EQ(opened.get(), c.opens) << c.answer;
    }
}

// Two entries are sent in turn on one connection. Their placeholders, %s and %S, are filled with 1
// and 2. The filled text replaces RequestText, the id is stored in Id, and Sent is set.
TEST_F(SocketTransport, QueuedEntriesGetIdsFromOneAndKeepTheTextAsSent)
{
    QTcpSocket *server = Open();
    ASSERT_NE(server, nullptr);
    TPostDataList queue;
    queue.PostRequest(0, QStringLiteral("<iq id=\"%s\" type=\"get\"/>"));
    queue.PostRequest(0, QStringLiteral("<iq ID=\"%S\" type=\"set\"/>"));
    auto sent = std::async(std::launch::async, [&] {
        bool ok = true;
        for (int i = 0; i < 2; ++i) {
            queue.ResetSend();
            ok = queue.NextToSend() && socket->SendCurrent(queue) && ok;
        }
        socket->CloseStream();
        return ok;
    });
    // Reading up to the closing tag makes sure both stanzas and the close have arrived. The
    // stanzas follow directly after the client header's " >".
    const QByteArray wire = peer.ReadUntil(server, "</stream:stream>");
    ASSERT_TRUE(sent.get());
    EXPECT_TRUE(
        wire.endsWith(R"( ><iq id="1" type="get"/><iq id="2" type="set"/></stream:stream>)"))
        << wire.constData();
    EXPECT_EQ(queue.At(1).RequestText, QStringLiteral("<iq id=\"2\" type=\"set\"/>"));
    EXPECT_EQ(queue.At(1).Id, QStringLiteral("2"));
    EXPECT_TRUE(queue.At(1).Sent);
}

// After abort the loss is reported first. With SendRetryPause at 10 the send fails quickly. The
// entry stays unsent, and its %s template is kept for a later attempt to fill.
TEST_F(SocketTransport, EntryThatCouldNotBeWrittenKeepsItsTemplate)
{
    ScopedLinkTimings timings;
    LinkTimings().SendRetryPause = 10;
    QTcpSocket *server = Open();
    ASSERT_NE(server, nullptr);
    server->abort();
    ASSERT_TRUE(PumpUntil([&] { return host.Lost == 1; }));
    TPostDataList queue;
    queue.PostRequest(0, QStringLiteral("<iq id=\"%s\" type=\"get\"/>"));
    queue.ResetSend();
    ASSERT_TRUE(queue.NextToSend());
    EXPECT_FALSE(socket->SendCurrent(queue));
    EXPECT_FALSE(queue.At(0).Sent);
    EXPECT_EQ(queue.At(0).RequestText, QStringLiteral("<iq id=\"%s\" type=\"get\"/>"));
}

// -------------------------------------------------------------------- HTTP

class HttpTransport : public ::testing::Test
{
protected:
    // SessionId is preset to s1, as WrapBody writes it into every body the tests send.
    void SetUp() override
    {
        EnsureApp();
        UseServer(1, peer.Port());
        http = std::make_unique<TMirvexHttp>(&host);
        http->Configure(QStringLiteral("/JHB/"), QStringLiteral("alice"), peer.Port(),
            QStringLiteral("127.0.0.1"), QStringLiteral("secret"));
        http->Session.SessionId = QStringLiteral("s1");
    }

    // Sends one entry on a worker thread while the peer answers with parts.
    bool SendAnswered(TPostData &entry, const QList<QByteArray> &parts)
    {
        // Reads the request up to its closing </body> and then writes each part separately, so the
        // response can reach the client in several reads. Returns SendEntry's own result.
        auto sent = std::async(std::launch::async, [&] { return http->SendEntry(&entry); });
        QTcpSocket *server = peer.NextConnection();
        if (!server)
            return false;
        peer.ReadUntil(server, "</body>");
        for (const QByteArray &part : parts)
            peer.Write(server, part);
        PumpUntil(
            [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return sent.get();
    }

    // Content-Length is the body's byte count, so the header always matches what follows.
    static QByteArray Response(const QByteArray &status, const QByteArray &body)
    {
        return "HTTP/1.1 " + status
            + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    ScriptedPeer peer;
    RecordingHost host;
    std::unique_ptr<TMirvexHttp> http;
};

// The last 20 bytes arrive in a second write, so the first read holds an unfinished body. The
// reply must still be exactly the inner iq, and the 200 status is kept.
TEST_F(HttpTransport, BodyArrivingInTwoReadsIsTakenWhole)
{
    TPostData entry;
    entry.RequestText = QStringLiteral("<iq id=\"%s\" type=\"get\"/>");
    const QByteArray response = Response("200 OK",
        "<body xmlns='http://jabber.org/protocol/httpbind'><iq id='1' type='result'/></body>");
    ASSERT_TRUE(SendAnswered(entry, { response.left(response.size() - 20), response.right(20) }));
    EXPECT_EQ(entry.ReplyText, QStringLiteral("<iq id='1' type='result'/>"));
    EXPECT_EQ(http->StatusCode, 200);
    EXPECT_GT(host.Touches, 0);
}

// The header-like text sits inside the XML body and must not be read as a header of zero length;
// the whole inner message is the reply.
TEST_F(HttpTransport, MessageQuotingAnEmptyLengthDoesNotCutTheBody)
{
    TPostData entry;
    entry.NeedsId = false;
    const QByteArray response = Response("200 OK",
        "<body xmlns='http://jabber.org/protocol/httpbind'><message>"
        "<body>Content-Length: 0</body></message></body>");
    ASSERT_TRUE(SendAnswered(entry, { response.left(response.size() - 10), response.right(10) }));
    EXPECT_EQ(entry.ReplyText, QStringLiteral("<message><body>Content-Length: 0</body></message>"));
}

// A declared length of 0 ends the exchange successfully with an empty reply, without waiting for
// more data.
TEST_F(HttpTransport, EmptyResponseEndsTheExchangeAtOnce)
{
    TPostData entry; // the poll
    entry.NeedsId = false;
    ASSERT_TRUE(SendAnswered(
        entry, { "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 0\r\n\r\n" }));
    EXPECT_TRUE(entry.ReplyText.isEmpty());
}

// A 401 fails the send and is kept in StatusCode. The pause afterwards shows that no second
// connection was opened.
TEST_F(HttpTransport, RefusedStatusFailsWithoutRetrying)
{
    TPostData entry;
    entry.RequestText = QStringLiteral("<iq id=\"%s\" type=\"get\"/>");
    EXPECT_FALSE(SendAnswered(entry, { Response("401 Unauthorized", "<body/>") }));
    EXPECT_EQ(http->StatusCode, 401);
    Pump(100);
    EXPECT_EQ(peer.ConnectionCount(), 1);
}

// A 502 with an HTML page fails SendCurrent. The entry stays unsent with its template intact.
TEST_F(HttpTransport, ProxyThatCannotReachTheServerLeavesTheRequestUnsent)
{
    TPostDataList queue;
    queue.PostRequest(0, QStringLiteral("<iq id=\"%s\" type=\"get\"/>"));
    queue.ResetSend();
    ASSERT_TRUE(queue.NextToSend());
    auto sent = std::async(std::launch::async, [&] { return http->SendCurrent(queue); });
    QTcpSocket *server = peer.NextConnection();
    ASSERT_NE(server, nullptr);
    peer.ReadUntil(server, "</body>");
    peer.Write(server, Response("502 Bad Gateway", "<html><body>unreachable</body></html>"));
    PumpUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_FALSE(sent.get());
    EXPECT_FALSE(queue.At(0).Sent);
    EXPECT_EQ(queue.At(0).RequestText, QStringLiteral("<iq id=\"%s\" type=\"get\"/>"));
}

// A terminate body makes the send fail and reports one loss. The stanzas inside that body are
// still returned as the reply.
TEST_F(HttpTransport, TerminatingBodyEndsTheSessionButKeepsItsStanzas)
{
    TPostData entry;
    entry.RequestText = QStringLiteral("<iq id=\"%s\" type=\"get\"/>");
    EXPECT_FALSE(SendAnswered(entry,
        { Response("200 OK",
            "<body type='terminate' xmlns='http://jabber.org/protocol/httpbind'>"
            "<message><body>bye</body></message></body>") }));
    EXPECT_EQ(host.Lost, 1);
    EXPECT_EQ(entry.ReplyText, QStringLiteral("<message><body>bye</body></message>"));
}

// terminate as message text, not as the body's type attribute, keeps the session.
TEST_F(HttpTransport, WordTerminateInAMessageIsNoSessionEnd)
{
    TPostData entry;
    entry.RequestText = QStringLiteral("<iq id=\"%s\" type=\"get\"/>");
    EXPECT_TRUE(SendAnswered(entry,
        { Response("200 OK",
            "<body xmlns='http://jabber.org/protocol/httpbind'>"
            "<message><body>terminate</body></message></body>") }));
    EXPECT_EQ(host.Lost, 0);
}

// The creation body writes its attributes in alphabetical order and uses rid 1. The sid is read
// from a single-quoted, self-closing reply.
TEST_F(HttpTransport, SessionCreationUsesRidOneAndReadsTheSid)
{
    auto created = std::async(std::launch::async, [&] { return http->CreateSession(); });
    QTcpSocket *server = peer.NextConnection();
    ASSERT_NE(server, nullptr);
    const QByteArray request = peer.ReadUntil(server, "/>");
    peer.Write(server,
        Response(
            "200 OK", "<body sid='new77' wait='60' xmlns='http://jabber.org/protocol/httpbind'/>"));
    PumpUntil(
        [&] { return created.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    ASSERT_TRUE(created.get());
    EXPECT_EQ(http->Session.SessionId, QStringLiteral("new77"));
    const QByteArray body
        = "<body content=\"text/xml; charset=utf-8\" hold=\"1\" rid=\"1\" to=\"localhost\" "
          "secure=\"true\" wait=\"60\" xml:lang=\"en\" "
          "xmlns=\"http://jabber.org/protocol/httpbind\"/>";
    EXPECT_TRUE(request.startsWith("POST /JHB/ HTTP/1.1\r\nHost:localhost\r\n"))
        << request.constData();
    EXPECT_TRUE(
        request.endsWith("Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body))
        << request.constData();
}

} // namespace
