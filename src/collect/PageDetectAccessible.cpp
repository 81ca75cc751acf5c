// The page in front as the browser itself publishes it on the
// accessibility bus: the only way on a Wayland session, and on X11 the
// freshest one (the stores are written seconds after a page opens).

#include "collect/PageDetect.h"

namespace pintaro {
namespace {

    // The browser a page belongs to: the program's name on the bus
    // ("Firefox", "Chromium", "Google Chrome") read as a window class, else
    // the browser name its window title ends with.
    const LinuxBrowser *BrowserOfPage(const TAccessiblePage &page)
    {
        QString name = page.Application.trimmed().toLower();
        name.replace(u' ', u'-');
        if (const LinuxBrowser *browser = LinuxBrowserForClass(name))
            return browser;
        for (const LinuxBrowser &browser : LinuxBrowsers()) {
            for (const QString &separator : browser.TitleSeparators) {
                if (page.WindowTitle.contains(separator))
                    return &browser;
            }
        }
        return nullptr;
    }

} // namespace

std::optional<TAccessiblePage> AccessiblePageFor(
    const QList<TAccessiblePage> &pages, const DesktopWindow *window)
{
    QList<TAccessiblePage> browsers;
    for (const TAccessiblePage &page : pages) {
        if (BrowserOfPage(page))
            browsers.append(page);
    }
    if (!window) {
        // The active window comes first; without one (nothing has the
        // focus) the first browser window stands for the page in front.
        if (browsers.isEmpty())
            return std::nullopt;
        return browsers.constFirst();
    }
    QList<TAccessiblePage> sameProcess;
    for (const TAccessiblePage &page : browsers) {
        if (page.Pid != window->Pid)
            continue;
        if (page.WindowTitle == window->Title)
            return page;
        sameProcess.append(page);
    }
    // One window of that browser: its title changed between the two looks.
    if (sameProcess.size() == 1)
        return sameProcess.constFirst();
    for (const TAccessiblePage &page : sameProcess) {
        if (page.Active)
            return page;
    }
    return std::nullopt;
}

bool TPageDetector::FillFromAccessibility(
    const DesktopWindow *window, TSiteInfo &info, TPageDetection &report)
{
    if (!Accessible)
        return false;
    const std::optional<TAccessiblePage> page
        = AccessiblePageFor(Accessible->BrowserPages(), window);
    if (!page)
        return false;
    const LinuxBrowser *browser = BrowserOfPage(*page);
    if (page->Url.isEmpty()) {
        // Chromium without its accessibility switch names the page but not
        // its address. With a window from the walk the stores are asked as
        // always; without one (Wayland) they are asked for the title the bus
        // gave, as if the walk had seen that window.
        if (window || !browser)
            return false;
        DesktopWindow seen;
        seen.ClassName = browser->Classes.constFirst();
        seen.Title = page->WindowTitle;
        seen.Pid = page->Pid;
        seen.Visible = true;
        report.WindowFound = true;
        report.Window = seen;
        report.Source = PageSource::BrowserStores;
        info.Title = CleanTitle(seen.Title);
        info.Url.clear();
        FillFromBrowserStores(seen, info, report);
        info.ShortTitle = ShortTitleOf(info.Title);
        return true;
    }
    report.WindowFound = true;
    report.Source = PageSource::Accessibility;
    report.Browser = browser ? browser->Name : page->Application;
    report.PageTitle = page->Title;
    if (window) {
        report.Window = *window;
    } else {
        report.Window.ClassName = page->Application;
        report.Window.Title = page->WindowTitle;
        report.Window.Pid = page->Pid;
        report.Window.Visible = true;
    }
    info.Title = page->Title.isEmpty() ? CleanTitle(page->WindowTitle) : page->Title;
    info.Url = page->Url;
    info.ShortTitle = ShortTitleOf(info.Title);
    return true;
}

} // namespace pintaro
