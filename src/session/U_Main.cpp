#include "session/U_Main.h"

#include "link/CommunicateThread.h"
#include "session/AppContext.h"
#include "session/U_Icons.h"
#include "session/U_Texts.h"
#include "session/UiServices.h"

#include <QtCore/QThread>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

namespace pintaro {

namespace {

    constexpr int kTrayAnimationMs = 500;
    constexpr int kStatusTickMs = 1000;

} // namespace

Tfrm_Main::Tfrm_Main(TAppContext &context)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , Context(context)
{
    setObjectName(QStringLiteral("frm_Main"));
    SetWindowLanguage(&context.Language);
    setWindowTitle(TitleText());
    BuildTray();

    TSessionHub &hub = context.Hub;
    connect(&hub, &TSessionHub::SignedIn, this, &Tfrm_Main::SignedIn);
    connect(&hub, &TSessionHub::SignInRefused, this, &Tfrm_Main::ShowLoginPage);
    connect(&hub, &TSessionHub::SessionClosed, this, [] {
        QThread::msleep(100);
        Ui().Quit();
    });
}

Tfrm_Main::~Tfrm_Main()
{
    Timer_Status.stop();
    Timer_TrayAnimation.stop();
    FreeLoginWindow();
    if (RzTrayIcon)
        RzTrayIcon->hide();
    SetWindowLanguage(nullptr);
}

QString Tfrm_Main::Text(const TBiText &text) const
{
    return Context.Text(text);
}

QString Tfrm_Main::TitleText() const
{
    return Text(TitleCaption);
}

void Tfrm_Main::BuildTray()
{
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    N_Logout = PopupMenu->addAction(QString());
    N_Logout->setObjectName(QStringLiteral("N_Logout"));
    N_Exit = PopupMenu->addAction(QString());
    N_Exit->setObjectName(QStringLiteral("N_Exit"));
    connect(N_Logout, &QAction::triggered, this, &Tfrm_Main::N_LogoutClick);
    connect(N_Exit, &QAction::triggered, this, &Tfrm_Main::N_ExitClick);

    RzTrayIcon = new QSystemTrayIcon(StatusIcon(0), this);
    RzTrayIcon->setContextMenu(PopupMenu);
    RzTrayIcon->setToolTip(TitleText());
    UpdateCaptions();

    Timer_Status.setInterval(kStatusTickMs);
    connect(&Timer_Status, &QTimer::timeout, this, &Tfrm_Main::Timer_StatusTimer);
    Timer_TrayAnimation.setInterval(kTrayAnimationMs);
    connect(&Timer_TrayAnimation, &QTimer::timeout, this, [this] {
        trayFrame_ = (trayFrame_ + 1) % ConnectingFrameCount();
        RzTrayIcon->setIcon(ConnectingIcon(trayFrame_));
    });
}

void Tfrm_Main::UpdateCaptions()
{
    N_Logout->setText(Text(IsSignedIn() ? LogoutCaption : LoginCaption));
    N_Exit->setText(Text(QuitCaption));
}

void Tfrm_Main::SecondInit()
{
    RzTrayIcon->show();
    Timer_Status.start();
}

bool Tfrm_Main::IsSignedIn() const
{
    return Context.Worker && Context.Worker->LinkStatus.load() == TLinkStatusValue::SignedIn;
}

void Tfrm_Main::Timer_StatusTimer()
{
    if (!IsSignedIn()) {
        if (!TrayAnimating())
            RzTrayIcon->setIcon(StatusIcon(0));
    } else {
        StopTrayAnimation();
        RzTrayIcon->setIcon(StatusIcon(1));
    }
    UpdateCaptions();
}

void Tfrm_Main::StartTrayAnimation()
{
    trayFrame_ = 0;
    RzTrayIcon->setIcon(ConnectingIcon(0));
    Timer_TrayAnimation.start();
}

void Tfrm_Main::StopTrayAnimation()
{
    if (!Timer_TrayAnimation.isActive())
        return;
    Timer_TrayAnimation.stop();
    RzTrayIcon->setIcon(StatusIcon(IsSignedIn() ? 1 : 0));
}

void Tfrm_Main::SetTrayHint(const QString &hint)
{
    RzTrayIcon->setToolTip(hint);
    setToolTip(hint);
}

QString Tfrm_Main::TrayHint() const
{
    return RzTrayIcon->toolTip();
}

void Tfrm_Main::ShowLoginWindow(bool firstOfRun)
{
    FreeLoginWindow();
    loginWindow_ = Context.Hub.Create<TLoginWindow>(LoginWindowName);
    if (!loginWindow_)
        return;
    loginWindow_->AutoLoginAllowed = firstOfRun;
    loginWindow_->show();
}

void Tfrm_Main::FreeLoginWindow()
{
    if (!loginWindow_)
        return;
    TLoginWindow *window = loginWindow_;
    loginWindow_ = nullptr;
    window->hide();
    window->deleteLater();
}

void Tfrm_Main::N_LogoutClick()
{
    if (loginWindow_ && loginWindow_->isVisible()) {
        Ui().ShowNotice(Text(LoginAlreadyOpenText));
        return;
    }
    Context.Session->LogOff();
    SetTrayHint(TitleText());
    UpdateCaptions();
    ShowLoginWindow(false);
}

void Tfrm_Main::N_ExitClick()
{
    // Signed in: the worker closes the session, then the hub's
    // SessionClosed ends us.
    if (!Context.Session->Exit())
        Ui().Quit();
}

void Tfrm_Main::SignedIn(const QString &trayHint)
{
    SetTrayHint(trayHint);
    StopTrayAnimation();
    RzTrayIcon->setIcon(StatusIcon(1));
    UpdateCaptions();
    if (loginWindow_)
        loginWindow_->SaveSettings();
    FreeLoginWindow();
}

void Tfrm_Main::ShowLoginPage()
{
    StopTrayAnimation();
    if (loginWindow_)
        loginWindow_->ShowLoginPage();
}

} // namespace pintaro
