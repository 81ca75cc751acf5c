#pragma once

// The way into and out of the signed-in session: the login window shown at
// the start (which may sign in by itself) and after each log-off (which may
// not), freed once the sign-in succeeds, shown its login page again after a
// refusal; the log-off and the program's end.

#include "foundation/BiText.h"

#include <QtCore/QObject>
#include <QtWidgets/QWidget>

namespace pintaro {

class TAppContext;

// What the login flow needs of a login window; the login window itself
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

inline constexpr TBiText LogoutCaption { u"注销", u"Logout" };
inline constexpr TBiText LoginCaption { u"登录", u"Login" };
inline constexpr TBiText QuitCaption { u"退出", u"Quit" };
inline constexpr TBiText LoginAlreadyOpenText { u"已经打开登录窗体", u"already open" };

class TLoginFlow : public QObject
{
    Q_OBJECT
public:
    TLoginFlow(TAppContext &context, QObject *parent = nullptr);
    ~TLoginFlow() override;

    // Creates a fresh login window and shows it. The first one of the run
    // may sign in by itself; later ones (after a log-off) may not.
    void ShowLoginWindow(bool firstOfRun);
    TLoginWindow *LoginWindow() const { return m_window; }
    void FreeLoginWindow();

    // The user logs off and a login window comes for the next sign-in; not
    // while one is open already (the user is told so).
    void LogOff();
    // The end of the program, through the worker's session close when
    // signed in.
    void Quit();

signals:
    // The session is gone after a log-off; the login window comes next.
    void LoggedOff();

private:
    void SignedIn();
    void Refused();

    TAppContext &m_context;
    TLoginWindow *m_window = nullptr;
};

} // namespace pintaro
