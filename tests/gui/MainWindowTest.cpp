/*
 * Checks the main window of a program built by TestProgram. It starts hidden with a tray, opens
 * login windows, handles log-off and quit, and reports reconnecting together with the count of
 * waiting saves. Dialogs, notices and quits are recorded by TestUiServices, so the results are
 * read from its lists and counters rather than from a screen.
 */
#include "GuiApp.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "app/U_AppWindows.h"
#include "app/U_Login.h"
#include "app/U_Message.h"
#include "link/CommunicateThread.h"
#include "platform/Folders.h"
#include "platform/SecretStore.h"
#include "session/U_Main.h"
#include "session/U_Texts.h"
#include "session/U_TrayMenu.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSystemTrayIcon>
#include <gtest/gtest.h>

using namespace pintaro;

namespace {

// Each test gets a fresh temporary home, the file secret store and an English locale for the
// captions it compares.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiApp();
        qputenv("PINTARO_SECRET_BACKEND", "file");
        SetPintaroHome(home.path());
        ResetSecretBackendChoice();
        qputenv("LC_ALL", "en_US.UTF-8");
    }
    void TearDown() override { SetPintaroHome(QString()); }

    QTemporaryDir home;
    testsupport::TestUiServices ui;
};

} // namespace

TEST_F(MainWindowTest, StartsHiddenWithTheTrayAndAFirstLoginWindow)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    // After SecondInit the window stays hidden, while the tray already has its hint and menu
    // entries.
    main.SecondInit();
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(main.TrayHint(), QStringLiteral("Pintaro Bookmarks"));
    EXPECT_EQ(main.TrayMenu().Entry(u"N_Logout")->text(), QStringLiteral("Login"));
    EXPECT_EQ(main.TrayMenu().Entry(u"N_Exit")->text(), QStringLiteral("Quit"));

    // true marks the first login window, which may sign in by itself.
    main.ShowLoginWindow(true);
    ASSERT_NE(main.LoginWindow(), nullptr);
    EXPECT_TRUE(main.LoginWindow()->AutoLoginAllowed);
    EXPECT_TRUE(main.LoginWindow()->isVisible());

    // Closing the first login window ends the start.
    auto *login = static_cast<Tfrm_Login *>(main.LoginWindow());
    login->CloseClick();
    // The outcome may arrive only through the event loop, so it is awaited.
    EXPECT_TRUE(WaitFor([&] { return program.Outcome() == TStartOutcome::Closed; }));
}

TEST_F(MainWindowTest, LogOffOpensALoginWindowThatDoesNotSignInByItself)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    main.SecondInit();
    main.ShowLoginWindow(true);
    main.N_LogoutClick(); // the login window is still open
    EXPECT_EQ(ui.notices.size(), 1);

    // Once the login window is hidden, log-off opens a new one that does not sign in by itself,
    // and it pauses and disconnects the worker.
    main.LoginWindow()->hide();
    main.N_LogoutClick();
    ASSERT_NE(main.LoginWindow(), nullptr);
    EXPECT_FALSE(main.LoginWindow()->AutoLoginAllowed);
    EXPECT_EQ(program.context.Worker->State.load(), Paused);
    EXPECT_EQ(program.context.Worker->LinkStatus.load(), Disconnected);
}

TEST_F(MainWindowTest, NoticesGoToTheListAndLeaveItWhenTheyClose)
{
    testsupport::TestProgram program;
    TDesktopUiServices desktop(program.context);
    desktop.ShowNotice(QStringLiteral("first"));
    {
        ScopedUiServices installed(desktop);
        Ui().ShowNotice(QStringLiteral("second")); // the process-wide entry reaches the same list
    }
    ASSERT_EQ(desktop.Notices.Count(), 2);
    const QList<TPopupWindow *> windows = desktop.Notices.Windows();
    // StackIndex counts from 1 in the order the notices arrived.
    EXPECT_EQ(windows[0]->StackIndex, 1);
    EXPECT_EQ(windows[1]->StackIndex, 2);
    EXPECT_EQ(windows[1]->Owner.data(), &desktop);
    EXPECT_EQ(
        static_cast<Tfrm_Message *>(windows[1])->lbl_Caption->text(), QStringLiteral("second"));
    // The closed notice leaves the list only later, so the count is awaited; the remaining notice
    // then comes first.
    windows[0]->close();
    EXPECT_TRUE(WaitFor([&] { return desktop.Notices.Count() == 1; }));
    EXPECT_EQ(desktop.Notices.Windows().first(), windows[1]);
}

TEST_F(MainWindowTest, TrayAnimationRunsWhileConnectingAndExitQuitsWhenSignedOut)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    main.SecondInit();
    main.StartTrayAnimation();
    EXPECT_TRUE(main.TrayAnimating());
    main.Timer_StatusTimer(); // not signed in: the animation goes on
    EXPECT_TRUE(main.TrayAnimating());
    main.StopTrayAnimation();
    EXPECT_FALSE(main.TrayAnimating());
    // Exit while signed out quits at once.
    main.N_ExitClick();
    EXPECT_EQ(ui.quits, 1);
}

// After the user's sign-in the connection drops: the tray hint and the
// floating window say it is being made again, not that nobody is signed
// in, and count the saves that wait; a quit says when they go.
TEST_F(MainWindowTest, WhileReconnectingTheWindowsSaySoAndCountWhatWaits)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    main.SecondInit();
    // Signs alice in and then drops the link; the status tick then writes the reconnecting hint
    // and shows the link label.
    program.SignedInThenDisconnected();
    main.Timer_StatusTimer();
    EXPECT_EQ(main.TrayHint(), QStringLiteral("alice of Pintaro Bookmarks\nReconnecting…"));
    EXPECT_EQ(main.lbl_LinkState->text(), QStringLiteral("Reconnecting…"));
    EXPECT_FALSE(main.lbl_LinkState->isHidden());

    // A bookmark saved while disconnected waits and adds a count line to the hint.
    program.SaveBookmark(QStringLiteral("Tea"));
    EXPECT_EQ(main.TrayHint(),
        QStringLiteral("alice of Pintaro Bookmarks\nReconnecting…\n1 waiting to be sent"));

    // Quitting with saves still waiting shows one box saying when they go, and then quits.
    main.N_ExitClick();
    EXPECT_EQ(ui.infoBoxes,
        QStringList {
            QStringLiteral("Quit|1 waiting to be sent; they go out at the next sign-in.") });
    EXPECT_EQ(ui.quits, 1);
}
