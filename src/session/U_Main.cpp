/*
 * Implements the floating toolbar window and its picture buttons. TPictureButton turns a label
 * into a button with normal and hover pictures, plus callbacks for left click, right release and
 * hover. Tfrm_Main's constructor builds the buttons, hotkey controller, tray menu, tray icon and
 * login flow, applies the saved skin, and then relies on timers. After the first show, a one-shot
 * delay starts the entry animation, which climbs the window to the top edge and docks it there; a
 * position tick shows or tucks away the docked window as the mouse comes and goes; a status tick
 * carries the sign-in state into the tray icon, the captions and the link-state line. Session hub
 * signals drive the sign-in, refusal and outbox steps.
 */
#include "session/U_Main.h"

#include "foundation/Settings.h"
#include "link/CommunicateThread.h"
#include "platform/ProcessNames.h"
#include "session/AppContext.h"
#include "session/CommandChecks.h"
#include "session/Commands.h"
#include "session/U_Icons.h"
#include "session/U_Set.h"
#include "session/U_Texts.h"
#include "session/U_TrayIcon.h"
#include "session/U_TrayMenu.h"
#include "session/UiServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>
#include <QtWidgets/QToolButton>

namespace pintaro {

namespace {

    // The status tick runs each second, the docking tick about three times a second, and the front
    // tick every five minutes.
    constexpr int kStatusTickMs = 1000;
    constexpr int kPositionTickMs = 300;
    constexpr int kFrontTickMs = 300000;

    constexpr TBiText MenuButtonHint { u"菜单", u"Menu" };

    // The words under skin 1's pictures.
    constexpr TBiText CollectWord { u"收藏", u"Collect" };
    constexpr TBiText RecommendWord { u"推荐", u"Recommend" };
    constexpr TBiText NoteWord { u"便签", u"Note" };
    constexpr TBiText ReminderWord { u"提醒", u"Remind" };

    // Where the menu button sits on desktops without a tray, per skin.
    QPoint MenuButtonPlace(int skin)
    {
        // Skins 2 and 3 have their own spot; any other number, skin 1 included, takes the default
        // place.
        switch (skin) {
        case 2:
            return { 84, 60 };
        case 3:
            return { 162, 6 };
        default:
            return { 252, 16 };
        }
    }

} // namespace

// ---------------------------------------------------------------------------
// TPictureButton

TPictureButton::TPictureButton(QWidget *parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TPictureButton::SetPictures(const QPixmap &normal, const QPixmap &hover)
{
    m_normal = normal;
    m_hover = hover;
    // The widget takes the picture's device-independent size, so a pixmap drawn at ratio 2 with 96
    // device pixels gives a 48 px button.
    setFixedSize(normal.deviceIndependentSize().toSize());
    // Picks the right picture at once when the mouse already rests on the button, for example when
    // a skin changes under the cursor.
    ShowHover(underMouse());
}

void TPictureButton::ShowHover(bool hover)
{
    setPixmap(hover ? m_hover : m_normal);
}

void TPictureButton::enterEvent(QEnterEvent *)
{
    ShowHover(true);
    if (OnHover)
        OnHover(true);
}

void TPictureButton::leaveEvent(QEvent *)
{
    ShowHover(false);
    if (OnHover)
        OnHover(false);
}

void TPictureButton::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms the click; a press of any other button disarms it.
    m_pressed = event->button() == Qt::LeftButton;
}

void TPictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A release away from the button cancels the click, as ordinary buttons do.
    const bool inside = rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && m_pressed && inside && OnClick)
        OnClick();
    else if (event->button() == Qt::RightButton && inside && OnRightRelease)
        OnRightRelease();
    // Disarmed after every release, so a later release without its own press runs nothing.
    m_pressed = false;
}

void TPictureButton::contextMenuEvent(QContextMenuEvent *event)
{
    // Left to the window, the request would open its menu on the right
    // button's press and swallow the release that runs the action.
    if (!OnRightRelease) {
        event->ignore();
        return;
    }
    event->accept();
    // Mouse requests already ran the action on the right release in mouseReleaseEvent; only
    // keyboard or other requests run it here, so it never runs twice.
    if (event->reason() != QContextMenuEvent::Mouse)
        OnRightRelease();
}

// ---------------------------------------------------------------------------
// Tfrm_Main

Tfrm_Main::Tfrm_Main(TAppContext &context, std::unique_ptr<GlobalHotkeys> hotkeys)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , Context(context)
{
    setObjectName(QStringLiteral("frm_Main"));
    setMouseTracking(true);
    SetWindowLanguage(&context.Language);
    setWindowTitle(TitleText());

    // QuietRefusals reads InstanceCount each time it is asked, so counting the copies on the next
    // line is still in time.
    hotkeys_ = new THotkeyController(context, std::move(hotkeys), this);
    // A second copy of the program (another account) finds the keys held
    // by the first: nothing the user needs to change.
    hotkeys_->QuietRefusals = [this] { return InstanceCount > 1; };
    // The count of running copies of this executable also sets the sideways offset when the entry
    // animation docks.
    InstanceCount = CountRunningCopies(QCoreApplication::applicationFilePath());
    BuildButtons();
    trayMenu_ = new TTrayMenu(context, this);
    PopupMenu = trayMenu_->Menu();
    BuildTray();
    // ApplySkin leaves the window as it is when SkinLayout knows no such skin.
    SkinNumber = SkinFromSetting(context.Settings.ReadSetting(settings::Skins));
    ApplySkin(SkinNumber);
    // 220 of 255 gives about 0.86 opacity.
    SetAlpha(DefaultAlpha);
    // Centred on the primary screen until the entry animation moves it; without a screen it stays
    // where Qt put it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    Timer_FormPosition.setInterval(kPositionTickMs);
    connect(&Timer_FormPosition, &QTimer::timeout, this, [this] { PositionTick(QCursor::pos()); });
    // Fires once, EntryDelayMs after the first show, and starts the entry animation from its first
    // step.
    Timer_Hide.setSingleShot(true);
    Timer_Hide.setInterval(EntryDelayMs);
    connect(&Timer_Hide, &QTimer::timeout, this, [this] {
        entryStep_ = 0;
        Timer_Entry.start();
    });
    Timer_Entry.setInterval(EntryStepMs);
    connect(&Timer_Entry, &QTimer::timeout, this, &Tfrm_Main::EntryStep);
    Timer_Front.setInterval(kFrontTickMs);
    connect(&Timer_Front, &QTimer::timeout, this, [this] { raise(); });
    Timer_Front.start();

    // The login flow hears of the sign-in first: its window's choices are
    // saved and the window goes before the floating window shows.
    loginFlow_ = new TLoginFlow(context, this);
    connect(loginFlow_, &TLoginFlow::LoggedOff, this, &Tfrm_Main::LoggedOff);
    TSessionHub &hub = context.Hub;
    connect(&hub, &TSessionHub::SignedIn, this, &Tfrm_Main::SignedIn);
    connect(&hub, &TSessionHub::OutboxChanged, this, [this] { ShowLinkState(); });
    // A refusal ends the connecting animation and puts the plain state icon back.
    connect(&hub, &TSessionHub::SignInRefused, this, &Tfrm_Main::StopTrayAnimation);
}

Tfrm_Main::~Tfrm_Main()
{
    // Stopped first because its tick uses the tray icon deleted below.
    Timer_Status.stop();
    delete hotkeys_;
    hotkeys_ = nullptr;
    delete loginFlow_;
    loginFlow_ = nullptr;
    delete trayIcon_;
    trayIcon_ = nullptr;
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

// ---------------------------------------------------------------------------
// The floating window

void Tfrm_Main::BuildButtons()
{
    // The button field is a reference to the member pointer, so the loop below fills img_Collected
    // and the others directly.
    struct Entry
    {
        TPictureButton *&button;
        const char *name;
        TBiText hint;
        void (Tfrm_Main::*click)();
        void (Tfrm_Main::*right)();
    };
    // Pending and the minimise button have no right-button action; the minimise button has no
    // hint.
    const Entry entries[] = {
        { img_Collected, "img_Collected", CollectHint, &Tfrm_Main::img_CollectedClick,
            &Tfrm_Main::img_CollectedRightRelease },
        { img_Up, "img_Up", RecommendHint, &Tfrm_Main::img_UpClick,
            &Tfrm_Main::img_UpRightRelease },
        { img_Note, "img_Note", NoteHint, &Tfrm_Main::img_NoteClick,
            &Tfrm_Main::img_NoteRightRelease },
        { img_Pending, "img_Pending", ReminderHint, &Tfrm_Main::img_PendingClick, nullptr },
        { img_Min, "img_Min", { u"", u"" }, &Tfrm_Main::img_MinClick, nullptr },
    };
    for (const Entry &entry : entries) {
        entry.button = new TPictureButton(this);
        entry.button->setObjectName(QLatin1StringView(entry.name));
        entry.button->setToolTip(Text(entry.hint));
        // The member function pointer is captured by value, so the table can go once the loop
        // ends.
        entry.button->OnClick = [this, click = entry.click] { (this->*click)(); };
        // Buttons without OnRightRelease leave context menu requests to the window and its menu.
        if (entry.right)
            entry.button->OnRightRelease = [this, right = entry.right] { (this->*right)(); };
    }
    lbl_Collected = new QLabel(Text(CollectLabelText), this);
    lbl_Collected->setObjectName(QStringLiteral("lbl_Collected"));
    lbl_Collected->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only skin 2 recolours the label on hover; leaving restores 0x336699.
    img_Collected->OnHover = [this](bool over) {
        if (SkinNumber != 2)
            return;
        const quint32 rgb = over ? CollectLabelHoverColor : 0x336699;
        // Six hex digits with zero fill: 0x336699 gives "color: #336699;" and 0xff gives "color:
        // #0000ff;".
        lbl_Collected->setStyleSheet(
            QStringLiteral("color: #%1;").arg(rgb, 6, 16, QLatin1Char('0')));
    };
    lbl_LinkState = new QLabel(this);
    lbl_LinkState->setObjectName(QStringLiteral("lbl_LinkState"));
    lbl_LinkState->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbl_LinkState->setStyleSheet(QStringLiteral(
        "QLabel { color: #333333; background: rgba(255, 255, 225, 230); font-size: 9px; "
        "padding: 0px 2px; border: 1px solid #999999; }"));
    lbl_LinkState->hide();
    for (QLabel **handle : { &Skin1_Drag1, &Skin1_Drag2 }) {
        *handle = new QLabel(this);
        (*handle)->setAttribute(Qt::WA_TransparentForMouseEvents); // the window drags
    }
    Skin1_Drag1->setObjectName(QStringLiteral("Skin1_Drag1"));
    Skin1_Drag2->setObjectName(QStringLiteral("Skin1_Drag2"));

    btn_Menu = new QToolButton(this);
    btn_Menu->setObjectName(QStringLiteral("btn_Menu"));
    btn_Menu->setAutoRaise(true);
    btn_Menu->setArrowType(Qt::DownArrow);
    btn_Menu->setFixedSize(12, 12);
    btn_Menu->setToolTip(Text(MenuButtonHint));
    btn_Menu->hide();
    // The menu states are brought up to date before the menu pops up just below the button.
    connect(btn_Menu, &QToolButton::clicked, this, [this] {
        UpdateMenuStates();
        PopupMenu->popup(btn_Menu->mapToGlobal(QPoint(0, btn_Menu->height())));
    });
}

void Tfrm_Main::ApplySkin(int skin)
{
    TSkinLayout layout;
    if (!SkinLayout(skin, layout))
        return;
    SkinNumber = skin;
    // Pictures are drawn at the screen's pixel ratio so they stay sharp on high-density displays.
    const qreal ratio = devicePixelRatioF();
    setFixedSize(layout.Window);
    background_ = SkinBackground(skin, layout.Window, ratio);

    struct Place
    {
        TPictureButton *button;
        TSkinButton kind;
        QPoint at;
        QSize size;
        TBiText word;
    };
    // Every skin button gets a normal and a hover picture of its layout size, with its word in the
    // current language.
    const Place places[] = {
        { img_Collected, TSkinButton::Collect, layout.Collect, layout.BigButton, CollectWord },
        { img_Up, TSkinButton::Recommend, layout.Recommend, layout.SmallButton, RecommendWord },
        { img_Note, TSkinButton::Note, layout.Note, layout.SmallButton, NoteWord },
        { img_Pending, TSkinButton::Reminder, layout.Reminder, layout.SmallButton, ReminderWord },
        { img_Min, TSkinButton::Minimise, layout.Minimise, layout.MinimiseButton, { u"", u"" } },
    };
    for (const Place &place : places) {
        const QString word = Text(place.word);
        place.button->SetPictures(
            SkinButtonPicture(skin, place.kind, false, place.size, word, ratio),
            SkinButtonPicture(skin, place.kind, true, place.size, word, ratio));
        place.button->move(place.at);
    }

    // The two 5x14 drag handles always sit at the same place, side by side at x 251 and 257, and
    // show only when the layout asks for them.
    const QPixmap handle = DragHandlePicture(QSize(5, 14), ratio);
    Skin1_Drag1->setPixmap(handle);
    Skin1_Drag2->setPixmap(handle);
    Skin1_Drag1->setGeometry(251, 1, 5, 14);
    Skin1_Drag2->setGeometry(257, 1, 5, 14);
    Skin1_Drag1->setVisible(layout.DragHandles);
    Skin1_Drag2->setVisible(layout.DragHandles);

    lbl_Collected->move(layout.CollectLabel);
    lbl_Collected->setStyleSheet(
        QStringLiteral("color: #%1;").arg(layout.CollectLabelColor, 6, 16, QLatin1Char('0')));
    lbl_Collected->adjustSize();
    lbl_Collected->setVisible(layout.CollectLabelShown);
    // The link-state line sits one pixel in from the bottom-left corner and above the buttons.
    lbl_LinkState->move(1, layout.Window.height() - lbl_LinkState->height() - 1);
    lbl_LinkState->raise();
    btn_Menu->move(MenuButtonPlace(skin));

    // A positive corner radius masks the window to a rounded outline; zero clears the mask back to
    // a plain rectangle.
    if (layout.Corner > 0) {
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()), layout.Corner, layout.Corner);
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
    } else {
        clearMask();
    }
    // Repaints with the new background from paintEvent.
    update();
}

void Tfrm_Main::SetAlpha(int alpha)
{
    // Bounded to 1..255, so alpha 0 still leaves the window faintly visible (1/255) and 300 acts
    // as 255.
    setWindowOpacity(qBound(1, alpha, 255) / 255.0);
}

void Tfrm_Main::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, background_);
}

void Tfrm_Main::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    raise();
    // Only the first show starts the entry animation; later shows leave the window where it is.
    if (!shownOnce_) {
        shownOnce_ = true;
        Timer_Hide.start();
    }
}

void Tfrm_Main::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing to follow while hidden; the window may be hidden with the
    // mouse on it (its minimise button), and no leave comes then.
    Timer_FormPosition.stop();
    setAttribute(Qt::WA_UnderMouse, false);
}

void Tfrm_Main::ShowFloatingWindow()
{
    show();
    raise();
    // Docked at an edge it goes on hiding and sliding out: the position
    // tick puts it where the mouse wants it and stops once it is tucked
    // away, waiting for the mouse on its strip.
    if (DockEdge != TDockEdge::None)
        Timer_FormPosition.start();
}

TScreenMetrics Tfrm_Main::ScreenMetrics() const
{
    // Falls back to the primary screen; with no screen at all the metrics are left default.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect full = screen->geometry();
    return { full.width(), full.height(), screen->availableGeometry().width(), full.x(), full.y() };
}

void Tfrm_Main::DetectEdge(const QPoint &cursor)
{
    // Only a cursor strictly inside the frame counts; one on the border does not start docking.
    if (!geometry().contains(cursor, true))
        return;
    DockEdge = DetectDockEdge(geometry(), ScreenMetrics());
    if (DockEdge != TDockEdge::None && !Timer_FormPosition.isActive())
        Timer_FormPosition.start();
}

void Tfrm_Main::PositionTick(const QPoint &cursor)
{
    if (DockEdge == TDockEdge::None)
        return;
    const bool inside = geometry().contains(cursor, true);
    const QPoint place = DockedPosition(DockEdge, geometry(), ScreenMetrics(), inside);
    if (place != pos())
        move(place);
    // Clicks stay ignored until the first position tick has run; after that this flag stays true.
    ClickEnabled = true;
    // Hidden with the mouse away, the window waits for the mouse to come
    // onto its strip (enterEvent) instead of asking where it is three
    // times a second.
    if (!inside && isVisible())
        Timer_FormPosition.stop();
}

void Tfrm_Main::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (DockEdge == TDockEdge::None)
        return;
    // Slides the window out at once instead of waiting up to 300 ms for the next tick.
    PositionTick(QCursor::pos());
    Timer_FormPosition.start();
}

void Tfrm_Main::EntryStep()
{
    // The entry animation first applies the fixed offsets from EntryAnimationSteps, one per tick,
    // then climbs by EntryClimbStep while y is above 0, and finally docks at the top.
    const QList<QPoint> &steps = EntryAnimationSteps();
    if (entryStep_ < steps.size()) {
        move(pos() + steps[entryStep_++]);
        return;
    }
    if (y() > 0) {
        move(pos() + EntryClimbStep);
        return;
    }
    Timer_Entry.stop();
    DockEdge = TDockEdge::Top;
    // Copies of the program are shifted sideways by InstanceOffset, from the copy count and the
    // window width, so they do not cover each other.
    move(x() + InstanceOffset(InstanceCount, width()), y());
    Timer_FormPosition.start();
}

void Tfrm_Main::DockAtNearestEdge()
{
    DockEdge = NearestDockEdge(geometry(), ScreenMetrics());
    // A point that far away counts as outside, so DockedPosition gives the tucked-away place and
    // the tick then stops.
    PositionTick(QPoint(-1000000, -1000000)); // hides at once
}

void Tfrm_Main::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    // The press point is in window coordinates; each move shifts the window by the cursor's offset
    // from it, which keeps that point under the cursor.
    dragStart_ = event->position().toPoint();
}

void Tfrm_Main::mouseMoveEvent(QMouseEvent *event)
{
    // Docking is checked on every move, dragging or not.
    DetectEdge(event->globalPosition().toPoint());
    if (dragging_)
        move(pos() + event->position().toPoint() - dragStart_);
}

void Tfrm_Main::mouseReleaseEvent(QMouseEvent *)
{
    dragging_ = false;
}

void Tfrm_Main::contextMenuEvent(QContextMenuEvent *event)
{
    UpdateMenuStates();
    PopupMenu->popup(event->globalPos());
}

// ---------------------------------------------------------------------------
// Checks and buttons

void Tfrm_Main::OpenCollectPage(const QString &command)
{
    // Ignored before the first position tick and when the collect check fails.
    if (!ClickEnabled || !RequireCollectReady(Context))
        return;
    try {
        // Any exception from the command is swallowed so that a failing dialog does not end the
        // program.
        Context.Hub.RunCommand(command);
    } catch (...) {
        // a failure while the dialog opens leaves the program as it was
    }
}

void Tfrm_Main::OpenPageChecked(int page)
{
    // Both checks must pass, the sign-in first; the int is turned back into a WebPage.
    if (RequireSignedIn(Context) && RequireCollectReady(Context))
        Context.Session->OpenPage(WebPage(page));
}

void Tfrm_Main::img_CollectedClick()
{
    OpenCollectPage(commands::CollectBookmark);
}

void Tfrm_Main::img_UpClick()
{
    OpenCollectPage(commands::CollectRecommend);
}

void Tfrm_Main::img_NoteClick()
{
    OpenCollectPage(commands::CollectNote);
}

void Tfrm_Main::img_PendingClick()
{
    OpenCollectPage(commands::CollectReminder);
}

void Tfrm_Main::img_MinClick()
{
    // Without a tray nothing would bring a hidden window back.
    if (HasTray)
        hide();
    else
        DockAtNearestEdge();
}

void Tfrm_Main::img_CollectedRightRelease()
{
    OpenPageChecked(int(WebPage::MyBrief));
}

void Tfrm_Main::img_UpRightRelease()
{
    OpenPageChecked(int(WebPage::Dig));
}

void Tfrm_Main::img_NoteRightRelease()
{
    OpenPageChecked(int(WebPage::MyNote));
}

// ---------------------------------------------------------------------------
// Menu and tray

void Tfrm_Main::UpdateMenuStates()
{
    trayMenu_->UpdateStates();
}

void Tfrm_Main::BuildTray()
{
    trayIcon_ = new TTrayIcon(PopupMenu, TitleText(), this);
    // A double click on the tray acts like the collect button, with the same checks.
    trayIcon_->OnDoubleClick = [this] { img_CollectedClick(); };
    setToolTip(TitleText());
    // Runs at once, because shownCaptionSignedIn_ starts at -1.
    UpdateCaptions();
    Timer_Status.setInterval(kStatusTickMs);
    connect(&Timer_Status, &QTimer::timeout, this, &Tfrm_Main::Timer_StatusTimer);
}

void Tfrm_Main::ChooseLanguage(const QString &choice)
{
    Context.Language.Choose(choice);
    // The session may not exist yet; only an existing one gets the new language type.
    if (Context.Session)
        Context.Session->LanguageType = Context.Language.Type;
    // Windows made from now on read the type through the window language;
    // the floating window, its menu and the tray are made already.
    setWindowTitle(TitleText());
    const std::pair<QWidget *, TBiText> hints[]
        = { { img_Collected, CollectHint }, { img_Up, RecommendHint }, { img_Note, NoteHint },
              { img_Pending, ReminderHint }, { btn_Menu, MenuButtonHint } };
    for (const auto &[widget, hint] : hints)
        widget->setToolTip(Text(hint));
    lbl_Collected->setText(Text(CollectLabelText));
    hotkeys_->Describe();
    ApplySkin(SkinNumber); // the words under the pictures
    // -1 matches neither state, so UpdateCaptions rebuilds the menu captions in the new language.
    shownCaptionSignedIn_ = -1;
    UpdateCaptions();
}

void Tfrm_Main::UpdateCaptions()
{
    const int signedIn = IsSignedIn() ? 1 : 0;
    // Captions are rebuilt only when the sign-in state changes, 0 or 1.
    if (signedIn == shownCaptionSignedIn_)
        return;
    shownCaptionSignedIn_ = signedIn;
    trayMenu_->UpdateCaptions();
}

void Tfrm_Main::SecondInit()
{
    HasTray = QSystemTrayIcon::isSystemTrayAvailable();
    // The menu button is the only way to the menu where no tray exists.
    btn_Menu->setVisible(!HasTray);
    trayIcon_->Show();
    Timer_Status.start();
}

bool Tfrm_Main::IsSignedIn() const
{
    // Not signed in while there is no worker; the link status is read atomically.
    return Context.Worker && Context.Worker->LinkStatus.load() == TLinkStatusValue::SignedIn;
}

void Tfrm_Main::Timer_StatusTimer()
{
    // Setting the icon costs a round of the tray protocol; only a change of
    // the sign-in state is worth it.
    if (!IsSignedIn()) {
        // While the connecting animation runs, its frames are left alone.
        if (!TrayAnimating())
            trayIcon_->SetIcon(0);
    } else {
        StopTrayAnimation();
        trayIcon_->SetIcon(1);
    }
    UpdateCaptions();
    ShowLinkState();
}

void Tfrm_Main::ShowLinkState(bool force)
{
    // Without an active session the state is empty, which clears the hint's extra part and hides
    // the line.
    const QString state
        = Context.Session->SessionActive() ? Context.Session->LinkHint() : QString();
    const QStringList lines = state.split(u'\n', Qt::SkipEmptyParts);
    // The small window has room for one line: with two (reconnecting and
    // the count) it takes turns, a few ticks each.
    const QString line
        = lines.isEmpty() ? QString() : lines.at((++linkStateTurn_ / 3) % lines.size());
    // The tray hint is rebuilt only when the state text changes or a caller forces it.
    if (state != shownLinkState_ || force) {
        shownLinkState_ = state;
        const QString base = signedInHint_.isEmpty() ? TitleText() : signedInHint_;
        SetTrayHint(state.isEmpty() ? base : base + u'\n' + state);
    }
    // Nothing to do when the same line is already shown with the right visibility.
    if (line == lbl_LinkState->text() && lbl_LinkState->isHidden() == line.isEmpty() && !force)
        return;
    lbl_LinkState->setText(line);
    lbl_LinkState->adjustSize();
    // Placed again after adjustSize, because the label's height may have changed.
    lbl_LinkState->move(1, height() - lbl_LinkState->height() - 1);
    lbl_LinkState->setVisible(!line.isEmpty());
}

void Tfrm_Main::StartTrayAnimation()
{
    trayIcon_->StartAnimation();
}

void Tfrm_Main::StopTrayAnimation()
{
    trayIcon_->StopAnimation(StateIcon());
}

bool Tfrm_Main::TrayAnimating() const
{
    return trayIcon_->Animating();
}

int Tfrm_Main::TrayIconChanges() const
{
    return trayIcon_->IconChanges();
}

void Tfrm_Main::SetTrayHint(const QString &hint)
{
    trayIcon_->SetHint(hint);
    // The floating window's tooltip mirrors the tray hint.
    setToolTip(hint);
}

QString Tfrm_Main::TrayHint() const
{
    return trayIcon_->Hint();
}

// ---------------------------------------------------------------------------
// The session's steps

void Tfrm_Main::LoggedOff()
{
    // Clears the sign-in hint and the remembered link state, so the next sign-in builds both
    // afresh.
    signedInHint_.clear();
    shownLinkState_.clear();
    lbl_LinkState->hide();
    SetTrayHint(TitleText());
    UpdateCaptions();
}

void Tfrm_Main::SignedIn(const QString &trayHint)
{
    signedInHint_ = trayHint;
    // Forced so the new sign-in hint reaches the tray even if the link state is unchanged.
    ShowLinkState(true);
    StopTrayAnimation();
    trayIcon_->SetIcon(1);
    UpdateCaptions();
    // The floating window first appears at the first sign-in; shownOnce_, set in showEvent, keeps
    // later sign-ins from showing it again.
    if (!shownOnce_)
        ShowFloatingWindow();
}

} // namespace pintaro
