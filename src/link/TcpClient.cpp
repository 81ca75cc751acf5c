/*
 * A blocking TCP client built on non-blocking POSIX sockets: every wait is a poll() with a
 * deadline that also watches an eventfd, so Wake() from another thread ends it early. Connect
 * resolves the host and tries each address in turn within one deadline. WriteAll and ReadAvailable
 * loop over send and recv until done, blocked or at their limit. Seeing the peer gone sets
 * m_peerClosed, which refuses writes and makes Connected false. After Abort the event is never
 * drained, so every later wait returns at once.
 */
#include "link/TcpClient.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pintaro {
namespace {

    QString ErrnoText(int code)
    {
        return QString::fromLocal8Bit(std::strerror(code));
    }

    int RemainingMs(const QDeadlineTimer &deadline)
    {
        // Forever maps to -1, which poll takes as no limit; an expired deadline maps to 0, which
        // makes poll return at once.
        if (deadline.isForever())
            return -1;
        return int(qMax<qint64>(0, deadline.remainingTime()));
    }

    void DrainEvent(int eventFd)
    {
        quint64 value;
        // The event is non-blocking, so the loop ends at EAGAIN once the counter has been read
        // back to zero.
        while (::read(eventFd, &value, sizeof value) > 0) { }
    }

    bool ConnectOne(int fd, const addrinfo *address, const QDeadlineTimer &deadline, int wakeFd,
        const std::atomic_bool &aborted, QString &error)
    {
        if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0)
            return true;
        if (errno != EINPROGRESS) {
            error = ErrnoText(errno);
            return false;
        }
        pollfd fds[2] = { { fd, POLLOUT, 0 }, { wakeFd, POLLIN, 0 } };
        int ready;
        while (true) {
            ready = ::poll(fds, 2, RemainingMs(deadline));
            if (ready < 0 && errno == EINTR)
                continue;
            // A wake-up with no event on the socket is not a result: unless aborted, the event is
            // drained and the wait resumes with the time left.
            if (ready > 0 && (fds[1].revents & POLLIN) && !fds[0].revents) {
                // Woken: only an abort ends the connect early.
                if (aborted) {
                    error = QStringLiteral("Connect aborted");
                    return false;
                }
                DrainEvent(wakeFd);
                continue;
            }
            break;
        }
        if (ready == 0) {
            error = QStringLiteral("Connect timed out");
            return false;
        }
        // Writability alone does not mean success: SO_ERROR holds the outcome of the background
        // connect, and after a failed poll or getsockopt errno is reported instead.
        int code = 0;
        socklen_t length = sizeof code;
        if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length) < 0)
            code = errno;
        if (code != 0) {
            error = ErrnoText(code);
            return false;
        }
        return true;
    }

} // namespace

TTcpClient::TTcpClient()
{
    // If eventfd fails the descriptor stays -1; poll ignores negative descriptors, so waits then
    // end only on the socket or the time-out.
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TTcpClient::~TTcpClient()
{
    Disconnect();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool TTcpClient::Connect(const QString &host, int port, int timeoutMs, QString &error)
{
    Disconnect();
    m_peerClosed = false;
    // One deadline covers every address tried, so connecting takes about timeoutMs in total, not
    // per address.
    const QDeadlineTimer deadline(timeoutMs);
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int resolved
        = ::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found);
    if (resolved != 0) {
        error = QString::fromLocal8Bit(::gai_strerror(resolved));
        return false;
    }
    // Preset for an empty address list; each failed attempt overwrites it, so the reason returned
    // is that of the last address.
    error = QStringLiteral("No address for host");
    for (addrinfo *address = found; address; address = address->ai_next) {
        const int fd = ::socket(address->ai_family,
            address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) {
            error = ErrnoText(errno);
            continue;
        }
        if (ConnectOne(fd, address, deadline, m_wakeFd, m_aborted, error)) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            m_fd = fd;
            break;
        }
        ::close(fd);
        if (deadline.hasExpired())
            break;
    }
    ::freeaddrinfo(found);
    return m_fd >= 0;
}

bool TTcpClient::Connected() const
{
    return m_fd >= 0 && !m_peerClosed;
}

void TTcpClient::Disconnect()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool TTcpClient::WriteAll(const QByteArray &data, int timeoutMs, QString &error, bool &timedOut)
{
    timedOut = false;
    // After the peer ended the connection a write could still land in the
    // kernel's buffer and look like success; the data would be lost.
    if (m_fd < 0 || m_peerClosed) {
        error = QStringLiteral("Not connected");
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t written
            = ::send(m_fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (written > 0) {
            done += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd { m_fd, POLLOUT, 0 };
            const int ready = ::poll(&pfd, 1, RemainingMs(deadline));
            if (ready == 0 || deadline.hasExpired()) {
                timedOut = true;
                error = QStringLiteral("Write timed out");
                return false;
            }
            continue;
        }
        error = ErrnoText(errno);
        if (errno == EPIPE || errno == ECONNRESET)
            m_peerClosed = true;
        return false;
    }
    return true;
}

TTcpClient::WaitResult TTcpClient::Wait(int timeoutMs, bool watchSocket)
{
    pollfd fds[2];
    nfds_t count = 0;
    fds[count++] = pollfd { m_wakeFd, POLLIN, 0 };
    const bool socketWatched = watchSocket && m_fd >= 0;
    if (socketWatched)
        fds[count++] = pollfd { m_fd, POLLIN, 0 };
    int ready;
    do {
        ready = ::poll(fds, count, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return Failed;
    if (ready == 0)
        return TimedOut;
    // Drained even when the socket is also ready, so a wake-up that came with data does not end
    // the next wait early.
    if (fds[0].revents & POLLIN)
        DrainWake();
    // Any socket event, hang-up and error included, counts as Readable and wins over Woken;
    // ReadAvailable then finds out whether the peer closed.
    if (socketWatched && fds[1].revents)
        return Readable;
    return Woken;
}

QByteArray TTcpClient::ReadAvailable(bool &peerClosed)
{
    QByteArray data;
    peerClosed = false;
    if (m_fd < 0) {
        peerClosed = true;
        return data;
    }
    char chunk[16384];
    // A peer that sends faster than we read must not keep us here: what is
    // left waits in the socket for the next call.
    constexpr qsizetype MaxPerCall = 1 << 20;
    // Reads in 16 KiB chunks until the socket is empty or at least 1 MiB is taken; the last chunk
    // may add up to 16383 bytes more.
    while (data.size() < MaxPerCall) {
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            data.append(chunk, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        peerClosed = true; // orderly end (0) or a broken connection
        m_peerClosed = true;
        break;
    }
    return data;
}

void TTcpClient::Abort()
{
    // Set before the wake-up, so a thread woken by it already sees the abort.
    m_aborted = true;
    Wake();
}

void TTcpClient::Wake()
{
    const quint64 one = 1;
    if (m_wakeFd >= 0) {
        const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
        Q_UNUSED(written);
    }
}

// After an abort the event stays set, so that every thread waiting on this
// client sees it, not only the first one to wake.
void TTcpClient::DrainWake()
{
    if (!m_aborted)
        DrainEvent(m_wakeFd);
}

} // namespace pintaro
