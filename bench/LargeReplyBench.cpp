// How fast a large reply crosses the socket transport: a peer on loopback
// answers the stream header and then writes the reply of a 6,000-site item
// list (about 1.5 MB of UTF-8) at once; the time runs from its first byte
// until the transport has filed the whole stanza. Goal: well under 2 s (the
// export tree of that many sites is built from this reply).

#include "foundation/ServiceConfig.h"
#include "link/LinkHost.h"
#include "link/MirvexSocket.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace pintaro;

namespace {

QByteArray SiteListReply(int sites)
{
    // %1 is the site index and %2 spreads the sites over 40 groups; site 85, for example, is in
    // group 5. Each item's text is converted to UTF-8 before it is appended.
    QByteArray reply = "<iq type=\"result\" id=\"2\"><query xmlns=\"jabber:iq:wwwUser\" "
                       "timestamp=\"1\">";
    for (int i = 0; i < sites; ++i)
        reply
            += QStringLiteral("<item action=\"add\" timestamp=\"1\"><wwwId>%1</wwwId>"
                              "<groupId>%2</groupId><private>0</private>"
                              "<wwwName>站点 %1 · 网址收藏的名字</wwwName>"
                              "<wwwURL>http://site-%1.example.com/section/page.html?id=%1</wwwURL>"
                              "<wwwDesc>关键字 %1 keywords</wwwDesc></item>")
                   .arg(i)
                   .arg(i % 40)
                   .toUtf8();
    return reply + "</query></iq>";
}

class WaitingHost : public TLinkHost
{
public:
    // May be called from the transport's thread, so the lock guards the shared state. Once a filed
    // text ends with "</iq>", m_done stays true for good, because later calls OR in the old value.
    void FileIncoming(const QString &text) override
    {
        std::lock_guard guard(m_lock);
        m_chars += text.size();
        m_done = text.endsWith(u"</iq>") || m_done;
        m_wake.notify_all();
    }
    void ConnectionLost() override { }
    bool IsOnline() const override { return true; }
    void TouchKeepAlive() override { }

    // The predicate form handles spurious wakeups and also a completion filed before the wait
    // began. It returns false after `ms` milliseconds.
    bool WaitDone(int ms)
    {
        std::unique_lock lock(m_lock);
        return m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    qint64 m_chars = 0;
    bool m_done = false;
};

// One connection: read the header, answer it, wait for the go, then write
// the reply.
struct Peer
{
    int listener = -1;
    int port = 0;
    std::thread thread;
    std::atomic_bool go { false };
    QElapsedTimer sentAt;

    explicit Peer(const QByteArray &reply)
    {
        // Binding to port 0 on loopback lets the kernel choose a free port, which getsockname then
        // reads back.
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        thread = std::thread([this, reply] {
            // Serves exactly one connection. A single recv of up to 4096 bytes takes the client's
            // stream header, and the answer opens the stream.
            const int connection = ::accept(listener, nullptr, nullptr);
            char header[4096];
            (void)::recv(connection, header, sizeof header, 0);
            const QByteArray answer = "<stream:stream from=\"localhost\" id=\"b1\" "
                                      "xmlns=\"jabber:client\">";
            (void)::send(connection, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            // Holds the reply back until the benchmark sets go, so the timing does not include the
            // stream setup.
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // sentAt starts on this thread just before the first byte goes out; the main thread
            // reads it once the host reports the whole stanza.
            sentAt.start();
            qsizetype at = 0;
            // Keeps calling send until every byte is written, because a single send may take only
            // part of the 1.5 MB. It stops early on an error.
            while (at < reply.size()) {
                const ssize_t sent = ::send(
                    connection, reply.constData() + at, size_t(reply.size() - at), MSG_NOSIGNAL);
                if (sent <= 0)
                    break;
                at += sent;
            }
            // Keeps the connection open for a short while after the last byte before closing it.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::close(connection);
        });
    }
    ~Peer()
    {
        // The join waits for the peer thread to finish its sleep and close. For this to return, go
        // must have been set.
        if (thread.joinable())
            thread.join();
        ::close(listener);
    }
};

void BM_SiteListReplyOverSocket(benchmark::State &state)
{
    const QByteArray reply = SiteListReply(6000);
    for (auto _ : state) {
        // Each iteration gets a new peer on a new port and points the service configuration at it.
        Peer peer(reply);
        ServiceConfig config = Service();
        config.ServerDomain = QStringLiteral("localhost");
        config.SocketPort = peer.port;
        SetService(config);
        WaitingHost host;
        TMirvexSocket socket(&host);
        if (!socket.Open({ QStringLiteral("alice"), QStringLiteral("secret"),
                QStringLiteral("127.0.0.1"), {} })) {
            state.SkipWithError("the peer did not open the stream");
            // go is set even on failure so the peer thread can leave its wait; otherwise the join
            // in ~Peer would block.
            peer.go = true;
            break;
        }
        // The socket is unpaused before the peer is released to send.
        socket.SetPaused(false);
        peer.go = true;
        if (!host.WaitDone(60000)) {
            state.SkipWithError("the reply did not arrive within a minute");
            break;
        }
        // The iteration time runs from the peer's first sent byte to the host receiving the
        // closing "</iq>".
        state.SetIterationTime(double(peer.sentAt.nsecsElapsed()) / 1e9);
        socket.Terminate();
    }
    state.counters["bytes"] = double(reply.size());
}
BENCHMARK(BM_SiteListReplyOverSocket)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
