#pragma once

// The browsers' pages as they publish them on the desktop's accessibility
// bus (AT-SPI): every browser window (frame), its selected tab's document
// and that document's address (its "DocURL" attribute). It works whatever
// the display server, so it is the way to the page in front on a Wayland
// session, where no program sees another's windows.
//
// The bus is off on most desktops until something (a screen reader, or
// this program's setting) turns it on; turning it on makes every program
// of the desktop publish its windows, which costs them some time. Browsers
// read the switch when they start: one started before it publishes nothing.

#include <QtCore/QList>
#include <QtCore/QString>
#include <memory>

namespace pintaro {

struct TAccessiblePage
{
    QString Application; // as the program names itself: "Firefox", "Chromium"
    qint64 Pid = 0;
    QString WindowTitle; // the frame's name: "Page — Mozilla Firefox"
    QString Title; // the document's name
    QString Url; // its DocURL
    bool Active = false; // the frame has the focus
};

class AccessibilityPages
{
public:
    virtual ~AccessibilityPages() = default;
    // The selected tab's document of every window that shows a web
    // document, the active window first; this program's own are left out.
    virtual QList<TAccessiblePage> BrowserPages() = 0;
};

// Whether the session's accessibility bus is on (org.a11y.Status.IsEnabled).
// False without a session bus or without the bus launcher.
bool AccessibilityBusEnabled();
// Turns the bus on or off for the whole desktop session. False when the
// session has no accessibility bus to switch.
bool SetAccessibilityBusEnabled(bool enabled);

// The pages on the bus, or null when the bus is off (nothing to ask).
std::unique_ptr<AccessibilityPages> OpenAccessibilityPages();

} // namespace pintaro
