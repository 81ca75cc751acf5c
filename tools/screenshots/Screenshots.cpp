// Pictures of the windows for a human to look at: runs only when
// PINTARO_SCREENSHOT_DIR names a folder (tools/screenshots.sh sets it and
// provides an X display); otherwise every case is skipped.

#include "ScreenshotFixture.h"
#include "TestProgram.h"
#include "app/U_Login.h"
#include "app/U_Message.h"
#include "foundation/RegEdit.h"
#include "foundation/Scramble.h"
#include "link/CommunicateThread.h"
#include "link/PostData.h"
#include "link/SelfInfo.h"
#include "platform/Folders.h"
#include "session/U_ChangeSkin.h"
#include "session/U_Main.h"
#include "session/U_QuickLaunch.h"
#include "session/U_Set.h"
#include "session/U_Texts.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QScreen>
#include <QtNetwork/QTcpServer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

using namespace pintaro;

namespace {

// Adds nothing of its own: Take and suffix come from ScreenshotFixture.
class Screenshots : public ScreenshotFixture
{
};

} // namespace

TEST_F(Screenshots, LoginWindowBothPages)
{
    TPostDataList queue;
    TCommunicateThread worker(&queue);
    TRegEdit regEdit;
    // These entries are written before the window is built, so anything it reads from regEdit when
    // constructed already includes them.
    regEdit.WriteBool(QStringLiteral("Remember"), true);
    regEdit.WriteText(QStringLiteral("Name"), EncodeStoredCredential(QStringLiteral("alice")));
    regEdit.WriteText(QStringLiteral("Password"), EncodeStoredCredential(QStringLiteral("secret")));
    TSelfInfo self;
    Tfrm_Login window(&worker, &regEdit, &self);
    window.show();
    Take(QStringLiteral("login"));
    // Switches to the proxy page; the second call below goes back before LoginClick.
    window.lbl_ProxySetClick();
    window.RadioButton_UserDef->click();
    window.ComboBox_Type->setCurrentIndex(2);
    window.edt_ProxyAddress->setText(QStringLiteral("proxy.example.lan"));
    Take(QStringLiteral("login-proxy"));
    // A proxy that takes the connection and never answers: the check is
    // still running in the picture; closing the window at the end cancels it.
    QTcpServer silentProxy;
    // With no port given, QTcpServer picks a free one, which serverPort reports.
    silentProxy.listen(QHostAddress::LocalHost);
    window.edt_ProxyAddress->setText(QStringLiteral("127.0.0.1"));
    window.edt_ProxyPort->setText(QString::number(silentProxy.serverPort()));
    window.btn_TestClick();
    Take(QStringLiteral("login-proxy-testing"));
    window.lbl_ProxySetClick();
    // The login starts connecting, and Cancel stops it once the picture is taken.
    window.LoginClick();
    Take(QStringLiteral("login-connecting"));
    window.Cancel();
}

TEST_F(Screenshots, NoticesAndUpdateOffer)
{
    TMessageFrmList list;
    QObject owner; // frees the notices that close
    // The notice texts follow the language the fixture's suffix names.
    const bool chinese = suffix == QStringLiteral("zh");
    ShowNoticeIn(list, &owner,
        chinese ? QStringLiteral("请输入用户名！") : QStringLiteral("Please enter the user name"));
    ShowNoticeIn(list, &owner,
        chinese ? QStringLiteral("用户名和密码不匹配！")
                : QStringLiteral("The user name or password is not true"));
    // Only this notice gets an address, which makes it the update offer with a Yes button.
    Tfrm_Message *offer = ShowNoticeIn(list, &owner,
        chinese ? QStringLiteral("检测到新版本，是否更新？")
                : QStringLiteral("Have new version, Update?"),
        QStringLiteral("http://127.0.0.1:9/update/Pintaro_update"));
    Take(QStringLiteral("notices"));
    // "Yes" with no service behind the address: the download fails.
    offer->cmd_YesClick();
    Take(QStringLiteral("update-failed"));
}

TEST_F(Screenshots, TrayIconAndMenu)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    main.SecondInit();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Places the menu 160 by 80 up and left of the screen's usable corner: on a 1920×1040 area at
    // the origin, bottomRight is (1919,1039), so it opens at (1759,959).
    main.PopupMenu->popup(area.bottomRight() - QPoint(160, 80));
    Take(QStringLiteral("tray-menu"));
    // Hidden again so the menu does not appear in later pictures.
    main.PopupMenu->hide();
}

TEST_F(Screenshots, FloatingWindowSkinsAndDialogs)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    main.SecondInit();
    main.show();
    main.Timer_Hide.stop(); // no entry animation for the pictures
    // With both timers stopped, the window moves or hides only through the explicit PositionTick
    // calls below.
    main.Timer_FormPosition.stop();
    for (int skin : { 1, 2, 3 }) {
        main.ApplySkin(skin);
        // Set back to floating before the move, so each skin's first picture shows the undocked
        // window.
        main.DockEdge = TDockEdge::None;
        main.move(300, 200);
        // Hover is turned on only for the floating picture and off again before docking.
        main.img_Note->ShowHover(true);
        Take(QStringLiteral("floating-skin%1").arg(skin));
        main.img_Note->ShowHover(false);
        // Docked at the top: hidden but for its strip, then out under the mouse.
        main.move(400, 0);
        main.DockEdge = TDockEdge::Top;
        main.PositionTick(QPoint(5000, 5000));
        Take(QStringLiteral("floating-skin%1-docked").arg(skin));
        main.PositionTick(QPoint(main.geometry().center().x(), 2)); // on the strip
        Take(QStringLiteral("floating-skin%1-revealed").arg(skin));
    }
    // Back to skin 1, docked and then revealed by a point 10 below the window's centre, so the
    // menu opens from an already revealed window.
    main.ApplySkin(1);
    main.move(400, 0);
    main.DockEdge = TDockEdge::Top;
    main.PositionTick(QPoint(5000, 5000));
    main.PositionTick(main.geometry().center() + QPoint(0, 10));
    // Menu items are brought up to date before the popup, which opens 8 below the window's
    // bottom-left corner.
    main.UpdateMenuStates();
    main.PopupMenu->popup(main.geometry().bottomLeft() + QPoint(0, 8));
    Take(QStringLiteral("floating-revealed-menu"));
    main.PopupMenu->hide();

    // Each dialog is hidden after its picture, so it does not appear in the next one.
    Tfrm_QuickLaunch panel(main);
    panel.show();
    panel.lbl_Brief->ShowHover(true);
    Take(QStringLiteral("quick-launch"));
    panel.hide();

    Tfrm_Set settings(main);
    settings.show();
    Take(QStringLiteral("settings"));
    settings.hide();

    Tfrm_ChangeSkin skins(main);
    // The skin dialog is filled before it is shown.
    skins.FillControls();
    skins.show();
    Take(QStringLiteral("skins"));
    skins.hide();
}

// Signed in, the connection being made again and two saves waiting.
TEST_F(Screenshots, FloatingWindowWhileReconnecting)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    main.SecondInit();
    // The program is signed in and disconnected first, then two bookmarks are saved.
    program.SignedInThenDisconnected();
    program.SaveBookmark(QStringLiteral("Tea"));
    program.SaveBookmark(QStringLiteral("Coffee"));
    main.show();
    main.Timer_Hide.stop();
    main.Timer_FormPosition.stop();
    for (int skin : { 1, 2, 3 }) {
        main.ApplySkin(skin);
        main.DockEdge = TDockEdge::None;
        main.move(300, 200);
        // The status timer's handler is run by hand after each skin change, before the picture.
        main.Timer_StatusTimer();
        Take(QStringLiteral("floating-reconnecting-skin%1").arg(skin));
    }
}
