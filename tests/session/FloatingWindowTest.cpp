/*
 * Tests the geometry behind the floating window: which screen edge a window rectangle touches,
 * where the window sits when hidden to a strip or revealed at that edge, and which edge it snaps
 * to when let go. Further tests cover the entry animation's path, the offset between several
 * copies, and the fixed button layout of each skin. TScreenMetrics carries full width, height and
 * maximised width, plus an x and y offset for a second monitor. DetectDockEdge measures the right
 * edge against the maximised width, while DockedPosition places windows against the full width.
 */
#include "session/FloatingWindow.h"

#include <gtest/gtest.h>

using namespace pintaro;

namespace {

// A 1280 x 800 screen with a 40-pixel panel on the right: a maximised
// window gets 1240 pixels.
const TScreenMetrics kScreen { 1280, 800, 1240 };

} // namespace

TEST(FloatingDock, EdgeDetectionTakesTheFirstEdgeTouched)
{
    struct Case
    {
        QRect window;
        TDockEdge edge;
    };
    // A window docks left when x is 0 or less, and right when its right side reaches maximised
    // width minus 1. It docks top when y is 0 or less, and bottom when its bottom reaches height
    // minus 1. The cases at (-20,-20) and (1000,0) show that left wins over top and right wins
    // over top.
    const Case cases[] = {
        { { 0, 300, 265, 43 }, TDockEdge::Left },
        { { -20, -20, 265, 43 }, TDockEdge::Left }, // the left edge wins over the top
        { { 974, 300, 265, 43 }, TDockEdge::Right }, // 974 + 265 = 1239 = 1240 - 1
        { { 973, 300, 265, 43 }, TDockEdge::None },
        { { 1000, 0, 265, 43 }, TDockEdge::Right }, // against the maximised width
        { { 400, 0, 265, 43 }, TDockEdge::Top },
        { { 400, 756, 265, 43 }, TDockEdge::Bottom }, // 756 + 43 = 799
        { { 400, 755, 265, 43 }, TDockEdge::None },
        { { 1, 1, 265, 43 }, TDockEdge::None },
    };
    for (const Case &c : cases)
        EXPECT_EQ(DetectDockEdge(c.window, kScreen), c.edge) << c.window.x() << "," << c.window.y();
}

TEST(FloatingDock, HidesToAFivePixelStripAndRevealsAtEveryEdge)
{
    const QRect window(100, 200, 265, 43);
    struct Case
    {
        TDockEdge edge;
        QPoint hidden, revealed;
    };
    // A hidden window leaves 5 pixels on screen, so at the left x = 5 - 265 = -260. A revealed
    // window pokes 5 pixels past the edge at left, right and top. At the bottom it sits flush at
    // 800 - 43 = 757.
    const Case cases[] = {
        { TDockEdge::Left, { 5 - 265, 200 }, { -5, 200 } },
        // hiding and revealing at the right take the full screen width
        { TDockEdge::Right, { 1280 - 5, 200 }, { 1280 - 265 + 5, 200 } },
        { TDockEdge::Top, { 100, 5 - 43 }, { 100, -5 } },
        { TDockEdge::Bottom, { 100, 800 - 5 }, { 100, 800 - 43 } },
        { TDockEdge::None, { 100, 200 }, { 100, 200 } },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DockedPosition(c.edge, window, kScreen, false), c.hidden) << int(c.edge);
        EXPECT_EQ(DockedPosition(c.edge, window, kScreen, true), c.revealed) << int(c.edge);
        // the revealed window still counts as docked at its edge
        const QRect revealed(c.revealed, window.size());
        // Revealed left at x = -5 and revealed top at y = -5 are still at or past 0, so detection
        // keeps the same edge.
        if (c.edge == TDockEdge::Left || c.edge == TDockEdge::Top) {
            EXPECT_EQ(DetectDockEdge(revealed, kScreen), c.edge);
        }
    }
}

// A second monitor right of a 1920-pixel one and lower by 200: its edges
// lie at its own offset.
TEST(FloatingDock, EdgesOfASecondMonitorLieAtItsOffset)
{
    // The values in order are width 1280, height 1024, maximised width 1240, x offset 1920 and y
    // offset 200. The right case below ends at 1920 + 974 + 265 = 3159, one short of 1920 + 1240.
    // The bottom case ends at 200 + 1024 - 44 + 43 = 1223, one short of 200 + 1024.
    const TScreenMetrics second { 1280, 1024, 1240, 1920, 200 };
    const struct
    {
        QRect window;
        TDockEdge edge;
    } detected[] = {
        { { 1920, 500, 265, 43 }, TDockEdge::Left },
        { { 1921, 500, 265, 43 }, TDockEdge::None }, // not at 0: inside the screen
        { { 1920 + 974, 500, 265, 43 }, TDockEdge::Right },
        { { 2400, 200, 265, 43 }, TDockEdge::Top },
        { { 2400, 201, 265, 43 }, TDockEdge::None },
        { { 2400, 200 + 1024 - 44, 265, 43 }, TDockEdge::Bottom },
    };
    for (const auto &c : detected)
        EXPECT_EQ(DetectDockEdge(c.window, second), c.edge) << c.window.x() << "," << c.window.y();

    const QRect window(2400, 600, 265, 43);
    const struct
    {
        TDockEdge edge;
        QPoint hidden, revealed;
    } docked[] = {
        { TDockEdge::Left, { 1920 + 5 - 265, 600 }, { 1920 - 5, 600 } },
        { TDockEdge::Right, { 1920 + 1280 - 5, 600 }, { 1920 + 1280 - 265 + 5, 600 } },
        { TDockEdge::Top, { 2400, 200 + 5 - 43 }, { 2400, 200 - 5 } },
        { TDockEdge::Bottom, { 2400, 200 + 1024 - 5 }, { 2400, 200 + 1024 - 43 } },
    };
    for (const auto &c : docked) {
        EXPECT_EQ(DockedPosition(c.edge, window, second, false), c.hidden) << int(c.edge);
        EXPECT_EQ(DockedPosition(c.edge, window, second, true), c.revealed) << int(c.edge);
    }

    // Let go near an edge of the second monitor, it docks there.
    EXPECT_EQ(NearestDockEdge({ 1950, 600, 265, 43 }, second), TDockEdge::Left);
    // With the case above, the windows lie 30 pixels from the left edge at 1920, 45 short of the
    // maximised right edge at 3160, 30 below the top at 200 and 31 above the bottom at 1224.
    EXPECT_EQ(NearestDockEdge({ 2850, 600, 265, 43 }, second), TDockEdge::Right);
    EXPECT_EQ(NearestDockEdge({ 2400, 230, 265, 43 }, second), TDockEdge::Top);
    EXPECT_EQ(NearestDockEdge({ 2400, 1150, 265, 43 }, second), TDockEdge::Bottom);
}

TEST(FloatingDock, EntryAnimationEndsAtTheTopAndCopiesLineUp)
{
    // In integer division (1280 - 265) / 2 = 507 and (800 - 43) / 2 = 378.
    QPoint place(507, 378); // a 265 x 43 window centred on 1280 x 800
    for (const QPoint &step : EntryAnimationSteps())
        place += step;
    // The expected end point sums the path's steps. The window ends 4 pixels left of and 70 above
    // where it started.
    EXPECT_EQ(EntryAnimationSteps().size(), 38);
    EXPECT_EQ(place, QPoint(507 + 45 + 27 - 36 - 40, 378 - 45 - 45 + 60 - 40));
    // The climb must stop at or just above the top, less than 5 pixels past y = 0.
    while (place.y() > 0)
        place += EntryClimbStep;
    EXPECT_LE(place.y(), 0);
    EXPECT_GT(place.y(), -5);

    // Each copy after the first moves by the window width plus 5. The second moves 265 + 5 = 270
    // and the third moves 2 × (97 + 5) = 204. Counts of 0 or 1 give no offset.
    EXPECT_EQ(InstanceOffset(1, 265), 0);
    EXPECT_EQ(InstanceOffset(2, 265), 270);
    EXPECT_EQ(InstanceOffset(3, 97), 204);
    EXPECT_EQ(InstanceOffset(0, 265), 0);
}

TEST(FloatingSkins, LayoutOfEachSkin)
{
    struct Case
    {
        int skin;
        QSize window;
        QPoint collect, recommend, note, reminder, minimise;
        bool handles, labelShown;
        int corner;
    };
    const Case cases[] = {
        { 1, { 265, 43 }, { 0, 0 }, { 62, 0 }, { 124, 0 }, { 186, 0 }, { 252, 31 }, true, false,
            0 },
        { 2, { 97, 85 }, { 4, 2 }, { 61, 56 }, { 61, 4 }, { 61, 30 }, { 84, 74 }, false, true, 5 },
        { 3, { 176, 48 }, { 5, 6 }, { 45, 6 }, { 85, 6 }, { 125, 6 }, { 160, 34 }, false, false,
            5 },
    };
    for (const Case &c : cases) {
        TSkinLayout layout;
        ASSERT_TRUE(SkinLayout(c.skin, layout));
        EXPECT_EQ(layout.Window, c.window);
        EXPECT_EQ(layout.Collect, c.collect);
        EXPECT_EQ(layout.Recommend, c.recommend);
        EXPECT_EQ(layout.Note, c.note);
        EXPECT_EQ(layout.Reminder, c.reminder);
        EXPECT_EQ(layout.Minimise, c.minimise);
        EXPECT_EQ(layout.DragHandles, c.handles);
        EXPECT_EQ(layout.CollectLabelShown, c.labelShown);
        EXPECT_EQ(layout.Corner, c.corner);
        // every button lies inside the window and none overlaps another
        const QRect buttons[] = { { layout.Collect, layout.BigButton },
            { layout.Recommend, layout.SmallButton }, { layout.Note, layout.SmallButton },
            { layout.Reminder, layout.SmallButton }, { layout.Minimise, layout.MinimiseButton } };
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(QRect(QPoint(), c.window).contains(buttons[i])) << c.skin << " " << i;
            for (int j = i + 1; j < 5; ++j)
                EXPECT_FALSE(buttons[i].intersects(buttons[j])) << c.skin << " " << i << j;
        }
    }
    TSkinLayout untouched;
    // A sentinel value: an unknown skin must fail and leave the layout untouched.
    untouched.Corner = 77;
    for (int other : { 0, 4, -1 }) {
        EXPECT_FALSE(SkinLayout(other, untouched));
        EXPECT_EQ(untouched.Corner, 77);
    }
}

TEST(FloatingSkins, SettingAndRadioButtons)
{
    // An empty setting or an unknown skin number falls back to skin 1.
    EXPECT_EQ(SkinFromSetting(QStringLiteral("2")), 2);
    EXPECT_EQ(SkinFromSetting(QString()), 1);
    EXPECT_EQ(SkinFromSetting(QStringLiteral("9")), 1);
    // the second radio button shows skin 3, the third skin 2
    EXPECT_EQ(RadioOfSkin(1), 0);
    EXPECT_EQ(RadioOfSkin(3), 1);
    EXPECT_EQ(RadioOfSkin(2), 2);
    // SkinOfRadio maps back the other way, so index 1 gives skin 3.
    EXPECT_EQ(SkinOfRadio[1], 3);
}
