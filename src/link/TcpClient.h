#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>

namespace pintaro {

// A plain blocking TCP client over a POSIX socket with the time-outs the
// transports need. Waits are poll() calls that also watch a wake-up event,
// so a thread blocked here ends its wait at once when another thread calls
// Wake() (shutdown, pause, new work) and an idle connection costs nothing.
class TTcpClient
{
public:
    enum WaitResult { Readable, Woken, TimedOut, Failed };

    TTcpClient();
    ~TTcpClient();
    TTcpClient(const TTcpClient &) = delete;
    TTcpClient &operator=(const TTcpClient &) = delete;

    // Resolves host and connects within timeoutMs. On failure the reason
    // is in error.
    bool Connect(const QString &host, int port, int timeoutMs, QString &error);
    // True while the socket is open and the peer has not closed it.
    bool Connected() const;
    void Disconnect();

    // Writes every byte within timeoutMs. timedOut tells a time-out from
    // other errors.
    bool WriteAll(const QByteArray &data, int timeoutMs, QString &error, bool &timedOut);

    // Waits until data can be read, Wake() is called or timeoutMs passes
    // (timeoutMs < 0: no limit). With watchSocket false only the wake-up
    // event and the time-out end the wait.
    WaitResult Wait(int timeoutMs, bool watchSocket = true);
    // Takes everything the socket holds without blocking. Sets peerClosed
    // when the peer ended the connection (or it broke).
    QByteArray ReadAvailable(bool &peerClosed);

    // Callable from any thread.
    void Wake();
    // Wakes every wait for good and makes a connect in progress fail.
    void Abort();

private:
    void DrainWake();

    int m_fd = -1;
    int m_wakeFd = -1;
    std::atomic_bool m_peerClosed { false };
    std::atomic_bool m_aborted { false };
};

} // namespace pintaro
