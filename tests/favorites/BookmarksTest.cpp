// TBookmarks over real folders: the stores of Windows browsers found through
// the registry emulation and a Wine prefix, and the stores of today's Linux
// browsers made by the browsers themselves.

#include "favorites/Bookmarks.h"

#include "MovedHome.h"
#include "TreeText.h"
#include "favorites/ListFavorites.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Creates every missing parent folder before opening, so fixtures can name deep paths such as
// "/Sub1/in1.url" in one call; Truncate makes a second write to the same path replace the old
// bytes rather than keep a longer tail, and a failed open fails the assertion with the path in the
// message.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// PINTARO_TEST_DATA is a build-time macro giving the test data root; the favorites fixtures, such
// as browser-made/places.sqlite, sit in its favorites subfolder.
QString Fixture(const QString &name)
{
    return QStringLiteral(PINTARO_TEST_DATA) + u"/favorites/"_s + name;
}

// Each test gets a moved home, a temporary folder used as the Linux home, and an empty target tree
// that TBookmarks fills with one root per browser store it finds.
class BookmarksTest : public ::testing::Test
{
protected:
    // WinePrefix is cleared so only the test that sets a prefix reads one, and HomeFolder points
    // Linux browser lookups at the temporary folder instead of the real home.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        bookmarks.SetTarget(&top);
        bookmarks.HomeFolder = linuxHome.path();
        bookmarks.WinePrefix.clear();
    }

    // The list starts with "stale" so each test can see that LoadInto replaces the list rather
    // than appending: after loading, element 0 is "Bookmarks" and each link's Data indexes into
    // this list.
    QStringList Load()
    {
        QStringList urls { u"stale"_s };
        bookmarks.LoadInto(urls);
        return urls;
    }
    // Captions of top's direct children in tree order, which is the order the stores were read in.
    QStringList RootCaptions() const
    {
        QStringList captions;
        for (int i = 0; i < top.Count(); ++i)
            captions.append(top.Child(i)->Caption);
        return captions;
    }
    // First root whose caption matches exactly, or nullptr when no store produced it; callers
    // dereference the result, so a missing root crashes the test instead of failing it.
    const TFavNode *Root(const QString &caption) const
    {
        for (int i = 0; i < top.Count(); ++i) {
            if (top.Child(i)->Caption == caption)
                return top.Child(i);
        }
        return nullptr;
    }

    // Members are built in declaration order, so home is in place before appData calls
    // DataHomeFolder below.
    testsupport::MovedHome home;
    QTemporaryDir linuxHome;
    TFavNode top;
    TBookmarks bookmarks;
    // Read once when the fixture is built; the Windows store files are written under it.
    const QString appData = DataHomeFolder();
};

} // namespace

// A hidden folder and a shortcut whose URL line has no line feed before it must not appear, and
// two long names that shorten to the same caption give one link.
TEST_F(BookmarksTest, FavoritesFolderGivesFoldersFirstThenSortedLinksOncePerCaption)
{
    bookmarks.Browsers = tbMSIE;
    const QString favorites = FavoritesFolder();
    WriteFile(favorites + u"/Sub1/in1.url"_s, "[InternetShortcut]\r\nURL=http://in1/\r\n");
    WriteFile(favorites + u"/Sub2/in2.url"_s, "[InternetShortcut]\r\nURL=http://in2/\r\n");
    WriteFile(favorites + u"/.hidden/h.url"_s, "[InternetShortcut]\r\nURL=http://h/\r\n");
    WriteFile(favorites + u"/b.url"_s, "[InternetShortcut]\r\nURL=http://b/\r\n");
    WriteFile(favorites + u"/A.URL"_s, "[InternetShortcut]\r\nURL=http://a/\r\n");
    // The URL line is the first line, so no address is found and this file is absent between b and
    // the long link in the expected tree.
    WriteFile(favorites + u"/first-line.url"_s, "URL=http://never/\r\n");
    // 36 + 15 + 37 = 88 characters is over the 75 limit, so the caption keeps the first 36 and
    // last 37: head + "..." + tail, 76 characters, for both long files.
    const QString head = QString(36, u'h');
    const QString tail = QString(37, u't');
    WriteFile(
        favorites + u'/' + head + u"one-long-middle"_s + tail + u".url"_s, "\nURL=http://long1/");
    WriteFile(
        favorites + u'/' + head + u"another-middle"_s + tail + u".url"_s, "\nURL=http://long2/");

    const QStringList urls = Load();
    EXPECT_EQ(urls.value(0), u"Bookmarks"_s);
    ASSERT_EQ(RootCaptions(), QStringList { u"MS IE"_s });
    const TFavNode *root = top.Child(0);
    EXPECT_EQ(root->ImageIndex, -1);
    // Folder order is compared with the unsorted directory listing, not name order, while the
    // links A and b come out sorted with case ignored.
    const QStringList subfolders = QDir(favorites)
                                       .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)
                                       .filter(u"Sub"_s);
    const QString inFolder1 = u"Sub1(in1=http://in1/)"_s;
    const QString inFolder2 = u"Sub2(in2=http://in2/)"_s;
    const QString folders = subfolders.value(0) == u"Sub1"_s ? inFolder1 + u',' + inFolder2
                                                             : inFolder2 + u',' + inFolder1;
    const QString longLink = head + u"..."_s + tail;
    // startsWith is used because the URL after the shortened caption depends on which of the two
    // long files won.
    const QString expected = folders + u",A=http://a/,b=http://b/,"_s + longLink + u'=';
    const QString tree = TreeText(*root, urls);
    EXPECT_TRUE(tree.startsWith(expected)) << tree.toStdString();
    // Both long names shorten to the same caption, and a caption appears only once.
    EXPECT_EQ(tree.count(longLink), 1);
    // Each link's data points at its own URL.
    for (int i = 0; i < root->Count(); ++i) {
        if (root->Child(i)->NodeKind == TFavNodeKind::Link) {
            EXPECT_EQ(urls.value(root->Child(i)->Data).left(7), u"http://"_s);
        }
    }
}

// Each Windows store is located through registry values written here or through files under
// appData, and the roots must come out in a fixed order whatever order the files were written in.
TEST_F(BookmarksTest, WindowsStoresThroughTheRegistryEmulationInReadOrder)
{
    // WindowsBrowserBookmarks is the combined set of Windows browser flags, so every Windows store
    // is looked up.
    bookmarks.Browsers = WindowsBrowserBookmarks;
    // Opera 8 hotlist without entries: its root goes again.
    WriteFile(appData + u"/Opera/Opera8/profile/opera6.adr"_s, "Opera Hotlist version 2.0\n");
    WriteFile(appData + u"/MSN6/UserData/u1/favorites.xml"_s,
        "<favorite><title>M</title><href>http://msn/</href></favorite>");
    // The FirstName key gives this MSN user folder "u1" the label "Mei" in the tree.
    WriteFile(appData + u"/MSN6/UserData/u1/localsettings.xml"_s, "<k i=\"FirstName\">Mei</k>");
    // The profile list names a relative path with forward slashes; the
    // folder is written "Firefox", the store looks for "FireFox".
    WriteFile(appData + u"/Mozilla/Firefox/profiles.ini"_s,
        "[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/k.default\r\n");
    WriteFile(appData + u"/Mozilla/Firefox/Profiles/k.default/bookmarks.html"_s,
        QStringLiteral("<DT><A HREF=\"http://ff/\">火狐</A>\n</DL><p>\n").toUtf8());
    WriteFile(appData + u"/Opera/Opera7/profile/opera6.adr"_s,
        QStringLiteral("#URL\nNAME=歌剧\nURL=http://opera7/\n").toUtf8());
    const QString navigator = linuxHome.path() + u"/nav/bookmark.htm"_s;
    WriteFile(navigator, "<DT><A HREF=\"http://nav/\">Nav &amp; Co</A>\n");
    // The Navigator store path comes only from this registry value; the file sits outside appData.
    ASSERT_TRUE(RegWriteText(RegCurrentUser,
        u"Software\\Netscape\\Netscape Navigator\\Bookmark List"_s, u"File Location"_s, navigator));
    // A user in the registry, and one more only in nsreg.dat of the Windows
    // directory.
    const QString ann = linuxHome.path() + u"/ns/ann"_s;
    WriteFile(ann + u"/bookmark.htm"_s, "<DT><A HREF=\"http://ann/\">ann</A>\n");
    // ann is listed under the registry's Users key and also in nsreg.dat below, yet appears once
    // in the Communicator tree.
    ASSERT_TRUE(RegWriteText(RegLocalMachine,
        u"Software\\Netscape\\Netscape Navigator\\Users\\ann"_s, u"DirRoot"_s, ann));
    const QString bob = linuxHome.path() + u"/ns/bob_lee"_s;
    WriteFile(bob + u"/bookmark.htm"_s, "<DT><A HREF=\"http://bob/\">bob</A>\n");
    const QString windows = linuxHome.path() + u"/windows"_s;
    // Fifteen marker letters followed by two NUL bytes make 17 bytes; each path after it ends at
    // the next NUL.
    const QByteArray marker("ProfileLocation\0\0", 17);
    WriteFile(windows + u"/nsreg.dat"_s,
        marker + ann.toUtf8() + QByteArray(1, '\0') + marker + bob.toUtf8() + QByteArray(1, '\0'));
    // SystemRoot tells the store which folder holds nsreg.dat.
    ASSERT_TRUE(RegWriteText(RegLocalMachine, u"Software\\Microsoft\\Windows NT\\CurrentVersion"_s,
        u"SystemRoot"_s, windows));

    const QStringList urls = Load();
    // Read order: MS IE first, MSN last, whatever order the fixture files were written in.
    EXPECT_EQ(RootCaptions(),
        (QStringList { u"MS IE"_s, u"Navigator"_s, u"Communicator Users"_s, u"Opera 7 Hotlist"_s,
            u"Mozilla FireFox"_s, u"MSN Favorites"_s }));
    EXPECT_EQ(TreeText(*Root(u"Navigator"_s), urls), u"Nav & Co=http://nav/"_s);
    // bob exists only in nsreg.dat, and his folder name "bob_lee" becomes the label "Bob Lee"
    // through ReadableLabel.
    EXPECT_EQ(TreeText(*Root(u"Communicator Users"_s), urls),
        u"ann(ann=http://ann/),Bob Lee(bob=http://bob/)"_s);
    EXPECT_EQ(TreeText(*Root(u"Opera 7 Hotlist"_s), urls), u"歌剧=http://opera7/"_s);
    // The profile folder is found from the relative Path in profiles.ini, and the non-ASCII title
    // survives the UTF-8 read.
    EXPECT_EQ(TreeText(*Root(u"Mozilla FireFox"_s), urls), u"default(火狐=http://ff/)"_s);
    EXPECT_EQ(TreeText(*Root(u"MSN Favorites"_s), urls), u"Mei(M=http://msn/)"_s);
    // Store records which browser flag produced the root, as an unsigned value.
    EXPECT_EQ(Root(u"Mozilla FireFox"_s)->Store, unsigned(tbFireFox));
    // A nothing found on this computer leaves no file behind in a store.
    EXPECT_FALSE(
        QFileInfo::exists(appData + u"/Mozilla/Firefox/Profiles/k.default/bookmarks_tmp.html"_s));
}

// With the registry emulation off, only the prefix's user.reg is read. Its Shell Folders paths on
// C: are mapped into drive_c, and each root caption gains " (Wine)".
TEST_F(BookmarksTest, WinePrefixStoresCarryTheirOwnRoots)
{
    QTemporaryDir prefix;
    const QString user = prefix.path() + u"/drive_c/users/wuser"_s;
    WriteFile(prefix.path() + u"/user.reg"_s,
        "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21\n\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] "
        "1700000000\n"
        "#time=1d9\n\"AppData\"=\"C:\\\\users\\\\wuser\\\\AppData\\\\Roaming\"\n"
        "\"Favorites\"=\"C:\\\\users\\\\wuser\\\\Favorites\"\n");
    // A system.reg holding only the header line is enough here; all paths come from user.reg.
    WriteFile(prefix.path() + u"/system.reg"_s, "WINE REGISTRY Version 2\n");
    WriteFile(user + u"/Favorites/Wine link.url"_s, "[InternetShortcut]\nURL=http://wine/\n");
    WriteFile(user + u"/AppData/Roaming/Opera/Opera/profile/opera6.adr"_s,
        "#URL\nNAME=o\nURL=http://o/\n");
    bookmarks.WinePrefix = prefix.path();
    bookmarks.UseRegistryEmulation = false;
    // Only these two stores are enabled, so exactly two Wine roots are expected.
    bookmarks.Browsers = tbMSIE | tbOpera7;

    const QStringList urls = Load();
    EXPECT_EQ(RootCaptions(), (QStringList { u"MS IE (Wine)"_s, u"Opera 7 Hotlist (Wine)"_s }));
    EXPECT_EQ(TreeText(*top.Child(0), urls), u"Wine link=http://wine/"_s);
    EXPECT_EQ(TreeText(*top.Child(1), urls), u"o=http://o/"_s);
}

namespace {

// The browser-made fixtures (see tests/data/favorites/seed/make-browser-fixtures.sh):
// places.sqlite: Firefox ESR imported seed/firefox-seed.html into a fresh
// profile under Xvfb; repacked with sqlite3 to stay small.
// Bookmarks: Chromium, run under Xvfb with a fresh profile, created the
// bookmarks through its bookmarks API from seed/chromium-extension.
const QString FirefoxTree
    = u"default-esr(Bookmarks Menu(新闻(新闻首页=https://news.example.cn/,Tech(Tech & Science="
      "https://tech.example.com/a?x=1&y=2)),Menu link=https://menu.example.org/),"
      "Bookmarks Toolbar(Toolbar link=https://toolbar.example.net/))"_s;
// Same seed as FirefoxTree; roots are named by Chromium's folders and the profile by its display
// name.
const QString ChromiumTree
    = u"Person 1(Bookmarks bar(新闻(新闻首页=https://news.example.cn/,Tech(Tech & Science="
      "https://tech.example.com/a?x=1&y=2)),Bar link=https://bar.example.net/),"
      "Other bookmarks(Other link=https://other.example.org/))"_s;

} // namespace

// Every profile in profiles.ini is visited; Profile1 points at a folder that does not exist and
// leaves no trace in the tree.
TEST_F(BookmarksTest, LinuxBrowsersEveryProfileFromFilesTheBrowsersMade)
{
    bookmarks.Browsers = tbFirefoxPlaces | tbChromium;
    const QString firefox = linuxHome.path() + u"/.mozilla/firefox"_s;
    WriteFile(firefox + u"/profiles.ini"_s,
        "[Install4F96D1932A9F858E]\nDefault=x1.default-esr\n\n[Profile0]\nName=default-esr\n"
        "IsRelative=1\nPath=x1.default-esr\n\n[Profile1]\nName=empty\nPath=nothing-here\n");
    QDir().mkpath(firefox + u"/x1.default-esr"_s);
    ASSERT_TRUE(QFile::copy(
        Fixture(u"browser-made/places.sqlite"_s), firefox + u"/x1.default-esr/places.sqlite"_s));
    const QString chromium = linuxHome.path() + u"/.config/chromium"_s;
    // info_cache maps the Default folder to the display name "Person 1", which becomes the profile
    // caption.
    WriteFile(chromium + u"/Local State"_s,
        R"({"profile":{"info_cache":{"Default":{"name":"Person 1"}}}})");
    QDir().mkpath(chromium + u"/Default"_s);
    ASSERT_TRUE(
        QFile::copy(Fixture(u"browser-made/Bookmarks"_s), chromium + u"/Default/Bookmarks"_s));

    const QStringList urls = Load();
    ASSERT_EQ(RootCaptions(), (QStringList { u"Firefox"_s, u"Chromium"_s }));
    EXPECT_EQ(TreeText(*top.Child(0), urls), FirefoxTree);
    EXPECT_EQ(TreeText(*top.Child(1), urls), ChromiumTree);
    // Path: Firefox root, profile default-esr, Bookmarks Menu, folder 新闻, then its first link.
    const TFavNode *news = top.Child(0)->Child(0)->Child(0)->Child(0)->Child(0);
    EXPECT_EQ(news->Caption, u"新闻首页"_s);
    // Tags come from the places database, joined with commas.
    EXPECT_EQ(news->Tags, u"新闻,daily"_s);
    EXPECT_EQ(top.Child(0)->Store, unsigned(tbFirefoxPlaces));
    EXPECT_EQ(top.Child(0)->Child(0)->NodeKind, TFavNodeKind::Profile);

    // The listing indents two spaces per level, brackets profile names, ends folder names with
    // "/", and puts two spaces between a link title and its URL.
    const QString listing = FavoritesListing(top, urls);
    EXPECT_TRUE(listing.startsWith(u"Firefox\n  [default-esr]\n    Bookmarks Menu/\n      新闻/\n"
                                   "        新闻首页  https://news.example.cn/\n"_s))
        << listing.toStdString();
}

// Rows still in the -wal file while another connection holds the database open must be read.
TEST_F(BookmarksTest, FirefoxBookmarksStillInTheWriteAheadLogAreRead)
{
    bookmarks.Browsers = tbFirefoxPlaces;
    const QString profile = linuxHome.path() + u"/.mozilla/firefox/p"_s;
    WriteFile(
        linuxHome.path() + u"/.mozilla/firefox/profiles.ini"_s, "[Profile0]\nName=p\nPath=p\n");
    const QString places = profile + u"/places.sqlite"_s;
    QDir().mkpath(profile);
    ASSERT_TRUE(QFile::copy(Fixture(u"browser-made/places.sqlite"_s), places));
    // Owner read and write are set so sqlite3 can open the copied fixture for writing even if the
    // copy was read-only.
    QFile::setPermissions(places, QFile::ReadOwner | QFile::WriteOwner);

    // The browser keeps its connection open; new bookmarks wait in the log.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(places.toUtf8().constData(), &db), SQLITE_OK);
    // WAL mode with autocheckpoint off keeps the inserted rows in places.sqlite-wal only. Parent 3
    // is the folder shown as Bookmarks Toolbar in this fixture, so the new link is expected after
    // "Toolbar link".
    const char *writes = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                         "INSERT INTO moz_places(id, url, guid, url_hash) VALUES(900, "
                         "'https://wal.example/', 'walplace0001', 0);"
                         "INSERT INTO moz_bookmarks(type, fk, parent, position, title, guid)"
                         " VALUES(1, 900, 3, 1, 'In the log', 'walbookmark1');";
    ASSERT_EQ(sqlite3_exec(db, writes, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Without data in the log, the test would not show that the log is read.
    ASSERT_TRUE(QFileInfo(places + u"-wal"_s).size() > 0);

    // Loading happens while this connection is still open, as it would be with the browser
    // running.
    const QStringList urls = Load();
    sqlite3_close(db);
    ASSERT_EQ(RootCaptions(), QStringList { u"Firefox"_s });
    EXPECT_TRUE(TreeText(*top.Child(0), urls)
                    .contains(u"Bookmarks Toolbar(Toolbar link=https://toolbar.example.net/,"
                              "In the log=https://wal.example/)"_s))
        << TreeText(*top.Child(0), urls).toStdString();
}

// A places file that is not a database and a Bookmarks file that is not valid JSON are skipped,
// while a Google Chrome profile with no Local State is named by its folder, "Profile 2".
TEST_F(BookmarksTest, ReloadReplacesTheResultAndAStoreThatIsNotADatabaseIsSkipped)
{
    bookmarks.Browsers = tbFirefoxPlaces | tbChromium;
    WriteFile(
        linuxHome.path() + u"/.mozilla/firefox/profiles.ini"_s, "[Profile0]\nName=bad\nPath=bad\n");
    WriteFile(linuxHome.path() + u"/.mozilla/firefox/bad/places.sqlite"_s, "not a database");
    WriteFile(linuxHome.path() + u"/.config/chromium/Default/Bookmarks"_s, "{ broken");
    WriteFile(linuxHome.path() + u"/.config/google-chrome/Profile 2/Bookmarks"_s,
        R"({"roots":{"other":{"children":[{"type":"url","name":"g","url":"http://g/"}]}}})");
    QStringList urls = Load();
    EXPECT_EQ(RootCaptions(), QStringList { u"Google Chrome"_s });
    EXPECT_EQ(TreeText(top, urls), u"Google Chrome(Profile 2(Other bookmarks(g=http://g/)))"_s);

    // With no browsers chosen, SetTarget reloads at once and empties the tree, leaving only the
    // "Bookmarks" entry in Urls.
    bookmarks.Browsers = 0;
    bookmarks.SetTarget(&top); // enabled: loads again at once
    EXPECT_EQ(top.Count(), 0);
    EXPECT_EQ(bookmarks.Urls(), QStringList { u"Bookmarks"_s });
}
