#pragma once

// The main window of the signed-in program: the tray icon with its menu and
// the login windows. The session objects it works with belong to the
// application context; the worker's messages go to the session hub.

#include "platform/WindowMessages.h"
#include "session/SessionTexts.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace pintaro {

class TAppContext;

// What the main window needs of a login window; the login window itself
// lives in the program layer above and registers its factory with the hub
// under LoginWindowName.
class TLoginWindow : public QWidget, public MessageTarget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    bool AutoLoginAllowed = true;
    virtual void SaveSettings() = 0;
    virtual void ShowLoginPage() = 0; // back to the name and password after a refusal

protected:
    void HandleMessage(const WindowMessage &) override { }
};

inline const QString LoginWindowName = QStringLiteral("app.login");

inline constexpr TBiText TitleCaption { u"Pintaro书签", u"Pintaro Bookmarks" };
inline constexpr TBiText LogoutCaption { u"注销", u"Logout" };
inline constexpr TBiText LoginCaption { u"登录", u"Login" };
inline constexpr TBiText QuitCaption { u"退出", u"Quit" };
inline constexpr TBiText LoginAlreadyOpenText { u"已经打开登录窗体", u"already open" };

class Tfrm_Main : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrm_Main(TAppContext &context);
    ~Tfrm_Main() override;

    TAppContext &Context;

    // Second step of the start, once the other long-lived windows exist.
    void SecondInit();

    // Creates a fresh login window and shows it. The first one of the run
    // may sign in by itself; later ones (after a log-off) may not.
    void ShowLoginWindow(bool firstOfRun);
    TLoginWindow *LoginWindow() const { return loginWindow_; }
    void FreeLoginWindow();

    // Tray.
    QSystemTrayIcon *RzTrayIcon = nullptr;
    QMenu *PopupMenu = nullptr;
    QAction *N_Logout = nullptr;
    QAction *N_Exit = nullptr;
    QTimer Timer_Status;
    QTimer Timer_TrayAnimation;
    void StartTrayAnimation();
    void StopTrayAnimation();
    bool TrayAnimating() const { return Timer_TrayAnimation.isActive(); }
    void SetTrayHint(const QString &hint);
    QString TrayHint() const;
    bool IsSignedIn() const;
    void Timer_StatusTimer();

    // Menu commands.
    void N_LogoutClick();
    void N_ExitClick();

    // The title the windows share, in the current language.
    QString TitleText() const;

private:
    void BuildTray();
    void UpdateCaptions();
    void SignedIn(const QString &trayHint);
    void ShowLoginPage();
    QString Text(const TBiText &text) const;

    TLoginWindow *loginWindow_ = nullptr;
    int trayFrame_ = 0;
};

} // namespace pintaro
