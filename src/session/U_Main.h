#pragma once

// The main window of the signed-in program: the floating toolbar with its
// four buttons, docking, skins, entry animation and alpha. It holds the
// parts that live as long as it does: the tray icon (TTrayIcon), the tray
// menu made of the features' commands (TTrayMenu), the global hotkeys
// (THotkeyController) and the login windows (TLoginFlow). The session
// objects it works with belong to the application context; the worker's
// news reaches it through the session hub's signals; the commands of other
// features are run by name through the hub.

#include "session/FloatingWindow.h"
#include "session/SessionTexts.h"
#include "session/U_HotkeyController.h"
#include "session/U_LoginFlow.h"
#include "session/U_SkinPictures.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>

class QMenu;
class QToolButton;

namespace pintaro {

class TAppContext;
class TTrayIcon;
class TTrayMenu;

inline constexpr TBiText TitleCaption { u"Pintaro书签", u"Pintaro Bookmarks" };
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

    // --- the login windows (thin forwards to the login flow)
    TLoginFlow &LoginFlow() { return *loginFlow_; }
    void ShowLoginWindow(bool firstOfRun) { loginFlow_->ShowLoginWindow(firstOfRun); }
    TLoginWindow *LoginWindow() const { return loginFlow_->LoginWindow(); }
    void FreeLoginWindow() { loginFlow_->FreeLoginWindow(); }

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
    TTrayIcon &TrayIcon() const { return *trayIcon_; }
    // The menu of the tray and of the menu button (the tray menu's).
    QMenu *PopupMenu = nullptr;
    TTrayMenu &TrayMenu() const { return *trayMenu_; }
    // Entries of commands no feature offers are disabled.
    void UpdateMenuStates();

    QTimer Timer_Status;
    QTimer Timer_FormPosition;
    QTimer Timer_Hide;
    QTimer Timer_Entry; // the entry animation's steps
    QTimer Timer_Front;
    void StartTrayAnimation();
    void StopTrayAnimation();
    bool TrayAnimating() const;
    void SetTrayHint(const QString &hint);
    QString TrayHint() const;
    bool IsSignedIn() const;
    void Timer_StatusTimer();
    // How often the status tick changed the tray icon.
    int TrayIconChanges() const;

    // --- hotkeys (thin forwards to the hotkey controller)
    THotkeyController &HotkeyController() { return *hotkeys_; }
    GlobalHotkeys &Hotkeys() { return hotkeys_->Hotkeys(); }
    void SetHotkeys(const THotkey &collect, const THotkey &capture)
    {
        hotkeys_->SetHotkeys(collect, capture);
    }
    using THotkeyState = pintaro::THotkeyState;
    THotkeyState HotkeyState(int id) const { return hotkeys_->State(id); }
    THotkey CollectHotkey() const { return hotkeys_->CollectHotkey(); }
    THotkey CaptureHotkey() const { return hotkeys_->CaptureHotkey(); }
    bool HotkeysChosen() const { return hotkeys_->HotkeysChosen(); }
    bool SetSearchHotkey(const THotkey &hotkey) { return hotkeys_->SetSearchHotkey(hotkey); }
    THotkey SearchHotkey() const { return hotkeys_->SearchHotkey(); }
    void HotkeyPressed(int id) { hotkeys_->Pressed(id); }

    // --- menu commands
    void N_LogoutClick() { loginFlow_->LogOff(); }
    void N_ExitClick() { loginFlow_->Quit(); }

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
    void BuildTray();
    int StateIcon() const { return IsSignedIn() ? 1 : 0; }
    void UpdateCaptions();
    void SignedIn(const QString &trayHint);
    void LoggedOff();
    QString Text(const TBiText &text) const;
    // The tray hint and the floating window's line follow the connection
    // and the outbox (status tick).
    void ShowLinkState(bool force = false);
    void OpenCollectPage(const QString &command);
    void OpenPageChecked(int page);
    void EntryStep();
    void DockAtNearestEdge();

    THotkeyController *hotkeys_ = nullptr;
    TLoginFlow *loginFlow_ = nullptr;
    TTrayIcon *trayIcon_ = nullptr;
    int shownCaptionSignedIn_ = -1;
    QString signedInHint_; // the tray hint of the sign-in, without the link state
    QString shownLinkState_;
    int linkStateTurn_ = 0;
    int entryStep_ = 0;
    bool shownOnce_ = false;
    bool dragging_ = false;
    QPoint dragStart_;
    QPixmap background_;
    TTrayMenu *trayMenu_ = nullptr;
};

} // namespace pintaro
