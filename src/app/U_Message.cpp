/*
 * Shows a small stay-on-top notice in the bottom-right corner of the primary screen, stacked by
 * the index its list hands out, and closes it after a delay unless the mouse is over it. With an
 * update URL the notice offers Yes and No. Yes swaps the text for a progress bar and starts an
 * UpdateDownload to a copy path; success hands over to Ui().RestartIntoUpdate, and failure shows
 * the reason and lets the notice close. The two close delays live in function-local statics shared
 * by every notice. ShowNoticeIn builds, registers and shows a notice, and takes it off the list
 * when it closes.
 */
#include "app/U_Message.h"

#include "app/InstalledMode.h"
#include "app/UpdateHandoff.h"
#include "session/U_Icons.h"
#include "session/U_Texts.h"
#include "session/UiServices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace pintaro {

namespace {

    constexpr int kClientWidth = 204;
    constexpr int kClientHeight = 83;
    constexpr int kCaptionHeight = 20;
    constexpr int kBorder = 1;

    // Kept as a function-local static so every notice reads one value that SetCloseDelays can
    // change; the constructor and ShowPopup each read it afresh.
    int &NoticeDelay()
    {
        static int ms = 5000;
        return ms;
    }

    int &UpdateOfferDelay()
    {
        static int ms = 60000;
        return ms;
    }

    constexpr TBiText NoKeyText { u"未设置更新公钥，新版本未运行。",
        u"No update key is set: the new version was not run." };
    constexpr TBiText BadSignatureText { u"新版本签名无效，未运行。",
        u"Bad signature: the new version was not run." };
    constexpr TBiText TooLargeText { u"新版本文件过大，下载已停止并删除。",
        u"The new version's file is too large: the download was stopped and deleted." };
    constexpr TBiText NotNewerText { u"下载的文件不是所提供的新版本，未运行。",
        u"The file is not the new version offered: it was not run." };
    constexpr TBiText NetworkErrorText { u"网络错误，升级失败！", u"Error of network" };
    constexpr TBiText TitleText { u"Pintaro提示", u"Information" };
    constexpr TBiText UpdatingText { u"正在更新程序", u"Updating..." };
    constexpr TBiText PackageUpdateText { u"有新版本。请用系统的软件包管理器更新Pintaro书签。",
        u"A newer version is out: update Pintaro with your package manager." };
    constexpr TBiText YesText { u"是", u"Yes" };
    constexpr TBiText NoText { u"否", u"No" };

    // What the notice says when a download ends without a program to run.
    QString RefusalText(UpdateRefusal refusal)
    {
        // None and Network fall through to the network error text, and so does any value no case
        // names.
        switch (refusal) {
        case UpdateRefusal::NoKey:
            return Caption(NoKeyText);
        case UpdateRefusal::BadSignature:
            return Caption(BadSignatureText);
        case UpdateRefusal::TooLarge:
            return Caption(TooLargeText);
        case UpdateRefusal::NotNewer:
            return Caption(NotNewerText);
        case UpdateRefusal::None:
        case UpdateRefusal::Network:
            break;
        }
        return Caption(NetworkErrorText);
    }

} // namespace

// Other running copies of the same program file are ended before the new process starts; it starts
// detached with no arguments, and then this process exits with code 0.
void RestartIntoUpdate()
{
    const QString program = QCoreApplication::applicationFilePath();
    for (qint64 pid : OtherRunningCopies(program))
        EndProcess(pid);
    QProcess::startDetached(program, {});
    QCoreApplication::exit(0);
}

// The notice draws its own caption with a close button: window managers
// (openbox among them) add minimise and maximise buttons to every window
// they frame, whatever the window asks for.
Tfrm_Message::Tfrm_Message(QWidget *parent)
    : TPopupWindow(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frm_Message"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The outer size adds one border pixel on each side: 204 + 2 = 206 wide and 20 + 83 + 2 = 105
    // high.
    setFixedSize(kClientWidth + 2 * kBorder, kCaptionHeight + kClientHeight + 2 * kBorder);
    ProgramPath = QCoreApplication::applicationFilePath();

    lbl_Title = new QLabel(this);
    lbl_Title->setObjectName(QStringLiteral("lbl_Title"));
    lbl_Title->setGeometry(kBorder + 6, kBorder, kClientWidth - 30, kCaptionHeight);
    lbl_Title->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    btn_Close = new QToolButton(this);
    btn_Close->setObjectName(QStringLiteral("btn_Close"));
    btn_Close->setText(QStringLiteral("\u00D7"));
    btn_Close->setAutoRaise(true);
    btn_Close->setStyleSheet(
        QStringLiteral("QToolButton { color: white; border: none; font-weight: bold; }"
                       "QToolButton:hover { background: #C0392B; }"));
    // The close button is a caption-high square at the right end of the caption, at x = 1 + 204 -
    // 20 = 185, just past the title's 174-pixel width.
    btn_Close->setGeometry(
        kBorder + kClientWidth - kCaptionHeight, kBorder, kCaptionHeight, kCaptionHeight);
    connect(btn_Close, &QToolButton::clicked, this, &QWidget::close);

    // The client area, below the caption.
    auto *client = new QWidget(this);
    client->setGeometry(kBorder, kBorder + kCaptionHeight, kClientWidth, kClientHeight);

    img_Icon = new QLabel(client);
    img_Icon->setGeometry(8, 10, 32, 32);
    img_Icon->setPixmap(InfoPicture(32));

    pnl_Caption = new QFrame(client);
    pnl_Caption->setObjectName(QStringLiteral("Panel1"));
    pnl_Caption->setGeometry(44, 2, kClientWidth - 48, 52);
    lbl_Caption = new QLabel(pnl_Caption);
    lbl_Caption->setObjectName(QStringLiteral("lbl_Caption"));
    lbl_Caption->setGeometry(0, 0, pnl_Caption->width(), pnl_Caption->height());
    lbl_Caption->setAlignment(Qt::AlignCenter);
    lbl_Caption->setWordWrap(true);

    cmd_Yes = new QPushButton(client);
    cmd_Yes->setObjectName(QStringLiteral("cmd_Yes"));
    cmd_Yes->setGeometry(52, 56, 64, 23);
    cmd_No = new QPushButton(client);
    cmd_No->setObjectName(QStringLiteral("cmd_No"));
    cmd_No->setGeometry(128, 56, 64, 23);

    lbl_Update = new QLabel(client);
    lbl_Update->setObjectName(QStringLiteral("lbl_Update"));
    lbl_Update->setGeometry(44, 12, 150, 18);
    pb_Download = new QProgressBar(client);
    pb_Download->setObjectName(QStringLiteral("PB1"));
    pb_Download->setGeometry(44, 36, 118, 16);
    pb_Download->setRange(0, 100);
    pb_Download->setTextVisible(false);
    lbl_Percent = new QLabel(QStringLiteral("0%"), client);
    lbl_Percent->setObjectName(QStringLiteral("lbl_Percent"));
    lbl_Percent->setGeometry(166, 35, 36, 18);

    // At first only the icon and caption text show; ShowPopup reveals Yes and No for an update
    // offer, and cmd_YesClick reveals the download controls.
    for (QWidget *hidden : { static_cast<QWidget *>(cmd_Yes), static_cast<QWidget *>(cmd_No),
             static_cast<QWidget *>(pb_Download), static_cast<QWidget *>(lbl_Update),
             static_cast<QWidget *>(lbl_Percent) })
        hidden->hide();

    Timer_Close.setSingleShot(true);
    Timer_Close.setInterval(NoticeDelay());
    connect(&Timer_Close, &QTimer::timeout, this, &QWidget::close);
    // Polls the mouse every 200 ms so that hovering holds the notice open; see Timer_MouseTimer.
    Timer_Mouse.setInterval(200);
    connect(&Timer_Mouse, &QTimer::timeout, this, &Tfrm_Message::Timer_MouseTimer);
    connect(cmd_Yes, &QPushButton::clicked, this, &Tfrm_Message::cmd_YesClick);
    connect(cmd_No, &QPushButton::clicked, this, &Tfrm_Message::cmd_NoClick);
}

Tfrm_Message::~Tfrm_Message() = default;

void Tfrm_Message::SetCloseDelays(int noticeMs, int updateMs)
{
    // The new values reach notices whose ShowPopup runs afterwards; a timer already running keeps
    // its interval.
    NoticeDelay() = noticeMs;
    UpdateOfferDelay() = updateMs;
}

QPoint Tfrm_Message::StackPosition(const QRect &workArea, const QSize &frameSize, int stackIndex)
{
    const int right = workArea.x() + workArea.width();
    const int bottom = workArea.y() + workArea.height();
    // Example: a work area of (0, 0, 1920, 1040) with a 206 by 105 frame and stack index 2 gives
    // (1714, 830); each further index moves the notice up by one frame height.
    return { right - frameSize.width(), bottom - stackIndex * frameSize.height() };
}

void Tfrm_Message::ShowPopup()
{
    const QFont font = WindowFont();
    setFont(font);
    setWindowTitle(Caption(TitleText));
    lbl_Title->setText(windowTitle());
    lbl_Update->setText(Caption(UpdatingText));
    cmd_Yes->setText(Caption(YesText));
    cmd_No->setText(Caption(NoText));
    lbl_Caption->setText(Text);
    // Three cases: a plain notice, an update that the package manager handles (shown as a notice
    // with the longer delay), or a real offer with Yes and No.
    if (UpdateUrl.isEmpty()) {
        Timer_Close.setInterval(NoticeDelay());
    } else if (UpdatedByPackageManager(ProgramPath)) {
        // Nothing to download here: the offer becomes a plain notice.
        lbl_Caption->setText(Caption(PackageUpdateText));
        Timer_Close.setInterval(UpdateOfferDelay());
    } else {
        Timer_Close.setInterval(UpdateOfferDelay());
        cmd_Yes->show();
        cmd_No->show();
    }

    // The first placement uses the widget size, because frameGeometry is not yet framed before
    // show.
    PlaceInStack();
    show();
    raise();
    // The window manager adds its frame only once the window is mapped; place
    // the notice again with the real frame size.
    PlaceInStack();
    // The frame can arrive even later than show, so the notice is placed once more after 150 ms.
    QTimer::singleShot(150, this, &Tfrm_Message::PlaceInStack);
    Timer_Close.start();
    Timer_Mouse.start();
}

void Tfrm_Message::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // The caption band is 21 pixels high, because it covers the top border as well as the 20-pixel
    // caption.
    painter.fillRect(QRect(0, 0, width(), kBorder + kCaptionHeight), QColor(0x2F, 0x6E, 0xB5));
    painter.setPen(QColor(0x5F, 0x84, 0xAA));
    // A one-pixel outline of rect() would reach one pixel past the right and bottom edges;
    // shrinking by one keeps it inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Tfrm_Message::PlaceInStack()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen an 800 by 600 area is assumed.
    const QRect workArea = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    QSize frame = frameGeometry().size();
    // A frame shorter than the client height means the window manager has not framed the window
    // yet, so the bare widget size is used.
    if (frame.height() < kClientHeight)
        frame = size();
    const QPoint place = StackPosition(workArea, frame, StackIndex);
    if (pos() != place)
        move(place);
}

bool Tfrm_Message::MouseOver() const
{
    return isVisible() && frameGeometry().contains(QCursor::pos());
}

void Tfrm_Message::Timer_MouseTimer()
{
    // cmd_YesClick stopped the close timer, so while the download runs the notice stays open.
    if (download_ && download_->IsRunning())
        return; // a running download keeps the window open
    // Hovering stops the close timer, and leaving starts it again with the full delay, not the
    // time that was left.
    if (MouseOver())
        Timer_Close.stop();
    else if (!Timer_Close.isActive())
        Timer_Close.start();
}

void Tfrm_Message::cmd_NoClick()
{
    close();
}

void Tfrm_Message::cmd_YesClick()
{
    // This switches to the download view: the text panel and buttons hide and the progress
    // controls start at 0.
    lbl_Caption->clear();
    pnl_Caption->hide();
    cmd_Yes->hide();
    cmd_No->hide();
    lbl_Update->show();
    lbl_Percent->setText(QStringLiteral("0%"));
    lbl_Percent->show();
    pb_Download->setValue(0);
    pb_Download->show();
    Timer_Close.stop();
    repaint();

    // The download object is created on first use, parented to the notice so it is deleted with
    // it, and its signals are connected only once.
    if (!download_) {
        download_ = new UpdateDownload(this);
        connect(download_, &UpdateDownload::Progress, this, &Tfrm_Message::ShowProgress);
        connect(download_, &UpdateDownload::Finished, this,
            [this](bool ok, const QString &) { DownloadFinished(ok); });
    }
    const QString target = UpdateCopyPath(ProgramPath);
    download_->Start(QUrl(UpdateUrl), UpdateVersion, target, NetworkProxyFor(Proxy));
}

void Tfrm_Message::ShowProgress(qint64 received, qint64 total)
{
    // Example: 512 of 2048 bytes gives 25; an unknown or zero total gives 0, and qBound keeps an
    // overrun at 100.
    const int percent
        = total > 0 ? static_cast<int>(qBound(qint64(0), received * 100 / total, qint64(100))) : 0;
    pb_Download->setValue(percent);
    lbl_Percent->setText(QString::number(percent) + QLatin1Char('%'));
}

void Tfrm_Message::DownloadFinished(bool ok)
{
    if (ok) {
        pb_Download->setValue(100);
        lbl_Percent->setText(QStringLiteral("100%"));
        // On success control passes to the UI service's restart; the notice itself is not closed
        // here.
        Ui().RestartIntoUpdate();
        return;
    }
    pb_Download->hide();
    lbl_Update->hide();
    lbl_Percent->hide();
    pnl_Caption->show();
    // The caption shows the download's own refusal reason, or the network error text if no
    // download object exists.
    lbl_Caption->setText(RefusalText(download_ ? download_->Refusal() : UpdateRefusal::Network));
    // The close timer is restarted with its current interval, so the failure notice closes itself
    // like any other.
    Timer_Close.start();
}

Tfrm_Message *ShowNoticeIn(TMessageFrmList &list, QObject *owner, const QString &text,
    const QString &updateUrl, const DownloadProxy &proxy, const QString &updateVersion)
{
    auto *notice = new Tfrm_Message;
    notice->Text = text;
    notice->UpdateUrl = updateUrl;
    notice->UpdateVersion = updateVersion;
    notice->Proxy = proxy;
    notice->Owner = owner;
    // Removal is wired only when there is an owner. The connection is queued, so the list changes
    // after Closed has been delivered, and the QPointer skips a notice that is deleted first. The
    // list is captured by reference, so it must outlive the owner's connection.
    if (owner) {
        QObject::connect(
            notice, &TPopupWindow::Closed, owner,
            [&list, popup = QPointer<TPopupWindow>(notice)] {
                if (popup)
                    list.Remove(popup);
            },
            Qt::QueuedConnection);
    }
    // The index that Add returns is set before ShowPopup because PlaceInStack reads StackIndex.
    notice->StackIndex = list.Add(notice);
    notice->ShowPopup();
    return notice;
}

} // namespace pintaro
