#include "session/U_LoginFlow.h"

#include "session/AppContext.h"
#include "session/UiServices.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>

namespace pintaro {

TLoginFlow::TLoginFlow(TAppContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
    TSessionHub &hub = context.Hub;
    connect(&hub, &TSessionHub::SignedIn, this, &TLoginFlow::SignedIn);
    connect(&hub, &TSessionHub::SignInRefused, this, &TLoginFlow::Refused);
    connect(&hub, &TSessionHub::SessionClosed, this, [] {
        QThread::msleep(100);
        Ui().Quit();
    });
}

TLoginFlow::~TLoginFlow()
{
    FreeLoginWindow();
}

void TLoginFlow::ShowLoginWindow(bool firstOfRun)
{
    FreeLoginWindow();
    m_window = m_context.Hub.Create<TLoginWindow>(LoginWindowName);
    if (!m_window)
        return;
    // Queued: the session hears of it after the close has run its course.
    connect(m_window, &TLoginWindow::Closed, &m_context.Hub, &TSessionHub::LoginClosed,
        Qt::QueuedConnection);
    m_window->AutoLoginAllowed = firstOfRun;
    m_window->show();
}

void TLoginFlow::FreeLoginWindow()
{
    if (!m_window)
        return;
    TLoginWindow *window = m_window;
    m_window = nullptr;
    window->hide();
    // Not deleteLater: the first sign-in happens in the start's own event
    // processing, outside any event loop, where a deferred delete waits
    // forever and the hidden window's animation kept waking the program.
    QTimer::singleShot(0, window, [window] { delete window; });
}

void TLoginFlow::LogOff()
{
    if (m_window && m_window->isVisible()) {
        Ui().ShowNotice(m_context.Text(LoginAlreadyOpenText));
        return;
    }
    m_context.Session->LogOff();
    emit LoggedOff();
    ShowLoginWindow(false);
}

void TLoginFlow::Quit()
{
    // What waits in the outbox stays in the account's database; the user
    // hears that it goes at his next sign-in, not that it is lost.
    if (const QString waiting = m_context.Session->QuitNotice(); !waiting.isEmpty())
        Ui().InfoBox(m_context.Text(QuitCaption), waiting);
    // Signed in: the worker closes the session, then the hub's
    // SessionClosed ends us.
    if (!m_context.Session->Exit())
        Ui().Quit();
}

void TLoginFlow::SignedIn()
{
    if (m_window)
        m_window->SaveSettings();
    FreeLoginWindow();
}

void TLoginFlow::Refused()
{
    if (m_window)
        m_window->ShowLoginPage();
}

} // namespace pintaro
