#include "session/U_Main.h"

#include "foundation/Language.h"
#include "foundation/RegEdit.h"
#include "link/CommunicateThread.h"
#include "link/PostData.h"
#include "link/SelfInfo.h"
#include "session/U_Icons.h"
#include "session/U_Texts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

namespace pintaro {

namespace {

    Tfrm_Main *g_instance = nullptr;

    constexpr int kTrayAnimationMs = 500;
    constexpr int kStatusTickMs = 1000;

} // namespace

Tfrm_Main::NoticeFactory &Tfrm_Main::NoticeWindows()
{
    static NoticeFactory factory;
    return factory;
}

Tfrm_Main::LoginFactory &Tfrm_Main::LoginWindows()
{
    static LoginFactory factory;
    return factory;
}

std::function<void()> &Tfrm_Main::QuitApplication()
{
    static std::function<void()> quit = [] {
        if (Tfrm_Main *main = Tfrm_Main::Instance()) {
            int waiting = 0;
            main->StartOutcome.compare_exchange_strong(waiting, 2);
        }
        QCoreApplication::exit(0);
    };
    return quit;
}

Tfrm_Main *Tfrm_Main::Instance()
{
    return g_instance;
}

Tfrm_Main::Tfrm_Main()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frm_Main"));
    Language = std::make_unique<TLanguage>(QCoreApplication::arguments());
    SetWindowLanguage(Language.get());
    Queue = std::make_unique<TPostDataList>();
    Queue->SetMainWindow(Handle());
    Worker = std::make_unique<TCommunicateThread>(Queue.get(), Handle());
    RegEdit = std::make_unique<TRegEdit>();
    SelfInfo = std::make_unique<TSelfInfo>();
    Link = LinkToWorker(*Worker);
    Session
        = std::make_unique<TSessionCore>(*Queue, *Link, *this, *SelfInfo, Language->Type, Handle());
    setWindowTitle(TitleText());
    BuildTray();
    g_instance = this;
}

Tfrm_Main::~Tfrm_Main()
{
    if (g_instance == this)
        g_instance = nullptr;
    Timer_Status.stop();
    Timer_TrayAnimation.stop();
    FreeLoginWindow();
    MessageFrmList.Clear();
    if (RzTrayIcon)
        RzTrayIcon->hide();
    Worker.reset(); // the worker uses the queue until it has stopped
    Session.reset();
    Link.reset();
    SetWindowLanguage(nullptr);
}

QString Tfrm_Main::TextFor(const QString &chinese, const QString &english) const
{
    return Language ? Language->TextFor(chinese, english) : Bilingual(chinese, english);
}

QString Tfrm_Main::TitleText() const
{
    return TextFor(QStringLiteral("Pintaro书签"), QStringLiteral("Pintaro Bookmarks"));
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
    N_Logout->setText(IsSignedIn() ? TextFor(QStringLiteral("注销"), QStringLiteral("Logout"))
                                   : TextFor(QStringLiteral("登录"), QStringLiteral("Login")));
    N_Exit->setText(TextFor(QStringLiteral("退出"), QStringLiteral("Quit")));
}

void Tfrm_Main::SecondInit()
{
    RzTrayIcon->show();
    Timer_Status.start();
}

bool Tfrm_Main::IsSignedIn() const
{
    return Worker && Worker->LinkStatus.load() == TLinkStatusValue::SignedIn;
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
    if (!LoginWindows())
        return;
    loginWindow_ = LoginWindows()(*this);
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

void Tfrm_Main::ShowNotice(const QString &text)
{
    ShowUpdatePrompt(text, QString());
}

void Tfrm_Main::ShowUpdatePrompt(const QString &text, const QString &url)
{
    if (!NoticeWindows()) {
        NoticeFallback()(text);
        return;
    }
    TPopupWindow *notice = NoticeWindows()(*this, text, url);
    if (!notice)
        return;
    notice->Owner = Handle();
    notice->StackIndex = MessageFrmList.Add(notice);
    notice->ShowPopup();
}

void Tfrm_Main::N_LogoutClick()
{
    if (loginWindow_ && loginWindow_->isVisible()) {
        ShowNotice(TextFor(QStringLiteral("已经打开登录窗体"), QStringLiteral("already open")));
        return;
    }
    Session->LogOff();
    SetTrayHint(TitleText());
    UpdateCaptions();
    ShowLoginWindow(false);
}

void Tfrm_Main::N_ExitClick()
{
    // Signed in: the worker closes the session, then WM_SESSION_CLOSED ends us.
    if (!Session->Exit())
        QuitApplication()();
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
    StartOutcome = 1;
}

void Tfrm_Main::ShowLoginPage()
{
    StopTrayAnimation();
    if (loginWindow_)
        loginWindow_->ShowLoginPage();
}

void Tfrm_Main::OpenUrl(const QString &url)
{
    pintaro::OpenUrl(url);
}

void Tfrm_Main::HandleMessage(const WindowMessage &message)
{
    switch (message.Msg) {
    case WM_INCOMING_QUEUED:
        Session->DrainQueue();
        break;
    case WM_REPLY_READY:
        Session->HandleReply(message.RequestText, message.ReplyText);
        break;
    case WM_POPUP_CLOSED:
        MessageFrmList.Remove(static_cast<WindowHandle>(message.WParam));
        break;
    case WM_LOGIN_CLOSED:
        Session->LoginClosed();
        StartOutcome = 2;
        break;
    case WM_SESSION_CLOSED:
        QThread::msleep(100);
        QuitApplication()();
        break;
    default:
        break;
    }
}

std::function<void(const QString &)> &NoticeFallback()
{
    static std::function<void(const QString &)> fallback
        = [](const QString &text) { qInfo("notice: %s", qUtf8Printable(text)); };
    return fallback;
}

void ShowNotice(const QString &text)
{
    if (Tfrm_Main *main = Tfrm_Main::Instance())
        main->ShowNotice(text);
    else
        NoticeFallback()(text);
}

} // namespace pintaro
