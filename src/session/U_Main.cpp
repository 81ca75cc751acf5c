#include "session/U_Main.h"

#include "foundation/Language.h"
#include "foundation/RegEdit.h"
#include "link/CommunicateThread.h"
#include "link/PostData.h"
#include "link/SelfInfo.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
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
    N_Logout->setText(SignedIn() ? TextFor(QStringLiteral("注销"), QStringLiteral("Logout"))
                                 : TextFor(QStringLiteral("登录"), QStringLiteral("Login")));
    N_Exit->setText(TextFor(QStringLiteral("退出"), QStringLiteral("Quit")));
}

void Tfrm_Main::SecondInit()
{
    RzTrayIcon->show();
    Timer_Status.start();
}

bool Tfrm_Main::SignedIn() const
{
    return Worker && Worker->LinkStatus.load() == TLinkStatusValue::SignedIn;
}

void Tfrm_Main::Timer_StatusTimer()
{
    if (!SignedIn()) {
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
    RzTrayIcon->setIcon(StatusIcon(SignedIn() ? 1 : 0));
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
    if (Worker->State.load() == Online)
        Worker->CloseOnPause = true;
    Worker->SetState(Paused);
    Worker->LinkStatus = Disconnected;
    SetTrayHint(TitleText());
    UpdateCaptions();
    ShowLoginWindow(false);
}

void Tfrm_Main::N_ExitClick()
{
    if (SignedIn() && Worker->State.load() == Online) {
        Worker->LogOff(); // the worker closes the session, then WM_SESSION_CLOSED ends us
        return;
    }
    QuitApplication()();
}

void Tfrm_Main::DrainQueue()
{
    Queue->ResetDelivery();
    while (Queue->NextDelivery()) {
        const TPostData entry = Queue->TakeDelivery();
        const QString request = entry.Incoming ? QString() : entry.RequestText;
        const QString reply = entry.ReplyText;
        const QString space = AttributeIn(request, u"query", u"xmlns");
        const QString outcome = AttributeIn(reply, u"iq", u"type");
        if (space == QLatin1StringView("jabber:iq:auth") && outcome == QLatin1StringView("result")) {
            SignInCompleted();
            break; // the queue was emptied
        }
        if (space == QLatin1StringView("jabber:iq:auth") && outcome == QLatin1StringView("error")) {
            SignInRefused();
            continue;
        }
        if (!entry.Incoming && reply.contains(QLatin1StringView("<iq")) && entry.Requester != 0)
            SendMessage(entry.Requester, WindowMessage{WM_REPLY_READY, 0, 0, request, reply});
    }
    Queue->PurgeDelivered();
}

void Tfrm_Main::SignInCompleted()
{
    Queue->ClearAll();
    Worker->MarkSignedIn();
    Worker->SendOfflinePresence();
    SetTrayHint(SelfInfo->GetDisplayName() + TextFor(QStringLiteral("的"), QStringLiteral(" of ")) + TitleText());
    StopTrayAnimation();
    RzTrayIcon->setIcon(StatusIcon(1));
    UpdateCaptions();
    if (loginWindow_)
        loginWindow_->SaveSettings();
    const WindowHandle login = Worker->LoginWindow.load();
    FreeLoginWindow();
    StartOutcome = 1;
    PostMessage(login, WindowMessage{WM_LOGIN_RESULT, 1});
    Queue->PostRequest(Handle(), VersionCheckRequest());
}

QString Tfrm_Main::VersionCheckRequest()
{
    return QStringLiteral("<iq xmlns=\"jabber:client\" id=\"%s\" type=\"get\" to=\"%1\">"
                          "<query xmlns=\"jabber:iq:versionCtl\"><item><type>Pintaro</type><page>1</page>"
                          "<pages>1</pages><version order=\"1\"></version></item></query></iq>")
        .arg(EscapeText(Service().SysService));
}

void Tfrm_Main::VersionCheckReply(const QString &reply)
{
    // Versions compare as texts, character by character.
    const QString version = ChildTextIn(reply, u"version");
    if (QString::compare(version, QStringLiteral(PINTARO_VERSION_TEXT)) > 0)
        ShowUpdatePrompt(TextFor(QStringLiteral("检测到新版本，是否更新？"), QStringLiteral("Have new version, Update?")),
                         ChildTextIn(reply, u"url"));
}

void Tfrm_Main::SignInRefused()
{
    Worker->SetState(Paused);
    Worker->LinkStatus = Disconnected;
    StopTrayAnimation();
    if (loginWindow_)
        loginWindow_->ShowLoginPage();
    ShowNotice(TextFor(QStringLiteral("用户名和密码不匹配！"), QStringLiteral("The user name or password is not true")));
}

void Tfrm_Main::HandleMessage(const WindowMessage &message)
{
    switch (message.Msg) {
    case WM_INCOMING_QUEUED:
        DrainQueue();
        break;
    case WM_REPLY_READY:
        if (AttributeIn(message.RequestText, u"query", u"xmlns") == QLatin1StringView("jabber:iq:versionCtl")
            && AttributeIn(message.ReplyText, u"iq", u"type") == QLatin1StringView("result"))
            VersionCheckReply(message.ReplyText);
        break;
    case WM_POPUP_CLOSED:
        MessageFrmList.Remove(static_cast<WindowHandle>(message.WParam));
        break;
    case WM_LOGIN_CLOSED:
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
    static std::function<void(const QString &)> fallback = [](const QString &text) { qInfo("notice: %s", qUtf8Printable(text)); };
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
