#pragma once

// The floating window's rules without a window: where it docks, where a
// docked window goes when the mouse leaves or comes back, the entry
// animation and the three skins' geometry. The window module applies them.

#include "session/SessionTexts.h"

#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>

namespace pintaro {

enum class TDockEdge : quint8 { None = 0, Left = 1, Right = 2, Top = 3, Bottom = 4 };

// The screen as the floating window measures it.
struct TScreenMetrics
{
    int Width = 0; // the full screen
    int Height = 0;
    int MaxClientWidth = 0; // the width a maximised window gets (panels excluded)
    // Where the screen starts on the desktop: a second monitor's edges lie
    // at its own offset, not at 0.
    int Left = 0;
    int Top = 0;
};

// The edge a window at this place touches; only asked while the cursor is
// over the window.
TDockEdge DetectDockEdge(const QRect &window, const TScreenMetrics &screen);

// The edge nearest to a window that is let go somewhere on the screen.
TDockEdge NearestDockEdge(const QRect &window, const TScreenMetrics &screen);

// The top-left corner of a docked window: revealed while the cursor is
// over it, else hidden behind the edge but for a 5-pixel strip.
QPoint DockedPosition(
    TDockEdge edge, const QRect &window, const TScreenMetrics &screen, bool revealed);

// The fixed steps of the entry animation; after them the window keeps
// moving by EntryClimbStep while its top is below the screen's top.
const QList<QPoint> &EntryAnimationSteps();
inline constexpr QPoint EntryClimbStep { -5, -5 };
inline constexpr int EntryStepMs = 10;
inline constexpr int EntryDelayMs = 500;

// The sideways offset that lines the copies of the program up along the top
// edge: the first copy stays where the animation left it.
int InstanceOffset(int instanceCount, int windowWidth);

// One look of the floating window.
struct TSkinLayout
{
    QSize Window;
    QPoint Collect, Recommend, Note, Reminder, Minimise;
    QSize BigButton; // the collect button
    QSize SmallButton; // the other three
    QSize MinimiseButton;
    bool DragHandles = false;
    QPoint CollectLabel;
    quint32 CollectLabelColor = 0; // 0xRRGGBB
    bool CollectLabelShown = false;
    int Corner = 0; // 0: a plain rectangle
};

// False (and nothing changes) for any number but 1, 2 and 3.
bool SkinLayout(int skin, TSkinLayout &layout);
inline constexpr quint32 CollectLabelHoverColor = 0x996633;

// The skin the setting names; 1 when it names none of the three.
int SkinFromSetting(const QString &value);

// The radio buttons of the skin dialog show the skins in this order.
inline constexpr int SkinOfRadio[3] = { 1, 3, 2 };
int RadioOfSkin(int skin);

// Captions of the floating window and its menu.
inline constexpr TBiText CollectHint { u"添加新收藏", u"Add New BookMark" };
inline constexpr TBiText RecommendHint { u"添加新推荐", u"Add New Recommendation" };
inline constexpr TBiText NoteHint { u"添加新便签", u"Add New Note" };
inline constexpr TBiText ReminderHint { u"添加新提醒", u"Add New Remind" };
inline constexpr TBiText CollectLabelText { u"收藏", u"Collect" };
// Captions the tray menu and the hotkeys share.
inline constexpr TBiText CaptureCaption { u"截屏", u"Capture" };
inline constexpr TBiText SearchCaption { u"查找收藏…", u"Find Bookmarks..." };

} // namespace pintaro
