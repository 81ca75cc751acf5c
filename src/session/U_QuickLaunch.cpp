/*
 * Builds and runs the frameless quick launch panel. The constructor stacks TQuickRow widgets
 * through AddRow, and each row is wired to a tray menu action looked up by object name. A click
 * triggers that action and, for every row but settings, closes the panel. Hover is shared:
 * entering a row first clears all rows and the close button, and a move the panel itself receives
 * clears them again, once, guarded by HoverCleared.
 */
#include "session/U_QuickLaunch.h"

#include "foundation/Settings.h"
#include "session/AppContext.h"
#include "session/U_Main.h"
#include "session/U_SkinPictures.h"
#include "session/U_TrayMenu.h"

#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

namespace {

    constexpr TBiText WwwRow { u"查看我的导航", u"View My Navigation" };
    constexpr TBiText BriefRow { u"查看我的收藏", u"View My BookMark" };
    constexpr TBiText NoteRow { u"查看我的便签", u"View My Note" };
    constexpr TBiText PendingRow { u"查看我的提醒", u"View My Remind" };
    constexpr TBiText ChatRow { u"聊天", u"Chat" };
    constexpr TBiText UploadRow { u"上传本地收藏夹", u"Upload local favorites" };
    constexpr TBiText DownloadRow { u"下载导航到收藏夹", u"Export favorites" };
    constexpr TBiText SetupRow { u"设置", u"Setting" };
    constexpr TBiText DontOpenCaption { u"下次打开不启动快速通道", u"Don't Open QuickLaunch" };
    // Header height in pixels; both the painted title band and the spacing below the header row
    // derive from it.
    constexpr int kHeader = 30;
    constexpr int kCorner = 13;
    constexpr int kSetupIcon = 12;

    // A separator: a grey line with a white one below.
    QWidget *Separator(QWidget *parent)
    {
        auto *line = new QWidget(parent);
        line->setFixedHeight(2);
        line->setStyleSheet(QStringLiteral(
            "border-top: 1px solid #B8B8B8; border-bottom: 1px solid white; margin: 0 6px;"));
        line->setAttribute(Qt::WA_StyledBackground);
        return line;
    }

    // Hovered captions are bold, 11 point and green, normal ones 9 point and black; the row's
    // fixed height of 23 keeps the larger font from moving the rows.
    void SetCaptionLook(QLabel *label, bool hover)
    {
        QFont font = label->font();
        font.setBold(hover);
        font.setPointSize(hover ? 11 : 9);
        label->setFont(font);
        label->setStyleSheet(
            hover ? QStringLiteral("color: #669933;") : QStringLiteral("color: black;"));
    }

} // namespace

TQuickRow::TQuickRow(QWidget *parent, int icon, const QString &caption)
    : QWidget(parent)
{
    setFixedHeight(23);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(11, 0, 4, 0);
    row->setSpacing(16);
    auto *picture = new QLabel(this);
    picture->setPixmap(MenuIcon(icon).pixmap(16, 16));
    picture->setFixedSize(16, 16);
    Caption = new QLabel(caption, this);
    row->addWidget(picture);
    row->addWidget(Caption, 1);
    SetCaptionLook(Caption, false);
}

void TQuickRow::ShowHover(bool hover)
{
    m_hover = hover;
    SetCaptionLook(Caption, hover);
    update();
}

// OnHover runs first because the panel's handler clears every row, this one included;
// ShowHover(true) afterwards leaves only this row lit.
void TQuickRow::enterEvent(QEnterEvent *)
{
    if (OnHover)
        OnHover();
    ShowHover(true);
}

void TQuickRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A click counts only when the left button is released inside the row, so pressing here and
    // releasing elsewhere runs nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && OnClick)
        OnClick();
}

void TQuickRow::paintEvent(QPaintEvent *)
{
    if (!m_hover)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient strip(0, 0, 0, height());
    strip.setColorAt(0, QColor(0xf4, 0xfa, 0xe8));
    strip.setColorAt(1, QColor(0xdc, 0xee, 0xc4));
    painter.setPen(QColor(0xa8, 0xcc, 0x80));
    painter.setBrush(strip);
    // The half-pixel inset keeps the 1-pixel antialiased border on whole pixels instead of
    // smearing it over two.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

Tfrm_QuickLaunch::Tfrm_QuickLaunch(Tfrm_Main &main)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , m_main(main)
{
    setObjectName(QStringLiteral("frm_QuickLaunch"));
    // Closing only hides the panel; the open-quick-launch command deletes the previous panel when
    // it makes a new one.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QString::fromUtf16(QuickLaunchTitle.Zh)); // the same in both languages
    setMouseTracking(true);
    auto text = [&main](const TBiText &pair) { return main.Context.Text(pair); };

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(5, 4, 6, 8);
    page->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(27, 0, 0, 0);
    lbl_Brand = new QLabel(QStringLiteral("Pintaro"), this);
    lbl_Brand->setObjectName(QStringLiteral("Label1"));
    QFont bold = lbl_Brand->font();
    bold.setBold(true);
    lbl_Brand->setFont(bold);
    lbl_Title = new QLabel(text(QuickLaunchTitle), this);
    for (QLabel *label : { lbl_Brand, lbl_Title }) {
        label->setStyleSheet(QStringLiteral("color: white;"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents); // drags the panel
    }
    img_Close = new TPictureButton(this);
    img_Close->setObjectName(QStringLiteral("img_Close"));
    const qreal ratio = devicePixelRatioF();
    img_Close->SetPictures(ClosePicture(0, 16, ratio), ClosePicture(1, 16, ratio));
    img_Close->OnClick = [this] { close(); };
    header->addWidget(lbl_Brand);
    header->addSpacing(6);
    header->addWidget(lbl_Title);
    header->addStretch();
    header->addWidget(img_Close);
    page->addLayout(header);
    // 30 - 16 leaves 14 pixels between the header row and the first row.
    page->addSpacing(kHeader - 16);

    // AddRow accepts a null action: such a row only closes the panel when clicked.
    lbl_WWW = AddRow(page, 1, WwwRow, main.TrayMenu().Entry(u"N_MyWWW"), true);
    lbl_Brief = AddRow(page, 2, BriefRow, main.TrayMenu().Entry(u"N_MyBrief"), true);
    lbl_Note = AddRow(page, 6, NoteRow, main.TrayMenu().Entry(u"N_MyNote"), true);
    lbl_Pending = AddRow(page, 9, PendingRow, main.TrayMenu().Entry(u"N_MyPending"), true);
    lbl_Chat = AddRow(page, 3, ChatRow, main.TrayMenu().Entry(u"N_Chat"), true);
    page->addSpacing(4);
    page->addWidget(Separator(this));
    page->addSpacing(4);
    lbl_Upload = AddRow(page, 0, UploadRow, main.TrayMenu().Entry(u"N_Import"), true);
    lbl_Download = AddRow(page, 7, DownloadRow, main.TrayMenu().Entry(u"N_DowntoLocalWWW"), true);
    page->addSpacing(4);
    page->addWidget(Separator(this));
    page->addSpacing(4);
    // The settings row passes false, so the panel stays open while the settings are shown.
    lbl_Setup = AddRow(page, kSetupIcon, SetupRow, main.TrayMenu().Entry(u"N_Set"), false);
    page->addStretch();
    chk_OpenQuickLaunch = new QCheckBox(text(DontOpenCaption), this);
    chk_OpenQuickLaunch->setObjectName(QStringLiteral("chk_OpenQuickLaunch"));
    chk_OpenQuickLaunch->setStyleSheet(QStringLiteral("background: #EEEEEE;"));
    auto *checkRow = new QHBoxLayout;
    checkRow->setContentsMargins(13, 0, 0, 0);
    checkRow->addWidget(chk_OpenQuickLaunch);
    checkRow->addStretch();
    page->addLayout(checkRow);
    // The choice is written the moment the box toggles, not when the panel closes; a checked box
    // stores true under NotOpenQuickLaunch, the value the settings dialog inverts for its own box.
    connect(chk_OpenQuickLaunch, &QCheckBox::toggled, this, [this](bool checked) {
        m_main.Context.Settings.WriteBool(settings::NotOpenQuickLaunch, checked);
    });

    // The panel is never smaller than 206 by 334 and cannot be resized; the mask below is computed
    // from this rect, so the size has to be final first.
    setFixedSize(sizeHint().expandedTo(QSize(206, 334)));
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), kCorner, kCorner);
    // The mask is a pixel region, so outside the rounded rectangle of radius 13 the window neither
    // paints nor takes clicks.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TQuickRow *Tfrm_QuickLaunch::AddRow(
    QVBoxLayout *layout, int icon, const TBiText &caption, QAction *command, bool closes)
{
    auto *row = new TQuickRow(this, icon, m_main.Context.Text(caption));
    // ClearHover sets HoverCleared to true; setting it back to false records that a row is now
    // lit, so the next move the panel receives clears it.
    row->OnHover = [this] {
        ClearHover();
        HoverCleared = false;
    };
    row->OnClick = [this, command, closes] {
        if (command)
            command->trigger();
        if (closes)
            close();
    };
    layout->addWidget(row);
    // Nine pixels follow every row, including the last one before each separator.
    layout->addSpacing(9);
    return row;
}

QList<TQuickRow *> Tfrm_QuickLaunch::Rows() const
{
    return { lbl_WWW, lbl_Brief, lbl_Note, lbl_Pending, lbl_Chat, lbl_Upload, lbl_Download,
        lbl_Setup };
}

void Tfrm_QuickLaunch::ClearHover()
{
    for (TQuickRow *row : Rows())
        row->ShowHover(false);
    img_Close->ShowHover(false);
    HoverCleared = true;
}

void Tfrm_QuickLaunch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient body(0, 0, 0, height());
    body.setColorAt(0, QColor(0xf8, 0xfb, 0xff));
    body.setColorAt(1, QColor(0xe4, 0xec, 0xf6));
    painter.fillRect(rect(), body);
    QLinearGradient head(0, 0, 0, kHeader);
    head.setColorAt(0, QColor(0x4a, 0x90, 0xdc));
    head.setColorAt(1, QColor(0x1f, 0x5a, 0xa6));
    painter.fillRect(QRect(0, 0, width(), kHeader), head);
    // The bottom 30-pixel band uses the same grey as the checkbox's background, so the check row
    // reads as one strip.
    painter.fillRect(QRect(0, height() - 30, width(), 30), QColor(0xEE, 0xEE, 0xEE));
}

void Tfrm_QuickLaunch::mousePressEvent(QMouseEvent *event)
{
    m_dragging = event->button() == Qt::LeftButton;
    m_dragStart = event->position().toPoint();
}

void Tfrm_QuickLaunch::mouseMoveEvent(QMouseEvent *event)
{
    // Any move the panel itself receives ends row hover, and HoverCleared limits that to one clear
    // per hover.
    if (!HoverCleared)
        ClearHover();
    // Moving by the pointer's offset from the press point keeps that point under the pointer:
    // pressed at (40, 10) and now at (45, 12), the panel moves 5 right and 2 down.
    if (m_dragging)
        move(pos() + event->position().toPoint() - m_dragStart);
}

void Tfrm_QuickLaunch::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

} // namespace pintaro
