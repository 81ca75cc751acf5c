#pragma once

// The main window: the owner of the signed-in session. It is created hidden
// at start, creates the shared objects (queue, connection worker, settings,
// language, own account record) and frees them at the end, receives the
// worker's messages, keeps the list of transient message windows, and
// carries the tray icon with its menu.

#include "platform/WindowMessages.h"
#include "session/SessionDispatcher.h"
#include "session/U_Popup.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>
#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace pintaro {

class TCommunicateThread;
class TLanguage;
class TPostDataList;
class TRegEdit;
class TSelfInfo;

// What the main window needs of a login window; the login window itself
// lives in the program layer above.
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

// The download proxy and address of the update offer, handed to the notice.
struct UpdatePromptRequest
{
    QString Text;
    QString Url;
};

class Tfrm_Main : public QWidget, public MessageTarget, public SessionWindows
{
    Q_OBJECT
public:
    Tfrm_Main();
    ~Tfrm_Main() override;

    // The one main window of the process (null before and after it).
    static Tfrm_Main *Instance();

    // Windows of the program layer, created through these so this layer
    // does not depend on it.
    using NoticeFactory
        = std::function<TPopupWindow *(Tfrm_Main &, const QString &text, const QString &url)>;
    using LoginFactory = std::function<TLoginWindow *(Tfrm_Main &)>;
    static NoticeFactory &NoticeWindows();
    static LoginFactory &LoginWindows();

    // Session objects, created in this order and freed in reverse.
    std::unique_ptr<TLanguage> Language;
    std::unique_ptr<TPostDataList> Queue;
    std::unique_ptr<TCommunicateThread> Worker;
    TMessageFrmList MessageFrmList;
    std::unique_ptr<TRegEdit> RegEdit;
    std::unique_ptr<TSelfInfo> SelfInfo;
    std::unique_ptr<SessionLink> Link;
    std::unique_ptr<TSessionCore> Session; // the session's lists and the handling of what arrives

    // 0 while the first login window is up, 1 signed in, 2 closed without.
    std::atomic<int> StartOutcome { 0 };

    // Second step of the start, once the other long-lived windows exist.
    void SecondInit();

    // Creates a fresh login window and shows it. The first one of the run
    // may sign in by itself; later ones (after a log-off) may not.
    void ShowLoginWindow(bool firstOfRun);
    TLoginWindow *LoginWindow() const { return loginWindow_; }
    void FreeLoginWindow();

    // What the session asks of the windows.
    void ShowNotice(const QString &text) override;
    void ShowUpdatePrompt(const QString &text, const QString &url) override;
    void SignedIn(const QString &trayHint) override;
    void ShowLoginPage() override;
    void OpenQuickLaunch() override { }
    void StartSmsCheck() override { }
    void RefreshFriendLists() override { }
    void CloseNewsCommentWindows() override { }
    void OpenUrl(const QString &url) override;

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
    // Text of the current language for a caption pair.
    QString TextFor(const QString &chinese, const QString &english) const;

    // Ends the program (the exit sequence, or a closed first login window).
    static std::function<void()> &QuitApplication();

protected:
    void HandleMessage(const WindowMessage &message) override;

private:
    void BuildTray();
    void UpdateCaptions();

    TLoginWindow *loginWindow_ = nullptr;
    int trayFrame_ = 0;
    bool loggingOff_ = false;
};

// Shows a notice through the main window; without one (tests of single
// windows) the text goes to the fallback, by default the log.
void ShowNotice(const QString &text);
std::function<void(const QString &)> &NoticeFallback();

} // namespace pintaro
