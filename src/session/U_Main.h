#pragma once

// The main window: the owner of the signed-in session. It is created hidden
// at start, creates the shared objects (queue, connection worker, settings,
// language, own account record) and frees them at the end, receives the
// worker's messages, keeps the list of transient message windows, and
// carries the tray icon with its menu.

#include "platform/WindowMessages.h"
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
    void HandleMessage(const WindowMessage &) override {}
};

// The download proxy and address of the update offer, handed to the notice.
struct UpdatePromptRequest
{
    QString Text;
    QString Url;
};

class Tfrm_Main : public QWidget, public MessageTarget
{
    Q_OBJECT
public:
    Tfrm_Main();
    ~Tfrm_Main() override;

    // The one main window of the process (null before and after it).
    static Tfrm_Main *Instance();

    // Windows of the program layer, created through these so this layer
    // does not depend on it.
    using NoticeFactory = std::function<TPopupWindow *(Tfrm_Main &, const QString &text, const QString &url)>;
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

    // 0 while the first login window is up, 1 signed in, 2 closed without.
    std::atomic<int> StartOutcome{0};

    // Second step of the start, once the other long-lived windows exist.
    void SecondInit();

    // Creates a fresh login window and shows it. The first one of the run
    // may sign in by itself; later ones (after a log-off) may not.
    void ShowLoginWindow(bool firstOfRun);
    TLoginWindow *LoginWindow() const { return loginWindow_; }
    void FreeLoginWindow();

    // Notices.
    void ShowNotice(const QString &text);
    void ShowUpdatePrompt(const QString &text, const QString &url);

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
    bool SignedIn() const;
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

    // Received stanzas: replies go back to the windows that asked; the sign-in
    // result completes or refuses the sign-in.
    void DrainQueue();
    void SignInCompleted();
    void SignInRefused();
    // The update check after sign-in: a newer version text offers the update.
    static QString VersionCheckRequest();
    void VersionCheckReply(const QString &reply);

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
