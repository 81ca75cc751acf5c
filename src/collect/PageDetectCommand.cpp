// "pintaro --detect-page": what the collect dialog would propose, and why,
// so that a user can see what the program sees on his desktop.

#include "collect/PageDetect.h"

#include <QtCore/QTextStream>

namespace pintaro {
namespace {

    QString SourceName(PageSource source)
    {
        switch (source) {
        case PageSource::Shell:
            return QStringLiteral("browser monitor (IE-engine shell)");
        case PageSource::InternetExplorer:
            return QStringLiteral("Internet Explorer");
        case PageSource::ChildText:
            return QStringLiteral("address bar text");
        case PageSource::Dde:
            return QStringLiteral("DDE");
        case PageSource::BrowserStores:
            return QStringLiteral("browser stores");
        case PageSource::Accessibility:
            return QStringLiteral("accessibility bus");
        case PageSource::None:
            break;
        }
        return QStringLiteral("none");
    }

} // namespace

// Nothing is printed for the page itself until DetectCurrentPage has run; the display and bus
// notes come first, so a user sees why detection may come up empty.
int RunDetectPageCommand()
{
    QTextStream out(stdout);
    const std::unique_ptr<DesktopWindowList> windows = OpenDesktopWindowList();
    // A missing DISPLAY only earns a note: detection still runs, because the accessibility bus can
    // name a page when no window is visible to the walk.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        out << "display: none (DISPLAY is not set), no windows to look at\n";
    TPageDetector detector(*windows);
    // When the bus cannot be opened, the pointer is null, and a null Accessible makes the detector
    // skip the bus.
    const std::unique_ptr<AccessibilityPages> accessible = OpenAccessibilityPages();
    detector.Accessible = accessible.get();
    if (!accessible)
        out << "accessibility bus: off\n";
    TSiteInfo info;
    const TPageDetection found = detector.DetectCurrentPage(info);
    // The exit code 1 means only that no browser window was found; an error inside a source still
    // ends in 0 below.
    if (!found.WindowFound) {
        out << "browser window: none found\n";
        return 1;
    }
    const DesktopWindow &window = found.Window;
    // The window id is printed in hexadecimal; an invisible window is marked, since the walk takes
    // one only when no visible window qualifies.
    out << "window: 0x" << QString::number(window.Id, 16) << " class \"" << window.ClassName
        << "\" pid " << window.Pid << (window.Visible ? "" : " (not visible)") << '\n';
    out << "window title: " << window.Title << '\n';
    out << "rule: " << SourceName(found.Source) << '\n';
    if (!found.Browser.isEmpty())
        out << "browser: " << found.Browser << '\n';
    if (!found.PageTitle.isEmpty())
        out << "page title: " << found.PageTitle << '\n';
    out << "title: " << info.Title << '\n';
    out << "address: " << info.Url << '\n';
    if (!found.Store.isEmpty())
        out << "store: " << found.Store << '\n';
    if (!found.Profile.isEmpty())
        out << "profile: " << found.Profile << '\n';
    // An empty address from the stores usually means the browser has not yet written the page, so
    // the note points at that rather than at a failure.
    if (found.Source == PageSource::BrowserStores && info.Url.isEmpty())
        out << "note: no store names this title yet; browsers write them a few seconds late\n";
    if (!found.Error.isEmpty())
        out << "error: " << found.Error << '\n';
    return 0;
}

} // namespace pintaro
