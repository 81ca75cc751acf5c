// The readers of the browsers' stores, on files the real browsers wrote
// (tests/data/collect) and on profiles laid out the way they lay them out.

#include "collect/BrowserStores.h"

#include "BrowserProfileMaker.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pintaro;
using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

// Reads a file from the collect directory of the test data; a missing or unreadable file gives an
// empty array.
QByteArray Fixture(const char *name)
{
    QFile file(QStringLiteral(PINTARO_TEST_DATA "/collect/") + QLatin1StringView(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// SHA-1 of the file's whole content, used to show that reading left the database and its log
// unchanged; an unopened file hashes as empty content.
QByteArray Sha1(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// Microseconds, the unit of every time in these tests; Noon is the fixed base that other times are
// offset from.
constexpr qint64 Minute = 60'000'000;
constexpr qint64 Noon = 1'800'000'000'000'000; // 2027-01-15, in microseconds

} // namespace

TEST(FirefoxSession, ReadsTheStoreFirefoxEsrWrote)
{
    // The fixture is real browser output, so decoding has to succeed before the JSON is read.
    const std::optional<QByteArray> json
        = DecodeMozLz4(Fixture("firefox-esr-153-recovery.jsonlz4"));
    ASSERT_TRUE(json.has_value());
    const QList<TOpenTab> tabs = FirefoxSessionTabs(*json);
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs[0].Url, u"http://127.0.0.1:8765/a.html"_s);
    EXPECT_EQ(tabs[0].Title, u"拼塔罗测试页面一"_s);
    EXPECT_EQ(tabs[1].Title, u"第二个标签页 Second"_s);
    // Firefox stores lastAccessed in milliseconds, and the reader multiplies by 1000 to give
    // microseconds.
    EXPECT_EQ(tabs[1].LastActiveUs, 1797129522266LL * 1000);
}

TEST(FirefoxSession, TheTabsCurrentEntryIsItsPage)
{
    // Three back entries plus the current page, so index is 4, the last of four entries.
    QByteArray json = FirefoxSessionJson({ { u"http://now.example/"_s, u"Now"_s, Noon } }, 3);
    const QList<TOpenTab> tabs = FirefoxSessionTabs(json);
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_EQ(tabs[0].Url, u"http://now.example/"_s);
    // A tab that went back: its index points into its entries.
    json.replace("\"index\":4", "\"index\":2");
    // index is 1-based, so 2 selects entries[1], the page written as Earlier page 1.
    EXPECT_EQ(FirefoxSessionTabs(json).value(0).Title, u"Earlier page 1"_s);
    // An index past the end (99 of 4 entries) falls back to the last entry, the current page.
    json.replace("\"index\":2", "\"index\":99");
    EXPECT_EQ(FirefoxSessionTabs(json).value(0).Title, u"Now"_s);
}

TEST(FirefoxSession, DamagedFilesGiveNothing)
{
    // A valid file first, so each case below fails only because of its one change.
    const QByteArray good = MozLz4(FirefoxSessionJson({ { u"http://a/"_s, u"A"_s, Noon } }));
    ASSERT_TRUE(DecodeMozLz4(good).has_value());
    QByteArray badMagic = good;
    // Changes a byte inside the 8-byte magic.
    badMagic[3] = 'X';
    QByteArray hugeSize = good;
    // Byte 11 is the high byte of the little-endian size at bytes 8 to 11; 0x7f there makes the
    // claimed size close to 2 GiB.
    hugeSize[11] = char(0x7f);
    QByteArray wrongSize = good; // claims fewer bytes than the block holds
    wrongSize[8] = char(good.at(8) - 1);
    QByteArray flipped = good;
    // Corrupts the block near its end; whether it still decodes or not, it must yield no tabs.
    flipped[flipped.size() - 3] = char(0xff);
    // Besides the altered copies: an empty file, a header cut one byte short of the size field,
    // half a file, and a header claiming 4294967295 bytes with no block at all.
    const QByteArray cases[] = { QByteArray(), good.left(11), good.left(good.size() / 2), badMagic,
        hugeSize, wrongSize, QByteArray("mozLz40\0\xff\xff\xff\xff", 12) };
    for (const QByteArray &file : cases)
        EXPECT_FALSE(DecodeMozLz4(file).has_value()) << file.toHex().left(40).toStdString();
    // Whatever decodes but is not a session gives no tabs.
    EXPECT_TRUE(FirefoxSessionTabs(DecodeMozLz4(flipped).value_or(QByteArray())).isEmpty());
    // windows is not an array.
    EXPECT_TRUE(FirefoxSessionTabs("{\"windows\": 5}").isEmpty());
    // A tab with no entries has no page to report.
    EXPECT_TRUE(FirefoxSessionTabs("{\"windows\": [{\"tabs\": [{\"entries\": []}]}]}").isEmpty());
}

TEST(ChromiumSession, ReadsTheFileChromiumWrote)
{
    // Chromium writes no titles into the file for a while; the addresses
    // and the times a tab was looked at are there.
    const QList<TOpenTab> tabs = ChromiumSessionTabs(Fixture("chromium-156-Session"));
    ASSERT_EQ(tabs.size(), 2);
    // The tests do not fix the order of the tabs, so the URLs are sorted before comparing.
    QStringList urls { tabs[0].Url, tabs[1].Url };
    urls.sort();
    EXPECT_EQ(urls,
        (QStringList { u"http://127.0.0.1:8765/a.html"_s, u"http://127.0.0.1:8765/b.html"_s }));
    for (const TOpenTab &tab : tabs) {
        EXPECT_TRUE(tab.Title.isEmpty());
        // Bounds around the fixture's times in Unix microseconds, which shows that the reader
        // removed Chromium's 1601 offset.
        EXPECT_GT(tab.LastActiveUs, 1797129400'000000LL);
        EXPECT_LT(tab.LastActiveUs, 1797129600'000000LL);
    }
}

TEST(ChromiumSession, SelectedNavigationClosedTabsAndWindows)
{
    // Window 1 gets tab 100 (a) and tab 101 (b), with b selected; window 2 gets tab 200.
    SnssWriter snss;
    snss.Window(
        1, { { u"http://a/"_s, u"标题 A"_s, Noon }, { u"http://b/"_s, u"B"_s, Noon + Minute } }, 1);
    snss.Window(2, { { u"http://gone/"_s, u"Gone"_s, Noon } }, 0);
    snss.Command(17, SnssWriter::IdAndTime(2, Noon)); // window 2 closed
    // Tab 100 navigated on, then went back to its first page.
    snss.Navigation(100, 1, u"http://a/next"_s, u"Next"_s, Noon + 2 * Minute);
    snss.Command(7, SnssWriter::Ints({ 100, 0 }));
    snss.Command(21, SnssWriter::IdAndTime(100, Noon + 3 * Minute));
    snss.Command(16, SnssWriter::IdAndTime(101, Noon)); // tab B closed

    // Closing window 2 removes tab 200, and closing 101 removes B. Tab 100 is back on navigation 0
    // with its title, and its time comes from the last command 21, not from navigation 1.
    const QList<TOpenTab> tabs = ChromiumSessionTabs(snss.bytes);
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_EQ(tabs[0].Url, u"http://a/"_s);
    EXPECT_EQ(tabs[0].Title, u"标题 A"_s);
    EXPECT_EQ(tabs[0].LastActiveUs, Noon + 3 * Minute);
}

TEST(ChromiumSession, TheSelectedTabOfTheActiveWindowIsMarked)
{
    SnssWriter snss;
    snss.Window(
        1, { { u"http://one-a/"_s, u"T"_s, Noon }, { u"http://one-b/"_s, u"T"_s, Noon } }, 1);
    snss.Window(
        2, { { u"http://two-a/"_s, u"T"_s, Noon }, { u"http://two-b/"_s, u"T"_s, Noon } }, 0);
    // Collects the URLs of the tabs marked Selected, in reader order.
    auto selected = [](const QList<TOpenTab> &tabs) {
        QStringList urls;
        for (const TOpenTab &tab : tabs)
            if (tab.Selected)
                urls << tab.Url;
        return urls;
    };
    // Two windows and no word which is in front: no tab is.
    EXPECT_EQ(selected(ChromiumSessionTabs(snss.bytes)), QStringList {});
    // Command 20 names window 1 as the active one; its selected position 1 gives one-b.
    snss.Command(20, SnssWriter::Ints({ 1 }));
    EXPECT_EQ(selected(ChromiumSessionTabs(snss.bytes)), QStringList { u"http://one-b/"_s });
    // Now window 2 is active; its selected position 0 gives two-a, and window 1's choice no longer
    // counts.
    snss.Command(20, SnssWriter::Ints({ 2 }));
    EXPECT_EQ(selected(ChromiumSessionTabs(snss.bytes)), QStringList { u"http://two-a/"_s });
    // The user picked another tab of that window.
    snss.Command(8, SnssWriter::Ints({ 2, 1 }));
    EXPECT_EQ(selected(ChromiumSessionTabs(snss.bytes)), QStringList { u"http://two-b/"_s });
}

TEST(ChromiumSession, TruncatedAndForeignFilesNeverBreakTheReader)
{
    const QByteArray real = Fixture("chromium-156-Session");
    ASSERT_FALSE(real.isEmpty());
    // Every prefix of the real file, from empty to one byte short, must be read without failing
    // and give no more than the file's two tabs.
    for (qsizetype cut = 0; cut < real.size(); ++cut) {
        const QList<TOpenTab> tabs = ChromiumSessionTabs(real.left(cut));
        EXPECT_LE(tabs.size(), 2);
    }
    QByteArray encrypted = real;
    // Byte 4 is the first byte after the SNSS magic; with the value 5 there the reader gives no
    // tabs.
    encrypted[4] = 5;
    EXPECT_TRUE(ChromiumSessionTabs(encrypted).isEmpty());
    // Only the magic, without the rest of the header.
    EXPECT_TRUE(ChromiumSessionTabs("SNSS").isEmpty());
    // A navigation whose lengths point past its end.
    SnssWriter snss;
    // The first body claims 400 bytes where 12 follow, plus a URL length of 0x7fffffff. The second
    // claims an 8-byte body that is followed by a negative length.
    snss.Command(6, SnssWriter::Ints({ 400, 1, 0, 0x7fffffff }));
    snss.Command(6, SnssWriter::Ints({ 8, 1, 0, -5 }));
    EXPECT_TRUE(ChromiumSessionTabs(snss.bytes).isEmpty());
}

class HistoryTest : public ::testing::Test
{
protected:
    // Removed with its files when each test ends.
    QTemporaryDir folder;
};

// The newest pages of a running Firefox are only in the write-ahead log,
// and the database is locked: the lookup must see them all the same and
// leave the browser's files as they were.
TEST_F(HistoryTest, FirefoxHistoryIsReadWithItsLogFromAPrivateCopy)
{
    const QString path = folder.filePath(u"places.sqlite"_s);
    HistoryDatabase places(path, HistoryDatabase::Places);
    // With automatic checkpoints off, all three pages stay in places.sqlite-wal rather than in the
    // main file.
    places.Exec("PRAGMA wal_autocheckpoint=0;");
    places.Add(u"http://old.example/"_s, u"同名页面"_s, Noon);
    places.Add(u"http://new.example/"_s, u"同名页面"_s, Noon + Minute);
    places.Add(u"http://other.example/"_s, u"Other"_s, Noon + 2 * Minute);
    // Exclusive locking mode keeps the lock after the transaction while this connection stays
    // open, so the reader cannot use the file in place.
    places.Exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;");
    ASSERT_GT(QFileInfo(path + u"-wal"_s).size(), 0);
    // Hashes of the main file and the log, taken before reading and compared afterwards.
    const QByteArray before = Sha1(path) + Sha1(path + u"-wal"_s);

    const QList<THistoryHit> hits = HistoryByTitle(BrowserFamily::Firefox, path, u"同名页面"_s);
    // Both pages with the title, newest visit first; none would be found without reading the log.
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].Url, u"http://new.example/"_s);
    EXPECT_EQ(hits[0].VisitUs, Noon + Minute);
    EXPECT_EQ(hits[1].Url, u"http://old.example/"_s);
    EXPECT_EQ(Sha1(path) + Sha1(path + u"-wal"_s), before);
    EXPECT_TRUE(HistoryByTitle(BrowserFamily::Firefox, path, u"Nowhere"_s).isEmpty());
}

TEST_F(HistoryTest, ChromiumTimesCountFrom1601)
{
    const QString path = folder.filePath(u"History"_s);
    {
        // The scope closes the database before the reader opens it.
        HistoryDatabase history(path, HistoryDatabase::ChromiumHistory);
        history.Add(u"http://c.example/"_s, u"Chromium page"_s, Noon);
    }
    const QList<THistoryHit> hits
        = HistoryByTitle(BrowserFamily::Chromium, path, u"Chromium page"_s);
    ASSERT_EQ(hits.size(), 1);
    // Stored as Noon plus the 1601 offset and read back as Noon.
    EXPECT_EQ(hits[0].VisitUs, Noon);
}

TEST_F(HistoryTest, DamagedDatabasesGiveNothing)
{
    const QString path = folder.filePath(u"places.sqlite"_s);
    {
        // 2000 pages in one transaction, then a truncating checkpoint that moves everything into
        // the main file and empties the log, so the damage below hits the real data.
        HistoryDatabase places(path, HistoryDatabase::Places);
        places.Exec("BEGIN");
        for (int i = 0; i < 2000; ++i)
            places.Add(u"http://p.example/%1"_s.arg(i), u"Page"_s, Noon + i);
        places.Exec("COMMIT; PRAGMA wal_checkpoint(TRUNCATE);");
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray whole = file.readAll();
    // Each case replaces the file's content; the overwrite fills bytes 4096 to 12287 with 0xa5.
    const QByteArray cases[] = {
        whole.left(whole.size() / 3), // cut short
        QByteArray(whole).replace(4096, 8192, QByteArray(8192, '\xa5')), // pages overwritten
        QByteArray("this is not a database at all"),
    };
    for (const QByteArray &damaged : cases) {
        // Truncates and rewrites in place through the same handle, so the next read sees only the
        // damaged bytes.
        file.resize(0);
        file.seek(0);
        file.write(damaged);
        file.flush();
        const QList<THistoryHit> hits = HistoryByTitle(BrowserFamily::Firefox, path, u"Page"_s);
        // Asserts only that reading ends with a small result; a damaged file may still give some
        // pages or none.
        EXPECT_LE(hits.size(), 20);
    }
    EXPECT_TRUE(
        HistoryByTitle(BrowserFamily::Firefox, folder.filePath(u"missing"_s), u"Page"_s).isEmpty());
    EXPECT_TRUE(HistoryByTitle(BrowserFamily::Chromium, folder.path(), u"Page"_s).isEmpty());
}

class ProfilesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    QString Home() const { return home.path(); }
    // Dereferences the lookup's result directly, so only class names the lookup knows may be
    // passed.
    static const LinuxBrowser &Browser(const char16_t *className)
    {
        return *LinuxBrowserForClass(QString::fromUtf16(className));
    }

    QTemporaryDir home;
};

TEST_F(ProfilesTest, FirefoxProfileLockedByTheWindowsProcessWins)
{
    const QString root = Home() + u"/.config/mozilla/firefox"_s;
    const QString esr = MakeFirefoxRoot(root, u"abcd.default-esr"_s);
    const QString other = root + u"/wxyz.other"_s;
    QDir().mkpath(other);
    // Rewrites profiles.ini with two profiles, with Default=1 on the other one, while installs.ini
    // still names abcd.default-esr.
    WriteFile(root + u"/profiles.ini"_s,
        "[Profile0]\nName=default-esr\nIsRelative=1\nPath=abcd.default-esr\n\n"
        "[Profile1]\nName=other\nIsRelative=1\nPath=wxyz.other\nDefault=1\n");
    const LinuxBrowser &firefox = Browser(u"firefox-esr");

    // Nothing runs: the installation's default comes first.
    EXPECT_EQ(ProfilesInUse(firefox, 0, { Home() }).value(0), esr);
    // Old location, not under ~/.config.
    const QString legacy = MakeFirefoxRoot(Home() + u"/.mozilla/firefox"_s, u"old.default"_s);
    // The older root is searched too, and its profile is somewhere in the list.
    EXPECT_TRUE(ProfilesInUse(firefox, 0, { Home() }).contains(legacy));

    const qint64 me = QCoreApplication::applicationPid();
    // A lock symlink whose target ends in +pid, here the test's own pid.
    ASSERT_TRUE(QFile::link(u"127.0.0.1:+%1"_s.arg(me), other + u"/lock"_s));
    // The profile locked by the given process is then the only answer.
    EXPECT_EQ(ProfilesInUse(firefox, me, { Home() }), QStringList { other });
    // Another window's process: the running profile is still the best guess.
    EXPECT_EQ(ProfilesInUse(firefox, 999999999, { Home() }), QStringList { other });
}

TEST_F(ProfilesTest, ChromiumLastActiveProfilesOfTheRunningFolder)
{
    const QString userData = Home() + u"/.config/chromium"_s;
    QDir().mkpath(userData + u"/Default"_s);
    QDir().mkpath(userData + u"/Profile 1"_s);
    // Local State lists Profile 1 as last active.
    WriteFile(userData + u"/Local State"_s,
        R"({"profile": {"last_active_profiles": ["Profile 1"], "last_used": "Profile 1"}})");
    const qint64 me = QCoreApplication::applicationPid();
    // The target of SingletonLock ends in -pid and names this test's process, which marks this
    // user-data folder as the running one.
    ASSERT_TRUE(QFile::link(u"myhost-%1"_s.arg(me), userData + u"/SingletonLock"_s));
    const LinuxBrowser &chromium = Browser(u"chromium");
    // The last active profile comes first, then Default.
    EXPECT_EQ(ProfilesInUse(chromium, me, { Home() }),
        (QStringList { userData + u"/Profile 1"_s, userData + u"/Default"_s }));
    // Folders that are not profile names are never followed.
    WriteFile(userData + u"/Local State"_s, R"({"profile": {"last_used": "../../etc"}})");
    // Once the name is rejected, only Default is left.
    EXPECT_EQ(ProfilesInUse(chromium, me, { Home() }), QStringList { userData + u"/Default"_s });
}

TEST_F(ProfilesTest, TheBrowserProcessNamesItsProfileAndHome)
{
    // This test process stands in for the browser: its HOME is searched.
    EXPECT_EQ(HomesForProcess(QCoreApplication::applicationPid(), { Home() }).value(0),
        QDir::cleanPath(qEnvironmentVariable("HOME")));
    // With pid 0 nothing is added for a process, and the duplicate home is listed once.
    EXPECT_EQ(HomesForProcess(0, { Home(), Home() }), QStringList { Home() });
}

class FindPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Each test gets a fresh home with one profile under the ~/.mozilla root.
        profile = MakeFirefoxRoot(home.path() + u"/.mozilla/firefox"_s, u"p.default"_s);
    }
    void WriteSession(const QList<FakeTab> &tabs, int selected = 1)
    {
        // The session goes to the recovery file in sessionstore-backups, with no back entries.
        WriteFile(profile + u"/sessionstore-backups/recovery.jsonlz4"_s,
            MozLz4(FirefoxSessionJson(tabs, 0, selected)));
    }
    std::optional<TStorePage> Find(const QString &title)
    {
        return FindPageByTitle(BrowserFamily::Firefox, { profile }, title);
    }

    QTemporaryDir home;
    QString profile;
};

TEST_F(FindPageTest, AMatchingTabIsReadFromTheSessionStore)
{
    // Only the first tab has the title, so the second must be ignored.
    WriteSession({ { u"http://tab.example/login"_s, u"登录"_s, Noon + 10 * Minute },
        { u"http://x.example/"_s, u"X"_s, Noon } });
    const std::optional<TStorePage> page = Find(u"登录"_s);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->Url, u"http://tab.example/login"_s);
    // The result also names the file it came from and the profile folder.
    EXPECT_TRUE(page->Store.endsWith(u"recovery.jsonlz4"_s));
    EXPECT_EQ(page->Profile, profile);
}

// A page in a background tab that copies the front tab's title (and
// reloads itself, so it was looked at last) must not be proposed.
TEST_F(FindPageTest, TheSelectedTabOfTheFrontWindowDecides)
{
    const QString title = u"网上银行"_s;
    const FakeTab front { u"http://bank.example/"_s, title, Noon };
    const FakeTab copycat { u"http://evil.example/"_s, title, Noon + 10 * Minute };
    const FakeTab other { u"http://other.example/"_s, u"Other"_s, Noon + 20 * Minute };
    const FakeTab blank { u"about:blank"_s, QString(), Noon + 30 * Minute };
    struct Visit
    {
        QString Url;
        qint64 TimeUs;
    };
    // When the selected tab shows the title, it wins over a copycat that was looked at or visited
    // later. When it shows another title, or no tab is in front and two addresses carry the title,
    // nothing is proposed.
    const struct
    {
        const char *what;
        QList<FakeTab> tabs;
        int selected; // from 1; 0: the store names none
        QList<Visit> history; // visits of pages with the title
        QString expected; // empty: nothing is proposed
    } cases[] = {
        { "the selected tab, looked at earlier", { front, copycat }, 1, {}, front.Url },
        { "the selected tab, looked at later", { copycat, front }, 2, {}, front.Url },
        { "history of the copycat, later", { front, copycat }, 1,
            { { copycat.Url, Noon + 40 * Minute } }, front.Url },
        { "the selected tab shows another title: the store lags", { other, copycat }, 1,
            { { copycat.Url, Noon } }, {} },
        { "no tab in front, two addresses", { front, copycat }, 0, {}, {} },
        { "no tab in front, one address", { front, other }, 0, { { front.Url, Noon } }, front.Url },
        { "a blank selected tab: the history names one address", { blank, other }, 1,
            { { front.Url, Noon } }, front.Url },
        { "a blank selected tab: the history names two", { blank, other }, 1,
            { { front.Url, Noon }, { copycat.Url, Noon + Minute } }, {} },
        { "a blank selected tab and a copycat tab", { blank, copycat }, 1, { { front.Url, Noon } },
            {} },
    };
    for (const auto &c : cases) {
        // Each case starts from an empty history: the database and its -wal and -shm files are
        // removed first.
        for (const char *suffix : { "", "-wal", "-shm" })
            QFile::remove(profile + u"/places.sqlite"_s + QLatin1StringView(suffix));
        {
            // The scope closes the database so its rows are on disk before Find reads them.
            HistoryDatabase places(profile + u"/places.sqlite"_s, HistoryDatabase::Places);
            for (const Visit &visit : c.history)
                places.Add(visit.Url, title, visit.TimeUs);
        }
        // Overwrites the session left by the previous case.
        WriteSession(c.tabs, c.selected);
        const std::optional<TStorePage> page = Find(title);
        EXPECT_EQ(page ? page->Url : QString(), c.expected) << c.what;
    }
}

TEST_F(FindPageTest, AnUntitledTabIsNamedByTheHistory)
{
    HistoryDatabase places(profile + u"/places.sqlite"_s, HistoryDatabase::Places);
    places.Add(u"http://old.example/"_s, u"标题"_s, Noon);
    // old.example has the newer visit, but open.example is the one open in a tab.
    places.Add(u"http://open.example/"_s, u"标题"_s, Noon - Minute);
    // A null title, so the tab is written with no title key and only the history can name it.
    WriteSession({ { u"http://open.example/"_s, QString(), Noon + Minute } });
    const std::optional<TStorePage> page = Find(u"标题"_s);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->Url, u"http://open.example/"_s);
}

TEST_F(FindPageTest, NoStoreKnowsTheTitleYet)
{
    // The page the window shows is not written anywhere yet: no address,
    // rather than the address of another page.
    HistoryDatabase places(profile + u"/places.sqlite"_s, HistoryDatabase::Places);
    places.Add(u"http://previous.example/"_s, u"Previous"_s, Noon);
    WriteSession({ { u"http://previous.example/"_s, u"Previous"_s, Noon } });
    // Both places.sqlite and the session know only Previous.
    EXPECT_FALSE(Find(u"Brand new page"_s).has_value());
    // A null title gives no page.
    EXPECT_FALSE(Find(QString()).has_value());
    EXPECT_FALSE(
        FindPageByTitle(BrowserFamily::Chromium, { home.path() + u"/none"_s }, u"X"_s).has_value());
}

// The whole way from a window on the desktop to the filled record, with a
// profile laid out as Firefox lays it out in the user's home.
TEST(DetectFromStores, FirefoxWindowGetsItsAddress)
{
    QTemporaryDir home;
    const QString profile
        = MakeFirefoxRoot(home.path() + u"/.config/mozilla/firefox"_s, u"q.default-esr"_s);
    // Marks the profile as locked by this process, so it counts as the running profile.
    ASSERT_TRUE(QFile::link(u"127.0.0.1:+%1"_s.arg(getpid()), profile + u"/lock"_s));
    {
        HistoryDatabase places(profile + u"/places.sqlite"_s, HistoryDatabase::Places);
        // Only the history holds the page; no session store is written.
        places.Add(u"http://127.0.0.1/%E4%B8%AD"_s, u"中文标题"_s, Noon);
    }
    DesktopWindow window;
    window.ClassName = u"firefox-esr"_s;
    window.Title = u"中文标题 — Mozilla Firefox"_s;
    window.Visible = true;
    window.Pid = getpid();
    // The detector sees only this one window, whose pid is the test's own.
    FixedWindowList windows({ window });
    TPageDetector detector(windows);
    // Profiles are searched for under the temporary home only.
    detector.Homes = { home.path() };
    TSiteInfo info;
    const TPageDetection found = detector.DetectCurrentPage(info);
    EXPECT_EQ(found.Browser, u"Firefox ESR"_s);
    // The browser's part after the dash is dropped, which leaves the title's trailing space;
    // ShortTitle adds ".." after it.
    EXPECT_EQ(info.Title, u"中文标题 "_s);
    EXPECT_EQ(info.ShortTitle, u"中文标题 .."_s);
    EXPECT_EQ(info.Url, u"http://127.0.0.1/%E4%B8%AD"_s);
    // The profile found through the lock is reported with the detection.
    EXPECT_EQ(found.Profile, profile);
}
