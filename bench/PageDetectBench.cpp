// Detection of the page in front, from the window list to the filled
// record, against a profile with 100,000 history entries and 50 open tabs,
// laid out as Firefox and Chromium lay them out. The database files are
// copied on every run, as in the program; the page cache is warm after the
// first run, as it is on a desktop where the browser just wrote them.

#include "../tests/collect/BrowserProfileMaker.h"
#include "collect/PageDetect.h"

#include <QtCore/QDirIterator>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

using namespace pintaro;
using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

constexpr int HistoryEntries = 100'000;
constexpr int OpenTabs = 50;
constexpr qint64 Start = 1'790'000'000'000'000; // microseconds since 1970
constexpr qint64 Second = 1'000'000;

QString PageTitle(int i)
{
    return u"页面标题 %1 — a page about travel and food"_s.arg(i);
}
QString PageUrl(int i)
{
    return u"https://site%1.example/articles/%2?ref=pintaro"_s.arg(i % 997).arg(i);
}

QList<FakeTab> Tabs()
{
    QList<FakeTab> tabs;
    for (int i = 0; i < OpenTabs; ++i) {
        const int page = HistoryEntries - 1000 + i * 20;
        tabs.append({ PageUrl(page), PageTitle(page), Start + qint64(page) * Second });
    }
    return tabs;
}

void FillHistory(HistoryDatabase &db)
{
    db.Exec("BEGIN");
    for (int i = 0; i < HistoryEntries; ++i)
        db.Add(PageUrl(i), PageTitle(i), Start + qint64(i) * Second);
    db.Exec("COMMIT");
}

// A desktop of a dozen windows with the browser third from the front.
QList<DesktopWindow> Desktop(const QString &className, const QString &title)
{
    QList<DesktopWindow> windows;
    for (int i = 0; i < 12; ++i) {
        DesktopWindow window;
        window.Id = quint64(0x400000 + i);
        window.ClassName = i == 2 ? className : u"XTerm"_s;
        window.Title = i == 2 ? title : u"bash %1"_s.arg(i);
        window.Visible = true;
        window.Pid = i == 2 ? getpid() : 0;
        windows.append(window);
    }
    return windows;
}

// Real sessions hold far more per entry than address and title (page
// state, principals, scroll positions); a kilobyte of it per entry keeps
// the file at a realistic size.
QByteArray PaddedFirefoxSession()
{
    QByteArray json = FirefoxSessionJson(Tabs(), 5);
    const QByteArray filler = ",\"structuredCloneState\":\"" + QByteArray(1000, 'A') + "\"";
    json.replace("\"url\":", filler.mid(1) + ",\"url\":");
    return json;
}

struct FirefoxProfile
{
    FirefoxProfile()
    {
        const QString profile
            = MakeFirefoxRoot(home.path() + u"/.mozilla/firefox"_s, u"b.default"_s);
        QFile::link(u"127.0.0.1:+%1"_s.arg(getpid()), profile + u"/lock"_s);
        HistoryDatabase places(profile + u"/places.sqlite"_s, HistoryDatabase::Places);
        FillHistory(places);
        WriteFile(
            profile + u"/sessionstore-backups/recovery.jsonlz4"_s, MozLz4(PaddedFirefoxSession()));
    }
    QTemporaryDir home;
};

struct ChromiumProfile
{
    ChromiumProfile()
    {
        const QString userData = home.path() + u"/.config/chromium"_s;
        QFile::link(u"host-%1"_s.arg(getpid()), userData + u"/SingletonLock"_s);
        HistoryDatabase history(userData + u"/Default/History"_s, HistoryDatabase::ChromiumHistory);
        FillHistory(history);
        SnssWriter snss;
        snss.Window(1, Tabs(), 25);
        WriteFile(userData + u"/Default/Sessions/Session_13400000000000000"_s, snss.bytes);
    }
    QTemporaryDir home;
};

double MegabytesUnder(const QString &folder)
{
    qint64 bytes = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        bytes += QFileInfo(files.next()).size();
    return double(bytes) / (1 << 20);
}

void Detect(
    benchmark::State &state, const QString &home, const QString &className, const QString &title)
{
    state.counters["profile_MB"] = MegabytesUnder(home);
    FixedWindowList windows(Desktop(className, title));
    TPageDetector detector(windows);
    detector.Homes = { home };
    const QString expected = Tabs()[25].Url;
    for (auto _ : state) {
        TSiteInfo info;
        detector.DetectCurrentPage(info);
        if (info.Url != expected) {
            state.SkipWithError("detected the wrong address");
            break;
        }
        benchmark::DoNotOptimize(info);
    }
}

void BM_DetectPageFirefox(benchmark::State &state)
{
    static FirefoxProfile profile;
    Detect(
        state, profile.home.path(), u"firefox-esr"_s, Tabs()[25].Title + u" — Mozilla Firefox"_s);
}
BENCHMARK(BM_DetectPageFirefox)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DetectPageChromium(benchmark::State &state)
{
    static ChromiumProfile profile;
    Detect(state, profile.home.path(), u"Chromium"_s, Tabs()[25].Title + u" - Chromium"_s);
}
BENCHMARK(BM_DetectPageChromium)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The window list of the running X display (run under Xvfb with a few
// windows open); skipped without a display.
void BM_DesktopWindowList(benchmark::State &state)
{
    const std::unique_ptr<DesktopWindowList> windows = OpenDesktopWindowList();
    if (windows->TopLevelWindows().isEmpty()) {
        state.SkipWithError("no X display with windows (set DISPLAY)");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(windows->TopLevelWindows());
    state.counters["windows"] = double(windows->TopLevelWindows().size());
}
BENCHMARK(BM_DesktopWindowList)->Unit(benchmark::kMillisecond);

} // namespace
