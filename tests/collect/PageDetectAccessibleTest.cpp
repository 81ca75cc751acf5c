// The page in front taken from the accessibility bus: which published page
// stands for the window in front, and how the detector uses it before the
// browsers' stores.

#include "MovedHome.h"
#include "collect/PageDetect.h"

#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

TAccessiblePage Page(const QString &application, qint64 pid, const QString &windowTitle,
    const QString &url, bool active = false)
{
    TAccessiblePage page;
    page.Application = application;
    page.Pid = pid;
    page.WindowTitle = windowTitle;
    page.Title = windowTitle.section(u" — "_s, 0, 0).section(u" - "_s, 0, 0);
    page.Url = url;
    page.Active = active;
    return page;
}

DesktopWindow Window(const QString &className, qint64 pid, const QString &title)
{
    DesktopWindow window;
    window.Id = 0x400001;
    window.ClassName = className;
    window.Title = title;
    window.Pid = pid;
    window.Visible = true;
    return window;
}

class FixedPages : public AccessibilityPages
{
public:
    QList<TAccessiblePage> BrowserPages() override
    {
        ++asked;
        return pages;
    }
    QList<TAccessiblePage> pages;
    int asked = 0;
};

} // namespace

TEST(AccessiblePage, StandsForTheWindowInFront)
{
    // As the bus lists them: the active window first. A program that shows
    // web documents but is no browser (a chat program) is never taken.
    const TAccessiblePage chat = Page(u"Chatter"_s, 5, u"Team chat"_s, u"file:///chat"_s, true);
    const TAccessiblePage fox
        = Page(u"Firefox"_s, 10, u"Fox page — Mozilla Firefox"_s, u"https://fox/"_s);
    const TAccessiblePage fox2
        = Page(u"Firefox"_s, 10, u"Other — Mozilla Firefox"_s, u"https://other/"_s);
    const TAccessiblePage chrome
        = Page(u"Chromium"_s, 20, u"Chrome page - Chromium"_s, u"https://chrome/"_s);
    const TAccessiblePage foxActive = [&] {
        TAccessiblePage page = fox2;
        page.Active = true;
        return page;
    }();
    // A browser the bus names otherwise, known by its window title.
    const TAccessiblePage renamed
        = Page(u"Navigator"_s, 30, u"Renamed — Mozilla Firefox"_s, u"https://renamed/"_s);

    const DesktopWindow foxWindow = Window(u"firefox-esr"_s, 10, u"Fox page — Mozilla Firefox"_s);
    const DesktopWindow foxRetitled = Window(u"firefox-esr"_s, 10, u"Loading…"_s);
    const DesktopWindow stranger = Window(u"chromium"_s, 99, u"Chrome page - Chromium"_s);
    const struct
    {
        const char *name;
        QList<TAccessiblePage> pages;
        const DesktopWindow *window;
        QString url; // empty: none taken
    } cases[] = {
        { "no window: the first browser, past the chat", { chat, chrome, fox }, nullptr,
            u"https://chrome/"_s },
        { "no window, no browser", { chat }, nullptr, {} },
        { "no window, a browser known by its title", { chat, renamed }, nullptr,
            u"https://renamed/"_s },
        { "the window's process and title", { chrome, fox2, fox }, &foxWindow, u"https://fox/"_s },
        { "the only page of the window's process", { chrome, fox }, &foxRetitled,
            u"https://fox/"_s },
        { "two windows of the process: the active one", { fox, foxActive }, &foxRetitled,
            u"https://other/"_s },
        { "two windows of the process, none active", { fox, fox2 }, &foxRetitled, {} },
        { "another process", { chrome, fox }, &stranger, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TAccessiblePage> got = AccessiblePageFor(c.pages, c.window);
        EXPECT_EQ(got ? got->Url : QString(), c.url);
    }
}

class AccessibleDetectorTest : public ::testing::Test
{
protected:
    testsupport::MovedHome home; // no browser stores in it
    FixedWindowList windows;
    FixedPages bus;
    TPageDetector detector { windows };
    TSiteInfo info;

    void SetUp() override
    {
        detector.Homes = { home.path() };
        detector.Accessible = &bus;
    }
};

TEST_F(AccessibleDetectorTest, WaylandSessionTakesTheBrowserFromTheBus)
{
    // No window the X11 walk could see: a native Wayland browser.
    bus.pages = { Page(
        u"Firefox"_s, 42, u"新闻 — Mozilla Firefox"_s, u"https://news.example/a"_s, true) };
    TPageDetection found = detector.DetectCurrentPage(info);
    EXPECT_TRUE(found.WindowFound);
    EXPECT_EQ(found.Source, PageSource::Accessibility);
    EXPECT_EQ(found.Browser, u"Firefox"_s);
    EXPECT_EQ(found.Window.Pid, 42);
    EXPECT_EQ(found.Window.Title, u"新闻 — Mozilla Firefox"_s);
    EXPECT_EQ(info.Title, u"新闻"_s);
    EXPECT_EQ(info.Url, u"https://news.example/a"_s);
    EXPECT_FALSE(info.ShortTitle.isEmpty());

    // A browser that names its page but not the address (Chromium without
    // its accessibility switch): the stores are asked for that title.
    bus.pages = { Page(u"Chromium"_s, 43, u"Only a title - Chromium"_s, {}, true) };
    found = detector.DetectCurrentPage(info);
    EXPECT_TRUE(found.WindowFound);
    EXPECT_EQ(found.Source, PageSource::BrowserStores);
    EXPECT_EQ(found.Browser, u"Chromium"_s);
    EXPECT_EQ(found.PageTitle, u"Only a title"_s);
    EXPECT_EQ(info.Url, QString()); // these stores know nothing

    // Nothing on the bus either: no window, and the record stays as it was.
    bus.pages.clear();
    info.Url = u"kept"_s;
    EXPECT_FALSE(detector.DetectCurrentPage(info).WindowFound);
    EXPECT_EQ(info.Url, u"kept"_s);
}

TEST_F(AccessibleDetectorTest, OnX11TheBusAnswersBeforeTheStores)
{
    // The stores do not know the page yet; the browser already says it.
    windows.Windows = { Window(u"Chromium"_s, 7, u"Fresh - Chromium"_s) };
    bus.pages = { Page(u"Chromium"_s, 7, u"Fresh - Chromium"_s, u"https://fresh.example/"_s) };
    TPageDetection found = detector.DetectCurrentPage(info);
    EXPECT_EQ(found.Source, PageSource::Accessibility);
    EXPECT_EQ(found.Window.Id, 0x400001u); // the walked window stays the one reported
    EXPECT_EQ(info.Url, u"https://fresh.example/"_s);

    // A document without an address (still loading), or a page of another
    // process: the stores as before, which know nothing here.
    for (const TAccessiblePage &page : { Page(u"Chromium"_s, 7, u"Fresh - Chromium"_s, {}),
             Page(u"Chromium"_s, 8, u"Fresh - Chromium"_s, u"https://elsewhere/"_s) }) {
        bus.pages = { page };
        found = detector.DetectCurrentPage(info);
        EXPECT_EQ(found.Source, PageSource::BrowserStores);
        EXPECT_EQ(found.Browser, u"Chromium"_s);
        EXPECT_EQ(info.Url, QString());
    }
}
