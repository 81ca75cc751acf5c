#include "collect/U_Collected.h"

#include "collect/CollectChecks.h"
#include "collect/CollectTexts.h"
#include "collect/FriendTree.h"
#include "collect/ItemKind.h"
#include "collect/MSGBind.h"
#include "collect/PageDetect.h"
#include "collect/PictureUpload.h"
#include "collect/ScreenFit.h"
#include "collect/SiteInfo.h"
#include "collect/U_Bind.h"
#include "collect/U_CollectWidgets.h"
#include "collect/U_GroupOper.h"
#include "foundation/RegEdit.h"
#include "foundation/LocalTime.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "link/CommunicateThread.h"
#include "session/AppContext.h"
#include "session/Commands.h"
#include "session/U_PlainText.h"
#include "session/Roster.h"
#include "session/ServiceClock.h"
#include "session/U_Texts.h"
#include "session/UiServices.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QShortcut>
#include <QtGui/QTextList>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <limits>

namespace pintaro {

using namespace Qt::StringLiterals;
namespace ct = collecttext;

namespace {

    constexpr int WidthDesign = 609;
    constexpr int HeightWithFriends = 550;
    constexpr int HeightWithoutFriends = 377;
    constexpr int GridColumns = 4; // group names; their ids travel in the cells
    constexpr int GroupIdRole = Qt::UserRole + 1;
    constexpr int JidRole = Qt::UserRole + 2;
    constexpr int FriendRole = Qt::UserRole + 3;
    // Where the user left the dialog, "x,y" in desktop coordinates.
    const QString PlaceSetting = QStringLiteral("CollectDialogPlace");

    // The colours of the note's format bar.
    struct NoteColour
    {
        QRgb Rgb;
        TBiText Name;
    };
    constexpr NoteColour NoteColours[] = {
        { 0x000000, { u"黑色", u"Black" } },
        { 0xCC0000, { u"红色", u"Red" } },
        { 0xE69138, { u"橙色", u"Orange" } },
        { 0x38761D, { u"绿色", u"Green" } },
        { 0x0B5394, { u"蓝色", u"Blue" } },
        { 0x674EA7, { u"紫色", u"Purple" } },
        { 0x666666, { u"灰色", u"Grey" } },
    };
    constexpr TBiText BoldHint { u"粗体 (Ctrl+B)", u"Bold (Ctrl+B)" };
    constexpr TBiText ItalicHint { u"斜体 (Ctrl+I)", u"Italic (Ctrl+I)" };
    constexpr TBiText UnderlineHint { u"下划线 (Ctrl+U)", u"Underline (Ctrl+U)" };
    constexpr TBiText ColourHint { u"文字颜色", u"Text colour" };
    constexpr TBiText ListHint { u"项目列表", u"Bulleted list" };

    // The reminder page is on the user's own time zone, and on the
    // service's clock, which fires the reminders: not on a computer clock
    // that may be off. The times go to the service as seconds.
    QDate Today()
    {
        return ServiceClock().NowUtc().toLocalTime().date();
    }

    int CurrentHour()
    {
        return ServiceClock().NowUtc().toLocalTime().time().hour();
    }

    QLabel *Caption(QWidget *parent)
    {
        return new QLabel(parent);
    }

    // The note editor's right-click menu.
    struct EditorMenuText
    {
        TBiText Text;
    };

} // namespace

Tfrm_Collected::Tfrm_Collected(TAppContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , Context(context)
    , Actions(context.Hub, context.Self, context.Language.Type)
{
    setObjectName(u"Tfrm_Collected"_s);
    Actions.Owner = this;
    Actions.GroupsChanged = [this](int) { FillGrids(); };
    Actions.Confirmed
        = [&context](const TSavedItem &item) { IndexSavedItem(context.Hub, item); };
    Detect = [] { DetectCurrentPage(QString()); };
    ScreenArea = [](const QPoint &near) {
        QScreen *screen = QGuiApplication::screenAt(near);
        if (!screen)
            screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    };
    setFont(WindowFont());
    setWindowOpacity(235.0 / 255.0);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(PanelColour));
    p.setColor(QPalette::WindowText, QColor::fromRgb(LabelColour));
    setPalette(p);
    // The default grey of a disabled caption all but vanishes on the blue.
    setStyleSheet(u"QCheckBox:disabled, QRadioButton:disabled, QLabel:disabled"
                  " { color: #6B7B8F; }"_s);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(2);
    m_header = BuildHeader();
    layout->addWidget(m_header);
    PageControl = new QTabWidget(this);
    PageControl->setDocumentMode(true);
    PageControl->setStyleSheet(u"QTabBar::tab:selected { color: #003366; font-weight: bold; }"_s);
    PageControl->addTab(BuildBookmarkPage(Brief, PageBrief), QString());
    PageControl->addTab(BuildBookmarkPage(Www, PageWww), QString());
    PageControl->addTab(BuildNotePage(), QString());
    PageControl->addTab(BuildRecommendPage(), QString());
    PageControl->addTab(BuildReminderPage(), QString());
    PageControl->addTab(BuildPicturePage(), QString());
    // On a small screen (or at a large scale) the window keeps to the
    // screen and the pages scroll instead of running off its edge.
    m_pages = new QScrollArea(this);
    m_pages->setFrameShape(QFrame::NoFrame);
    m_pages->setWidgetResizable(true);
    m_pages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pages->setFocusPolicy(Qt::NoFocus);
    m_pages->setWidget(PageControl);
    m_pages->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_pages, 1);
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int page) {
        if (!m_selectingFromCode)
            PageSwitched(page);
        m_previousPage = page;
    });
    SetTabOrder();
    for (const QKeySequence &keys :
        { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) }) {
        auto *save = new QShortcut(keys, this);
        connect(save, &QShortcut::activated, this, &Tfrm_Collected::SaveFromKeyboard);
    }
    SetCaptions();
    AdjustHeight();
    // A line edit cuts a longer paste at 32,767 characters without a word;
    // the checks before saving say what is too long instead.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->setMaxLength(std::numeric_limits<int>::max());
}

Tfrm_Collected::~Tfrm_Collected() = default;

QString Tfrm_Collected::Text(const TBiText &text) const
{
    return Context.Text(text);
}

void Tfrm_Collected::Notice(const TBiText &text) const
{
    Ui().ShowNotice(Text(text));
}

// ---------------------------------------------------------------------------
// Building the pages

QWidget *Tfrm_Collected::BuildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(4, 2, 4, 2);
    Label19 = new QLabel(header);
    QFont bold = Label19->font();
    bold.setBold(true);
    Label19->setFont(bold);
    Label14 = new TLinkLabel(header);
    Label14->OnClick = [this] {
        if (Context.Session)
            Context.Session->OpenMyPintaro();
        CloseDialog();
    };
    Label21 = new TLinkLabel(header);
    Label21->OnClick = [this] {
        Ui().OpenUrl(Service().WebSiteUrl + u"dig"_s);
        CloseDialog();
    };
    Label20 = new TLinkLabel(header, false);
    Label20->setText(u" - "_s);
    Label20->OnClick = [this] { showMinimized(); };
    Label18 = new TLinkLabel(header, false);
    Label18->OnClick = [this] { CloseDialog(); };
    row->addWidget(Label19);
    row->addStretch(1);
    row->addWidget(Label14);
    row->addSpacing(8);
    row->addWidget(Label21);
    row->addSpacing(12);
    row->addWidget(Label20);
    row->addWidget(Label18);
    return header;
}

QTableWidget *Tfrm_Collected::BuildGrid(Page page)
{
    auto *grid = new QTableWidget(1, GridColumns, this);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setShowGrid(false);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setMouseTracking(true);
    grid->setCursor(Qt::PointingHandCursor);
    grid->setMinimumHeight(80);
    grid->setStyleSheet(u"QTableWidget { background: white; color: #003366; }"
                        " QTableWidget::item:selected { background: #6699CC; color: white; }"
                        " QTableWidget:focus { border: 1px solid #0066CC; }"
                        " QTableWidget::item:focus { border: 1px dotted #003366; }"_s);
    // Tab leaves the grid for the next control; the arrows move between
    // groups, Enter or Space saves into the current one (eventFilter).
    grid->setTabKeyNavigation(false);
    grid->setFocusPolicy(Qt::StrongFocus);
    grid->installEventFilter(this);
    connect(grid, &QTableWidget::cellEntered, grid,
        [grid](int row, int column) { grid->setCurrentCell(row, column); });
    connect(grid, &QTableWidget::cellClicked, this,
        [this, page](int row, int column) { GridCellClicked(page, row, column); });
    return grid;
}

QWidget *Tfrm_Collected::BuildShareBlock(TShareBlock &share, bool withCopyOnly)
{
    auto *block = new QWidget(this);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    share.SendTo = new QLineEdit(block);
    share.Toggle = new QPushButton(block);
    row->addWidget(share.SendTo, 1);
    row->addWidget(share.Toggle);
    column->addLayout(row);
    share.Panel = new QWidget(block);
    auto *panelRow = new QHBoxLayout(share.Panel);
    panelRow->setContentsMargins(0, 0, 0, 0);
    share.Tree = new QTreeWidget(share.Panel);
    share.Tree->setHeaderHidden(true);
    share.Tree->setMinimumHeight(120);
    panelRow->addWidget(share.Tree, 1);
    if (withCopyOnly) {
        share.CopyOnly = new QPushButton(share.Panel);
        panelRow->addWidget(share.CopyOnly, 0, Qt::AlignBottom);
    }
    share.Panel->hide();
    column->addWidget(share.Panel, 1);
    TShareBlock *shareBlock = &share;
    connect(share.Toggle, &QPushButton::clicked, this,
        [this, shareBlock] { ToggleFriendList(*shareBlock); });
    connect(share.Tree, &QTreeWidget::itemChanged, this,
        [this, shareBlock](QTreeWidgetItem *, int) { UpdateRecipients(*shareBlock); });
    return block;
}

QWidget *Tfrm_Collected::BuildBookmarkPage(TBookmarkPage &page, Page index)
{
    auto *widget = new QWidget(this);
    auto *form = new QGridLayout(widget);
    form->setContentsMargins(6, 6, 6, 6);
    form->setVerticalSpacing(4);
    page.Pub = new QRadioButton(widget);
    page.Pri = new QRadioButton(widget);
    page.Pub->setChecked(true);
    auto *privacy = new QHBoxLayout;
    privacy->addWidget(page.Pub);
    privacy->addWidget(page.Pri);
    privacy->addStretch(1);
    form->addLayout(privacy, 0, 1);
    page.Name = new QLineEdit(widget);
    page.Url = new QLineEdit(widget);
    page.Tag = new QLineEdit(widget);
    const struct
    {
        int Row;
        QWidget *Field;
    } rows[] = { { 1, page.Name }, { 2, page.Url }, { 3, page.Tag } };
    for (const auto &r : rows) {
        auto *label = Caption(widget);
        label->setObjectName(u"caption%1"_s.arg(r.Row));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form->addWidget(label, r.Row, 0);
        form->addWidget(r.Field, r.Row, 1);
    }
    form->addWidget(BuildShareBlock(page.Share, true), 4, 1);
    auto *gridHead = new QHBoxLayout;
    page.GridCaption = Caption(widget);
    page.AddGroup = new TLinkLabel(widget);
    page.AddGroup->OnClick = [this] { AddGroupClick(); };
    gridHead->addWidget(page.GridCaption);
    gridHead->addStretch(1);
    gridHead->addWidget(page.AddGroup);
    form->addLayout(gridHead, 5, 0, 1, 2);
    page.Grid = BuildGrid(index);
    form->addWidget(page.Grid, 6, 0, 1, 2);
    form->setRowStretch(4, 3);
    form->setRowStretch(6, 2);
    form->setColumnStretch(1, 1);

    const Page kind = index;
    connect(
        page.Share.CopyOnly, &QPushButton::clicked, this, [this, kind] { CopyOnlyClick(kind); });
    connect(page.Name, &QLineEdit::textEdited, this,
        [&page](const QString &text) { SiteInfo().Title = text.trimmed(); });
    return widget;
}

QWidget *Tfrm_Collected::BuildNotePage()
{
    auto *widget = new QWidget(this);
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(6, 6, 6, 6);
    auto *privacy = new QHBoxLayout;
    rbtn_Note_Pub = new QRadioButton(widget);
    rbtn_Note_Pri = new QRadioButton(widget);
    rbtn_Note_Pri->setChecked(true);
    privacy->addWidget(rbtn_Note_Pub);
    privacy->addWidget(rbtn_Note_Pri);
    privacy->addStretch(1);
    column->addLayout(privacy);
    column->addWidget(BuildFormatBar(widget));
    WB = new QTextEdit(widget);
    WB->setAcceptRichText(true);
    // A friend's note comes here with its markup: it names no file or
    // address that the editor would then read.
    RefuseResources(WB);
    WB->setTabChangesFocus(true);
    WB->setContextMenuPolicy(Qt::CustomContextMenu);
    WB->setMinimumHeight(90);
    connect(WB, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(WB);
        const auto add = [&](const TBiText &text, auto action) {
            connect(menu.addAction(Text(text)), &QAction::triggered, WB, action);
        };
        add({ u"撤销(&U)", u"&Undo" }, [this] { WB->undo(); });
        menu.addSeparator();
        add({ u"剪切(&T)", u"Cu&t" }, [this] { WB->cut(); });
        add({ u"复制(&C)", u"&Copy" }, [this] { WB->copy(); });
        add({ u"粘贴(&P)", u"&Paste" }, [this] { WB->paste(); });
        add({ u"删除(&D)", u"&Delete" }, [this] {
            WB->selectAll();
            WB->textCursor().removeSelectedText();
        });
        menu.addSeparator();
        add({ u"全选(&A)", u"Select &All" }, [this] { WB->selectAll(); });
        menu.exec(WB->mapToGlobal(at));
    });
    column->addWidget(WB, 2);
    const struct
    {
        QKeyCombination Keys;
        QToolButton *Button;
    } shortcuts[] = { { Qt::CTRL | Qt::Key_B, btn_Bold }, { Qt::CTRL | Qt::Key_I, btn_Italic },
        { Qt::CTRL | Qt::Key_U, btn_Underline } };
    for (const auto &s : shortcuts) {
        auto *shortcut = new QShortcut(QKeySequence(s.Keys), WB);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, s.Button, &QToolButton::click);
    }
    connect(WB, &QTextEdit::currentCharFormatChanged, this, &Tfrm_Collected::UpdateFormatBar);
    connect(WB, &QTextEdit::cursorPositionChanged, this, &Tfrm_Collected::UpdateFormatBar);
    auto *tagRow = new QHBoxLayout;
    auto *tagLabel = Caption(widget);
    tagLabel->setObjectName(u"noteTagCaption"_s);
    Edt_Note_Tag = new QLineEdit(widget);
    tagRow->addWidget(tagLabel);
    tagRow->addWidget(Edt_Note_Tag, 1);
    column->addLayout(tagRow);
    column->addWidget(BuildShareBlock(NoteShare, true), 2);
    auto *buttons = new QHBoxLayout;
    btn_OK = new QPushButton(widget);
    btn_Cancel = new QPushButton(widget);
    buttons->addStretch(1);
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    column->addLayout(buttons);
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_Collected::NoteSaveClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_Collected::CloseDialog);
    connect(NoteShare.CopyOnly, &QPushButton::clicked, this, &Tfrm_Collected::NoteCopyOnlyClick);
    return widget;
}

QWidget *Tfrm_Collected::BuildFormatBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const auto button = [&](const QString &face, auto style) {
        auto *b = new QToolButton(bar);
        b->setText(face);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::TabFocus);
        QFont f = b->font();
        style(f);
        b->setFont(f);
        row->addWidget(b);
        return b;
    };
    btn_Bold = button(u"B"_s, [](QFont &f) { f.setBold(true); });
    btn_Italic = button(u"I"_s, [](QFont &f) { f.setItalic(true); });
    btn_Underline = button(u"U"_s, [](QFont &f) { f.setUnderline(true); });
    btn_Colour = button(u"A"_s, [](QFont &f) { f.setBold(true); });
    btn_List = button(u"\u2022\u2261"_s, [](QFont &) { });
    for (QToolButton *b : { btn_Bold, btn_Italic, btn_Underline, btn_List })
        b->setCheckable(true);
    row->addStretch(1);

    // The buttons act on the selection, or on what is typed next.
    const auto merge = [this](const std::function<void(QTextCharFormat &)> &change) {
        QTextCharFormat format;
        change(format);
        WB->mergeCurrentCharFormat(format);
        WB->setFocus(Qt::OtherFocusReason);
    };
    connect(btn_Bold, &QToolButton::clicked, this, [merge](bool on) {
        merge([on](QTextCharFormat &f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    });
    connect(btn_Italic, &QToolButton::clicked, this,
        [merge](bool on) { merge([on](QTextCharFormat &f) { f.setFontItalic(on); }); });
    connect(btn_Underline, &QToolButton::clicked, this,
        [merge](bool on) { merge([on](QTextCharFormat &f) { f.setFontUnderline(on); }); });
    connect(btn_List, &QToolButton::clicked, this, &Tfrm_Collected::ToggleNoteList);

    auto *colours = new QMenu(btn_Colour);
    for (const NoteColour &c : NoteColours) {
        QPixmap swatch(12, 12);
        swatch.fill(QColor::fromRgb(c.Rgb));
        QAction *action = colours->addAction(QIcon(swatch), QString());
        action->setData(QVariant::fromValue(QColor::fromRgb(c.Rgb)));
        connect(action, &QAction::triggered, this,
            [this, rgb = c.Rgb] { SetNoteColour(QColor::fromRgb(rgb)); });
    }
    btn_Colour->setMenu(colours);
    btn_Colour->setPopupMode(QToolButton::InstantPopup);
    return bar;
}

void Tfrm_Collected::SetNoteColour(const QColor &colour)
{
    QTextCharFormat format;
    format.setForeground(colour);
    WB->mergeCurrentCharFormat(format);
    WB->setFocus(Qt::OtherFocusReason);
}

void Tfrm_Collected::ToggleNoteList()
{
    QTextCursor cursor = WB->textCursor();
    cursor.beginEditBlock();
    if (QTextList *list = cursor.currentList()) {
        // Out of the list: the block goes back to a plain paragraph.
        list->remove(cursor.block());
        QTextBlockFormat plain = cursor.blockFormat();
        plain.setIndent(0);
        cursor.setBlockFormat(plain);
    } else {
        cursor.createList(QTextListFormat::ListDisc);
    }
    cursor.endEditBlock();
    UpdateFormatBar();
    WB->setFocus(Qt::OtherFocusReason);
}

void Tfrm_Collected::UpdateFormatBar()
{
    const QTextCharFormat format = WB->currentCharFormat();
    btn_Bold->setChecked(format.fontWeight() >= QFont::Bold);
    btn_Italic->setChecked(format.fontItalic());
    btn_Underline->setChecked(format.fontUnderline());
    btn_List->setChecked(WB->textCursor().currentList() != nullptr);
}

QWidget *Tfrm_Collected::BuildRecommendPage()
{
    auto *widget = new QWidget(this);
    auto *form = new QGridLayout(widget);
    form->setContentsMargins(6, 6, 6, 6);
    Edt_Up_Name = new QLineEdit(widget);
    Edt_Up_Url = new QLineEdit(widget);
    Mmo_Up_Comment = new QPlainTextEdit(widget);
    Mmo_Up_Comment->setMaximumHeight(70);
    Mmo_Up_Comment->setTabChangesFocus(true);
    chk_SendMsgToMe = new QCheckBox(widget);
    chk_SendMsgToMe->setChecked(true);
    const struct
    {
        int Row;
        QWidget *Field;
        const char *Name;
    } rows[] = { { 0, Edt_Up_Name, "upName" }, { 1, Edt_Up_Url, "upUrl" },
        { 2, Mmo_Up_Comment, "upComment" } };
    for (const auto &r : rows) {
        auto *label = Caption(widget);
        label->setObjectName(QString::fromLatin1(r.Name) + u"Caption"_s);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        form->addWidget(label, r.Row, 0);
        form->addWidget(r.Field, r.Row, 1);
    }
    form->addWidget(chk_SendMsgToMe, 3, 1);
    Label16 = Caption(widget);
    form->addWidget(Label16, 4, 0, 1, 2);
    grid_Up = BuildGrid(PageUp);
    form->addWidget(grid_Up, 5, 0, 1, 2);
    form->setRowStretch(5, 1);
    form->setColumnStretch(1, 1);
    connect(Edt_Up_Name, &QLineEdit::textEdited, this,
        [this] { SiteInfo().Title = Brief.Name->text().trimmed(); });
    return widget;
}

QWidget *Tfrm_Collected::BuildReminderPage()
{
    auto *widget = new QWidget(this);
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(6, 6, 6, 6);
    auto *privacy = new QHBoxLayout;
    rbtn_WaitDeal_Pub = new QRadioButton(widget);
    rbtn_WaitDeal_Pri = new QRadioButton(widget);
    rbtn_WaitDeal_Pri->setChecked(true);
    privacy->addWidget(rbtn_WaitDeal_Pub);
    privacy->addWidget(rbtn_WaitDeal_Pri);
    privacy->addStretch(1);
    column->addLayout(privacy);
    memo_WD_Content = new QPlainTextEdit(widget);
    memo_WD_Content->setMaximumHeight(60);
    memo_WD_Content->setTabChangesFocus(true);
    column->addWidget(memo_WD_Content);
    auto *tagRow = new QHBoxLayout;
    auto *tagLabel = Caption(widget);
    tagLabel->setObjectName(u"reminderTagCaption"_s);
    edt_Keyword = new QLineEdit(widget);
    tagRow->addWidget(tagLabel);
    tagRow->addWidget(edt_Keyword, 1);
    column->addLayout(tagRow);

    auto *dueRow = new QHBoxLayout;
    auto *dueLabel = Caption(widget);
    dueLabel->setObjectName(u"dueCaption"_s);
    dtp_EndDate = new QDateEdit(widget);
    dtp_EndDate->setCalendarPopup(true);
    dtp_EndDate->setDisplayFormat(u"yyyy-MM-dd"_s);
    chkbx_None = new QCheckBox(widget);
    lbl_WD_Today = new TLinkLabel(widget);
    lbl_WD_Tomorrow = new TLinkLabel(widget);
    lbl_WD_AfterTomorrow = new TLinkLabel(widget);
    lbl_WD_NextWeekday = new TLinkLabel(widget);
    dueRow->addWidget(dueLabel);
    dueRow->addWidget(dtp_EndDate);
    dueRow->addWidget(chkbx_None);
    const TLinkLabel *quick[]
        = { lbl_WD_Today, lbl_WD_Tomorrow, lbl_WD_AfterTomorrow, lbl_WD_NextWeekday };
    for (int days = 0; days < 4; ++days) {
        auto *link = const_cast<TLinkLabel *>(quick[days]);
        link->OnClick = [this, days] { QuickDueDate(days); };
        dueRow->addWidget(link);
    }
    dueRow->addStretch(1);
    column->addLayout(dueRow);

    auto *alarmRow = new QHBoxLayout;
    auto *alarmLabel = Caption(widget);
    alarmLabel->setObjectName(u"alarmCaption"_s);
    dtp_Remind = new QDateEdit(widget);
    dtp_Remind->setCalendarPopup(true);
    dtp_Remind->setDisplayFormat(u"yyyy-MM-dd"_s);
    cmbx_Hour = new QComboBox(widget);
    cmbx_Min = new QComboBox(widget);
    for (int h = 0; h < 24; ++h)
        cmbx_Hour->addItem(u"%1"_s.arg(h, 2, 10, QChar(u'0')));
    for (int m = 0; m < 60; ++m)
        cmbx_Min->addItem(u"%1"_s.arg(m, 2, 10, QChar(u'0')));
    cmbx_Min->setCurrentIndex(59);
    alarmRow->addWidget(alarmLabel);
    alarmRow->addWidget(dtp_Remind);
    alarmRow->addWidget(cmbx_Hour);
    alarmRow->addWidget(new QLabel(u":"_s, widget));
    alarmRow->addWidget(cmbx_Min);
    alarmRow->addStretch(1);
    column->addLayout(alarmRow);

    auto *channelRow = new QHBoxLayout;
    auto *channelLabel = Caption(widget);
    channelLabel->setObjectName(u"channelCaption"_s);
    chk_WD_Chat = new QCheckBox(widget);
    chk_WD_Chat->setChecked(true);
    chk_WD_SortMessage = new QCheckBox(widget);
    chk_WD_SortMessage->setEnabled(false);
    lbl_WD_Band = new TLinkLabel(widget);
    lbl_WD_Band->setEnabled(false);
    lbl_WD_Band->OnClick = [this] { SmsLinkClick(); };
    channelRow->addWidget(channelLabel);
    channelRow->addWidget(chk_WD_Chat);
    channelRow->addWidget(chk_WD_SortMessage);
    channelRow->addWidget(lbl_WD_Band);
    channelRow->addStretch(1);
    column->addLayout(channelRow);
    column->addWidget(BuildShareBlock(WaitDealShare, false), 1);

    auto *buttons = new QHBoxLayout;
    btn_WD_Add = new QPushButton(widget);
    btn_WD_Cancel = new QPushButton(widget);
    buttons->addStretch(1);
    buttons->addWidget(btn_WD_Add);
    buttons->addWidget(btn_WD_Cancel);
    column->addLayout(buttons);
    connect(btn_WD_Add, &QPushButton::clicked, this, &Tfrm_Collected::ReminderAddClick);
    connect(btn_WD_Cancel, &QPushButton::clicked, this, &Tfrm_Collected::CloseDialog);
    connect(chkbx_None, &QCheckBox::toggled, this, &Tfrm_Collected::NoneToggled);
    return widget;
}

QWidget *Tfrm_Collected::BuildPicturePage()
{
    auto *widget = new QWidget(this);
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(6, 6, 6, 6);
    Img_Pic_Preview = new TPictureArea(widget);
    column->addWidget(Img_Pic_Preview);
    auto *pathRow = new QHBoxLayout;
    Edt_Pic_Path = new QLineEdit(widget);
    btn_Pic_Browse = new QPushButton(u"..."_s, widget);
    pathRow->addWidget(Edt_Pic_Path, 1);
    pathRow->addWidget(btn_Pic_Browse);
    Edt_Pic_Path->hide();
    btn_Pic_Browse->hide();
    column->addLayout(pathRow);
    column->addWidget(BuildShareBlock(PicShare, false), 1);
    auto *buttons = new QHBoxLayout;
    btn_Pic_SaveTo = new QPushButton(widget);
    btn_Pic_CopyToClipboard = new QPushButton(widget);
    btn_Pic_SendTo = new QPushButton(widget);
    Button6 = new QPushButton(widget);
    buttons->addWidget(btn_Pic_SaveTo);
    buttons->addWidget(btn_Pic_CopyToClipboard);
    buttons->addStretch(1);
    buttons->addWidget(btn_Pic_SendTo);
    buttons->addWidget(Button6);
    column->addLayout(buttons);
    connect(btn_Pic_SendTo, &QPushButton::clicked, this, &Tfrm_Collected::PictureSendClick);
    connect(Button6, &QPushButton::clicked, this, &Tfrm_Collected::PictureCancelClick);
    connect(btn_Pic_SaveTo, &QPushButton::clicked, this, [this] {
        if (Img_Pic_Preview->Picture().isNull())
            return;
        QString file = Ui().SaveFileName(Text(ct::SaveToFileHint), QString(), u"*.jpg"_s);
        if (file.isEmpty())
            return;
        if (QFileInfo(file).suffix().isEmpty())
            file += u".jpg"_s;
        if (!Img_Pic_Preview->Picture().save(file, "JPG"))
            Ui().ShowNotice(Text(ct::CaptureNotWritten) + file);
    });
    connect(btn_Pic_CopyToClipboard, &QPushButton::clicked, this, [this] {
        if (!Img_Pic_Preview->Picture().isNull())
            QGuiApplication::clipboard()->setPixmap(Img_Pic_Preview->Picture());
    });
    connect(btn_Pic_Browse, &QPushButton::clicked, this, [this] {
        const QString file = Ui().OpenFileName(
            QString(), QString(), u"(*.bmp,*.jpg,*.gif,*.png) (*.bmp *.jpg *.gif *.png)"_s);
        if (file.isEmpty())
            return;
        Edt_Pic_Path->setText(file);
        Img_Pic_Preview->SetPicture(QPixmap(file));
        PictureFile = file;
    });
    return widget;
}

void Tfrm_Collected::SetCaptions()
{
    setWindowTitle(Text(ct::WindowCaption));
    Actions.SetLanguage(Context.Language.Type);
    const TBiText tabs[] = { ct::TabBrief, ct::TabWww, ct::TabNote, ct::TabRecommend,
        ct::TabReminder, ct::TabPicture };
    for (int i = 0; i < 6; ++i)
        PageControl->setTabText(i, u"  "_s + Text(tabs[i]) + u"  "_s);
    Label19->setText(Text(ct::HeaderTitle));
    Label14->setText(Text(ct::MyPintaroLink));
    Label21->setText(Text(ct::HotListLink));
    Label20->setToolTip(Text(ct::MinimiseHint));
    Label18->setText(u" "_s + Text(ct::CloseLabel) + u" "_s);
    Label18->setToolTip(Text(ct::CloseHint));
    const QString placeholder = Text(ct::KeywordPlaceholder);
    for (TBookmarkPage *page : { &Brief, &Www }) {
        page->Pub->setText(Text(ct::Public));
        page->Pri->setText(Text(ct::Private));
        QWidget *form = page->Name->parentWidget();
        form->findChild<QLabel *>(u"caption1"_s)->setText(Text(ct::Name));
        form->findChild<QLabel *>(u"caption2"_s)->setText(Text(ct::Address));
        form->findChild<QLabel *>(u"caption3"_s)->setText(Text(ct::Keywords).trimmed());
        page->Tag->setPlaceholderText(placeholder);
        page->GridCaption->setText(Text(ct::GridCaption));
        page->AddGroup->setText(Text(ct::AddGroupLink));
    }
    for (TShareBlock *share : { &Brief.Share, &Www.Share, &NoteShare, &WaitDealShare, &PicShare }) {
        share->Toggle->setText(Text(ct::Share));
        if (share->CopyOnly)
            share->CopyOnly->setText(Text(ct::CopyOnly));
    }
    rbtn_Note_Pub->setText(Text(ct::Public));
    rbtn_Note_Pri->setText(Text(ct::Private));
    findChild<QLabel *>(u"noteTagCaption"_s)->setText(Text(ct::Keywords).trimmed());
    Edt_Note_Tag->setPlaceholderText(placeholder);
    btn_Bold->setToolTip(Text(BoldHint));
    btn_Italic->setToolTip(Text(ItalicHint));
    btn_Underline->setToolTip(Text(UnderlineHint));
    btn_Colour->setToolTip(Text(ColourHint));
    btn_List->setToolTip(Text(ListHint));
    const QList<QAction *> colourActions = btn_Colour->menu()->actions();
    for (qsizetype i = 0; i < colourActions.size() && i < qsizetype(std::size(NoteColours)); ++i)
        colourActions[i]->setText(Text(NoteColours[i].Name));
    btn_OK->setText(Text(ct::Save));
    btn_Cancel->setText(Text(ct::Cancel));

    findChild<QLabel *>(u"upNameCaption"_s)->setText(Text(ct::Name));
    findChild<QLabel *>(u"upUrlCaption"_s)->setText(Text(ct::Address));
    findChild<QLabel *>(u"upCommentCaption"_s)->setText(Text(ct::Summary));
    chk_SendMsgToMe->setText(Text(ct::NotifyComments));
    Label16->setText(Text(ct::GridCaption));

    rbtn_WaitDeal_Pub->setText(Text(ct::Public));
    rbtn_WaitDeal_Pri->setText(Text(ct::Private));
    findChild<QLabel *>(u"reminderTagCaption"_s)->setText(Text(ct::Keywords).trimmed());
    edt_Keyword->setPlaceholderText(placeholder);
    findChild<QLabel *>(u"dueCaption"_s)->setText(Text(ct::Maturity));
    findChild<QLabel *>(u"alarmCaption"_s)->setText(Text(ct::Remind));
    findChild<QLabel *>(u"channelCaption"_s)->setText(Text(ct::RemindWith));
    chkbx_None->setText(Text(ct::NoDue));
    lbl_WD_Today->setText(Text(ct::Today));
    lbl_WD_Tomorrow->setText(Text(ct::Tomorrow));
    lbl_WD_AfterTomorrow->setText(Text(ct::AfterTomorrow));
    lbl_WD_NextWeekday->setText(WeekdayLinkText(Today(), Context.Language.Type));
    chk_WD_Chat->setText(Text(ct::Chat));
    chk_WD_SortMessage->setText(Text(ct::ShortMessage));
    btn_WD_Add->setText(Text(ct::Add));
    btn_WD_Cancel->setText(Text(ct::ReminderCancel));
    UpdateSmsLink();

    btn_Pic_SendTo->setText(Text(ct::Send));
    Button6->setText(Text(ct::Cancel));
    btn_Pic_SaveTo->setText(Text(ct::SaveToFileHint));
    btn_Pic_SaveTo->setToolTip(Text(ct::SaveToFileHint));
    btn_Pic_CopyToClipboard->setText(Text(ct::ClipboardHint));
    btn_Pic_CopyToClipboard->setToolTip(Text(ct::ClipboardHint));
    Edt_Pic_Path->setPlaceholderText(Text(ct::Path));
}

// ---------------------------------------------------------------------------
// Grids and friend lists

void Tfrm_Collected::FillGrid(QTableWidget *grid, const TGroupList &groups)
{
    grid->clearContents();
    grid->setRowCount(1);
    for (int k = 0; k < groups.Count(); ++k) {
        const TGroup &group = *groups.At(k);
        if (k / GridColumns >= grid->rowCount())
            grid->setRowCount(grid->rowCount() + 1);
        auto *cell = new QTableWidgetItem(group.DisplayName());
        cell->setData(GroupIdRole, group.GroupId);
        grid->setItem(k / GridColumns, k % GridColumns, cell);
    }
}

void Tfrm_Collected::FillGrids()
{
    if (!Context.Session)
        return;
    FillGrid(Brief.Grid, Context.Session->Brief);
    FillGrid(Www.Grid, Context.Session->Www);
    FillGrid(grid_Up, Context.Session->News);
}

void Tfrm_Collected::BuildFriendTree(QTreeWidget *tree)
{
    const QSignalBlocker quiet(tree);
    tree->clear();
    if (!Context.Session)
        return;
    for (const TFriendGroupNode &group :
        pintaro::BuildFriendTree(
            Context.Session->RosterGroups, Context.Session->Roster, Context.Language.Type)) {
        auto *top = new QTreeWidgetItem(tree, { group.Caption });
        top->setData(0, JidRole, u"0"_s);
        top->setFlags(top->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        top->setCheckState(0, Qt::Unchecked);
        for (const TFriendNode &f : group.Friends) {
            auto *child = new QTreeWidgetItem(top, { f.Caption });
            child->setData(0, JidRole, f.Jid);
            child->setData(0, FriendRole, 1);
            child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
            child->setCheckState(0, Qt::Unchecked);
        }
        top->setExpanded(true);
    }
}

void Tfrm_Collected::UpdateRecipients(TShareBlock &share)
{
    std::vector<TTickedFriend> friends;
    for (int g = 0; g < share.Tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem *top = share.Tree->topLevelItem(g);
        for (int c = 0; c < top->childCount(); ++c)
            friends.push_back({ top->child(c)->data(0, JidRole).toString(),
                top->child(c)->checkState(0) == Qt::Checked });
    }
    share.SendTo->setText(RecipientsText(friends));
}

void Tfrm_Collected::SetFriendListShown(TShareBlock &share, bool shown)
{
    if (shown)
        BuildFriendTree(share.Tree);
    share.Panel->setVisible(shown);
}

void Tfrm_Collected::ToggleFriendList(TShareBlock &share)
{
    const bool shown = !share.Panel->isVisible();
    FriendPanelHidden = !shown;
    SetFriendListShown(share, shown);
    AdjustHeight();
}

void Tfrm_Collected::RefreshFriendLists()
{
    for (TShareBlock *share : { &Brief.Share, &Www.Share, &NoteShare })
        BuildFriendTree(share->Tree);
}

TShareBlock *Tfrm_Collected::ShareOf(int page)
{
    switch (page) {
    case PageBrief:
        return &Brief.Share;
    case PageWww:
        return &Www.Share;
    case PageNote:
        return &NoteShare;
    case PageWaitDeal:
        return &WaitDealShare;
    case PagePic:
        return &PicShare;
    default:
        return nullptr;
    }
}

void Tfrm_Collected::SetTabOrder()
{
    // From the name down the page to the groups, then the privacy choice;
    // the hidden friend list is passed over until it is shown.
    for (TBookmarkPage *p : { &Brief, &Www }) {
        const QList<QWidget *> chain { p->Name, p->Url, p->Tag, p->Share.SendTo, p->Share.Toggle,
            p->Share.Tree, p->Share.CopyOnly, p->AddGroup, p->Grid, p->Pub, p->Pri };
        for (qsizetype i = 1; i < chain.size(); ++i)
            setTabOrder(chain[i - 1], chain[i]);
    }
}

QRect Tfrm_Collected::CurrentArea() const
{
    if (!ScreenArea)
        return {};
    if (isVisible())
        return ScreenArea(geometry().center());
    if (const auto saved = PlaceFromText(TRegEdit().ReadText(PlaceSetting)))
        return ScreenArea(*saved + QPoint(width() / 2, HeightWithoutFriends / 2));
    return ScreenArea(QCursor::pos());
}

void Tfrm_Collected::AdjustHeight()
{
    const int designed = FriendPanelHidden ? HeightWithoutFriends : HeightWithFriends;
    layout()->activate();
    // What the pages take without scrolling: more than designed where the
    // font is larger.
    const QMargins margins = layout()->contentsMargins();
    const int needed = margins.top() + margins.bottom() + layout()->spacing()
        + m_header->sizeHint().height() + PageControl->minimumSizeHint().height();
    QSize size(WidthDesign, std::max(designed, needed));
    const QRect area = CurrentArea();
    if (!area.isEmpty())
        size = size.boundedTo(area.size());
    setFixedSize(size);
    if (isVisible() && !area.isEmpty()) {
        const QPoint fitted = FitOnScreen(geometry(), area).topLeft();
        if (fitted != pos())
            move(fitted);
    }
}

void Tfrm_Collected::PlaceOnScreen()
{
    const QRect area = CurrentArea();
    if (area.isEmpty())
        return;
    // Where the user left it, else in the middle of the screen; on the
    // screen in either case.
    const auto saved = PlaceFromText(TRegEdit().ReadText(PlaceSetting));
    const QPoint wanted = saved ? *saved : area.center() - rect().center();
    move(FitOnScreen(QRect(wanted, size()), area).topLeft());
}

void Tfrm_Collected::SavePlace()
{
    const QString place = PlaceToText(pos());
    TRegEdit settings;
    if (settings.ReadText(PlaceSetting) != place)
        settings.WriteText(PlaceSetting, place);
}

QTableWidget *Tfrm_Collected::GridOf(int page) const
{
    switch (page) {
    case PageBrief:
        return Brief.Grid;
    case PageWww:
        return Www.Grid;
    case PageUp:
        return grid_Up;
    default:
        return nullptr;
    }
}

void Tfrm_Collected::FocusFirstField()
{
    const int page = CurrentPage();
    QWidget *target = nullptr;
    if (QTableWidget *grid = GridOf(page)) {
        QLineEdit *name = page == PageUp ? Edt_Up_Name : page == PageBrief ? Brief.Name : Www.Name;
        QLineEdit *address = page == PageUp ? Edt_Up_Url : page == PageBrief ? Brief.Url : Www.Url;
        const bool detected = !name->text().trimmed().isEmpty()
            && !address->text().trimmed().isEmpty() && grid->item(0, 0);
        if (detected) {
            grid->setCurrentCell(0, 0);
            target = grid;
        } else {
            target = name;
        }
    } else if (page == PageNote) {
        target = WB;
    } else if (page == PageWaitDeal) {
        target = memo_WD_Content;
    } else if (page == PagePic) {
        target = PicShare.SendTo;
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------
// Openers and the show sequence

bool Tfrm_Collected::OpenOnPage(int page)
{
    // From the user's sign-in on the dialog works from the cached groups
    // and friends, also while the connection is made again.
    if (!Context.Session || !Context.Session->SessionActive()) {
        Ui().ShowNotice(Text(NotSignedInText));
        return false;
    }
    if (!Context.Session->Services.BriefReady && !Context.Session->Services.WwwReady) {
        Ui().ShowNotice(Text(InitializingText));
        return false;
    }
    if (IsShown)
        CloseDialog();
    ShowSequence();
    if (page != PageBrief)
        SelectPage(page, true);
    return true;
}

bool Tfrm_Collected::OpenForReminder()
{
    ResetReminderOnShow = true;
    if (!OpenOnPage(PageWaitDeal))
        return false;
    chkbx_None->setChecked(true);
    rbtn_WaitDeal_Pri->setChecked(true);
    return true;
}

void Tfrm_Collected::OpenForReceivedItem(
    const QString &title, const QString &url, const QString &sourceJid, bool brief)
{
    SkipDetection = true;
    if (IsShown)
        CloseDialog();
    ShowSequence();
    TSiteInfo &site = SiteInfo();
    site.Title = title;
    site.ShortTitle = title;
    site.Url = url;
    for (QLineEdit *name : { Brief.Name, Www.Name, Edt_Up_Name })
        name->setText(title);
    for (QLineEdit *address : { Brief.Url, Www.Url, Edt_Up_Url })
        address->setText(url);
    Actions.SourceJid = sourceJid;
    SelectPage(brief ? PageBrief : PageWww, false);
}

void Tfrm_Collected::OpenForReceivedNote(const QString &noteText, const QString &noteStyle)
{
    SkipDetection = true;
    if (IsShown)
        CloseDialog();
    ShowSequence();
    memo_Note = noteText;
    memo_NoteStyle = noteStyle;
    SelectPage(PageNote, true);
}

void Tfrm_Collected::OpenForReceivedReminder(const TPending &reminder)
{
    const QString alarm = ServerTimeToLocalText(reminder.AlarmTime);
    FillReminderPage(reminder.Content, reminder.SDesc, reminder.ExpireTime == NoDueDate,
        QDate::fromString(ServerTimeToLocalText(reminder.ExpireTime).left(10), u"yyyy-MM-dd"_s),
        QDate::fromString(alarm.left(10), u"yyyy-MM-dd"_s), alarm.mid(11, 2).toInt(),
        alarm.mid(14, 2).toInt(), reminder.AlarmType.contains(u'1'),
        reminder.AlarmType.contains(u'2'));
}

void Tfrm_Collected::FillReminderPage(const QString &content, const QString &keywords,
    bool noDueDate, const QDate &endDate, const QDate &remindDate, int hour, int minute, bool chat,
    bool sms)
{
    ShowSequence();
    SelectPage(PageWaitDeal, false);
    ResetReminderOnShow = false;
    memo_WD_Content->setPlainText(content);
    edt_Keyword->setText(keywords);
    chkbx_None->setChecked(noDueDate);
    if (!noDueDate)
        dtp_EndDate->setDate(endDate);
    dtp_Remind->setDate(remindDate);
    cmbx_Hour->setCurrentIndex(hour);
    cmbx_Min->setCurrentIndex(minute);
    // A reminder without the chat channel leaves the box as the user had it.
    if (chat)
        chk_WD_Chat->setChecked(true);
    if (sms) {
        chk_WD_SortMessage->setEnabled(true);
        chk_WD_SortMessage->setChecked(true);
    }
}

void Tfrm_Collected::OpenReceived(const QVariantMap &fill)
{
    const QString page = fill.value(u"page"_s).toString();
    if (page == u"brief" || page == u"www") {
        OpenForReceivedItem(fill.value(u"title"_s).toString(), fill.value(u"url"_s).toString(),
            fill.value(u"sourceJid"_s).toString(), page == u"brief");
    } else if (page == u"note") {
        OpenForReceivedNote(
            fill.value(u"noteText"_s).toString(), fill.value(u"noteStyle"_s).toString());
    } else if (page == u"reminder") {
        FillReminderPage(fill.value(u"content"_s).toString(), fill.value(u"keywords"_s).toString(),
            fill.value(u"noDueDate"_s).toBool(), fill.value(u"endDate"_s).toDate(),
            fill.value(u"remindDate"_s).toDate(), fill.value(u"hour"_s).toInt(),
            fill.value(u"minute"_s).toInt(), fill.value(u"checkChat"_s).toBool(),
            fill.value(u"checkSms"_s).toBool());
    }
}

bool Tfrm_Collected::OpenWithPicture(const QString &file)
{
    const QPixmap picture(file);
    if (!OpenOnPage(PageBrief))
        return false;
    Img_Pic_Preview->SetPicture(picture);
    PictureFile = file;
    Edt_Pic_Path->clear();
    PageControl->setTabVisible(PagePic, true);
    SelectPage(PagePic, true);
    return true;
}

void Tfrm_Collected::ShowSequence()
{
    SetCaptions();
    if (ResetReminderOnShow)
        ResetReminderPage();
    PageControl->setTabVisible(PagePic, false);

    IsShown = true;
    FriendPanelHidden = true;
    // Keywords belong to the page they were typed for: a new page starts
    // without them.
    for (TBookmarkPage *page : { &Brief, &Www }) {
        page->Name->clear();
        page->Url->clear();
        page->Tag->clear();
        page->Share.SendTo->clear();
        page->Pub->setChecked(true);
    }
    Edt_Note_Tag->clear();
    rbtn_Note_Pri->setChecked(true);
    ClearNoteEditor();
    memo_Note.clear();
    memo_NoteStyle.clear();
    NoteShare.SendTo->clear();
    Edt_Up_Name->clear();
    Edt_Up_Url->clear();
    Mmo_Up_Comment->clear();

    FillGrids();
    // Tab onto a grid lands on its first group until the mouse picks another.
    for (QTableWidget *grid : { Brief.Grid, Www.Grid, grid_Up })
        grid->setCurrentCell(0, 0);
    for (TShareBlock *share : { &Brief.Share, &Www.Share, &NoteShare }) {
        share->Panel->hide();
        const QSignalBlocker quiet(share->Tree);
        for (int g = 0; g < share->Tree->topLevelItemCount(); ++g)
            share->Tree->topLevelItem(g)->setCheckState(0, Qt::Unchecked);
    }
    TSiteInfo &site = SiteInfo();
    site.Clear();

    Actions.SourceJid.clear();
    if (!SkipDetection && Detect)
        Detect();
    SkipDetection = false;

    site.ShortTitle = site.Title;
    SelectPage(PageBrief, false);
    const QString shownAddress = DisplayAddress(site.Url);
    for (QLineEdit *name : { Brief.Name, Www.Name, Edt_Up_Name })
        name->setText(site.Title);
    for (QLineEdit *address : { Brief.Url, Www.Url, Edt_Up_Url })
        address->setText(shownAddress);
    AdjustHeight();

    if (!isVisible())
        PlaceOnScreen();
    // Minimised with "-" and closed since: every opener shows it normal.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // The keyboard goes where the user goes on, so that what he types at
    // once lands in a field.
    FocusFirstField();
    show();
    raise();
    activateWindow();
}

int Tfrm_Collected::CurrentPage() const
{
    return PageControl->currentIndex();
}

void Tfrm_Collected::SelectPage(int page, bool runSwitch)
{
    m_selectingFromCode = true;
    PageControl->setCurrentIndex(page);
    m_selectingFromCode = false;
    if (runSwitch)
        PageSwitched(page);
    FocusFirstField();
}

void Tfrm_Collected::PageSwitched(int page)
{
    const QString title = SiteInfo().Title;
    Brief.Name->setText(title);
    Www.Name->setText(title);
    const bool shown = !FriendPanelHidden;
    switch (page) {
    case PageBrief:
    case PageWww: {
        TBookmarkPage &p = page == PageBrief ? Brief : Www;
        p.Grid->setCurrentCell(0, 0);
        SetFriendListShown(p.Share, shown);
        break;
    }
    case PageNote:
        SetFriendListShown(NoteShare, shown);
        ClearNoteEditor();
        // The received text is text: "a<b and c>d" keeps its brackets.
        if (!memo_NoteStyle.trimmed().isEmpty())
            WB->setHtml(memo_NoteStyle);
        else if (!memo_Note.isEmpty())
            WB->setPlainText(memo_Note);
        break;
    case PageUp:
        FriendPanelHidden = true;
        break;
    case PageWaitDeal:
        ResetReminderPage();
        SetFriendListShown(WaitDealShare, shown);
        break;
    case PagePic:
        SetFriendListShown(PicShare, shown);
        break;
    default:
        break;
    }
    AdjustHeight();
}

void Tfrm_Collected::CloseDialog()
{
    ClearNoteEditor();
    IsShown = false;
    if (isVisible() && !isMinimized())
        SavePlace();
    hide();
    // The dialog stood above the floating window; once it is gone the
    // floating window takes the top place again. Posted, so that it comes
    // after the window manager saw the dialog go.
    QMetaObject::invokeMethod(
        &Context.Hub, [hub = &Context.Hub] { hub->RunCommand(commands::KeepOnTop); },
        Qt::QueuedConnection);
}

void Tfrm_Collected::closeEvent(QCloseEvent *event)
{
    // Only hidden: the dialog lives as long as the program.
    event->ignore();
    CloseDialog();
}

bool Tfrm_Collected::eventFilter(QObject *watched, QEvent *event)
{
    auto *grid = qobject_cast<QTableWidget *>(watched);
    if (event->type() != QEvent::KeyPress || !grid)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const Page page = grid == Brief.Grid ? PageBrief : grid == Www.Grid ? PageWww : PageUp;
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!plain)
            break;
        if (grid->currentItem())
            GridCellClicked(page, grid->currentRow(), grid->currentColumn());
        return true;
    default:
        // Letters typed while a group has the focus are the user's text,
        // not a search among the groups: they go on into the name.
        if (plain && !key->text().isEmpty() && key->text().at(0).isPrint()) {
            QLineEdit *name = page == PageUp ? Edt_Up_Name : page == PageBrief ? Brief.Name : Www.Name;
            name->setFocus(Qt::OtherFocusReason);
            name->end(false);
            QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), key->text(),
                key->isAutoRepeat(), ushort(key->count()));
            QApplication::sendEvent(name, &typed);
            return true;
        }
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void Tfrm_Collected::SaveFromKeyboard()
{
    if (!isVisible())
        return;
    const int page = CurrentPage();
    if (QTableWidget *grid = GridOf(page)) {
        int row = grid->currentRow(), column = grid->currentColumn();
        if (!grid->currentItem()) {
            row = 0;
            column = 0;
        }
        GridCellClicked(Page(page), row, column);
    } else if (page == PageNote) {
        NoteSaveClick();
    } else if (page == PageWaitDeal) {
        ReminderAddClick();
    } else if (page == PagePic) {
        PictureSendClick();
    }
}

void Tfrm_Collected::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        CloseDialog();
    else
        QWidget::keyPressEvent(event);
}

void Tfrm_Collected::mousePressEvent(QMouseEvent *event)
{
    // No title bar: the background moves the window.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

// ---------------------------------------------------------------------------
// Bookmark pages

void Tfrm_Collected::GridCellClicked(Page page, int row, int column)
{
    if (page == PageUp) {
        const TBookmarkFields fields { Edt_Up_Name->text(), Edt_Up_Url->text(),
            Mmo_Up_Comment->toPlainText() };
        if (const auto failure = CheckBookmarkFields(fields, CommentLimit, SchemeRule::Any)) {
            Notice(*failure);
            return;
        }
        const QTableWidgetItem *cell = grid_Up->item(row, column);
        if (!cell || cell->text().isEmpty() || cell->data(GroupIdRole).toString().isEmpty())
            return;
        TRecommendation recommendation;
        recommendation.GroupId = cell->data(GroupIdRole).toString();
        recommendation.GroupName = cell->text();
        recommendation.Name = fields.Name;
        recommendation.Address = fields.Address;
        recommendation.Comment = fields.Keywords;
        recommendation.NotifyComments = chk_SendMsgToMe->isChecked();
        recommendation.AlreadyExists = [self = QPointer<Tfrm_Collected>(this),
                                           typed = QStringList { fields.Name, fields.Address,
                                               fields.Keywords }] {
            if (self)
                self->ReopenWith(PageUp, typed, true);
        };
        Actions.SaveRecommendation(recommendation);
        CloseDialog();
        return;
    }
    SaveBookmarkFromGrid(page, row, column);
}

bool Tfrm_Collected::SaveBookmarkFromGrid(Page page, int row, int column)
{
    TBookmarkPage &p = page == PageBrief ? Brief : Www;
    const TBookmarkFields fields { p.Name->text(), p.Url->text(), p.Tag->text() };
    if (const auto failure = CheckBookmarkFields(fields, KeywordLimit, SchemeRule::Required)) {
        Notice(*failure);
        return false;
    }
    p.Tag->setText(KeywordsWithoutPlaceholder(p.Tag->text()));
    const QTableWidgetItem *cell = p.Grid->item(row, column);
    if (!cell || cell->text().isEmpty() || cell->data(GroupIdRole).toString().isEmpty())
        return false;
    if (!RecipientsAccepted(p.Share.SendTo->text()))
        return false;
    TItemSave save;
    save.Kind = page == PageBrief ? ItemBrief : ItemWww;
    save.GroupId = cell->data(GroupIdRole).toString();
    save.GroupName = cell->text();
    if (page == PageBrief && save.GroupName == Text(UnclassifiedGroupName))
        save.GroupName.clear();
    save.Name = p.Name->text();
    save.Address = p.Url->text();
    save.Keywords = p.Tag->text();
    save.Public = p.Pub->isChecked();
    save.Recipients = p.Share.SendTo->text();
    save.AlreadyExists = [self = QPointer<Tfrm_Collected>(this), page,
                             typed = QStringList { save.Name, save.Address, save.Keywords,
                                 save.Recipients },
                             isPublic = save.Public] {
        if (self)
            self->ReopenWith(page, typed, isPublic);
    };
    Actions.SaveItem(save);
    CloseDialog();
    return true;
}

void Tfrm_Collected::CopyOnlyClick(Page page)
{
    TBookmarkPage &p = page == PageBrief ? Brief : Www;
    const TBookmarkFields fields { p.Name->text(), p.Url->text(), p.Tag->text() };
    if (const auto failure = CheckBookmarkFields(fields, KeywordLimit, SchemeRule::Any)) {
        Notice(*failure);
        return;
    }
    if (p.Share.SendTo->text().trimmed().isEmpty()) {
        Notice(ct::NoRecipient);
        return;
    }
    if (!RecipientsAccepted(p.Share.SendTo->text()))
        return;
    p.Tag->setText(KeywordsWithoutPlaceholder(p.Tag->text()));
    Actions.CopyItemOnly(page == PageBrief ? ItemBrief : ItemWww, p.Name->text(), p.Url->text(),
        p.Share.SendTo->text());
    CloseDialog();
}

void Tfrm_Collected::AddGroupClick()
{
    if (!Context.Session)
        return;
    const bool brief = CurrentPage() == PageBrief;
    const bool ready
        = brief ? Context.Session->Services.BriefReady : Context.Session->Services.WwwReady;
    if (!ready) {
        Ui().ShowNotice(Text(InitializingText));
        return;
    }
    TGroupList &list = brief ? Context.Session->Brief : Context.Session->Www;
    Tfrm_GroupOper dialog(brief ? GroupKindBrief : GroupKindWww, list, Context.Language.Type, this);
    if (dialog.exec() == QDialog::Accepted)
        Actions.AddGroups(
            brief ? GroupKindBrief : GroupKindWww, dialog.edt_GroupName->text(), list);
}

bool Tfrm_Collected::RecipientsAccepted(const QString &recipients)
{
    if (!Context.Session)
        return true;
    const TRosterList &roster = Context.Session->Roster;
    const QStringList strangers = RecipientsNotFriends(recipients, [&roster](const QString &jid) {
        return roster.FindByJid(jid) || roster.FindByJid(jid.toLower());
    });
    if (strangers.isEmpty())
        return true;
    const QString separator = Context.Language.Type == LanguageEnglish ? u", "_s : u"、"_s;
    Ui().ShowNotice(Text(ct::NotFriends) + strangers.join(separator));
    return false;
}

void Tfrm_Collected::ReopenWith(int page, const QStringList &fields, bool isPublic)
{
    // Opened again meanwhile, for something else: that stays.
    if (IsShown)
        return;
    SkipDetection = true;
    ShowSequence();
    SiteInfo().Title = fields.value(0).trimmed();
    SiteInfo().Url = fields.value(1);
    SelectPage(page, true);
    if (page == PageUp) {
        Edt_Up_Name->setText(fields.value(0));
        Edt_Up_Url->setText(fields.value(1));
        Mmo_Up_Comment->setPlainText(fields.value(2));
        Edt_Up_Name->setFocus(Qt::OtherFocusReason);
        return;
    }
    TBookmarkPage &p = page == PageBrief ? Brief : Www;
    p.Name->setText(fields.value(0));
    p.Url->setText(fields.value(1));
    p.Tag->setText(fields.value(2));
    p.Share.SendTo->setText(fields.value(3));
    (isPublic ? p.Pub : p.Pri)->setChecked(true);
    p.Name->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------
// Note page

void Tfrm_Collected::ClearNoteEditor()
{
    WB->clear();
    WB->setCurrentCharFormat(QTextCharFormat());
}

namespace {

    // The editor's text without the marks that stand for its pictures.
    QString EditorText(const QTextEdit *editor)
    {
        return editor->toPlainText().remove(QChar::ObjectReplacementCharacter);
    }

} // namespace

void Tfrm_Collected::NoteSaveClick()
{
    if (!RecipientsAccepted(NoteShare.SendTo->text()))
        return;
    if (Actions.SaveNote(EditorText(WB), WB->toHtml(), Edt_Note_Tag->text(),
            rbtn_Note_Pub->isChecked(), NoteShare.SendTo->text()))
        CloseDialog();
}

void Tfrm_Collected::NoteCopyOnlyClick()
{
    if (!RecipientsAccepted(NoteShare.SendTo->text()))
        return;
    if (Actions.CopyNoteOnly(EditorText(WB), WB->toHtml(), NoteShare.SendTo->text()))
        CloseDialog();
}

// ---------------------------------------------------------------------------
// Reminder page

void Tfrm_Collected::ResetReminderPage()
{
    const QDate today = Today();
    dtp_EndDate->setDate(today);
    dtp_Remind->setDate(today);
    cmbx_Hour->setCurrentIndex(CurrentHour());
    memo_WD_Content->clear();
    WaitDealShare.SendTo->clear();
    chk_WD_Chat->setChecked(true);
    chk_WD_SortMessage->setChecked(false);
}

void Tfrm_Collected::QuickDueDate(int days)
{
    chkbx_None->setChecked(false);
    dtp_EndDate->setDate(Today().addDays(days));
}

void Tfrm_Collected::NoneToggled()
{
    const bool dated = !chkbx_None->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *> {
             dtp_EndDate, dtp_Remind, cmbx_Hour, cmbx_Min, chk_WD_Chat })
        w->setEnabled(dated);
}

void Tfrm_Collected::ReminderAddClick()
{
    const QString content = memo_WD_Content->toPlainText();
    if (!ReminderTextFits(content)) {
        Notice(ct::ReminderTooLong);
        return;
    }
    edt_Keyword->setText(KeywordsWithoutPlaceholder(edt_Keyword->text()));
    const bool none = chkbx_None->isChecked();
    const int hour = cmbx_Hour->currentIndex();
    const int minute = cmbx_Min->currentIndex();
    if (!none
        && !ReminderTimesValid(ServiceClock().NowUtc(), dtp_EndDate->date(),
            dtp_Remind->date(), hour, minute)) {
        Notice(ct::ReminderNotInFuture);
        return;
    }
    if (content.trimmed().isEmpty()) {
        Notice(ct::ReminderEmpty);
        return;
    }
    if (!RecipientsAccepted(WaitDealShare.SendTo->text()))
        return;
    TPending reminder;
    reminder.Content = content.trimmed();
    reminder.Private = rbtn_WaitDeal_Pub->isChecked() ? u"0"_s : u"1"_s;
    reminder.SDesc = edt_Keyword->text().trimmed();
    if (none)
        reminder.SetNoDueDate();
    else
        reminder.SetTimes(dtp_EndDate->date(), dtp_Remind->date(), hour, minute);
    reminder.AlarmType = AlarmChannels(
        chk_WD_Chat->isChecked(), chk_WD_SortMessage->isEnabled(), chk_WD_SortMessage->isChecked());
    Actions.SaveReminder(reminder, WaitDealShare.SendTo->text());
    CloseDialog();
}

void Tfrm_Collected::StartSmsCheck()
{
    // Whatever the last account had: nothing until this sign-in's answer.
    m_smsStateKnown = false;
    chk_WD_SortMessage->setChecked(false);
    UpdateSmsLink();
    if (!Context.Session)
        return;
    TManage &manage = Context.Session->Manage;
    manage.SmsBindState = SmsNotBound;
    Actions.CheckSmsBinding(manage, manage.Value(u"isSMS"_s), [this](int) {
        m_smsStateKnown = true;
        UpdateSmsLink();
    });
}

void Tfrm_Collected::UpdateSmsLink()
{
    if (!Context.Session || !m_smsStateKnown) {
        chk_WD_SortMessage->setEnabled(false);
        lbl_WD_Band->setEnabled(false);
        lbl_WD_Band->setText(Text(ct::BindLink));
        return;
    }
    const bool bound = Context.Session->Manage.SmsBindState == SmsBound;
    chk_WD_SortMessage->setEnabled(bound);
    lbl_WD_Band->setEnabled(true);
    lbl_WD_Band->setText(Text(bound ? ct::UnbindLink : ct::BindLink));
}

void Tfrm_Collected::SmsLinkClick()
{
    if (!Context.Session)
        return;
    if (!m_bind)
        m_bind = new Tfrm_Bind(Context, this);
    m_bind->IsBound = Context.Session->Manage.SmsBindState == SmsBound;
    m_bind->exec();
}

// ---------------------------------------------------------------------------
// Picture page

void Tfrm_Collected::ClearPicture()
{
    Img_Pic_Preview->SetPicture(QPixmap());
    Edt_Pic_Path->clear();
    PicShare.SendTo->clear();
    PictureFile.clear();
}

void Tfrm_Collected::PictureCancelClick()
{
    ClearPicture();
    CloseDialog();
}

void Tfrm_Collected::PictureSendClick()
{
    if (m_uploading)
        return;
    if (PictureFile.isEmpty()) {
        Notice(ct::PictureEmpty);
        return;
    }
    if (!QFileInfo::exists(PictureFile)) {
        Ui().ShowNotice(Text(ct::PictureMissing) + PictureFile);
        return;
    }
    if (!RecipientsAccepted(PicShare.SendTo->text()))
        return;
    TUploadSettings settings;
    settings.UploadUrl = Service().ImageUploadUrl;
    settings.TimeoutMs = UploadTimeoutMs;
    if (Context.Session)
        settings.SessionKey = Context.Session->UploadKey;
    if (Context.Worker) {
        const TProxyInfo proxy = Context.Worker->Proxy.Get();
        settings.Proxy = UploadProxy(
            proxy.ProxyType, proxy.Address, proxy.Port, proxy.User, proxy.PasswordText);
    }
    m_uploading = true;
    btn_Pic_SendTo->setEnabled(false);
    UploadPicture(
        PictureFile, Context.Self.Jid, settings, this, [this](bool ok, const QString &address) {
            m_uploading = false;
            btn_Pic_SendTo->setEnabled(true);
            if (!ok) {
                // The picture and the recipients stay for another try.
                Notice(ct::UploadFailed);
                return;
            }
            if (PicShare.SendTo->text().trimmed().isEmpty()) {
                Notice(ct::NoRecipient);
                return;
            }
            Actions.SendPictureAddress(address, PicShare.SendTo->text());
            ClearPicture();
            CloseDialog();
        });
}

} // namespace pintaro
