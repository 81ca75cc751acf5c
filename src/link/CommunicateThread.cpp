#include "link/CommunicateThread.h"

#include "foundation/RegEdit.h"
#include "foundation/ServiceConfig.h"
#include "foundation/Settings.h"
#include "foundation/StanzaText.h"
#include "link/Base.h"
#include "link/LinkTimings.h"
#include "link/PostData.h"
#include "link/TcpClient.h"
#include "link/TrafficLog.h"
#include "link/Transport.h"
#include "platform/ProxyDiscovery.h"

#include <QDebug>
#include <QMutexLocker>
#include <QTimer>
#include <chrono>
#include <exception>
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
    Stop();
}

void THeartbeat::Stop()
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

void THeartbeat::SetKeepAlive(int intervalMs, const QString &text)
{
    {
        std::lock_guard guard(m_lock);
        m_text = text;
    }
    m_interval = intervalMs;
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

void THeartbeat::Received()
{
    m_lastReceived = LinkNow();
    m_probeSentAt = 0;
}

void THeartbeat::ResetProbe()
{
    Received();
    Nudge();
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
                    const QString text = m_text;
                    lock.unlock();
                    m_owner->QueueText(text, QString(), false);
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
            const int probeMs = ProbeStep(lock);
            if (probeMs == 0)
                continue;
            if (probeMs > 0)
                waitMs = waitMs < 0 ? probeMs : qMin(waitMs, probeMs);
        }
        if (!m_nudged) {
            if (waitMs < 0)
                m_wake.wait(lock, [this] { return Woken(); });
            else
                m_wake.wait_for(
                    lock, std::chrono::milliseconds(waitMs), [this] { return Woken(); });
        }
        m_nudged = false;
    }
}

int THeartbeat::ProbeStep(std::unique_lock<std::mutex> &lock)
{
    if (m_owner->State != Online || m_owner->LinkStatus != SignedIn)
        return -1;
    const qint64 now = LinkNow();
    const qint64 probeSentAt = m_probeSentAt;
    if (probeSentAt != 0) {
        const qint64 deadline = probeSentAt + LinkTimings().ProbeAnswerWait;
        if (now < deadline)
            return int(deadline - now);
        m_probeSentAt = 0;
        lock.unlock();
        m_owner->ConnectionSilent();
        lock.lock();
        return 0;
    }
    const qint64 due = m_lastReceived + LinkTimings().ProbeAfterSilence;
    if (now < due)
        return int(due - now);
    m_probeSentAt = now;
    lock.unlock();
    m_owner->QueueText(ProbeStanza(), QString(), false);
    lock.lock();
    return 0;
}

QString ProbeStanza()
{
    // Any answer will do, a result or an error: both prove the service
    // reads this connection.
    return QStringLiteral("<iq type=\"get\" id=\"%s\" to=\"") + Service().ServerDomain
        + QStringLiteral("\"><ping xmlns=\"urn:xmpp:ping\"/></iq>");
}

// ------------------------------------------------------------------- worker

TCommunicateThread::TCommunicateThread(TPostDataList *queue)
    : WatchTimer(new QTimer)
    , Heartbeat(this)
    , m_queue(queue)
{
    WatchTimer->setInterval(LinkTimings().WatchTimerInterval);
    QObject::connect(WatchTimer, &QTimer::timeout, WatchTimer, [this] { WatchTimerTick(); });
    m_queue->SetWakeHook([this] { Wake(); });
    m_thread = std::thread([this] { Run(); });
}

TCommunicateThread::~TCommunicateThread()
{
    if (trafficlog::Enabled())
        trafficlog::Write(QStringLiteral("TCommunicateThread.Destroy[") + trafficlog::Timestamp()
                + QStringLiteral("]Fatal error!The main therad was destroy.\r\n"),
            trafficlog::Traffic);
    Heartbeat.Stop();
    m_queue->SetWakeHook({});
    m_stop = true;
    {
        QMutexLocker locker(&m_transportLock);
        if (m_transport)
            m_transport->Abort();
    }
    {
        std::lock_guard guard(m_probeLock);
        if (m_probe)
            m_probe->Abort();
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

void TCommunicateThread::StopWorking()
{
    m_stop = true;
    Wake();
    if (m_thread.joinable())
        m_thread.join();
}

void TCommunicateThread::WaitForWork(int maxMs)
{
    std::unique_lock lock(m_wakeLock);
    const auto ready = [this] { return WakePending(); };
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
    ApplyState();
}

// The worker's own moves go from the state it acted on, so a state set by
// another thread meanwhile (the login window's Cancel) is never overwritten.
bool TCommunicateThread::MoveState(quint8 from, quint8 to)
{
    quint8 expected = from;
    if (!State.compare_exchange_strong(expected, to))
        return false;
    ApplyState();
    return true;
}

// Every store of State is followed by this; under the lock, the last one
// to run reads the last state stored, so the transport's pause flag ends
// up matching it even when two threads change the state at once.
void TCommunicateThread::ApplyState()
{
    {
        QMutexLocker locker(&m_transportLock);
        NotOnline = State != Online;
        if (m_transport)
            m_transport->SetPaused(NotOnline);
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
    Heartbeat.Received();
    m_queue->FileIncoming(text);
}

void TCommunicateThread::ConnectionLost()
{
    quint8 current = State;
    while (current != Paused && !State.compare_exchange_weak(current, Retry)) { }
    if (current != Paused)
        ApplyState();
    LinkStatus = Disconnected;
}

void TCommunicateThread::ConnectionSilent()
{
    trafficlog::Write(QStringLiteral("TCommunicateThread[") + trafficlog::Timestamp()
            + QStringLiteral("]No answer to the silence probe; connection given up.\r\n"),
        trafficlog::Errors);
    ConnectionLost();
}

void TCommunicateThread::MarkSignedIn()
{
    LinkStatus = SignedIn;
    Heartbeat.Touch();
    Heartbeat.ResetProbe();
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

// Runs on the worker thread (log-off and pause states).
void TCommunicateThread::CloseSession(bool notify)
{
    try {
        if (m_transport)
            m_transport->CloseStream();
    } catch (...) {
    }
    if (notify)
        emit SessionClosed();
}

void TCommunicateThread::LogOff()
{
    SetState(TLinkState::LogOff);
}

TCommunicateThread::SessionKeys TCommunicateThread::ReadSessionKeys() const
{
    QMutexLocker locker(&m_transportLock);
    return m_keys;
}

QString TCommunicateThread::GetRandKey() const
{
    return ReadSessionKeys().RandKey;
}

QString TCommunicateThread::GetScrambledPassword() const
{
    return ReadSessionKeys().ScrambledPassword;
}

QString TCommunicateThread::GetResource() const
{
    return ReadSessionKeys().Resource;
}

QString TCommunicateThread::TransportName() const
{
    return TransportNameFor(UseHttp);
}

// ------------------------------------------------------------ proxy set-up

bool TCommunicateThread::ProbeDirectPath()
{
    TTcpClient probe;
    {
        std::lock_guard guard(m_probeLock);
        if (m_stop)
            return false;
        m_probe = &probe;
    }
    QString error;
    const bool reached = probe.Connect(
        Service().ServerDomain, Service().SocketPort, LinkTimings().ProbeTimeout, error);
    std::lock_guard guard(m_probeLock);
    m_probe = nullptr;
    return reached;
}

void TCommunicateThread::ProxyAutodetect()
{
    QString host;
    int port = 0;
    if (ProbeDirectPath()) {
        Proxy.Edit([](TProxyInfo &proxy) {
            proxy.Address.clear();
            proxy.Port = 0;
            proxy.ProxyType = ProxyNone;
        });
        return;
    }
    if (m_stop)
        return;
    // The desktop's proxy: environment, desktop settings, a configuration
    // script or one found by discovery.
    if (LinkTimings().BrowserProxyLookup) {
        const SystemProxy system = DiscoverSystemProxy();
        host = system.Host;
        port = system.Port;
    }
    const bool found = !host.isEmpty() || port != 0;
    Proxy.Edit([&](TProxyInfo &proxy) {
        proxy.Address = host;
        proxy.Port = port;
        proxy.UseBrowser = found ? true : proxy.UseBrowser;
        proxy.ProxyType = found ? ProxyHttp : ProxyNone;
    });
    TRegEdit settings;
    settings.WriteBool(settings::UseBrowserProxyInfo, found);
    SaveProxySettings();
}

void TCommunicateThread::SaveProxySettings()
{
    const TProxyInfo proxy = Proxy.Get();
    TRegEdit settings;
    // Detection finds a host and a port, never credentials: the user name,
    // password and domain the user stored stay until he changes them.
    TProxySettings stored = LoadProxySettings(settings);
    stored.Type = ProxyHttp;
    stored.Address = proxy.Address;
    stored.Port = QString::number(proxy.Port);
    pintaro::SaveProxySettings(settings, stored);
}

// -------------------------------------------------------------- main loop

void TCommunicateThread::RunFirstRun()
{
    if (!FirstRun.exchange(false))
        return;
    TRegEdit settings;
    settings.WriteBool(settings::FirstRun, true);
    ProxyAutodetect();
}

void TCommunicateThread::Run()
{
    // The worker starts paused (constructor); a Start set by the login
    // window before this thread ran is kept.
    if (State == Paused)
        LinkStatus = Disconnected;
    RunGuarded([this] { RunFirstRun(); });
    while (!m_stop)
        RunGuarded([this] { RunState(); });
}

void TCommunicateThread::RunGuarded(const std::function<void()> &step)
{
    try {
        step();
    } catch (const std::exception &error) {
        BackOffAfterError(error.what());
    } catch (...) {
        BackOffAfterError("unknown exception");
    }
}

void TCommunicateThread::RunState()
{
    switch (State.load()) {
    case Idle:
        WaitForWork(-1);
        break;
    case Start:
        // The login window may set FirstRun and DetectProxy after the
        // worker started.
        if (DetectProxy.exchange(false))
            ProxyAutodetect();
        RunFirstRun();
        MoveState(Start, Connecting);
        AuthWatchdog();
        break;
    case TLinkState::LogOff:
        // The main window hears of the closed session last, when the queue
        // is empty and the worker idle, so it finds nothing of the session.
        m_queue->ClearAll();
        CloseSession(false);
        MoveState(TLinkState::LogOff, Idle);
        emit SessionClosed();
        AuthWatchdog();
        break;
    case SendFailed:
        MoveState(SendFailed, Connecting);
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
        MoveState(Retry, Connecting);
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
}

// The state is kept: the next pass tries the same step again. The pause
// keeps a step that fails every time from spinning, and ends early when
// the state changes.
void TCommunicateThread::BackOffAfterError(const char *what)
{
    const quint8 state = State;
    const QString line = QStringLiteral("TCommunicateThread[") + trafficlog::Timestamp()
        + QStringLiteral("]State ") + QString::number(state) + QStringLiteral(" raised: ")
        + QString::fromLocal8Bit(what) + QStringLiteral("\r\n");
    qWarning().noquote() << line.trimmed();
    trafficlog::Write(line, trafficlog::Errors);
    SleepInState(state, LinkTimings().ErrorPause);
}

void TCommunicateThread::AuthWatchdog()
{
    if (LinkStatus == Connected && LinkNow() - m_connectedAt > LinkTimings().AuthWatchdog
        && State == Online) {
        Heartbeat.SetEnabled(false);
        if (MoveState(Online, Connecting))
            LinkStatus = Disconnected;
    }
}

void TCommunicateThread::ReleaseTransport()
{
    std::unique_ptr<TTransport> transport;
    {
        QMutexLocker locker(&m_transportLock);
        transport = std::move(m_transport);
        m_keys = {};
    }
    // Destroyed outside the lock: a socket's reader thread may be waiting
    // for it (ConnectionLost sets the state) while its end is awaited.
    transport.reset();
}

bool TCommunicateThread::OpenTransport(const TProxyInfo &proxy)
{
    ReleaseTransport();
    std::unique_ptr<TTransport> created = MakeTransport(UseHttp, this);
    TTransport *transport = created.get();
    Heartbeat.SetKeepAlive(transport->KeepAliveInterval(), transport->KeepAliveText());
    {
        QMutexLocker locker(&m_transportLock);
        m_transport = std::move(created);
    }
    // Published before it connects, so the destructor can end its waits.
    if (m_stop)
        return false;
    if (!transport->Open(TConnectTarget { UserName, Password, ServerHost, proxy }) || m_stop)
        return false;
    const QString authStanza = transport->BuildAuthStanza();
    {
        const TBase &session = transport->SessionRecord();
        QMutexLocker locker(&m_transportLock);
        m_keys = SessionKeys { session.RandKey, session.ScrambledPassword, session.Resource };
    }
    m_queue->QueueFirst(authStanza, QString(), true);
    return true;
}

void TCommunicateThread::ConnectAttempt()
{
    // Requests that never went out stay, in order, behind the new sign-in
    // stanza; those already sent on the old connection are dropped.
    m_queue->DropForReconnect();
    // One copy for the whole attempt: the login window may change the
    // record meanwhile.
    const TProxyInfo proxy = Proxy.Get();
    const bool proxyConfigured = proxy.Configured();
    if (proxyConfigured || TryOther) {
        UseHttp = true;
        if (proxy.ProxyType == 1)
            UseHttp = false;
        else if (proxy.ProxyType == 2)
            UseHttp = true;
    } else {
        UseHttp = false;
    }
    m_authSent = false;
    {
        std::lock_guard guard(m_directLock);
        m_directText.clear(); // belongs to the session that ended
    }
    if (OpenTransport(proxy)) {
        m_connectedAt = LinkNow();
        LinkStatus = Connected;
        MoveState(Connecting, Online);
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

bool TCommunicateThread::IsSignInStanza(const QString &text)
{
    return text.contains(QStringLiteral("<query xmlns=\"jabber:iq:auth\">"));
}

void TCommunicateThread::SendPendingDirect()
{
    QString text;
    {
        std::lock_guard guard(m_directLock);
        text.swap(m_directText);
    }
    if (text.isEmpty() || !m_transport)
        return;
    TPostData direct;
    direct.RequestText = text;
    if (m_transport->SendEntry(&direct))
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
        const bool sent = m_transport && m_transport->SendCurrent(*m_queue);
        const QString reply = m_transport ? m_transport->LastReplyText() : QString();
        if (!sent) {
            if (!reply.trimmed().isEmpty())
                FileIncoming(reply);
            if (!MoveState(Online, SendFailed))
                MoveState(Retry, SendFailed);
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
