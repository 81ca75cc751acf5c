// Speed and cost of the server link against a real pintaro-devserver on
// loopback:
//  - latency of a request filed while online until the server has it,
//    socket and HTTP binding (1,000 requests each; median and 99th
//    percentile). Measured as the round trip through queue and worker
//    minus the round trip of the bare transport for the same request, plus
//    half of the bare round trip (the way to the server).
//  - processor time of a signed-in client that does nothing for a while
//    (PINTARO_IDLE_SECONDS, default 60), as a share of one core.
// The devserver is found beside the build (../devserver/pintaro-devserver)
// or through PINTARO_DEVSERVER_PATH.

#include "foundation/ServiceConfig.h"
#include "link/Base.h"
#include "link/CommunicateThread.h"
#include "link/LinkHost.h"
#include "link/MirvexHttp.h"
#include "link/MirvexSocket.h"
#include "link/PostData.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <mutex>
#include <sys/resource.h>
#include <vector>

using namespace pintaro;

namespace {

// Requests is the number of samples for each of the bare and queued round trips.
constexpr int Requests = 1000;

// The same text is sent for every measured request. The bare round trips match the reply by the
// entry's Id as it stands after SendEntry.
const QString Request = QStringLiteral("<iq xmlns=\"jabber:client\" id=\"%s\" type=\"get\" "
                                       "to=\"\"><query xmlns=\"jabber:iq:manage\"></query></iq>");

// Creates the application once per process, with static argc and argv, after pointing PINTARO_HOME
// at a temporary folder that lasts the whole run.
void EnsureApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "pintaro_bench";
    static char *argv[] = { name, nullptr };
    static QTemporaryDir home;
    qputenv("PINTARO_HOME", home.path().toUtf8());
    new QCoreApplication(argc, argv);
}

QString DevServerPath()
{
    // The environment variable wins; otherwise the path is resolved relative to the benchmark
    // binary through /proc/self/exe.
    const QString configured = qEnvironmentVariable("PINTARO_DEVSERVER_PATH");
    if (!configured.isEmpty())
        return configured;
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(self).dir().filePath(QStringLiteral("../devserver/pintaro-devserver"));
}

// The devserver with one account, on free ports, for the whole run.
struct Server
{
    QTemporaryDir data;
    QProcess process;
    int socketPort = 0;
    int httpPort = 0;

    // Waits up to 15 s for the "listening" line, accumulating the output until it matches. It then
    // records both ports and points the shared service configuration at them.
    bool Start()
    {
        process.start(DevServerPath(),
            { QStringLiteral("--data"), data.path(), QStringLiteral("--domain"),
                QStringLiteral("localhost"), QStringLiteral("--port"), QStringLiteral("0"),
                QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--user"),
                QStringLiteral("alice:secret") });
        if (!process.waitForStarted(10000))
            return false;
        static const QRegularExpression ready(
            QStringLiteral("listening socket=(\\d+) http=(\\d+)"));
        QByteArray output;
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired() && process.waitForReadyRead(int(deadline.remainingTime()))) {
            output += process.readAllStandardOutput();
            const auto match = ready.match(QString::fromUtf8(output));
            if (match.hasMatch()) {
                socketPort = match.captured(1).toInt();
                httpPort = match.captured(2).toInt();
                ServiceConfig config = Service();
                config.ServerDomain = QStringLiteral("localhost");
                config.SocketPort = socketPort;
                config.HttpBindPort = httpPort;
                config.HttpBindUrl = QStringLiteral("http://127.0.0.1:%1/JHB/").arg(httpPort);
                SetService(config);
                return true;
            }
        }
        return false;
    }

    ~Server()
    {
        process.kill();
        process.waitForFinished(5000);
    }
};

Server *SharedServer()
{
    EnsureApp();
    // The static is initialised once, so every benchmark shares one server. A failed start stores
    // nullptr, so later benchmarks skip at once without retrying.
    static Server *server = [] {
        auto *started = new Server;
        if (!started->Start()) {
            delete started;
            return static_cast<Server *>(nullptr);
        }
        return started;
    }();
    return server;
}

// Unlike the upload benchmark's version, this one returns nothing; callers check their own flags
// afterwards.
void PumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// A signed-in client: queue, a minimal dispatcher and the worker.
struct SignedInClient
{
    TPostDataList queue;
    std::atomic_bool signedIn { false };
    TCommunicateThread *worker = nullptr;
    QObject window; // the requester of the measured requests
    // Drain runs on the main thread through the queued IncomingQueued connection. It walks the
    // delivered entries and reacts only to an auth request whose reply contains "result": it drops
    // the entries held for reconnect, marks the worker signed in, sends the offline presence and
    // sets signedIn. Delivered entries are purged afterwards.
    void Drain()
    {
        queue.ResetDelivery();
        while (queue.NextDelivery()) {
            const TPostData entry = queue.TakeDelivery();
            if (entry.RequestText.contains(QStringLiteral("jabber:iq:auth"))
                && entry.ReplyText.contains(QStringLiteral("result"))) {
                queue.DropForReconnect();
                worker->MarkSignedIn();
                worker->SendOfflinePresence();
                signedIn = true;
            }
        }
        queue.PurgeDelivered();
    }
    // owned is declared last, so the worker, which is made with a pointer to queue, is destroyed
    // before the window and the queue.
    std::unique_ptr<TCommunicateThread> owned;

    explicit SignedInClient(bool http)
    {
        QObject::connect(
            &queue, &TPostDataList::IncomingQueued, &window, [this] { Drain(); },
            Qt::QueuedConnection);
        owned = std::make_unique<TCommunicateThread>(&queue);
        worker = owned.get();
        worker->UserName = QStringLiteral("alice");
        worker->Password = QStringLiteral("secret");
        worker->ServerHost = QStringLiteral("127.0.0.1");
        // TryOther is taken from the http flag, which only the Http benchmarks pass as true.
        worker->TryOther = http;
        worker->SetState(Start);
        // Sign-in needs both Drain's flag and the worker's own status, and waits up to 20 s.
        PumpUntil([this] { return signedIn && worker->LinkStatus == SignedIn; }, 20000);
        PumpUntil([] { return false; }, 200); // let the presence go out
    }
};

// One request through queue and worker, until its reply is filed.
double LinkRoundTripUs(SignedInClient &client)
{
    // The queue is cleared first, so At(0) is the request posted next.
    client.queue.ClearAll();
    QElapsedTimer clock;
    clock.start();
    client.queue.PostRequest(&client.window, Request);
    // Busy-yields without handling events, so the sample ends when the entry is marked Answered,
    // and any queued Drain call waits.
    while (!(client.queue.Count() > 0 && client.queue.At(0).Answered))
        QThread::yieldCurrentThread();
    return double(clock.nsecsElapsed()) / 1000.0;
}

struct Figures
{
    double median = 0;
    double p99 = 0;
};

Figures Summarise(std::vector<double> samples)
{
    // Sorts its own copy of the samples. With 1,000 samples the median is index 500 and the 99th
    // percentile index 990; the min keeps the index in range for small counts. No samples gives
    // zeros.
    std::sort(samples.begin(), samples.end());
    if (samples.empty())
        return {};
    return { samples[samples.size() / 2],
        samples[std::min(samples.size() - 1, samples.size() * 99 / 100)] };
}

// The bare socket transport, signed in by hand, for the baseline.
struct BareHost : TLinkHost
{
    std::mutex lock;
    QString filed;
    void FileIncoming(const QString &text) override
    {
        std::lock_guard guard(lock);
        filed += text;
    }
    void ConnectionLost() override { }
    bool IsOnline() const override { return true; }
    void TouchKeepAlive() override { }
    // Looks for the marker in what arrived since the last hit.
    bool Take(const QString &marker)
    {
        std::lock_guard guard(lock);
        if (!filed.contains(marker))
            return false;
        filed.clear();
        return true;
    }
};

std::vector<double> BareSocketRoundTrips(int count)
{
    BareHost host;
    TMirvexSocket socket(&host);
    std::vector<double> samples;
    // If the connect or the stream opening fails, the list comes back empty and the baseline
    // figures are zero.
    if (!socket.Connect(QStringLiteral("alice"), QStringLiteral("secret"), Service().SocketPort,
            QStringLiteral("127.0.0.1"))
        || !socket.OpenStream())
        return samples;
    socket.SetPaused(false);
    TPostData auth;
    auth.RequestText = socket.BuildAuthStanza();
    socket.SendEntry(&auth);
    const QDeadlineTimer signInDeadline(10000);
    // Waits up to 10 s for the reply with id 1 in either quote style, then lets a further 100 ms
    // of traffic arrive before the buffer is cleared.
    while (!host.Take(QStringLiteral("id=\"1\"")) && !host.Take(QStringLiteral("id='1'"))
        && !signInDeadline.hasExpired())
        QThread::msleep(1);
    QThread::msleep(100);
    host.Take(QString());
    for (int i = 0; i < count; ++i) {
        TPostData entry;
        entry.RequestText = Request;
        QElapsedTimer clock;
        clock.start();
        socket.SendEntry(&entry);
        const QString a = QStringLiteral("id=\"") + entry.Id + u'"';
        const QString b = QStringLiteral("id='") + entry.Id + u'\'';
        // Each sample runs from SendEntry until a reply carrying this entry's Id is filed, in
        // either quote style.
        while (!host.Take(a) && !host.Take(b))
            QThread::yieldCurrentThread();
        samples.push_back(double(clock.nsecsElapsed()) / 1000.0);
    }
    return samples;
}

std::vector<double> BareHttpRoundTrips(int count)
{
    BareHost host;
    TMirvexHttp http(&host);
    std::vector<double> samples;
    http.Configure(QStringLiteral("/JHB/"), QStringLiteral("alice"), Service().HttpBindPort,
        QStringLiteral("127.0.0.1"), QStringLiteral("secret"));
    // If the session cannot be created, the list comes back empty.
    if (!http.CreateSession())
        return samples;
    TPostData auth;
    auth.RequestText = http.BuildAuthStanza();
    // The auth stanza is sent without waiting for any reply to be filed.
    http.SendEntry(&auth);
    for (int i = 0; i < count; ++i) {
        TPostData entry;
        entry.RequestText = Request;
        // Each sample is only the time SendEntry takes to return; the host is never asked whether
        // a reply has arrived.
        QElapsedTimer clock;
        clock.start();
        http.SendEntry(&entry);
        samples.push_back(double(clock.nsecsElapsed()) / 1000.0);
    }
    return samples;
}

void ReportLatency(benchmark::State &state, bool http)
{
    Server *server = SharedServer();
    if (!server) {
        state.SkipWithError("pintaro-devserver did not start");
        return;
    }
    for (auto _ : state) {
        // The bare baseline runs first, on its own connection, before the queued client signs in.
        const Figures bare
            = Summarise(http ? BareHttpRoundTrips(Requests) : BareSocketRoundTrips(Requests));
        SignedInClient client(http);
        if (!client.signedIn) {
            state.SkipWithError("sign-in failed");
            return;
        }
        std::vector<double> samples;
        for (int i = 0; i < Requests; ++i) {
            samples.push_back(LinkRoundTripUs(client));
            // Every 50 requests the event loop runs, so the queued Drain calls are handled; the
            // measuring loop itself never handles events.
            if (i % 50 == 0)
                QCoreApplication::processEvents();
        }
        const Figures link = Summarise(samples);
        // Filed-to-server: what queue and worker add, plus the way out.
        state.counters["rtt_link_median_us"] = link.median;
        state.counters["rtt_link_p99_us"] = link.p99;
        state.counters["rtt_bare_median_us"] = bare.median;
        state.counters["rtt_bare_p99_us"] = bare.p99;
        // Queue and worker overhead plus half the bare round trip. With a 300 µs link median and a
        // 200 µs bare median, for example, this gives 300 − 200 + 100 = 200 µs. The p99 figure
        // subtracts the bare median as well.
        state.counters["to_server_median_us"] = link.median - bare.median + bare.median / 2;
        state.counters["to_server_p99_us"] = link.p99 - bare.median + bare.median / 2;
    }
}

void BM_LinkLatencySocket(benchmark::State &state)
{
    ReportLatency(state, false);
}
void BM_LinkLatencyHttp(benchmark::State &state)
{
    ReportLatency(state, true);
}

double ProcessCpuSeconds()
{
    // Adds user and system time of the whole process, all threads included, to give seconds.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void ReportIdle(benchmark::State &state, bool http)
{
    Server *server = SharedServer();
    if (!server) {
        state.SkipWithError("pintaro-devserver did not start");
        return;
    }
    // With the variable unset the idle time is 60 s; a set value is read as whole seconds.
    const int seconds = qEnvironmentVariableIsSet("PINTARO_IDLE_SECONDS")
        ? qEnvironmentVariableIntValue("PINTARO_IDLE_SECONDS")
        : 60;
    for (auto _ : state) {
        SignedInClient client(http);
        if (!client.signedIn) {
            state.SkipWithError("sign-in failed");
            return;
        }
        // The client's own process also hosts the event loop the watchdog
        // timer runs on, as the program does.
        const double before = ProcessCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        // Runs the application's real event loop for the idle period and leaves it through quit.
        QTimer::singleShot(seconds * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        const double cpu = ProcessCpuSeconds() - before;
        state.counters["idle_seconds"] = double(wall.elapsed()) / 1000.0;
        state.counters["cpu_ms"] = cpu * 1000.0;
        // CPU time as a share of wall time; 0.3 s of CPU over 60 s, for example, is 0.5 % of a
        // core.
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / (double(wall.elapsed()) / 1000.0);
        // 1 when the worker still reports SignedIn after the idle period.
        state.counters["still_signed_in"] = client.worker->LinkStatus == SignedIn ? 1 : 0;
    }
}

void BM_LinkIdleSocket(benchmark::State &state)
{
    ReportIdle(state, false);
}
void BM_LinkIdleHttp(benchmark::State &state)
{
    ReportIdle(state, true);
}

} // namespace

// Each link benchmark runs exactly once.
BENCHMARK(BM_LinkLatencySocket)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkLatencyHttp)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkIdleSocket)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkIdleHttp)->Iterations(1)->Unit(benchmark::kMillisecond);
