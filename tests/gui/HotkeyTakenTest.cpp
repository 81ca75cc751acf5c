// A hotkey the desktop keeps for itself (GNOME's Alt+F2) is reported once,
// with the way to another key, and the settings show which key is held.

#include "GuiApp.h"
#include "TakenHotkeys.h"
#include "TestUiServices.h"
#include "platform/Folders.h"
#include "session/AppContext.h"
#include "session/Commands.h"
#include "session/U_Main.h"
#include "session/U_Set.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace pintaro::testgui;

namespace {

class HotkeyTaken : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiApp();
        qputenv("LC_ALL", "en_US.UTF-8");
        SetPintaroHome(home.path());
    }
    void TearDown() override { SetPintaroHome(QString()); }

    QTemporaryDir home;
    testsupport::TestUiServices ui;
};

} // namespace

TEST_F(HotkeyTaken, TheUserIsToldOnceAndTheSettingsOpen)
{
    {
        Launch run({ DefaultCollectHotkey });
        ASSERT_EQ(ui.infoBoxes.size(), 1);
        EXPECT_TRUE(ui.infoBoxes[0].contains(QStringLiteral("Alt+F2")))
            << ui.infoBoxes[0].toStdString();
        EXPECT_FALSE(ui.infoBoxes[0].contains(QStringLiteral("Alt+F3")));
        EXPECT_EQ(run.settingsOpened, 1);
        EXPECT_EQ(run.main.HotkeyState(CollectHotkeyId), Tfrm_Main::THotkeyState::Taken);
        EXPECT_EQ(run.main.HotkeyState(CaptureHotkeyId), Tfrm_Main::THotkeyState::Held);

        Tfrm_Set dialog(run.main);
        EXPECT_EQ(dialog.lbl_CollectHkState->text(), QStringLiteral("taken"));
        EXPECT_FALSE(dialog.lbl_CollectHkState->toolTip().isEmpty());
        EXPECT_EQ(dialog.lbl_CaptureHkState->text(), QStringLiteral("active"));

        // Another key that is free: held, and nothing more to say.
        run.main.SetHotkeys({ Qt::Key_F9, true, true }, DefaultCaptureHotkey);
        QCoreApplication::processEvents();
        EXPECT_EQ(run.main.HotkeyState(CollectHotkeyId), Tfrm_Main::THotkeyState::Held);
        EXPECT_EQ(ui.infoBoxes.size(), 1);
        EXPECT_EQ(run.settingsOpened, 1);
    }
    // The next start meets the same desktop: not told again about Alt+F2,
    // but told about Alt+F3, which is new.
    Launch again({ DefaultCollectHotkey, DefaultCaptureHotkey });
    ASSERT_EQ(ui.infoBoxes.size(), 2);
    EXPECT_TRUE(ui.infoBoxes[1].contains(QStringLiteral("Alt+F3")));
    EXPECT_FALSE(ui.infoBoxes[1].contains(QStringLiteral("Alt+F2")));
    EXPECT_EQ(again.main.HotkeyState(CollectHotkeyId), Tfrm_Main::THotkeyState::Taken);
}

// Both keys refused in one change make one message, not two.
TEST_F(HotkeyTaken, BothKeysTakenMakeOneMessage)
{
    Launch run({ DefaultCollectHotkey, DefaultCaptureHotkey });
    ASSERT_EQ(ui.infoBoxes.size(), 1);
    EXPECT_TRUE(ui.infoBoxes[0].contains(QStringLiteral("Alt+F2, Alt+F3")))
        << ui.infoBoxes[0].toStdString();
    EXPECT_EQ(run.settingsOpened, 1);
}

// A desktop without global hotkeys (the stub) refuses nothing: no message.
TEST_F(HotkeyTaken, NoHotkeysOnTheDesktopIsNotATakenKey)
{
    TAppContext context { QStringList { QStringLiteral("pintaro") } };
    Tfrm_Main main(context, StubGlobalHotkeys());
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui.infoBoxes.isEmpty());
    EXPECT_EQ(main.HotkeyState(CollectHotkeyId), Tfrm_Main::THotkeyState::None);
}
