/*
 * Writes connection traffic, secrets masked, to a file named by an environment variable or by
 * SetFile. A lazily built LogState holds the path under a mutex, and an atomic flag lets Write
 * return without locking while logging is off. Each Write opens the file afresh with private
 * permissions, appends and closes it, so a file removed between writes is created again.
 */
#include "link/TrafficLog.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pintaro::trafficlog {
namespace {

    std::atomic_bool g_enabled { false };

    struct LogState
    {
        QMutex lock;
        QString path;

        LogState()
        {
            path = qEnvironmentVariable("PINTARO_TRAFFIC_LOG");
            g_enabled = !path.isEmpty();
        }
    };

    LogState &State()
    {
        // Built on first use; a function-local static is initialised once even when several
        // threads arrive together.
        static LogState state;
        return state;
    }

    QString MaskElement(QString text, const QString &name)
    {
        const QString open = u'<' + name + u'>';
        const QString close = QStringLiteral("</") + name + u'>';
        qsizetype from = 0;
        while (true) {
            const qsizetype start = text.indexOf(open, from);
            if (start < 0)
                break;
            const qsizetype valueStart = start + open.size();
            const qsizetype end = text.indexOf(close, valueStart);
            // Without a closing tag everything after the opening tag is replaced, so no part of
            // the secret is written.
            if (end < 0) {
                text.truncate(valueStart);
                text += QStringLiteral("***");
                break;
            }
            text.replace(valueStart, end - valueStart, QStringLiteral("***"));
            // Skips the inserted "***" and the closing tag: "<password>abc</password>" becomes
            // "<password>***</password>" and the search goes on after it.
            from = valueStart + 3 + close.size();
        }
        return text;
    }

    // The value of every sid="..." (either quote) becomes "***": with the
    // session id and the counting rids anybody could send as the user.
    QString MaskSessionIds(QString text)
    {
        static const QString name = QStringLiteral("sid=");
        for (qsizetype from = 0;;) {
            const qsizetype at = text.indexOf(name, from);
            if (at < 0)
                return text;
            const qsizetype open = at + name.size();
            from = open;
            // An unquoted value is left as it is.
            if (open >= text.size() || (text[open] != u'"' && text[open] != u'\''))
                continue;
            qsizetype close = text.indexOf(text[open], open + 1);
            if (close < 0)
                close = text.size();
            text.replace(open + 1, close - open - 1, QStringLiteral("***"));
            // Lands on the closing quote after "***": sid="abc" becomes sid="***" and the next
            // search starts there.
            from = open + 4;
        }
    }

    // Opens the log for appending: created 0600, never through a symbolic
    // link, and only a regular file of our own; one left wider by an older
    // version is narrowed. -1 when it cannot be used.
    int OpenPrivateLog(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(
            name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        struct stat info = {};
        // Refuses anything but a regular file owned by the effective user; group and other
        // permission bits are cleared, and a failed clear also refuses the file.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            || ((info.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

} // namespace

bool Enabled()
{
    // Builds the state first, so the flag already reflects the environment when read.
    State();
    return g_enabled;
}

void SetFile(const QString &path)
{
    LogState &state = State();
    QMutexLocker locker(&state.lock);
    state.path = path;
    g_enabled = !path.isEmpty();
}

QString Timestamp()
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + u' '
        + locale.toString(now.time(), QLocale::LongFormat);
}

QString MaskSecrets(const QString &text)
{
    QString masked = MaskSessionIds(text);
    if (!masked.contains(QStringLiteral("<password>"))
        && !masked.contains(QStringLiteral("<randKey>")))
        return masked;
    // Masks only elements opened exactly as <password> or <randKey>, without attributes.
    return MaskElement(MaskElement(masked, QStringLiteral("password")), QStringLiteral("randKey"));
}

void Write(const QString &text, int channel)
{
    LogState &state = State();
    // A cheap check without the lock; the path is checked again under the lock because SetFile may
    // clear it meanwhile.
    if (!g_enabled)
        return;
    try {
        QMutexLocker locker(&state.lock);
        if (state.path.isEmpty())
            return;
        const int fd = OpenPrivateLog(state.path);
        if (fd < 0)
            return;
        // Both channels share one file so the error blocks stand between
        // the traffic lines they belong to.
        Q_UNUSED(channel);
        const QByteArray bytes = MaskSecrets(text).toUtf8();
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t wrote
                = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (wrote < 0 && errno == EINTR)
                continue;
            // A zero or failed write ends the loop and leaves the text partly written.
            if (wrote <= 0)
                break;
            done += wrote;
        }
        ::close(fd);
    } catch (...) {
    }
}

} // namespace pintaro::trafficlog
