// The favorites upload end to end: 2,000 links in 50 folders, from the
// built lists through the hub, the queue, the connection worker and a real
// pintaro-devserver on loopback until the last reply is in (one group in
// flight at a time, then every item). One iteration on a fresh account; the
// time is wall-clock. The devserver is found beside the build
// (../devserver/pintaro-devserver) or through PINTARO_DEVSERVER_PATH.

#include "favorites/FavoritesRequests.h"
#include "favorites/UploadSequence.h"
#include "foundation/ServiceConfig.h"
#include "link/CommunicateThread.h"
#include "link/PostData.h"
#include "link/SelfInfo.h"
#include "session/SessionDispatcher.h"
#include "session/SessionHub.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// 50 folders of 40 links each make the 2,000 links that the final check expects.
constexpr int Folders = 50;
constexpr int LinksPerFolder = 40;

// Creates the application once per process. argc and argv are static because QCoreApplication
// keeps references to them for its whole life. PINTARO_HOME is pointed at a temporary folder that
// lives until exit, before the application exists.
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

// The environment variable wins. Otherwise the benchmark's own path is resolved through
// /proc/self/exe, which only exists on Linux, and the devserver is looked for beside it.
QString DevServerPath()
{
    const QString configured = qEnvironmentVariable("PINTARO_DEVSERVER_PATH");
    if (!configured.isEmpty())
        return configured;
    const QString self = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
    return QFileInfo(self).dir().filePath(u"../devserver/pintaro-devserver"_s);
}

// Polls `done`, and between checks handles pending events for up to 5 ms and sleeps 1 ms. It
// returns false only when the deadline passes first; a condition that is already true returns true
// at once.
bool PumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// A fresh devserver with one account and a client signed in to it.
struct TUploadRig
{
    QTemporaryDir data;
    QProcess server;
    TPostDataList queue;
    // The hub is built on the queue, so the queue has to be declared before it.
    TSessionHub hub { queue };
    std::unique_ptr<TCommunicateThread> worker;
    std::unique_ptr<SessionLink> link;
    TSelfInfo self;
    std::unique_ptr<TSessionCore> core;

    // The worker is released before the session core, and the server is killed only after both.
    // After this body the rest go in reverse declaration order, so the data folder is removed
    // after the server has exited.
    ~TUploadRig()
    {
        worker.reset();
        core.reset();
        server.kill();
        server.waitForFinished(5000);
    }

    bool StartServer()
    {
        // Ports 0 let the devserver choose free ports; it reports them on its standard output.
        server.start(DevServerPath(),
            { u"--data"_s, data.path(), u"--domain"_s, u"localhost"_s, u"--port"_s, u"0"_s,
                u"--http-port"_s, u"0"_s, u"--hash-cost"_s, u"min"_s, u"--user"_s,
                u"alice:secret"_s });
        if (!server.waitForStarted(10000))
            return false;
        static const QRegularExpression ready(u"listening socket=(\\d+) http=(\\d+)"_s);
        // Output is accumulated because the "listening" line may arrive in pieces. Reading keeps
        // going until it matches or the 15 s deadline passes.
        QByteArray output;
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired() && server.waitForReadyRead(int(deadline.remainingTime()))) {
            output += server.readAllStandardOutput();
            const auto match = ready.match(QString::fromUtf8(output));
            if (!match.hasMatch())
                continue;
            // Points the shared service configuration at the ports just reported, so every later
            // connection in this process reaches this server.
            ServiceConfig config = Service();
            config.ServerDomain = u"localhost"_s;
            config.SocketPort = match.captured(1).toInt();
            config.HttpBindPort = match.captured(2).toInt();
            config.HttpBindUrl = u"http://127.0.0.1:%1/JHB/"_s.arg(config.HttpBindPort);
            SetService(config);
            return true;
        }
        return false;
    }

    bool SignIn()
    {
        worker = std::make_unique<TCommunicateThread>(&queue);
        // SessionClosed is queued, so the hub handles it on the main thread while PumpUntil
        // processes events.
        QObject::connect(worker.get(), &TCommunicateThread::SessionClosed, &hub,
            &TSessionHub::SessionClosed, Qt::QueuedConnection);
        link = LinkToWorker(*worker);
        SessionOptions options;
        options.AppDataFolder = data.filePath(u"client"_s);
        core
            = std::make_unique<TSessionCore>(hub, *link, self, LanguageChinese, std::move(options));
        worker->UserName = u"alice"_s;
        worker->Password = u"secret"_s;
        worker->Jid = u"alice@localhost"_s;
        worker->ServerHost = u"127.0.0.1"_s;
        self.Jid = worker->Jid;
        // Credentials are set before the state change that starts the connection. Sign-in only
        // counts once the core is signed in and the Brief service is ready, with a 20 s limit.
        worker->SetState(Start);
        return PumpUntil([this] { return core->SignedIn() && core->Services.BriefReady; }, 20000);
    }
};

void BuildTree(TFavNode &top)
{
    // Ids run folder first, then its 40 links: folder f gets id f*41. Folder 1, for example, is 41
    // and its links are 42 to 81. Links carry their folder's id in the second field, and folders
    // carry "0".
    int id = 0;
    for (int f = 0; f < Folders; ++f) {
        TFavNode *folder = top.Add(TFavNodeKind::Folder, u"Folder %1"_s.arg(f), 0);
        folder->Record = { QString::number(id++), u"0"_s, folder->Caption, {}, {}, {}, 0 };
        for (int l = 0; l < LinksPerFolder; ++l) {
            TFavNode *link = folder->Add(TFavNodeKind::Link, u"Link %1.%2"_s.arg(f).arg(l), 1);
            link->Record = { QString::number(id++), folder->Record.Id, link->Caption,
                u"https://www.example%1.com/page/%2?q=%1&r=%2"_s.arg(f).arg(l), {}, {}, 1 };
        }
    }
    top.SetChecked(true);
}

void BM_UploadFavorites2000LinksIn50Folders(benchmark::State &state)
{
    EnsureApp();
    // The benchmark is registered for one iteration. Each iteration starts its own server and
    // account, and the manual time covers only Build and Start up to OnFinished, not the server
    // start, the sign-in or the check.
    for (auto _ : state) {
        TUploadRig rig;
        if (!rig.StartServer() || !rig.SignIn()) {
            state.SkipWithError("the devserver did not start or the sign-in failed");
            return;
        }
        TFavNode top;
        BuildTree(top);
        TUploadSequence upload(rig.hub);
        upload.AccountGroups = &rig.core->Brief;
        bool finished = false;
        upload.OnFinished = [&finished] { finished = true; };

        QElapsedTimer clock;
        clock.start();
        upload.Build(top, GroupKindBrief, u"0"_s);
        upload.Start();
        const bool done = PumpUntil([&finished] { return finished; }, 300000);
        // The elapsed time is recorded before the timeout is checked.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!done) {
            state.SkipWithError("the upload did not finish within five minutes");
            return;
        }

        // Every link arrived, in its folder.
        std::vector<TExportItem> stored;
        bool fetched = false;
        // Fetches the account's item list afterwards. If that fetch times out, stored stays empty
        // and the check below reports it.
        rig.hub.Send(MakeRequest(ItemListStanza(GroupKindBrief), [&](const TIqReply &reply) {
            stored = ReadExportItems(reply.Text);
            fetched = true;
        }));
        PumpUntil([&fetched] { return fetched; }, 30000);
        // An item counts as grouped when its GroupId is not "0". The check needs all 2,000 items
        // to be stored and every one of them grouped.
        const auto grouped = std::count_if(stored.begin(), stored.end(),
            [](const TExportItem &item) { return item.GroupId != u"0"_s; });
        state.counters["links"] = double(stored.size());
        state.counters["grouped"] = double(grouped);
        if (stored.size() != size_t(Folders * LinksPerFolder)
            || grouped != qsizetype(stored.size()))
            state.SkipWithError("not every link was stored in its folder");
    }
}
BENCHMARK(BM_UploadFavorites2000LinksIn50Folders)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
