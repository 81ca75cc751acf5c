/*
 * Implements the collect dialog: a frameless window that stays on top, with a header of links
 * above six pages on tabs inside a scroll area. Every opener goes through ShowSequence. It
 * refreshes captions, clears the pages and site info, detects the current page unless
 * SkipDetection is set, fills the found rows, sizes and places the window and shows it; SelectPage
 * then picks the page. The height follows the shared FriendPanelHidden flag and what the pages
 * need, bounded by the screen area. Closing only hides the window, saves its place and posts a
 * keep-on-top command. The handlers at the end forward to the pages.
 */
#include "collect/U_Collected.h"

#include "collect/CollectChecks.h"
#include "collect/CollectTexts.h"
#include "collect/PageDetect.h"
#include "collect/ScreenFit.h"
#include "collect/SiteInfo.h"
#include "collect/U_BookmarkPage.h"
#include "collect/U_CollectWidgets.h"
#include "collect/U_NotePage.h"
#include "collect/U_PicturePage.h"
#include "collect/U_RecommendPage.h"
#include "collect/U_ReminderPage.h"
#include "collect/U_ShareBlock.h"
#include "foundation/LocalTime.h"
#include "foundation/RegEdit.h"
#include "foundation/ServiceConfig.h"
#include "session/AppContext.h"
#include "session/Commands.h"
#include "session/U_Texts.h"
#include "session/UiServices.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtGui/QShortcut>
#include <QtGui/QWindow>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>
#include <limits>

namespace pintaro {

using namespace Qt::StringLiterals;
namespace ct = collecttext;

namespace {

    // Design sizes in pixels. AdjustHeight raises the height when the pages need more and shrinks
    // the size to the screen area.
    constexpr int WidthDesign = 609;
    constexpr int HeightWithFriends = 550;
    constexpr int HeightWithoutFriends = 377;
    // Where the user left the dialog, "x,y" in desktop coordinates.
    const QString PlaceSetting = QStringLiteral("CollectDialogPlace");

} // namespace

Tfrm_Collected::Tfrm_Collected(TAppContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , Context(context)
    , Actions(context.Hub, context.Self, context.Language.Type)
{
    setObjectName(u"Tfrm_Collected"_s);
    // Actions gets the dialog as its owner.
    Actions.Owner = this;
    // The int is ignored: any group change refills all three grids.
    Actions.GroupsChanged = [this](int) { FillGrids(); };
    Actions.Confirmed = [&context](const TSavedItem &item) { IndexSavedItem(context.Hub, item); };
    // Detect and ScreenArea are held as functions, so ShowSequence and CurrentArea always call
    // through them; here they get the real desktop versions.
    Detect = [] { DetectCurrentPage(QString()); };
    // Tries the screen under the point, then the screen under the cursor, then the primary screen.
    // With none it returns an empty rectangle, which AdjustHeight and PlaceOnScreen treat as no
    // bounds.
    ScreenArea = [](const QPoint &near) {
        QScreen *screen = QGuiApplication::screenAt(near);
        if (!screen)
            screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    };
    setFont(WindowFont());
    // An opacity of 235/255, about 0.92.
    setWindowOpacity(235.0 / 255.0);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(PanelColour));
    p.setColor(QPalette::WindowText, QColor::fromRgb(LabelColour));
    setPalette(p);
    // The default grey of a disabled caption all but vanishes on the blue.
    setStyleSheet(u"QCheckBox:disabled, QRadioButton:disabled, QLabel:disabled"
                  " { color: #6B7B8F; }"_s);
    setAutoFillBackground(true);

    // Must come first: SetCaptions and AdjustHeight use PageControl, the header labels and
    // m_header, which BuildPages creates.
    BuildPages();
    // Both sequences are needed because Return and keypad Enter are different keys.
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

// ---------------------------------------------------------------------------
// Building the frame

QWidget *Tfrm_Collected::BuildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(4, 2, 4, 2);
    lbl_Title = new QLabel(header);
    lbl_Title->setObjectName(u"Label19"_s);
    QFont bold = lbl_Title->font();
    bold.setBold(true);
    lbl_Title->setFont(bold);
    lbl_MyPintaro = new TLinkLabel(header);
    lbl_MyPintaro->setObjectName(u"Label14"_s);
    // The dialog closes even when there is no session to open the page.
    lbl_MyPintaro->OnClick = [this] {
        if (Context.Session)
            Context.Session->OpenMyPintaro();
        CloseDialog();
    };
    lbl_HotList = new TLinkLabel(header);
    lbl_HotList->setObjectName(u"Label21"_s);
    lbl_HotList->OnClick = [this] {
        Ui().OpenUrl(Service().WebSiteUrl + u"dig"_s);
        CloseDialog();
    };
    lbl_Minimise = new TLinkLabel(header, false);
    lbl_Minimise->setObjectName(u"Label20"_s);
    lbl_Minimise->setText(u" - "_s);
    // Minimising leaves IsShown true; the next opener closes the dialog and shows it normal again.
    lbl_Minimise->OnClick = [this] { showMinimized(); };
    lbl_Close = new TLinkLabel(header, false);
    lbl_Close->setObjectName(u"Label18"_s);
    lbl_Close->OnClick = [this] { CloseDialog(); };
    row->addWidget(lbl_Title);
    row->addStretch(1);
    row->addWidget(lbl_MyPintaro);
    row->addSpacing(8);
    row->addWidget(lbl_HotList);
    row->addSpacing(12);
    row->addWidget(lbl_Minimise);
    row->addWidget(lbl_Close);
    return header;
}

void Tfrm_Collected::BuildPages()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(2);
    m_header = BuildHeader();
    layout->addWidget(m_header);
    PageControl = new QTabWidget(this);
    PageControl->setDocumentMode(true);
    PageControl->setStyleSheet(u"QTabBar::tab:selected { color: #003366; font-weight: bold; }"_s);
    // Each page goes onto its tab as soon as it is built, so that the
    // keyboard meets the pages in their order.
    const auto add = [this](TCollectPage *page, Page index) {
        PageControl->addTab(page, QString());
        ConnectPage(page, index);
    };
    // The tab order must match the Page values, because tab indexes are used as pages by PageAt,
    // CurrentPage, SelectPage and setTabVisible(PagePic).
    add(Brief = new TBookmarkPage(Context, Actions, true, this), PageBrief);
    add(Www = new TBookmarkPage(Context, Actions, false, this), PageWww);
    add(Note = new TNotePage(Context, Actions, this), PageNote);
    add(Recommend = new TRecommendPage(Context, Actions, this), PageUp);
    add(Reminder = new TReminderPage(Context, Actions, this), PageWaitDeal);
    add(Picture = new TPicturePage(Context, Actions, this), PagePic);
    // What the name on the recommendation page says goes where the
    // collected page's name would.
    connect(Recommend, &TRecommendPage::NameEdited, this,
        [this] { SiteInfo().Title = Brief->Name->text().trimmed(); });
    // On a small screen (or at a large scale) the window keeps to the
    // screen and the pages scroll instead of running off its edge.
    m_pages = new QScrollArea(this);
    m_pages->setFrameShape(QFrame::NoFrame);
    m_pages->setWidgetResizable(true);
    m_pages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pages->setFocusPolicy(Qt::NoFocus);
    m_pages->setWidget(PageControl);
    // A transparent viewport lets the panel colour show through behind the pages.
    m_pages->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_pages, 1);
    // A change made by the user runs PageSwitched here. A change made through SelectPage is
    // skipped here and left to its runSwitch argument. m_previousPage is recorded in both cases.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int page) {
        if (!m_selectingFromCode)
            PageSwitched(page);
        m_previousPage = page;
    });
}

// The index is captured so that a reopen request returns to the page that sent it.
void Tfrm_Collected::ConnectPage(TCollectPage *page, Page index)
{
    connect(page, &TCollectPage::CloseRequested, this, &Tfrm_Collected::CloseDialog);
    connect(page, &TCollectPage::ReopenRequested, this,
        [this, index](
            const QStringList &fields, bool isPublic) { ReopenWith(index, fields, isPublic); });
    // Pages without a share block get no friend-list toggle.
    if (TShareBlock *share = page->Share)
        connect(share->Toggle, &QPushButton::clicked, this,
            [this, share] { ToggleFriendList(*share); });
}

void Tfrm_Collected::SetCaptions()
{
    setWindowTitle(Text(ct::WindowCaption));
    // The language is set on every call, so a language change shows the next time the dialog
    // opens.
    Actions.SetLanguage(Context.Language.Type);
    const TBiText tabs[] = { ct::TabBrief, ct::TabWww, ct::TabNote, ct::TabRecommend,
        ct::TabReminder, ct::TabPicture };
    // Six tabs, matching PageBrief through PagePic.
    for (int i = 0; i < 6; ++i)
        PageControl->setTabText(i, u"  "_s + Text(tabs[i]) + u"  "_s);
    lbl_Title->setText(Text(ct::HeaderTitle));
    lbl_MyPintaro->setText(Text(ct::MyPintaroLink));
    lbl_HotList->setText(Text(ct::HotListLink));
    lbl_Minimise->setToolTip(Text(ct::MinimiseHint));
    lbl_Close->setText(u" "_s + Text(ct::CloseLabel) + u" "_s);
    lbl_Close->setToolTip(Text(ct::CloseHint));
    for (int page = PageBrief; page <= PagePic; ++page)
        PageAt(page)->SetCaptions();
}

// Any other value gives null, which callers check.
TCollectPage *Tfrm_Collected::PageAt(int page) const
{
    switch (page) {
    case PageBrief:
        return Brief;
    case PageWww:
        return Www;
    case PageNote:
        return Note;
    case PageUp:
        return Recommend;
    case PageWaitDeal:
        return Reminder;
    case PagePic:
        return Picture;
    default:
        return nullptr;
    }
}

// Every value other than PageBrief gives Www, so callers must pass one of the two bookmark pages.
TBookmarkPage *Tfrm_Collected::BookmarkPage(int page) const
{
    return page == PageBrief ? Brief : Www;
}

// ---------------------------------------------------------------------------
// Grids and friend lists

void Tfrm_Collected::FillGrids()
{
    // Without a session the grids keep their contents.
    if (!Context.Session)
        return;
    Brief->FillGrid(Context.Session->Brief);
    Www->FillGrid(Context.Session->Www);
    Recommend->FillGrid(Context.Session->News);
}

void Tfrm_Collected::ToggleFriendList(TShareBlock &share)
{
    // FriendPanelHidden is shared by the whole dialog, so the next page entered opens or hides its
    // own list to match.
    const bool shown = !share.Panel->isVisible();
    FriendPanelHidden = !shown;
    share.SetFriendListShown(shown);
    AdjustHeight();
}

void Tfrm_Collected::RefreshFriendLists()
{
    // Only these three pages are refreshed, and each is used without a null check.
    for (TShareBlock *share : { Brief->Share, Www->Share, Note->Share })
        share->RebuildFriendTree();
}

TShareBlock *Tfrm_Collected::ShareOf(int page)
{
    const TCollectPage *p = PageAt(page);
    return p ? p->Share : nullptr;
}

// ---------------------------------------------------------------------------
// Where the window stands

QRect Tfrm_Collected::CurrentArea() const
{
    // Visible, it uses the window's centre. Hidden, it estimates the centre from the saved place:
    // saved (100,200) with width 609 gives (404,388). Without a saved place it uses the cursor.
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
    // With the panel hidden the design is 377. If the pages need 420, the height becomes 420; on a
    // 400-high area it is cut to 400 and the pages scroll.
    const int designed = FriendPanelHidden ? HeightWithoutFriends : HeightWithFriends;
    // Activating the layout first makes the size hints read below current.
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
    // Only a visible window is moved back onto the screen; a hidden one is placed when it is
    // shown.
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
    // Centring subtracts the window's own centre from the area's centre, so the window's middle
    // lands on the screen's middle.
    const QPoint wanted = saved ? *saved : area.center() - rect().center();
    move(FitOnScreen(QRect(wanted, size()), area).topLeft());
}

void Tfrm_Collected::SavePlace()
{
    const QString place = PlaceToText(pos());
    TRegEdit settings;
    // Writes only when the place changed.
    if (settings.ReadText(PlaceSetting) != place)
        settings.WriteText(PlaceSetting, place);
}

void Tfrm_Collected::FocusFirstField()
{
    if (TCollectPage *page = PageAt(CurrentPage()))
        page->FocusFirstField();
}

// ---------------------------------------------------------------------------
// Openers and the show sequence

bool Tfrm_Collected::OpenOnPage(int page)
{
    // From the user's sign-in on the dialog works from the cached groups
    // and friends, also while the connection is made again.
    if (!Context.Session || !Context.Session->SessionActive()) {
        // Without an active session nothing opens and false is returned.
        Ui().ShowNotice(Text(NotSignedInText));
        return false;
    }
    // One ready service out of the two is enough to open.
    if (!Context.Session->Services.BriefReady && !Context.Session->Services.WwwReady) {
        Ui().ShowNotice(Text(InitializingText));
        return false;
    }
    // Closing first saves the place and hides the window before it is shown afresh.
    if (IsShown)
        CloseDialog();
    ShowSequence();
    // ShowSequence already selects PageBrief, so only other pages are selected again, this time
    // with the switch step.
    if (page != PageBrief)
        SelectPage(page, true);
    return true;
}

bool Tfrm_Collected::OpenForReminder()
{
    // Set before opening so that ShowSequence resets the reminder page.
    ResetReminderOnShow = true;
    if (!OpenOnPage(PageWaitDeal))
        return false;
    Reminder->StartUndated();
    return true;
}

void Tfrm_Collected::OpenForReceivedItem(
    const QString &title, const QString &url, const QString &sourceJid, bool brief)
{
    // A received item must not be overwritten by a detected page. ShowSequence clears the flag
    // again.
    SkipDetection = true;
    if (IsShown)
        CloseDialog();
    ShowSequence();
    TSiteInfo &site = SiteInfo();
    site.Title = title;
    site.ShortTitle = title;
    site.Url = url;
    // The raw address is shown here, not the shortened DisplayAddress of FillFoundPage.
    for (TGroupGridPage *p : std::initializer_list<TGroupGridPage *> { Brief, Www, Recommend })
        p->ShowFound(title, url);
    Actions.SourceJid = sourceJid;
    SelectPage(brief ? PageBrief : PageWww, false);
}

void Tfrm_Collected::OpenForReceivedNote(const QString &noteText, const QString &noteStyle)
{
    SkipDetection = true;
    if (IsShown)
        CloseDialog();
    ShowSequence();
    Note->memo_Note = noteText;
    Note->memo_NoteStyle = noteStyle;
    SelectPage(PageNote, true);
}

void Tfrm_Collected::OpenForReceivedReminder(const TPending &reminder)
{
    // The converted text is read by position: date in the first ten characters as yyyy-MM-dd, hour
    // at index 11, minute at 14. AlarmType holding '1' selects chat and '2' selects SMS.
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
    // Detection still runs here, since SkipDetection is not set.
    ShowSequence();
    SelectPage(PageWaitDeal, false);
    // Cleared after the show, so a later ShowSequence will not reset what Fill puts in.
    ResetReminderOnShow = false;
    Reminder->Fill(content, keywords, noDueDate, endDate, remindDate, hour, minute, chat, sms);
}

void Tfrm_Collected::OpenReceived(const QVariantMap &fill)
{
    // An unknown or missing page value opens nothing.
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
    // Loaded before opening. An unreadable file gives a null pixmap, which is still passed to the
    // page.
    const QPixmap picture(file);
    if (!OpenOnPage(PageBrief))
        return false;
    Picture->ShowPicture(picture, file);
    // Only this opener shows the picture tab; ShowSequence hides it on every show.
    PageControl->setTabVisible(PagePic, true);
    SelectPage(PagePic, true);
    return true;
}

void Tfrm_Collected::StartSmsCheck()
{
    Reminder->StartSmsCheck();
}

void Tfrm_Collected::ShowSequence()
{
    SetCaptions();
    // Reset happens only when an opener asked for it through ResetReminderOnShow.
    if (ResetReminderOnShow)
        Reminder->ResetReminderPage();
    PageControl->setTabVisible(PagePic, false);

    IsShown = true;
    // Every show starts with the friend panel hidden.
    FriendPanelHidden = true;
    ClearPages();
    TSiteInfo &site = SiteInfo();
    site.Clear();

    Actions.SourceJid.clear();
    if (!SkipDetection && Detect)
        Detect();
    SkipDetection = false;

    // The short title starts as whatever title detection left.
    site.ShortTitle = site.Title;
    SelectPage(PageBrief, false);
    // Runs after detection so that the found rows show the detected title and address.
    FillFoundPage();
    AdjustHeight();

    // Only a hidden window is placed, so a window that is still visible keeps where it stands.
    if (!isVisible())
        PlaceOnScreen();
    // Minimised with "-" and closed since: every opener shows it normal.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // The keyboard goes where the user goes on, so that what he types at
    // once lands in a field.
    FocusFirstField();
    // Show, raise and activate, in that order, so that the keyboard reaches the focused field.
    show();
    raise();
    activateWindow();
}

// The reminder and picture pages are not cleared here.
void Tfrm_Collected::ClearPages()
{
    // Keywords belong to the page they were typed for: a new page starts
    // without them.
    Brief->Clear();
    Www->Clear();
    Note->Clear();
    Recommend->Clear();
    FillGrids();
    // Tab onto a grid lands on its first group until the mouse picks another.
    for (QTableWidget *grid : { Brief->Grid, Www->Grid, Recommend->grid_Up })
        grid->setCurrentCell(0, 0);
    for (TShareBlock *share : { Brief->Share, Www->Share, Note->Share })
        share->StartOver();
}

void Tfrm_Collected::FillFoundPage()
{
    const TSiteInfo &site = SiteInfo();
    // The found rows show the address in its display form.
    const QString shownAddress = DisplayAddress(site.Url);
    for (TGroupGridPage *p : std::initializer_list<TGroupGridPage *> { Brief, Www, Recommend })
        p->ShowFound(site.Title, shownAddress);
}

int Tfrm_Collected::CurrentPage() const
{
    return PageControl->currentIndex();
}

void Tfrm_Collected::SelectPage(int page, bool runSwitch)
{
    // The flag is set only around setCurrentIndex, so the currentChanged handler skips
    // PageSwitched. If the index is unchanged, no signal comes at all.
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
    Brief->Name->setText(title);
    Www->Name->setText(title);
    // The recommendation page has no friend list: the flag is set to hidden and Entered is not
    // called.
    if (page == PageUp)
        FriendPanelHidden = true;
    else if (TCollectPage *p = PageAt(page))
        p->Entered(!FriendPanelHidden);
    AdjustHeight();
}

void Tfrm_Collected::ReopenWith(int page, const QStringList &fields, bool isPublic)
{
    // Opened again meanwhile, for something else: that stays.
    if (IsShown)
        return;
    SkipDetection = true;
    ShowSequence();
    // fields[0] is the title and fields[1] the address; value() gives an empty string when one is
    // missing.
    SiteInfo().Title = fields.value(0).trimmed();
    SiteInfo().Url = fields.value(1);
    SelectPage(page, true);
    if (page == PageUp)
        Recommend->Refill(fields);
    else
        BookmarkPage(page)->Refill(fields, isPublic);
}

void Tfrm_Collected::CloseDialog()
{
    Note->ClearNoteEditor();
    IsShown = false;
    // The place is saved only when the window is on screen and not minimised, so a minimised
    // position is never stored.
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
// The handlers, done by the pages

void Tfrm_Collected::GridCellClicked(Page page, int row, int column)
{
    // Any page other than PageUp is treated as a bookmark page.
    if (page == PageUp)
        Recommend->SaveFromGrid(row, column);
    else
        BookmarkPage(page)->SaveFromGrid(row, column);
}

void Tfrm_Collected::SaveFromKeyboard()
{
    // The shortcuts belong to the dialog, so a save is ignored while it is hidden.
    if (!isVisible())
        return;
    if (TCollectPage *page = PageAt(CurrentPage()))
        page->SaveFromKeyboard();
}

void Tfrm_Collected::CopyOnlyClick(Page page)
{
    BookmarkPage(page)->CopyOnlyClick();
}

void Tfrm_Collected::AddGroupClick()
{
    BookmarkPage(CurrentPage())->AddGroupClick();
}

// These handlers only forward to the page that owns the control.
void Tfrm_Collected::SetNoteColour(const QColor &colour)
{
    Note->SetNoteColour(colour);
}
void Tfrm_Collected::ToggleNoteList()
{
    Note->ToggleNoteList();
}
void Tfrm_Collected::NoteSaveClick()
{
    Note->NoteSaveClick();
}
void Tfrm_Collected::NoteCopyOnlyClick()
{
    Note->NoteCopyOnlyClick();
}
void Tfrm_Collected::ReminderAddClick()
{
    Reminder->ReminderAddClick();
}
void Tfrm_Collected::ResetReminderPage()
{
    Reminder->ResetReminderPage();
}
void Tfrm_Collected::QuickDueDate(int days)
{
    Reminder->QuickDueDate(days);
}
void Tfrm_Collected::NoneToggled()
{
    Reminder->NoneToggled();
}
void Tfrm_Collected::UpdateSmsLink()
{
    Reminder->UpdateSmsLink();
}
void Tfrm_Collected::SmsLinkClick()
{
    Reminder->SmsLinkClick();
}
void Tfrm_Collected::PictureSendClick()
{
    Picture->PictureSendClick();
}
void Tfrm_Collected::PictureCancelClick()
{
    Picture->PictureCancelClick();
}

} // namespace pintaro
