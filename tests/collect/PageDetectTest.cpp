// The window walk, its rules and results, over fixed window lists.

#include "collect/PageDetect.h"

#include "MovedHome.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Checks page detection over window lists built in memory: how titles are cleaned and shortened,
// the rules that map one window's class name, title and visibility to a PageSource, the
// front-to-back walk that picks one window, and the DDE helpers. The last tests run TPageDetector
// end to end against a FixedWindowList, a moved home directory and the registry emulation. Win
// builds each test window and gives it the next id from a function-local static counter, so ids
// keep rising across tests and no two windows in one run share an id. DetectorTest swaps in a new
// window list before each DetectCurrentPage call, then reads the result from both the returned
// TPageDetection and the TSiteInfo that the call fills.
DesktopWindow Win(const QString &className, const QString &title, bool visible = true)
{
    DesktopWindow window;
    static quint64 nextId = 1;
    window.Id = nextId++;
    window.ClassName = className;
    window.Title = title;
    window.Visible = visible;
    return window;
}

} // namespace

TEST(CleanTitle, RemovesBrowserNamesAndKeepsTheSpaceBeforeThem)
{
    // Each row pairs a raw window title with what CleanTitle must return. Only the matched suffix
    // text is deleted, with no trimming or case folding, so the blank before the dash survives:
    // "Page - Google Chrome" becomes "Page ", and the padded title with no suffix comes back
    // unchanged, blanks and all.
    const struct
    {
        QString title;
        QString cleaned;
    } cases[] = {
        { u"新闻 - Windows Internet Explorer"_s, u"新闻 "_s },
        { u"Page - 傲游 3.0.1.2 alpha"_s, u"Page "_s }, // the long name goes before "- 傲游"
        { u"Page - 360安全浏览器 3.0正式版"_s, u"Page "_s },
        { u"MyIE home MyIE"_s, u" home "_s }, // every occurrence, anywhere
        { u"Page - mozilla firefox"_s, u"Page - mozilla firefox"_s }, // case-sensitive
        { u"拼塔罗 — Mozilla Firefox"_s, u"拼塔罗 "_s },
        { u"Secret — Mozilla Firefox Private Browsing"_s, u"Secret "_s },
        { u"拼塔罗 - Chromium"_s, u"拼塔罗 "_s },
        { u"Page - Microsoft\u200b Edge"_s, u"Page "_s },
        { u"Page - Google Chrome"_s, u"Page "_s },
        { u"  spaced  "_s, u"  spaced  "_s },
    };
    // The raw title is streamed with each failure so that the failing row can be told apart.
    for (const auto &c : cases)
        EXPECT_EQ(CleanTitle(c.title), c.cleaned) << c.title.toStdString();
    // This pins the suffix table's size and order, not just its matching: there must be at least
    // 32 entries, and the entry at index 31 must be exactly "- Google Chrome".
    EXPECT_GE(TitleSuffixes().size(), 32);
    EXPECT_EQ(TitleSuffixes().at(31), u"- Google Chrome"_s);
}

TEST(CleanTitle, ShortTitleIsSixteenCharactersAndTwoDots)
{
    // ShortTitleOf keeps at most the first 16 characters and always appends "..", even to a title
    // that was already short: "abc" gives "abc..", and a 19-character title gives its first 16
    // characters plus "..".
    EXPECT_EQ(ShortTitleOf(u"abc"_s), u"abc.."_s);
    EXPECT_EQ(ShortTitleOf(u"0123456789abcdefXYZ"_s), u"0123456789abcdef.."_s);
    // Chaining the two functions keeps the blank that CleanTitle leaves at the end, so that blank
    // comes before the dots.
    EXPECT_EQ(ShortTitleOf(CleanTitle(u"新闻 - Windows Internet Explorer"_s)), u"新闻 .."_s);
}

TEST(WindowRules, EachRuleTakesItsWindows)
{
    // The rows show the rules: IEFrame is taken whatever its title or visibility; a shell frame
    // needs a title; some class fragments and title fragments are taken with no further check;
    // Chrome_WidgetWin_0 needs both a title and visibility, while Chrome_XPFrame needs neither;
    // Mozilla classes are matched after trimming; a lower-cased browser class needs a title. An
    // earlier shell rule on the title wins over the BrowserStores rule.
    const struct
    {
        QString className;
        QString title;
        bool visible;
        PageSource source;
    } cases[] = {
        { u"IEFrame"_s, u"x"_s, true, PageSource::InternetExplorer },
        { u"IEFrame"_s, QString(), false, PageSource::InternetExplorer },
        { u"TheWorld_Frame"_s, u"Page"_s, false, PageSource::Shell },
        { u"TheWorld_Frame"_s, QString(), true, PageSource::None }, // a shell needs a title ...
        { u"Maxthon2_Frame"_s, QString(), true, PageSource::Shell }, // ... unless rule 2 takes it
        { u"TFrmEnjoyIE"_s, QString(), true, PageSource::Shell },
        { u"SomeMaxthonThing"_s, QString(), true, PageSource::Shell },
        { u"Notepad"_s, u"AbiaoIE"_s, false, PageSource::Shell },
        { u"XTerm"_s, u"Reading MyIE docs"_s, true, PageSource::Shell },
        { u"Anything"_s, u"QQ - Tencent Traveler"_s, true, PageSource::Shell },
        { u"TFrmAvantBrowser.UnicodeClass"_s, u"P - Avant Browser"_s, true, PageSource::Shell },
        { u"TFrmAvantBrowser.UnicodeClass"_s, u"P"_s, true, PageSource::None },
        { u"TMain_Win"_s, u"ANT.WebBrowser P"_s, true, PageSource::Shell },
        { u"TMain_Win"_s, u"P"_s, true, PageSource::None },
        { u"Chrome_WidgetWin_0"_s, u"P"_s, true, PageSource::ChildText },
        { u"Chrome_WidgetWin_0"_s, u"P"_s, false, PageSource::None },
        { u"Chrome_WidgetWin_0"_s, QString(), true, PageSource::None },
        { u"Chrome_XPFrame"_s, QString(), false, PageSource::ChildText },
        { u"KMeleon Browser Window"_s, QString(), true, PageSource::ChildText },
        { u"MozillaUIWindowClass"_s, u"P"_s, false, PageSource::Dde },
        { u"  MozillaWindowClass "_s, u"P"_s, true, PageSource::Dde },
        { u"{1C03B488-D53B-4a81-97F8-754559640193}"_s, u"P"_s, true, PageSource::Dde },
        { u"OpWindow"_s, QString(), true, PageSource::None },
        { u"firefox-esr"_s, u"拼塔罗 — Mozilla Firefox"_s, true, PageSource::BrowserStores },
        { u"Chromium"_s, u"拼塔罗 - Chromium"_s, true, PageSource::BrowserStores },
        { u"Brave-browser"_s, u"P - Brave"_s, true, PageSource::BrowserStores },
        { u"Chromium"_s, QString(), true, PageSource::None },
        { u"Chromium"_s, u"Reading MyIE docs - Chromium"_s, true, PageSource::Shell }, // rule order
        { u"Pintaro书签"_s, u"Pintaro书签"_s, true, PageSource::None },
        { u"XTerm"_s, u"http://example.com/"_s, true, PageSource::None },
    };
    // Every row goes through a new Win window, and the class and title are streamed so a failure
    // shows which window broke.
    for (const auto &c : cases) {
        EXPECT_EQ(SourceForWindow(Win(c.className, c.title, c.visible)), c.source)
            << c.className.toStdString() << " / " << c.title.toStdString();
    }
}

TEST(WindowRules, LinuxBrowserClassesAndTheirPageTitles)
{
    // Each row maps a lower-case class to a browser Name and shows that only the last browser
    // suffix is removed: "A — B — Mozilla Firefox" gives "A — B". A private-window marker after
    // the suffix goes with it, and a title without any suffix is kept whole.
    const struct
    {
        QString className;
        QString browser;
        QString windowTitle;
        QString pageTitle;
    } cases[] = {
        { u"firefox-esr"_s, u"Firefox ESR"_s, u"拼塔罗 — Mozilla Firefox"_s, u"拼塔罗"_s },
        { u"firefox"_s, u"Firefox"_s, u"A — B — Mozilla Firefox"_s, u"A — B"_s },
        { u"librewolf"_s, u"LibreWolf"_s, u"Page — LibreWolf"_s, u"Page"_s },
        { u"floorp"_s, u"Floorp"_s, u"Page — Floorp"_s, u"Page"_s },
        { u"chromium"_s, u"Chromium"_s, u"Page - Chromium"_s, u"Page"_s },
        { u"chromium"_s, u"Chromium"_s, u"Page - Chromium (Incognito)"_s, u"Page"_s },
        { u"chromium"_s, u"Chromium"_s, u"A - B - Chromium"_s, u"A - B"_s },
        { u"google-chrome"_s, u"Google Chrome"_s, u"Page - Google Chrome"_s, u"Page"_s },
        { u"brave-browser"_s, u"Brave"_s, u"Page - Brave"_s, u"Page"_s },
        { u"microsoft-edge"_s, u"Microsoft Edge"_s, u"Page - Microsoft\u200b Edge"_s, u"Page"_s },
        { u"vivaldi-stable"_s, u"Vivaldi"_s, u"Page - Vivaldi"_s, u"Page"_s },
        { u"opera"_s, u"Opera"_s, u"Page - Opera"_s, u"Page"_s },
        { u"chromium"_s, u"Chromium"_s, u"DevTools - localhost/"_s, u"DevTools - localhost/"_s },
    };
    for (const auto &c : cases) {
        const LinuxBrowser *browser = LinuxBrowserForClass(c.className);
        ASSERT_NE(browser, nullptr) << c.className.toStdString();
        EXPECT_EQ(browser->Name, c.browser);
        EXPECT_EQ(PageTitleInWindowTitle(*browser, c.windowTitle), c.pageTitle)
            << c.windowTitle.toStdString();
    }
    // LinuxBrowserForClass matches only lower-case class names; it does not fold case itself.
    EXPECT_EQ(LinuxBrowserForClass(u"Chromium"_s), nullptr); // the walk lowers the class first
    EXPECT_EQ(LinuxBrowserForClass(u"xterm"_s), nullptr);
}

TEST(WindowWalk, FrontmostTakenWindowWinsAndOthersArePassedOver)
{
    // The list runs from front to back, so index 0 is the frontmost window. The first two windows
    // match no rule, so the walk stops at index 2 and the browser behind it at index 3 is never
    // chosen.
    const QList<DesktopWindow> desktop {
        Win(u"Pintaro书签"_s, u"Pintaro书签"_s),
        Win(u"XTerm"_s, u"bash"_s),
        Win(u"Chromium"_s, u"B - Chromium"_s),
        Win(u"firefox-esr"_s, u"A — Mozilla Firefox"_s),
    };
    const TWalkChoice choice = WalkWindows(desktop);
    EXPECT_EQ(choice.Index, 2);
    EXPECT_EQ(choice.Source, PageSource::BrowserStores);
    // Both an empty list and a list where no rule takes any window give Index -1.
    EXPECT_EQ(WalkWindows({}).Index, -1);
    EXPECT_EQ(WalkWindows({ Win(u"XTerm"_s, u"bash"_s) }).Index, -1);
}

// A minimised or hidden window of a listed class above the browser the user
// looks at would win in a plain front-to-back walk; it must not.
TEST(WindowWalk, HiddenWindowsDoNotWinOverAVisibleBrowser)
{
    // The rules take both hidden windows at indexes 0 and 1, since the Chrome_XPFrame rule accepts
    // hidden windows, yet the visible browser at index 3 wins over them.
    const QList<DesktopWindow> desktop {
        Win(u"firefox-esr"_s, u"Minimised — Mozilla Firefox"_s, false),
        Win(u"Chrome_XPFrame"_s, u"Old"_s, false),
        Win(u"XTerm"_s, u"bash"_s),
        Win(u"Chromium"_s, u"Seen - Chromium"_s, true),
    };
    EXPECT_EQ(WalkWindows(desktop).Index, 3);
    // With no visible browser at all, the frontmost hidden one is taken.
    EXPECT_EQ(WalkWindows(desktop.mid(0, 3)).Index, 0);
}

TEST(DdeRules, ServicesAnswersAndChildTexts)
{
    // The service lookup is an exact, case-sensitive match: the lower-case Mozilla class gets an
    // empty service name.
    EXPECT_EQ(DdeServiceForClass(u"MozillaUIWindowClass"_s), u"firefox"_s);
    EXPECT_EQ(DdeServiceForClass(u"{1C03B488-D53B-4a81-97F8-754559640193}"_s), u"Safari"_s);
    EXPECT_EQ(DdeServiceForClass(u"KMeleon Browser Window"_s), u"k-meleon"_s);
    EXPECT_EQ(DdeServiceForClass(u"mozillawindowclass"_s), QString());

    // UrlFromDdeAnswer returns the first quoted field of the comma-separated answer. An
    // unterminated quote or an empty answer gives an empty string.
    EXPECT_EQ(UrlFromDdeAnswer(u"\"http://a.cn/x\",\"Title\",\"\""_s), u"http://a.cn/x"_s);
    EXPECT_EQ(UrlFromDdeAnswer(u"\"http://a.cn/x"_s), QString());
    EXPECT_EQ(UrlFromDdeAnswer(QString()), QString());

    const QList<WindowTextNode> children {
        { u"toolbar"_s,
            { { u"  no address here "_s, {} }, { u" Go to HTTPS://Deep.example/a "_s, {} } } },
        { u"http://sibling.example/"_s, {} },
    };
    // Depth first: the first child's descendants come before its sibling.
    EXPECT_EQ(FindUrlInChildren(children), u"Go to HTTPS://Deep.example/a"_s);
    // Nodes whose scheme is ftp are accepted; mailto and file are not, at the top level or nested,
    // so that search ends empty.
    EXPECT_EQ(FindUrlInChildren({ { u"ftp://files/"_s, {} } }), u"ftp://files/"_s);
    EXPECT_EQ(FindUrlInChildren({ { u"mailto:x@y"_s, { { u"file:///tmp"_s, {} } } } }), QString());
}

// home is constructed first and removed last, and windows is declared before detector because
// detector is constructed from it. info lives as long as the fixture, so every Detect call in one
// test writes into the same record.
class DetectorTest : public ::testing::Test
{
protected:
    // The list is replaced before each detection, so each call sees only the windows passed to it.
    TPageDetection Detect(QList<DesktopWindow> desktop)
    {
        windows.Windows = std::move(desktop);
        return detector.DetectCurrentPage(info);
    }

    testsupport::MovedHome home; // the registry emulation answers from here
    FixedWindowList windows;
    TPageDetector detector { windows };
    TSiteInfo info;
};

TEST_F(DetectorTest, NoBrowserLeavesTheRecordUntouched)
{
    // A title set in advance shows that a failed search leaves every field of the record alone.
    info.Title = u"kept"_s;
    const TPageDetection found = Detect({ Win(u"XTerm"_s, u"bash"_s) });
    EXPECT_FALSE(found.WindowFound);
    EXPECT_EQ(info.Title, u"kept"_s);
    EXPECT_FALSE(Detect({}).WindowFound);
}

TEST_F(DetectorTest, ShellAndInternetExplorerTakeTheMonitorAddress)
{
    // Both the Shell and the InternetExplorer sources take their address from SnifferUrl rather
    // than from the window.
    detector.SnifferUrl = u"http://sniffed.example/"_s;
    // The rules take this window even though it is hidden, because it has a title, and CleanTitle
    // strips that shell's own suffix.
    Detect({ Win(u"TheWorld_Frame"_s, u"新闻 - 世界之窗 3.0"_s, false) });
    EXPECT_EQ(info.Title, u"新闻 "_s);
    EXPECT_EQ(info.ShortTitle, u"新闻 .."_s);
    EXPECT_EQ(info.Url, u"http://sniffed.example/"_s);

    // An Internet Explorer without a version in the registry is not 6.
    Detect({ Win(u"IEFrame"_s, u"Page - Windows Internet Explorer"_s) });
    EXPECT_EQ(info.Title, u"Page "_s);
    EXPECT_EQ(info.Url, u"http://sniffed.example/"_s);

    // Version 6 asks the document object, which this desktop does not have.
    ASSERT_TRUE(RegWriteText(RegLocalMachine, u"Software\\Microsoft\\Internet Explorer"_s,
        u"Version"_s, u"6.0.2900.2180"_s));
    const TPageDetection ie6
        = Detect({ Win(u"IEFrame"_s, u"Page - Microsoft Internet Explorer"_s) });
    EXPECT_TRUE(ie6.WindowFound);
    EXPECT_EQ(info.Title, QString());
    EXPECT_EQ(info.Url, QString());
}

TEST_F(DetectorTest, DdeWithoutAnAnsweringServiceFails)
{
    // No DDE on this desktop: the link cannot be established; the title is
    // set, the address is not.
    info.Url = u"stale"_s;
    // Url starts out non-empty to show that a failed DDE lookup clears the address rather than
    // keeping an old one.
    const TPageDetection found
        = Detect({ Win(u"MozillaUIWindowClass"_s, u"P - Mozilla Firefox"_s) });
    EXPECT_TRUE(found.Failed);
    EXPECT_EQ(found.Error, u"Could not establish browser DDE link"_s);
    EXPECT_EQ(info.Title, u"P "_s);
    EXPECT_EQ(info.Url, QString());

    // A class in unusual letter case passes the rule but has no service,
    // even when a DDE client exists.
    QStringList asked;
    // This stands in for the DDE client: it records each request as service|topic|item and always
    // answers with a quoted address and title.
    detector.DdeRequest
        = [&asked](const QString &service, const QString &topic, const QString &item) {
              asked << service + u'|' + topic + u'|' + item;
              return std::optional<QString>(u"\"http://dde.example/p\",\"P\""_s);
          };
    // The window rule accepts the upper-case class, but DdeServiceForClass finds no service for
    // it, so detection fails before the client is ever called.
    EXPECT_TRUE(Detect({ Win(u"MOZILLAUIWINDOWCLASS"_s, u"P"_s) }).Failed);
    EXPECT_TRUE(asked.isEmpty());

    const TPageDetection answered
        = Detect({ Win(u"MozillaUIWindowClass"_s, u"P - Mozilla Firefox"_s) });
    EXPECT_FALSE(answered.Failed);
    // The service comes from the class through DdeServiceForClass, and the topic and item are
    // fixed strings. The address in info is the answer's first quoted field.
    EXPECT_EQ(asked, QStringList { u"firefox|WWW_GetWindowInfo|0xFFFFFFFF"_s });
    EXPECT_EQ(info.Url, u"http://dde.example/p"_s);
    EXPECT_EQ(info.ShortTitle, u"P .."_s);
}

TEST_F(DetectorTest, LinuxBrowserWithoutStoresGivesTheTitleAndNoAddress)
{
    // A browser whose stores do not (yet) know the page: never a guess.
    detector.Homes = { home.path() };
    const TPageDetection found = Detect({ Win(u"Chromium"_s, u"新页面 - Chromium"_s) });
    EXPECT_TRUE(found.WindowFound);
    EXPECT_FALSE(found.Failed);
    // Browser is the matched browser's Name and PageTitle comes from PageTitleInWindowTitle, while
    // info.Title comes from CleanTitle and so keeps the blank at its end.
    EXPECT_EQ(found.Browser, u"Chromium"_s);
    EXPECT_EQ(found.PageTitle, u"新页面"_s);
    EXPECT_EQ(info.Title, u"新页面 "_s);
    EXPECT_EQ(info.Url, QString());
}
