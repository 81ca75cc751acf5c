#pragma once

#include "link/LinkHost.h"
#include "link/ProxyInfo.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QTimer;

namespace pintaro {

class TPostData;
class TPostDataList;
class TTcpClient;
class TTransport;

enum TLinkState : quint8 {
    Idle = 0,
    Start = 2,
    LogOff = 3,
    SendFailed = 4,
    Paused = 5,
    Retry = 6,
    Connecting = 7,
    Online = 8,
};

enum TLinkStatusValue : quint8 { SignedIn = 0, Connected = 1, Disconnected = 2 };

// Queues a keep-alive after a silence; the transport says how long a
// silence and what text (TTransport). Sleeps on a condition until the
// silence is over, so an idle connection costs no processor time.
class THeartbeat
{
public:
    explicit THeartbeat(class TCommunicateThread *owner);
    ~THeartbeat();

    void SetEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }
    // The current transport's interval and keep-alive text.
    void SetKeepAlive(int intervalMs, const QString &text);
    int Interval() const { return m_interval; }
    // Marks activity: the silence starts again from now.
    void Touch();
    qint64 LastActivity() const { return m_lastActivity; }
    // Marks that the service sent something: it is alive, a probe in
    // flight is answered.
    void Received();
    // Sign-in: the silence of the service counts from now.
    void ResetProbe();
    // Wakes the thread to look again (state of the worker changed).
    void Nudge();
    // Ends the thread and waits for it; the worker calls it first when it
    // is destroyed, so no keep-alive reaches a worker half taken down.
    void Stop();

private:
    void Loop();
    bool Woken() const { return m_nudged || m_stop; } // under m_lock
    // Sends a probe or gives the connection up; the time until it must
    // look again, -1 when not signed in.
    int ProbeStep(std::unique_lock<std::mutex> &lock);

    TCommunicateThread *m_owner;
    std::atomic_bool m_enabled { false };
    std::atomic_int m_interval;
    std::atomic<qint64> m_lastActivity { 0 };
    std::atomic<qint64> m_lastReceived { 0 };
    std::atomic<qint64> m_probeSentAt { 0 }; // 0: no probe waits for its answer
    std::atomic_bool m_stop { false };
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_nudged = false;
    QString m_text; // guarded by m_lock
    std::thread m_thread;
};

// The one long-lived thread that owns the connection to the server: picks
// the transport, connects and signs in, sends the queued stanzas in order,
// files what comes back, notices lost connections and reconnects, and
// closes the session on log-out and exit.
//
// The object lives on the user-interface thread, its work runs on its own
// thread: SessionClosed is emitted there, so receivers connect to it
// queued.
class TCommunicateThread : public QObject, public TLinkHost
{
    Q_OBJECT
public:
    // Starts the worker at once, paused. Create it on the user-interface
    // thread: the silence watchdog runs there.
    explicit TCommunicateThread(TPostDataList *queue);
    ~TCommunicateThread() override;

    // Account and connection fields, set by the user-interface thread
    // before SetState(Start).
    QString UserName;
    QString Password;
    QString ServerHost;
    QString Jid;
    std::atomic<quint8> LinkStatus { Connected };
    std::atomic_bool CloseOnPause { false };
    std::atomic_bool UseHttp { false };
    std::atomic_bool FirstRun { false };
    // Set by the login window when the proxy comes from the desktop: the
    // worker detects it when it leaves Start, so the probe and the
    // discovery never hold up the user-interface thread.
    std::atomic_bool DetectProxy { false };
    std::atomic_bool TryOther { false };
    TProxyRecord Proxy;
    std::atomic<quint8> State { Paused };
    std::atomic_bool NotOnline { true };
    std::atomic<quint32> LastTick { 0 };
    QTimer *WatchTimer;
    std::atomic_bool SentSinceKeepAlive { false };
    THeartbeat Heartbeat;

    TPostDataList *Queue() const { return m_queue; }

    void SetState(quint8 state);
    void QueueText(const QString &text, const QString &id, bool awaitsReply);
    void FileIncoming(const QString &text) override;
    void ConnectionLost() override;
    // The service left a probe unanswered: the connection is given up.
    void ConnectionSilent();
    void MarkSignedIn();
    void SendOfflinePresence();
    void CloseSession(bool notify);
    void LogOff();
    QString GetRandKey() const;
    QString GetScrambledPassword() const;
    QString GetResource() const;
    QString TransportName() const;
    void ProxyAutodetect();
    void SaveProxySettings();

    // TLinkHost
    bool IsOnline() const override { return State == Online; }
    void TouchKeepAlive() override { Heartbeat.Touch(); }

    // Wakes the worker to look at the queue again. The queue calls it when
    // a request is filed.
    void Wake();

    // Ends the worker's thread for good: from here on nothing but the
    // caller changes State and LinkStatus, and nothing filed is sent. For
    // tests that play a connection by setting the two themselves.
    void StopWorking();

signals:
    // The session was closed: at the end of a log-off, or at exit when
    // CloseSession is asked to tell.
    void SessionClosed();

private:
    // What other threads may read of the session record (GetRandKey and
    // its kin), copied once the sign-in stanza is built.
    struct SessionKeys
    {
        QString RandKey;
        QString ScrambledPassword;
        QString Resource;
    };

    bool MoveState(quint8 from, quint8 to);
    void ApplyState();
    void Run();
    void RunGuarded(const std::function<void()> &step);
    void RunState();
    void BackOffAfterError(const char *what);
    void RunFirstRun();
    void ConnectAttempt();
    bool OpenTransport(const TProxyInfo &proxy);
    void OnlinePass();
    static bool IsSignInStanza(const QString &text);
    void SendPendingDirect();
    void AuthWatchdog();
    void ReleaseTransport();
    bool ProbeDirectPath();
    void WaitForWork(int maxMs);
    bool WakePending() const { return m_wakePending || m_stop; } // under m_wakeLock
    void SleepInState(quint8 state, int ms);
    void EnableWatchTimer();
    void WatchTimerTick();
    SessionKeys ReadSessionKeys() const;

    TPostDataList *m_queue;
    // Guards m_transport against the other threads (Abort, SetPaused) and
    // the session keys. Only the worker thread replaces the transport, so
    // it uses it without the lock.
    mutable QMutex m_transportLock;
    std::unique_ptr<TTransport> m_transport;
    SessionKeys m_keys;
    std::mutex m_probeLock;
    TTcpClient *m_probe = nullptr; // the reachability probe in progress, for the destructor
    std::atomic<qint64> m_connectedAt { 0 };
    std::atomic_bool m_authSent { false };
    std::atomic_bool m_watchEnabled { false };
    std::mutex m_directLock;
    QString m_directText; // sent at once, ahead of the queue
    std::mutex m_wakeLock;
    std::condition_variable m_wakeCondition;
    bool m_wakePending = false;
    std::atomic_bool m_stop { false };
    std::thread m_thread;
};

// The request of the silence probe, with the id left for the send to fill.
QString ProbeStanza();

// Monotonic milliseconds of the link's clocks.
qint64 LinkNow();
quint32 TickCount();

} // namespace pintaro
