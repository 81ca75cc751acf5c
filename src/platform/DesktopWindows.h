#pragma once

// The desktop's top-level windows, front first, as page detection needs
// them: class, title, visibility and the owning process.
//
// On X11 the list is the window manager's stacking list
// (_NET_CLIENT_LIST_STACKING, reversed so that the topmost window comes
// first). Without such a window manager the root window's mapped children
// are taken in their stacking order. Without a display, or on a desktop the
// program cannot read, the list is empty: nothing is detected.

#include <QtCore/QList>
#include <QtCore/QString>
#include <memory>

namespace pintaro {

struct DesktopWindow
{
    quint64 Id = 0;
    QString ClassName; // the class part of WM_CLASS ("firefox-esr", "Chromium")
    QString InstanceName; // the instance part of WM_CLASS ("Navigator", "chromium")
    QString Title; // _NET_WM_NAME, else WM_NAME
    bool Visible = false; // mapped on the current desktop, not minimised or hidden
    qint64 Pid = 0; // _NET_WM_PID; 0 when the window does not say
};

// The texts of a window's descendants, children in their order.
struct WindowTextNode
{
    QString Text;
    QList<WindowTextNode> Children;
};

class DesktopWindowList
{
public:
    virtual ~DesktopWindowList() = default;
    virtual QList<DesktopWindow> TopLevelWindows() = 0;
    virtual QList<WindowTextNode> ChildTexts(quint64 window) = 0;
};

// A fixed list: the empty fallback, and a stand-in desktop for tests and
// benchmarks.
class FixedWindowList : public DesktopWindowList
{
public:
    FixedWindowList() = default;
    explicit FixedWindowList(QList<DesktopWindow> windows)
        : Windows(std::move(windows))
    {
    }
    QList<DesktopWindow> TopLevelWindows() override { return Windows; }
    QList<WindowTextNode> ChildTexts(quint64) override { return {}; }

    QList<DesktopWindow> Windows;
};

// The list of the running desktop: X11 when a display can be opened (the
// DISPLAY variable), else an empty list.
std::unique_ptr<DesktopWindowList> OpenDesktopWindowList();

} // namespace pintaro
