#include "link/CommunicateThread.h"

#include "foundation/RegEdit.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "link/LinkTimings.h"
#include "link/MirvexHttp.h"
#include "link/MirvexSocket.h"
#include "link/PostData.h"
#include "link/TcpClient.h"
#include "link/TrafficLog.h"
#include "platform/ProxyDiscovery.h"

#include <QMutexLocker>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <time.h>

namespace pintaro {

qint64 LinkNow()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

quint32 TickCount()
{
    // The silence watchdog's clock counts the time the computer slept, so
    // the first tick after a resume finds the connection silent and
    // reconnects; the monotonic clock stops during suspend.
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return quint32(qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

// ---------------------------------------------------------------- heartbeat

THeartbeat::THeartbeat(TCommunicateThread *owner)
    : m_owner(owner)
    , m_interval(LinkTimings().SocketKeepAlive)
    , m_lastActivity(LinkNow())
{
    m_thread = std::thread([this] { Loop(); });
}

THeartbeat::~THeartbeat()
{
    m_stop = true;
    Nudge();
    if (m_thread.joinable())
        m_thread.join();
}

void THeartbeat::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    Nudge();
}

void THeartbeat::SetInterval(int ms)
{
    m_interval = ms;
    Nudge();
}

void THeartbeat::Touch()
{
    m_lastActivity = LinkNow();
}

void THeartbeat::Nudge()
{
    {
        std::lock_guard guard(m_lock);
        m_nudged = true;
    }
    m_wake.notify_all();
}

void THeartbeat::Loop()
{
    std::unique_lock lock(m_lock);
    while (!m_stop) {
        int waitMs = -1;
        if (m_enabled) {
            const qint64 due = m_lastActivity + m_interval;
            const qint64 now = LinkNow();
            if (now >= due) {
                if (m_owner->SentSinceKeepAlive && m_owner->State == Online) {
                    m_owner->SentSinceKeepAlive = false;
                    const bool http = m_owner->UseHttp;
                    lock.unlock();
                    m_owner->QueueText(http ? QString() : QStringLiteral(" "), QString(), false);
                    m_owner->Wake();
                    lock.lock();
                    continue;
                }
                // Nothing sent since the last keep-alive, or not online:
                // look again once activity or a state change nudges us.
                waitMs = m_interval;
            } else {
                waitMs = int(due - now);
            }
        }
        if (!m_nudged) {
            if (waitMs < 0)
                m_wake.wait(lock, [this] { return m_nudged || m_stop; });
            else
                m_wake.wait_for(
                    lock, std::chrono::milliseconds(waitMs), [this] { return m_nudged || m_stop; });
        }
        m_nudged = false;
    }
}

// ------------------------------------------------------------------- worker

TCommunicateThread::TCommunicateThread(TPostDataList *queue, WindowHandle mainWindow)
    : MainWindow(mainWindow)
    , WatchTimer(new QTimer)
    , Heartbeat(this)
    , m_queue(queue)
{
    WatchTimer->setInterval(LinkTimings().WatchTimerInterval);
    QObject::connect(WatchTimer, &QTimer::timeout, WatchTimer, [this] { WatchTimerTick(); });
    if (m_queue->MainWindow() == 0)
        m_queue->SetMainWindow(mainWindow);
    m_queue->SetWakeHook([this] { Wake(); });
    m_thread = std::thread([this] { Run(); });
}

TCommunicateThread::~TCommunicateThread()
{
    if (trafficlog::Enabled())
        trafficlog::Write(QStringLiteral("TCommunicateThread.Destroy[") + trafficlog::Timestamp()
                + QStringLiteral("]Fatal error!The main therad was destroy.\r\n"),
            trafficlog::Traffic);
    m_queue->SetWakeHook({});
    m_stop = true;
    {
        QMutexLocker locker(&m_transportLock);
        if (m_http)
            m_http->Abort();
        if (m_socket)
            m_socket->Abort();
    }
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    ReleaseTransport();
    delete WatchTimer;
}

void TCommunicateThread::Wake()
{
    {
        std::lock_guard guard(m_wakeLock);
        m_wakePending = true;
    }
    m_wakeCondition.notify_all();
}

void TCommunicateThread::WaitForWork(int maxMs)
{
    std::unique_lock lock(m_wakeLock);
    const auto ready = [this] { return m_wakePending || m_stop; };
    if (maxMs < 0)
        m_wakeCondition.wait(lock, ready);
    else
        m_wakeCondition.wait_for(lock, std::chrono::milliseconds(maxMs), ready);
    m_wakePending = false;
}

void TCommunicateThread::SleepInState(quint8 state, int ms)
{
    const qint64 until = LinkNow() + ms;
    while (!m_stop && State == state) {
        const qint64 left = until - LinkNow();
        if (left <= 0)
            break;
        WaitForWork(int(left));
    }
}

void TCommunicateThread::SetState(quint8 state)
{
    State = state;
    NotOnline = state != Online;
    {
        QMutexLocker locker(&m_transportLock);
        if (m_socket)
            m_socket->SetPaused(NotOnline);
    }
    Heartbeat.Nudge();
    Wake();
}

void TCommunicateThread::QueueText(const QString &text, const QString &id, bool awaitsReply)
{
    m_queue->QueueText(text, id, awaitsReply);
    Wake();
}

void TCommunicateThread::FileIncoming(const QString &text)
{
    m_queue->FileIncoming(text);
}

void TCommunicateThread::ConnectionLost()
{
    if (State != Paused)
        SetState(Retry);
    LinkStatus = Disconnected;
}

void TCommunicateThread::MarkSignedIn()
{
    LinkStatus = SignedIn;
    Heartbeat.Touch();
    Heartbeat.SetEnabled(true);
    Wake(); // requests kept over the reconnect may go out now
}

void TCommunicateThread::SendOfflinePresence()
{
    {
        std::lock_guard guard(m_directLock);
        m_directText = QStringLiteral("<presence type=\"offline\"/>");
    }
    Wake();
}

void TCommunicateThread::CloseSession(bool notify)
{
    try {
        if (UseHttp && m_http)
            m_http->CloseStream();
        else if (!UseHttp && m_socket)
            m_socket->CloseStream();
    } catch (...) {
    }
    if (notify)
        PostMessage(MainWindow, WindowMessage { WM_SESSION_CLOSED });
}

void TCommunicateThread::LogOff()
{
    SetState(TLinkState::LogOff);
}

QString TCommunicateThread::ReadSession(
    QString (*read)(const TMirvexSocket &), QString (*readHttp)(const TMirvexHttp &)) const
{
    QMutexLocker locker(&m_transportLock);
    if (UseHttp)
        return m_http ? readHttp(*m_http) : QString();
    return m_socket ? read(*m_socket) : QString();
}

QString TCommunicateThread::GetRandKey() const
{
    return ReadSession([](const TMirvexSocket &s) { return s.GetRandKey(); },
        [](const TMirvexHttp &h) { return h.GetRandKey(); });
}

QString TCommunicateThread::GetScrambledPassword() const
{
    return ReadSession([](const TMirvexSocket &s) { return s.GetScrambledPassword(); },
        [](const TMirvexHttp &h) { return h.GetScrambledPassword(); });
}

QString TCommunicateThread::GetResource() const
{
    return ReadSession([](const TMirvexSocket &s) { return s.GetResource(); },
        [](const TMirvexHttp &h) { return h.GetResource(); });
}

QString TCommunicateThread::TransportName() const
{
    return UseHttp ? QStringLiteral("ctHttp") : QStringLiteral("ctSocket");
}

void TCommunicateThread::HandleMessage(const WindowMessage &message)
{
    if (message.Msg == WM_INJECT_INCOMING)
        FileIncoming(message.RequestText);
}

// ------------------------------------------------------------ proxy set-up

void TCommunicateThread::ProxyAutodetect()
{
    QString host;
    int port = 0;
    {
        TTcpClient probe;
        QString error;
        if (probe.Connect(
                Service().ServerDomain, Service().SocketPort, LinkTimings().ProbeTimeout, error)) {
            QMutexLocker locker(&m_proxyLock);
            Proxy.Address.clear();
            Proxy.Port = 0;
            Proxy.ProxyType = 0;
            return;
        }
    }
    // The desktop's proxy: environment, desktop settings, a configuration
    // script or one found by discovery.
    if (LinkTimings().BrowserProxyLookup) {
        const SystemProxy system = DiscoverSystemProxy();
        host = system.Host;
        port = system.Port;
    }
    bool found;
    {
        QMutexLocker locker(&m_proxyLock);
        Proxy.Address = host;
        Proxy.Port = port;
        found = !host.isEmpty() || port != 0;
        Proxy.UseBrowser = found ? true : Proxy.UseBrowser;
        Proxy.ProxyType = found ? 2 : 0;
    }
    TRegEdit settings;
    settings.WriteBool(QStringLiteral("UseBrowserProxyInfo"), found);
    SaveProxySettings();
}

void TCommunicateThread::SaveProxySettings()
{
    QString address;
    int port;
    {
        QMutexLocker locker(&m_proxyLock);
        address = Proxy.Address;
        port = Proxy.Port;
    }
    TRegEdit settings;
    settings.WriteText(QStringLiteral("ProxyType"), QStringLiteral("2"));
    settings.WriteText(QStringLiteral("ProxyAddress"), address);
    settings.WriteText(QStringLiteral("ProxyPort"), QString::number(port));
    // Detection finds a host and a port, never credentials: the user name,
    // password and domain the user stored stay until he changes them.
}

// -------------------------------------------------------------- main loop

void TCommunicateThread::RunFirstRun()
{
    if (!FirstRun.exchange(false))
        return;
    TRegEdit settings;
    settings.WriteBool(QStringLiteral("FirstRun"), true);
    ProxyAutodetect();
}

void TCommunicateThread::Run()
{
    // The worker starts paused (constructor); a Start set by the login
    // window before this thread ran is kept.
    if (State == Paused)
        LinkStatus = Disconnected;
    RunFirstRun();
    while (!m_stop) {
        try {
            switch (State.load()) {
            case Idle:
                WaitForWork(-1);
                break;
            case Start:
                // The login window may set FirstRun after the worker started.
                RunFirstRun();
                if (State == Start)
                    SetState(Connecting);
                AuthWatchdog();
                break;
            case TLinkState::LogOff:
                CloseSession(true);
                m_queue->ClearAll();
                SetState(Idle);
                AuthWatchdog();
                break;
            case SendFailed:
                SetState(Connecting);
                AuthWatchdog();
                break;
            case Paused:
                Heartbeat.SetEnabled(false);
                if (CloseOnPause.exchange(false))
                    CloseSession(false);
                if (State == Paused)
                    WaitForWork(-1);
                break;
            case Retry:
                SleepInState(Retry, LinkTimings().RetryPause);
                if (State == Retry)
                    SetState(Connecting);
                break;
            case Connecting:
                ConnectAttempt();
                break;
            case Online:
                OnlinePass();
                AuthWatchdog();
                break;
            default:
                WaitForWork(-1);
                break;
            }
        } catch (...) {
        }
    }
}

void TCommunicateThread::AuthWatchdog()
{
    if (State == Online && LinkStatus == Connected
        && LinkNow() - m_connectedAt > LinkTimings().AuthWatchdog) {
        Heartbeat.SetEnabled(false);
        SetState(Connecting);
        LinkStatus = Disconnected;
    }
}

void TCommunicateThread::ReleaseTransport()
{
    std::unique_ptr<TMirvexSocket> socket;
    std::unique_ptr<TMirvexHttp> http;
    {
        QMutexLocker locker(&m_transportLock);
        socket = std::move(m_socket);
        http = std::move(m_http);
    }
    if (socket)
        socket->Terminate();
}

bool TCommunicateThread::OpenTransport()
{
    ReleaseTransport();
    TProxyInfo proxy;
    {
        QMutexLocker locker(&m_proxyLock);
        proxy = Proxy;
    }
    if (!UseHttp) {
        Heartbeat.SetInterval(LinkTimings().SocketKeepAlive);
        auto socket = std::make_unique<TMirvexSocket>(this);
        TMirvexSocket *raw = socket.get();
        {
            QMutexLocker locker(&m_transportLock);
            m_socket = std::move(socket);
        }
        raw->Connect(UserName, Password, Service().SocketPort, ServerHost);
        if (m_stop || !raw->OpenStream())
            return false;
        m_queue->QueueFirst(raw->BuildAuthStanza(), QString(), true);
        return true;
    }
    Heartbeat.SetInterval(LinkTimings().HttpKeepAlive);
    auto http = std::make_unique<TMirvexHttp>(this);
    TMirvexHttp *raw = http.get();
    {
        QMutexLocker locker(&m_transportLock);
        m_http = std::move(http);
    }
    if (proxy.ProxyType == 2 && proxy.Configured())
        raw->Configure(Service().HttpBindUrl, UserName, proxy.Port, proxy.Address, Password);
    else
        raw->Configure(QStringLiteral("/JHB/"), UserName, Service().HttpBindPort,
            QUrl(Service().HttpBindUrl).host(), Password);
    if (m_stop)
        return false;
    if (!raw->CreateSession())
        return false;
    m_queue->QueueFirst(raw->BuildAuthStanza(), QString(), true);
    return true;
}

void TCommunicateThread::ConnectAttempt()
{
    // Requests that never went out stay, in order, behind the new sign-in
    // stanza; those already sent on the old connection are dropped.
    m_queue->DropForReconnect();
    bool proxyConfigured;
    quint8 proxyType;
    {
        QMutexLocker locker(&m_proxyLock);
        proxyConfigured = Proxy.Configured();
        proxyType = Proxy.ProxyType;
    }
    if (proxyConfigured || TryOther) {
        UseHttp = true;
        if (proxyType == 1)
            UseHttp = false;
        else if (proxyType == 2)
            UseHttp = true;
    } else {
        UseHttp = false;
    }
    m_authSent = false;
    {
        std::lock_guard guard(m_directLock);
        m_directText.clear(); // belongs to the session that ended
    }
    if (OpenTransport()) {
        m_connectedAt = LinkNow();
        LinkStatus = Connected;
        if (State == Connecting)
            SetState(Online);
        AuthWatchdog();
        return;
    }
    LinkStatus = Disconnected;
    if (!proxyConfigured) {
        UseHttp = !UseHttp;
        TryOther = !TryOther;
    }
    SleepInState(Connecting, LinkTimings().FailedAttemptPause);
    if (State == Connecting && !m_stop)
        ProxyAutodetect();
}

void TCommunicateThread::EnableWatchTimer()
{
    if (m_watchEnabled.exchange(true))
        return;
    QMetaObject::invokeMethod(
        WatchTimer, [timer = WatchTimer] { timer->start(); }, Qt::QueuedConnection);
}

void TCommunicateThread::WatchTimerTick()
{
    const quint32 last = LastTick;
    if (last != 0 && quint32(TickCount() - last) > quint32(LinkTimings().SilenceLimit)) {
        SetState(Connecting);
        m_watchEnabled = false;
        WatchTimer->stop();
        return;
    }
    LastTick = TickCount();
}

// The transports are replaced only by this thread, so it uses them without
// the transport lock, which guards them against readers on other threads.
bool TCommunicateThread::IsSignInStanza(const QString &text)
{
    return text.contains(QStringLiteral("<query xmlns=\"jabber:iq:auth\">"));
}

bool TCommunicateThread::SendCurrent()
{
    if (UseHttp)
        return m_http && m_http->SendCurrent(*m_queue);
    return m_socket && m_socket->SendCurrent(*m_queue);
}

void TCommunicateThread::SendPendingDirect()
{
    QString text;
    {
        std::lock_guard guard(m_directLock);
        text.swap(m_directText);
    }
    if (text.isEmpty())
        return;
    TPostData direct;
    direct.RequestText = text;
    const bool sent
        = UseHttp ? m_http && m_http->SendEntry(&direct) : m_socket && m_socket->SendEntry(&direct);
    if (sent)
        Heartbeat.Touch();
    if (!direct.ReplyText.trimmed().isEmpty())
        FileIncoming(direct.ReplyText);
}

void TCommunicateThread::OnlinePass()
{
    LastTick = TickCount();
    EnableWatchTimer();
    m_queue->ResetSend();
    if (LinkStatus == SignedIn)
        SendPendingDirect();
    while (!m_stop && State == Online && m_queue->NextToSend()) {
        // Until the sign-in result arrives only the sign-in stanza goes out.
        if (LinkStatus == Connected && m_authSent)
            break;
        const TPostData next = m_queue->CopyCurrent();
        if (m_authSent && IsSignInStanza(next.RequestText)) {
            // Left over from an attempt that never got it out; this
            // connection has signed in with its own.
            m_queue->DeleteCurrent();
            continue;
        }
        const bool awaitsReply = next.AwaitsReply;
        const bool sent = SendCurrent();
        const QString reply = UseHttp && m_http ? m_http->LastReplyText() : QString();
        if (!sent) {
            if (!reply.trimmed().isEmpty())
                FileIncoming(reply);
            if (State == Online || State == Retry)
                SetState(SendFailed);
            Heartbeat.SetEnabled(false);
            TryOther = false;
            break;
        }
        m_authSent = true;
        Heartbeat.Touch();
        SentSinceKeepAlive = true;
        if (!reply.trimmed().isEmpty())
            FileIncoming(reply);
        if (!awaitsReply)
            m_queue->DeleteCurrent();
    }
    if (m_stop || State != Online)
        return;
    // Nothing more to send: sleep until a request is filed, the state
    // changes or the sign-in result is overdue.
    int waitMs = -1;
    if (LinkStatus == Connected)
        waitMs = int(qMax<qint64>(1, m_connectedAt + LinkTimings().AuthWatchdog + 1 - LinkNow()));
    WaitForWork(waitMs);
}

} // namespace pintaro
