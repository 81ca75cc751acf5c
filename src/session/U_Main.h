#pragma once

// The main window of the signed-in program: the floating toolbar with its
// four buttons, docking and skins, the tray icon with the menu that reaches
// every command, the global hotkeys and the login windows. The session
// objects it works with belong to the application context; the worker's
// news reaches it through the session hub's signals; the commands of other
// features are run by name through the hub.

#include "platform/GlobalHotkeys.h"
#include "session/FloatingWindow.h"
#include "session/SessionTexts.h"
#include "session/U_SkinPictures.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QToolButton;

namespace pintaro {

class TAppContext;

// What the main window needs of a login window; the login window itself
// lives in the program layer above and registers its factory with the hub
// under LoginWindowName.
class TLoginWindow : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    bool AutoLoginAllowed = true;
    virtual void SaveSettings() = 0;
    virtual void ShowLoginPage() = 0; // back to the name and password after a refusal

signals:
    // The window was closed (its choices are saved by then).
    void Closed();
};

inline const QString LoginWindowName = QStringLiteral("app.login");

inline constexpr TBiText TitleCaption { u"Pintaro书签", u"Pintaro Bookmarks" };
inline constexpr TBiText LogoutCaption { u"注销", u"Logout" };
inline constexpr TBiText LoginCaption { u"登录", u"Login" };
inline constexpr TBiText QuitCaption { u"退出", u"Quit" };
inline constexpr TBiText LoginAlreadyOpenText { u"已经打开登录窗体", u"already open" };

// A picture that acts as a button: its hover picture while the mouse is
// over it, a click on the left button, and the right button's release (or
// the keyboard's menu key). A button with a right-button action keeps the
// context menu request to itself.
class TPictureButton : public QLabel
{
public:
    explicit TPictureButton(QWidget *parent);
    void SetPictures(const QPixmap &normal, const QPixmap &hover);
    void ShowHover(bool hover);
    std::function<void()> OnClick;
    std::function<void()> OnRightRelease;
    std::function<void(bool)> OnHover;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QPixmap m_normal, m_hover;
    bool m_pressed = false;
};

// The global hotkeys' ids.
inline constexpr int CollectHotkeyId = 0x4000 + 0x0C01;
inline constexpr int CaptureHotkeyId = 0x4000 + 0x0C02;
inline constexpr THotkey DefaultCollectHotkey { Qt::Key_F2, true, false };
inline constexpr THotkey DefaultCaptureHotkey { Qt::Key_F3, true, false };
// Ctrl+Alt+B ("bookmarks"): Alt+F2 and Alt+F3 are taken by the two above,
// and no common desktop binds Ctrl+Alt+B (its Ctrl+Alt letters are T, L, D
// and the arrows), nor do browsers, where the search is wanted most.
inline constexpr int SearchHotkeyId = 0x4000 + 0x0C03;
inline constexpr THotkey DefaultSearchHotkey { Qt::Key_B, true, true };
inline constexpr int DefaultAlpha = 220;

class Tfrm_Main : public QWidget
{
    Q_OBJECT
public:
    // hotkeys: null for the desktop's own (X11 grabs on an X11 display).
    explicit Tfrm_Main(TAppContext &context, std::unique_ptr<GlobalHotkeys> hotkeys = {});
    ~Tfrm_Main() override;

    TAppContext &Context;

    // Second step of the start, once the other long-lived windows exist.
    void SecondInit();

    // Creates a fresh login window and shows it. The first one of the run
    // may sign in by itself; later ones (after a log-off) may not.
    void ShowLoginWindow(bool firstOfRun);
    TLoginWindow *LoginWindow() const { return loginWindow_; }
    void FreeLoginWindow();

    // --- the floating window
    TPictureButton *img_Collected = nullptr;
    TPictureButton *img_Up = nullptr;
    TPictureButton *img_Note = nullptr;
    TPictureButton *img_Pending = nullptr;
    TPictureButton *img_Min = nullptr;
    QLabel *lbl_Collected = nullptr;
    // Reconnecting, and how many saves wait to go out; hidden when neither.
    QLabel *lbl_LinkState = nullptr;
    QLabel *Skin1_Drag1 = nullptr;
    QLabel *Skin1_Drag2 = nullptr;
    QToolButton *btn_Menu = nullptr; // only on desktops without a tray

    TDockEdge DockEdge = TDockEdge::None;
    bool ClickEnabled = false;
    int InstanceCount = 1;
    int SkinNumber = 1;
    bool HasTray = false;

    void ApplySkin(int skin);
    void ShowFloatingWindow();
    bool EntryAnimationRunning() const { return Timer_Entry.isActive() || Timer_Hide.isActive(); }
    void SetAlpha(int alpha);
    TScreenMetrics ScreenMetrics() const;
    // The docking rules as a mouse move over the window and the auto-hide
    // tick apply them (the cursor position in screen coordinates).
    void DetectEdge(const QPoint &cursor);
    void PositionTick(const QPoint &cursor);

    // --- buttons
    void img_CollectedClick();
    void img_UpClick();
    void img_NoteClick();
    void img_PendingClick();
    void img_MinClick();
    void img_CollectedRightRelease();
    void img_UpRightRelease();
    void img_NoteRightRelease();

    // --- tray and menu
    QSystemTrayIcon *RzTrayIcon = nullptr;
    QMenu *PopupMenu = nullptr;
    QAction *N_CreateNewCollect = nullptr;
    QAction *N_OpenMainForm = nullptr;
    QAction *N_Import = nullptr;
    QAction *N_DowntoLocalWWW = nullptr;
    QAction *N_DowntoLocalBrief = nullptr;
    QAction *N_MyWWW = nullptr;
    QAction *N_MyPintaro = nullptr;
    QAction *N_MyBrief = nullptr;
    QAction *N_MyNote = nullptr;
    QAction *N_MyPending = nullptr;
    QAction *N_Chat = nullptr;
    QAction *N_CaptureScreen = nullptr;
    QAction *N_ReceivedHistory = nullptr;
    QAction *N_UploadUrlHistory = nullptr;
    QAction *N_DownloadUrlHistory = nullptr;
    QAction *N_ClearUrlHistory = nullptr;
    QAction *N_Friend = nullptr;
    QAction *N_Advice = nullptr;
    QAction *N_ChangeSkin = nullptr;
    QAction *N_Set = nullptr;
    QAction *N_Logout = nullptr;
    QAction *N_Exit = nullptr;
    // Entries of commands no feature offers yet are disabled.
    void UpdateMenuStates();

    QTimer Timer_Status;
    QTimer Timer_TrayAnimation;
    QTimer Timer_FormPosition;
    QTimer Timer_Hide;
    QTimer Timer_Entry; // the entry animation's steps
    QTimer Timer_Front;
    void StartTrayAnimation();
    void StopTrayAnimation();
    bool TrayAnimating() const { return Timer_TrayAnimation.isActive(); }
    void SetTrayHint(const QString &hint);
    QString TrayHint() const;
    bool IsSignedIn() const;
    void Timer_StatusTimer();
    // How often the status tick changed the tray icon.
    int TrayIconChanges() const { return trayIconChanges_; }

    // --- hotkeys
    GlobalHotkeys &Hotkeys() { return *hotkeys_; }
    // Replaces both hotkeys for the rest of the run. A key the desktop
    // refuses stays unregistered; the user is told once which key it was
    // and the settings open, where another can be chosen.
    void SetHotkeys(const THotkey &collect, const THotkey &capture);
    enum class THotkeyState { None, Held, Taken };
    // Held: the key reaches the program; Taken: the desktop refused it;
    // None: no key set, or no hotkeys on this desktop at all.
    THotkeyState HotkeyState(int id) const;
    THotkey CollectHotkey() const { return collectHotkey_; }
    THotkey CaptureHotkey() const { return captureHotkey_; }
    bool HotkeysChosen() const { return hotkeysChosen_; }
    // The search window's hotkey; false when it could not be registered.
    bool SetSearchHotkey(const THotkey &hotkey);
    THotkey SearchHotkey() const { return searchHotkey_; }
    void HotkeyPressed(int id);

    // --- menu commands
    void N_LogoutClick();
    void N_ExitClick();

    // The title the windows share, in the current language.
    QString TitleText() const;
    // Switches the program to the language the user chose ("" the
    // system's, "zh", "en"), at once.
    void ChooseLanguage(const QString &choice);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    void BuildButtons();
    void BuildMenu();
    void BuildTray();
    QAction *AddEntry(const char *name, const TBiText &caption, int image,
        std::function<void()> command, bool visible = true);
    QAction *AddHubEntry(const char *name, const TBiText &caption, int image,
        const QString &command, bool (Tfrm_Main::*check)());
    void UpdateCaptions();
    void SignedIn(const QString &trayHint);
    void ShowLoginPage();
    QString Text(const TBiText &text) const;
    bool RequireSignedIn();
    // The collect windows work from the user's sign-in on, also while the
    // connection is made again: what they save waits in the outbox.
    bool RequireSession();
    bool RequireCollectReady();
    // The tray hint and the floating window's line follow the connection
    // and the outbox (status tick).
    void ShowLinkState(bool force = false);
    bool RequireWwwReady();
    void OpenCollectPage(const QString &command);
    void OpenPageChecked(int page);
    void EntryStep();
    void DockAtNearestEdge();
    void SetTrayIcon(int index);
    void HotkeyRefused(int id);
    void ReportRefusedHotkeys();

    std::unique_ptr<GlobalHotkeys> hotkeys_;
    THotkey collectHotkey_ = DefaultCollectHotkey;
    THotkey captureHotkey_ = DefaultCaptureHotkey;
    THotkey searchHotkey_ = DefaultSearchHotkey;
    bool hotkeysChosen_ = false;
    QSet<int> refusedHotkeys_;
    bool refusalReportDue_ = false;
    TLoginWindow *loginWindow_ = nullptr;
    int trayFrame_ = 0;
    int shownTrayIcon_ = -1; // -1: an animation frame
    int trayIconChanges_ = 0;
    int shownCaptionSignedIn_ = -1;
    QString signedInHint_; // the tray hint of the sign-in, without the link state
    QString shownLinkState_;
    int linkStateTurn_ = 0;
    int entryStep_ = 0;
    bool shownOnce_ = false;
    bool dragging_ = false;
    QPoint dragStart_;
    QPixmap background_;
    QHash<QAction *, QString> hubCommands_;
    QHash<QAction *, TBiText> captions_;
};

} // namespace pintaro
