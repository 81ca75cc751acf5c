/*
 * Offscreen tests of the floating main window and what is opened from it: the tray and popup menu,
 * the settings, skin and quick launch dialogs, and the login window. Each test builds its own
 * TestProgram on the fixture's temporary home. It then drives the window through its click, timer
 * and hotkey handlers and checks the commands registered on the hub, the stored settings, and the
 * notices and addresses the recording UI services collected. SetSignedIn puts the session and
 * worker into a signed-in or logged-off state without a running service. The restart tests build a
 * second TestProgram on the same home, and that program reads what the first one stored.
 */
#include "FileSizeLimit.h"
#include "GuiApp.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "foundation/Settings.h"
#include "link/CommunicateThread.h"
#include "platform/Autostart.h"
#include "platform/Folders.h"
#include "platform/SecretStore.h"
#include "session/Commands.h"
#include "session/U_ChangeSkin.h"
#include "session/U_Main.h"
#include "session/U_QuickLaunch.h"
#include "session/U_Set.h"
#include "session/U_Texts.h"
#include "session/U_TrayMenu.h"

#include <QtCore/QDirIterator>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

using namespace pintaro;

namespace {

// Every test starts from an empty temporary home, a file-based secret store and an English locale,
// so the notice texts below are compared as English.
class FloatingWindowTest : public ::testing::Test
{
protected:
    // The secret backend variable and the home are set before ResetSecretBackendChoice, and LC_ALL
    // is set to English. HotkeysAndLanguageSurviveARestart relies on that locale being the system
    // language: index 0 of the language box, and LangEnglish on the third start.
    void SetUp() override
    {
        GuiApp();
        qputenv("PINTARO_SECRET_BACKEND", "file");
        SetPintaroHome(home.path());
        ResetSecretBackendChoice();
        qputenv("LC_ALL", "en_US.UTF-8");
    }
    // The home is cleared again because the QTemporaryDir behind it is removed together with the
    // fixture.
    void TearDown() override { SetPintaroHome(QString()); }

    // Signed in by the user (a session) and online, or logged off. There is
    // no service: the worker stops for good first, or the first request
    // filed would have it find no connection and report it lost.
    static void SetSignedIn(testsupport::TestProgram &program, bool signedIn)
    {
        // The worker is stopped before the session changes, so nothing it does can report the
        // connection lost while the state is set by hand below.
        program.context.Worker->StopWorking();
        TSessionCore &session = *program.context.Session;
        if (signedIn && !session.SessionActive())
            program.SignedInThenDisconnected();
        else if (!signedIn && session.SessionActive())
            session.LogOff();
        // With no worker running, State and LinkStatus are written directly: Online and SignedIn
        // when signed in, Paused and Disconnected when logged off.
        program.context.Worker->State = signedIn ? Online : Paused;
        program.context.Worker->LinkStatus = signedIn ? SignedIn : Disconnected;
    }
    // Counts the runs of a command offered by another feature.
    static void CountRuns(testsupport::TestProgram &program, const QString &name, int &runs)
    {
        // The counter is captured by reference, so each run of the named command increments the
        // caller's variable.
        program.context.Hub.RegisterCommand(name, [&runs] { ++runs; });
    }

    QTemporaryDir home;
    // It collects the notices, opened addresses, quits and file answers that the tests check, in
    // place of real dialogs and a browser.
    testsupport::TestUiServices ui;
};

} // namespace

// A click during the entry animation is ignored because ClickEnabled is still false. Once the
// animation ends, readiness decides between a run and a notice.
TEST_F(FloatingWindowTest, CollectButtonWaitsForTheEntryAnimationThenChecksReadiness)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    main.SecondInit();
    int collects = 0;
    CountRuns(program, commands::CollectBookmark, collects);
    SetSignedIn(program, true);
    // Brief readiness is set so that, once clicks are enabled, only the case table below decides
    // the outcome.
    program.context.Session->Services.BriefReady = true;

    main.ShowFloatingWindow();
    EXPECT_TRUE(main.EntryAnimationRunning());
    main.img_CollectedClick();
    EXPECT_EQ(collects, 0); // ClickEnabled is still false
    ASSERT_TRUE(WaitFor([&] { return !main.EntryAnimationRunning(); }));
    // The animation leaves the window docked at the top edge, at or above y 0.
    EXPECT_EQ(main.DockEdge, TDockEdge::Top);
    EXPECT_LE(main.y(), 0);
    main.PositionTick(QPoint(5000, 5000)); // the mouse is away: hidden behind the top edge
    // The window stays 5 pixels inside the screen: with a height of 48, y is 5 - 48 = -43.
    EXPECT_EQ(main.y(), 5 - main.height());
    EXPECT_TRUE(main.ClickEnabled);

    struct Case
    {
        bool signedIn, brief, www;
        int collects;
        QString notice;
    };
    // Signed out always gives "Not signed in!". Signed in with neither list ready gives
    // "Initializing...". Either the brief list or the www list alone is enough for the collect
    // command to run once.
    const Case cases[] = {
        { false, true, true, 0, QStringLiteral("Not signed in!") },
        { true, false, false, 0, QStringLiteral("Initializing...") },
        { true, false, true, 1, {} },
        { true, true, false, 1, {} },
    };
    for (const Case &c : cases) {
        SetSignedIn(program, c.signedIn);
        program.context.Session->Services = { c.brief, c.www };
        collects = 0;
        ui.notices.clear();
        main.img_CollectedClick();
        EXPECT_EQ(collects, c.collects);
        // value(0) returns an empty string when no notice came, which matches the empty notice of
        // the cases where the command runs.
        EXPECT_EQ(ui.notices.value(0), c.notice);
    }

    // The connection drops after the sign-in: collecting goes on (the save
    // waits in the outbox); a web page needs the connection and says why.
    program.context.Worker->LinkStatus = Disconnected;
    collects = 0;
    ui.notices.clear();
    main.img_CollectedClick();
    EXPECT_EQ(collects, 1);
    EXPECT_TRUE(ui.notices.isEmpty()) << ui.notices.join(u'|').toStdString();
    main.img_CollectedRightRelease();
    // The right button opens a web page, which needs the live link. With LinkStatus Disconnected
    // it only gives the reconnecting notice and opens no address.
    EXPECT_EQ(ui.notices, QStringList { QStringLiteral("Reconnecting…") });
    EXPECT_TRUE(ui.urls.isEmpty());
}

// Every button, menu entry and hotkey runs its command through the hub. The expected counts add up
// across the routes taken before the checks.
TEST_F(FloatingWindowTest, ButtonsMenuAndHotkeysReachTheirCommands)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    main.SecondInit();
    // ClickEnabled is set directly, so the entry animation does not have to run first.
    main.ClickEnabled = true;
    SetSignedIn(program, true);
    program.context.Session->Services = { true, true };
    QHash<QString, int> runs;
    // Each command is registered with its own name captured by value, so runs counts the commands
    // separately.
    for (const QString &name :
        { commands::CollectBookmark, commands::CollectNote, commands::CollectRecommend,
            commands::CollectReminder, commands::Capture, commands::FavoritesUpload,
            commands::FavoritesDownloadWww, commands::FavoritesDownloadBrief })
        program.context.Hub.RegisterCommand(name, [&runs, name] { ++runs[name]; });

    main.img_CollectedClick();
    main.img_UpClick();
    main.img_NoteClick();
    main.img_PendingClick();
    main.TrayMenu().Entry(u"N_CreateNewCollect")->trigger();
    main.TrayMenu().Entry(u"N_Import")->trigger();
    main.TrayMenu().Entry(u"N_DowntoLocalWWW")->trigger();
    main.TrayMenu().Entry(u"N_DowntoLocalBrief")->trigger();
    main.TrayMenu().Entry(u"N_CaptureScreen")->trigger();
    main.HotkeyPressed(CollectHotkeyId);
    main.HotkeyPressed(CaptureHotkeyId);
    // Three routes collect a bookmark: the collect button, N_CreateNewCollect and the collect
    // hotkey. The screen capture is reached twice, through N_CaptureScreen and the capture hotkey.
    EXPECT_EQ(runs.value(commands::CollectBookmark), 3);
    EXPECT_EQ(runs.value(commands::CollectRecommend), 1);
    EXPECT_EQ(runs.value(commands::CollectNote), 1);
    EXPECT_EQ(runs.value(commands::CollectReminder), 1);
    EXPECT_EQ(runs.value(commands::FavoritesUpload), 1);
    EXPECT_EQ(runs.value(commands::FavoritesDownloadWww), 1);
    EXPECT_EQ(runs.value(commands::FavoritesDownloadBrief), 1);
    EXPECT_EQ(runs.value(commands::Capture), 2);

    // The favorites need the www list, the brief list is not enough.
    program.context.Session->Services = { true, false };
    // With Services {true, false} the brief list is ready but the www list is not. The upload is
    // therefore refused with "Initializing..." and its count stays 1.
    main.TrayMenu().Entry(u"N_Import")->trigger();
    EXPECT_EQ(runs.value(commands::FavoritesUpload), 1);
    EXPECT_EQ(ui.notices, QStringList { QStringLiteral("Initializing...") });

    // Right buttons and the page entries open web pages in the browser.
    main.img_CollectedRightRelease();
    main.img_NoteRightRelease();
    main.img_UpRightRelease();
    main.TrayMenu().Entry(u"N_Friend")->trigger();
    main.TrayMenu().Entry(u"N_Advice")->trigger();
    main.TrayMenu().Entry(u"N_MyPintaro")->trigger();
    // The invitation opens at once; the signed-in pages wait for their web
    // token, one request each, and nothing opens with the key pair.
    EXPECT_EQ(ui.urls.size(), 1);
    for (const QString &url : ui.urls)
        EXPECT_FALSE(url.contains(QStringLiteral("randkey"))) << url.toStdString();
    // Six page actions were triggered. One opened its address directly, and each of the other five
    // queued exactly one request whose text names the web token query.
    int tokenRequests = 0;
    for (int i = 0; i < program.context.Queue.Count(); ++i)
        tokenRequests += program.context.Queue.At(i).RequestText.contains(
            QStringLiteral("pintaro:iq:webToken"));
    EXPECT_EQ(tokenRequests, 5);
}

TEST_F(FloatingWindowTest, MenuEntriesAndTheirStatesSignedInAndOut)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    main.SecondInit();

    // Entries of the session's own windows are there; those of features
    // that are not installed are disabled.
    main.UpdateMenuStates();
    EXPECT_TRUE(main.TrayMenu().Entry(u"N_ChangeSkin")->isEnabled());
    EXPECT_TRUE(main.TrayMenu().Entry(u"N_Set")->isEnabled());
    for (QAction *entry :
        { main.TrayMenu().Entry(u"N_Import"), main.TrayMenu().Entry(u"N_DowntoLocalWWW"),
            main.TrayMenu().Entry(u"N_DowntoLocalBrief"), main.TrayMenu().Entry(u"N_CaptureScreen"),
            main.TrayMenu().Entry(u"N_CreateNewCollect") }) {
        // The nested conditional maps each entry to the command it runs; the last branch,
        // N_DowntoLocalBrief, falls to the brief download.
        const bool offered = program.context.Hub.HasCommand(
            entry == main.TrayMenu().Entry(u"N_CreateNewCollect")    ? commands::CollectBookmark
                : entry == main.TrayMenu().Entry(u"N_CaptureScreen") ? commands::Capture
                : entry == main.TrayMenu().Entry(u"N_Import")        ? commands::FavoritesUpload
                : entry == main.TrayMenu().Entry(u"N_DowntoLocalWWW")
                ? commands::FavoritesDownloadWww
                : commands::FavoritesDownloadBrief);
        EXPECT_EQ(entry->isEnabled(), offered) << entry->objectName().toStdString();
    }
    // These entries are never shown in this menu, signed in or not.
    for (QAction *hidden : { main.TrayMenu().Entry(u"N_MyWWW"), main.TrayMenu().Entry(u"N_MyBrief"),
             main.TrayMenu().Entry(u"N_MyNote"), main.TrayMenu().Entry(u"N_MyPending"),
             main.TrayMenu().Entry(u"N_Chat"), main.TrayMenu().Entry(u"N_UploadUrlHistory"),
             main.TrayMenu().Entry(u"N_DownloadUrlHistory"),
             main.TrayMenu().Entry(u"N_ClearUrlHistory") })
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();

    // Signed out: "Login", and the pages show the notice instead.
    main.Timer_StatusTimer();
    EXPECT_EQ(main.TrayMenu().Entry(u"N_Logout")->text(), QStringLiteral("Login"));
    main.TrayMenu().Entry(u"N_Friend")->trigger();
    EXPECT_EQ(ui.notices, QStringList { QStringLiteral("Not signed in!") });
    EXPECT_TRUE(ui.urls.isEmpty());

    SetSignedIn(program, true);
    main.Timer_StatusTimer();
    EXPECT_EQ(main.TrayMenu().Entry(u"N_Logout")->text(), QStringLiteral("Logout"));
    main.TrayMenu().Entry(u"N_Friend")->trigger();
    EXPECT_EQ(ui.urls.size(), 1);
}

// Signed out, five ticks leave the count where it was. Signing in adds exactly one change over the
// next five ticks, and signing out adds one more.
TEST_F(FloatingWindowTest, StatusTickSetsTheTrayIconOnlyWhenTheStateChanges)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    main.SecondInit();
    const int before = main.TrayIconChanges();
    for (int i = 0; i < 5; ++i)
        main.Timer_StatusTimer();
    EXPECT_EQ(main.TrayIconChanges(), before);
    SetSignedIn(program, true);
    for (int i = 0; i < 5; ++i)
        main.Timer_StatusTimer();
    EXPECT_EQ(main.TrayIconChanges(), before + 1);
    SetSignedIn(program, false);
    main.Timer_StatusTimer();
    EXPECT_EQ(main.TrayIconChanges(), before + 2);
}

// The offscreen platform has no tray, so btn_Menu opens the same menu as a popup. Minimizing docks
// the window to an edge instead of hiding it.
TEST_F(FloatingWindowTest, WithoutATrayTheWindowCarriesTheMenuAndOnlyDocks)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    main.SecondInit(); // the offscreen platform has no tray
    ASSERT_FALSE(main.HasTray);
    main.show();
    EXPECT_TRUE(main.btn_Menu->isVisible());
    main.btn_Menu->click();
    EXPECT_TRUE(WaitFor([&] { return main.PopupMenu->isVisible(); }));
    EXPECT_TRUE(main.PopupMenu->actions().contains(main.TrayMenu().Entry(u"N_Exit")));
    main.PopupMenu->hide();
    main.TrayMenu().Entry(u"N_Exit")->trigger();
    // Exit goes through the UI services, which count the quit instead of ending the test process.
    EXPECT_EQ(ui.quits, 1);

    // At (300, 30) the top edge is the closest edge, so minimizing docks there and leaves the
    // 5-pixel strip.
    main.move(300, 30); // nearest the top
    main.img_MinClick();
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.DockEdge, TDockEdge::Top);
    EXPECT_EQ(main.y(), 5 - main.height());
}

// DetectEdge picks the edge from where the window is. PositionTick then hides or shows it from the
// mouse position it is given.
TEST_F(FloatingWindowTest, DocksWhereAMouseMoveFindsItAndHidesWhenTheMouseLeaves)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    main.show();
    main.move(0, 300);
    const QPoint over = main.geometry().center();
    main.DetectEdge(over);
    EXPECT_EQ(main.DockEdge, TDockEdge::Left);
    // With the mouse far from the window, the left-docked window keeps 5 pixels on screen: x is 5
    // - width.
    main.PositionTick(QPoint(900, 700));
    EXPECT_EQ(main.x(), 5 - main.width());
    main.PositionTick(QPoint(2, 310)); // onto the strip
    // With the mouse on the strip, the window slides out but stays 5 pixels past the left edge.
    EXPECT_EQ(main.x(), -5);
    // away from every edge: no longer docked
    main.move(300, 300);
    main.DetectEdge(main.geometry().center());
    EXPECT_EQ(main.DockEdge, TDockEdge::None);
    main.PositionTick(QPoint(900, 700));
    // An undocked window is left where it is, wherever the mouse goes.
    EXPECT_EQ(main.pos(), QPoint(300, 300));
}

// The slider's opacity applies at once and survives Cancel. The other choices reach the settings,
// the session and the main window only through OK, which is Button1Click.
TEST_F(FloatingWindowTest, SettingsDialogStoresTheChoicesAndTheSliderActsAtOnce)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    Tfrm_Set dialog(main);
    EXPECT_EQ(dialog.hk_Collect->Hotkey(), DefaultCollectHotkey);
    EXPECT_EQ(dialog.hk_Capture->Hotkey(), DefaultCaptureHotkey);
    // The slider runs up to 255, and 235 is the default alpha.
    EXPECT_EQ(dialog.tb_Alpha->value(), 235);

    struct Press
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool taken;
    };
    // A key without Alt or Ctrl is refused, and so is a combination that includes Shift. A bare
    // modifier is still being chosen, so it leaves the hotkey unchanged. Ctrl+Alt+K and then
    // Ctrl+F6 are taken, so the last press decides the stored hotkey.
    const Press presses[] = {
        { Qt::Key_F5, Qt::NoModifier, false },
        { Qt::Key_F5, Qt::AltModifier | Qt::ShiftModifier, false },
        { Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier, false },
        { Qt::Key_Alt, Qt::AltModifier, false },
        { Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, true },
        { Qt::Key_F6, Qt::ControlModifier, true },
    };
    for (const Press &press : presses) {
        const THotkey before = dialog.hk_Collect->Hotkey();
        QKeyEvent event(QEvent::KeyPress, press.key, press.modifiers);
        QApplication::sendEvent(dialog.hk_Collect, &event);
        if (press.taken)
            EXPECT_EQ(dialog.hk_Collect->Hotkey().Key, press.key);
        else
            EXPECT_EQ(dialog.hk_Collect->Hotkey(), before) << press.key;
    }

    dialog.tb_Alpha->setValue(100);
    // The alpha maps onto opacity as value / 255: 100 gives about 0.392.
    EXPECT_NEAR(main.windowOpacity(), 100 / 255.0, 0.01);
    dialog.chk_AutoStart->setChecked(true);
    dialog.chk_OpenQuickLaunch->setChecked(false);
    dialog.edt_DefaultBrowser->setText(QStringLiteral("/opt/browser/run"));
    dialog.cmb_MyPintaro->setCurrentIndex(3);
    dialog.Button1Click();

    const TRegEdit &stored = program.context.Settings;
    EXPECT_TRUE(stored.ReadBool(settings::AutoRun));
    EXPECT_TRUE(AutostartEntryExists());
    // The quick launch box is stored inverted: unchecking it stores NotOpenQuickLaunch as true.
    EXPECT_TRUE(stored.ReadBool(settings::NotOpenQuickLaunch));
    EXPECT_EQ(stored.ReadText(settings::GenerallyBrowser), QStringLiteral("/opt/browser/run"));
    EXPECT_EQ(stored.ReadText(settings::MyPintaro), QStringLiteral("3"));
    EXPECT_EQ(program.context.Session->MyPintaroIndex, 3);
    // This hotkey value is the one the Ctrl+F6 press produced in the dialog.
    EXPECT_EQ(main.CollectHotkey(), (THotkey { Qt::Key_F6, false, true }));

    // The next dialog shows the hotkeys of this run; Cancel keeps the alpha.
    Tfrm_Set again(main);
    EXPECT_EQ(again.hk_Collect->Hotkey(), (THotkey { Qt::Key_F6, false, true }));
    EXPECT_EQ(again.cmb_MyPintaro->currentIndex(), 3);
    again.chk_AutoStart->setChecked(false);
    again.tb_Alpha->setValue(180);
    // Cancel keeps the opacity chosen with the slider, 180 / 255, but it does not undo the
    // autostart entry that the earlier OK created.
    again.reject();
    EXPECT_NEAR(main.windowOpacity(), 180 / 255.0, 0.01);
    EXPECT_TRUE(AutostartEntryExists());
    Tfrm_Set third(main);
    third.chk_AutoStart->setChecked(false);
    // Only OK removes the autostart entry again.
    third.Button1Click();
    EXPECT_FALSE(AutostartEntryExists());
}

// What the dialog stores is what the next start uses: a second program on
// the same settings (as after a restart) has the hotkeys and the language.
TEST_F(FloatingWindowTest, HotkeysAndLanguageSurviveARestart)
{
    const QString menuSetting = QStringLiteral("N_Set");
    // The settings entry's caption, taken from the popup menu, shows which language the menu is
    // currently in.
    const auto caption = [&](Tfrm_Main &main) {
        for (QAction *action : main.PopupMenu->actions())
            if (action->objectName() == menuSetting)
                return action->text();
        return QString();
    };
    // This value is what a Ctrl+F6 press stores.
    const THotkey chosen { Qt::Key_F6, false, true };
    {
        testsupport::TestProgram program;
        Tfrm_Main &main = program.main;
        const int system = program.context.Language.Type;
        Tfrm_Set dialog(main);
        // Index 0 of the language box stands for the system language.
        EXPECT_EQ(dialog.cmb_Language->currentIndex(), 0); // the system's
        QKeyEvent event(QEvent::KeyPress, Qt::Key_F6, Qt::ControlModifier);
        QApplication::sendEvent(dialog.hk_Collect, &event);
        // The Chinese entry is found by its data, "zh", and not by its position in the list.
        dialog.cmb_Language->setCurrentIndex(dialog.cmb_Language->findData(QStringLiteral("zh")));
        dialog.Button1Click();
        // At once: the menu, the windows opened from now on, the session.
        EXPECT_EQ(program.context.Language.Type, LangSimplified);
        EXPECT_EQ(caption(main), QStringLiteral("设置"));
        EXPECT_EQ(WindowLanguageType(), LangSimplified);
        EXPECT_EQ(program.context.Session->LanguageType, LangSimplified);
        EXPECT_EQ(Tfrm_Set(main).windowTitle(), QStringLiteral("设置"));
        // Without an English locale the switch to Chinese would not be a change, and the test
        // would prove nothing.
        EXPECT_NE(system, LangSimplified) << "the test runs in an English locale";
    }
    {
        // A second program on the same home reads what the first stored, as a restart would.
        testsupport::TestProgram restarted;
        EXPECT_EQ(restarted.context.Language.Type, LangSimplified);
        EXPECT_EQ(caption(restarted.main), QStringLiteral("设置"));
        EXPECT_EQ(restarted.main.CollectHotkey(), chosen);
        EXPECT_EQ(restarted.main.CaptureHotkey(), DefaultCaptureHotkey);
        Tfrm_Set dialog(restarted.main);
        EXPECT_EQ(dialog.hk_Collect->Hotkey(), chosen);
        EXPECT_EQ(dialog.cmb_Language->currentData().toString(), QStringLiteral("zh"));
        // Back to the system's language.
        dialog.cmb_Language->setCurrentIndex(0);
        dialog.Button1Click();
        EXPECT_EQ(caption(restarted.main), QStringLiteral("Setting"));
    }
    testsupport::TestProgram third;
    // Only the language went back; the collect hotkey chosen before the first restart is still
    // there.
    EXPECT_EQ(third.context.Language.Type, LangEnglish);
    EXPECT_EQ(third.main.CollectHotkey(), chosen);
}

// A full disk: OK says the settings were not kept, every stored file stays
// byte for byte as it was, and the next start has the old settings.
TEST_F(FloatingWindowTest, SettingsThatCannotBeSavedAreSaidAndTheOldOnesStay)
{
    // Takes a snapshot of every file under the home, hidden ones included, keyed by path, so that
    // a save can be compared byte for byte.
    const auto storedFiles = [&] {
        QMap<QString, QByteArray> files;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                files.insert(it.filePath(), file.readAll());
        }
        return files;
    };
    {
        testsupport::TestProgram program;
        Tfrm_Set dialog(program.main);
        dialog.edt_DefaultBrowser->setText(QStringLiteral("/usr/bin/firefox"));
        // The first program stores a known browser path and must save without a notice.
        dialog.Button1Click();
        ASSERT_TRUE(ui.notices.isEmpty()) << ui.notices.join(u'|').toStdString();
    }
    const QMap<QString, QByteArray> before = storedFiles();
    qint64 largest = 0;
    for (const QByteArray &content : before)
        largest = std::max(largest, qint64(content.size()));
    {
        testsupport::TestProgram program;
        Tfrm_Set dialog(program.main);
        // The new browser path is 100 characters longer than the largest stored file. The new
        // settings are therefore larger than the file size limit of largest + 10 bytes that is set
        // next.
        dialog.edt_DefaultBrowser->setText(QString(u'x').repeated(int(largest) + 100));
        // The limit is set only after the program and the dialog exist, so only the save on OK
        // runs into it.
        testsupport::FileSizeLimit full(rlim_t(largest + 10));
        ASSERT_TRUE(full.Active());
        dialog.Button1Click();
    }
    EXPECT_EQ(ui.notices,
        QStringList { QStringLiteral("The settings were not saved (disk full or "
                                     "not writable); the next start will not "
                                     "know them.") });
    const QMap<QString, QByteArray> after = storedFiles();
    // Checking the same paths and the same contents shows that the failed save neither created
    // files nor left any file partly written.
    EXPECT_EQ(after.keys(), before.keys());
    for (auto file = before.begin(); file != before.end(); ++file)
        EXPECT_EQ(after.value(file.key()).toStdString(), file.value().toStdString())
            << file.key().toStdString();
    // The restarted program shows the browser path stored by the first program, not the one that
    // could not be saved.
    testsupport::TestProgram restarted;
    EXPECT_EQ(
        Tfrm_Set(restarted.main).edt_DefaultBrowser->text(), QStringLiteral("/usr/bin/firefox"));
}

// A refused key says why, in the dialog, instead of doing nothing.
TEST_F(FloatingWindowTest, ARefusedHotkeySaysWhy)
{
    testsupport::TestProgram program;
    Tfrm_Set dialog(program.main);
    // The hint label starts hidden, and a refused key shows it with the reason.
    EXPECT_TRUE(dialog.lbl_HotkeyHint->isHidden());
    struct Press
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *said; // a part of the hint; nullptr: no hint
    };
    // A bare Shift with Alt held is still being chosen and gives no hint. F5 with Shift is refused
    // because of Shift. F5 with no modifier is refused because it lacks Alt or Ctrl.
    const Press presses[] = {
        { Qt::Key_Shift, Qt::ShiftModifier | Qt::AltModifier, nullptr }, // still choosing
        { Qt::Key_F5, Qt::AltModifier | Qt::ShiftModifier, "Shift" },
        { Qt::Key_F5, Qt::NoModifier, "Alt or Ctrl" },
    };
    for (const Press &press : presses) {
        // The label is cleared before each press, so each check sees only the hint of that press.
        dialog.lbl_HotkeyHint->clear();
        QKeyEvent event(QEvent::KeyPress, press.key, press.modifiers);
        QApplication::sendEvent(dialog.hk_Capture, &event);
        // No press here is taken, so the capture hotkey keeps its default throughout.
        EXPECT_EQ(dialog.hk_Capture->Hotkey(), DefaultCaptureHotkey);
        if (press.said)
            EXPECT_TRUE(dialog.lbl_HotkeyHint->text().contains(QLatin1StringView(press.said)))
                << dialog.lbl_HotkeyHint->text().toStdString();
        else
            EXPECT_TRUE(dialog.lbl_HotkeyHint->text().isEmpty());
    }
    EXPECT_FALSE(dialog.lbl_HotkeyHint->isHidden());
}

TEST_F(FloatingWindowTest, SkinDialogSwapsTheSecondAndThirdSkins)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    // The stored value and the radio buttons are swapped for skins 2 and 3: "2" checks rb_Skin3,
    // and choosing rb_Skin2 stores "3".
    program.context.Settings.WriteText(settings::Skins, QStringLiteral("2"));
    Tfrm_ChangeSkin dialog(main);
    dialog.FillControls();
    EXPECT_TRUE(dialog.rb_Skin3->isChecked());
    dialog.rb_Skin2->setChecked(true);
    dialog.btn_OkClick();
    EXPECT_EQ(program.context.Settings.ReadText(settings::Skins), QStringLiteral("3"));
    EXPECT_EQ(main.SkinNumber, 3);
    // Skin 3 gives the window its 176 by 48 size and hides the collected label.
    EXPECT_EQ(main.size(), QSize(176, 48));
    EXPECT_FALSE(main.lbl_Collected->isVisible());
    // An unknown skin number leaves the size the previous skin gave.
    main.ApplySkin(7); // no such skin: nothing changes
    EXPECT_EQ(main.size(), QSize(176, 48));
}

TEST_F(FloatingWindowTest, QuickLaunchRowsRunTheMenuCommands)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    int settingsOpened = 0;
    CountRuns(program, commands::OpenSettings, settingsOpened);
    Tfrm_QuickLaunch panel(main);
    panel.show();
    // The box starts unchecked on a fresh home, and checking it is written to the settings at
    // once, without an OK.
    EXPECT_FALSE(panel.chk_OpenQuickLaunch->isChecked());
    panel.chk_OpenQuickLaunch->setChecked(true);
    EXPECT_TRUE(program.context.Settings.ReadBool(settings::NotOpenQuickLaunch));

    // The setup row runs the OpenSettings command from another feature, counted here, and the
    // panel stays open.
    panel.lbl_Setup->OnClick();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_TRUE(panel.isVisible()); // stays behind the settings dialog

    // The www row needs a signed-in session. Signed out, it gives the notice and closes the panel.
    panel.lbl_WWW->OnClick(); // not signed in: the notice, and the panel closes
    EXPECT_EQ(ui.notices, QStringList { QStringLiteral("Not signed in!") });
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(FloatingWindowTest, AFreedLoginWindowIsGoneWithoutAnEventLoop)
{
    // The first sign-in is handled while the start processes events by
    // hand; a login window left alive there animates for the whole run.
    testsupport::TestProgram program;
    program.main.ShowLoginWindow(true);
    // The QPointer becomes null once the login window object is deleted, which is what the wait
    // checks.
    QPointer<TLoginWindow> login = program.main.LoginWindow();
    ASSERT_FALSE(login.isNull());
    program.main.FreeLoginWindow();
    EXPECT_TRUE(WaitFor([&] { return login.isNull(); }, 1000));
}
