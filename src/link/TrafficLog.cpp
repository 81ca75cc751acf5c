#include "link/TrafficLog.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>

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
            if (end < 0) {
                text.truncate(valueStart);
                text += QStringLiteral("***");
                break;
            }
            text.replace(valueStart, end - valueStart, QStringLiteral("***"));
            from = valueStart + 3 + close.size();
        }
        return text;
    }

} // namespace

bool Enabled()
{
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
    if (!text.contains(QStringLiteral("<password>")) && !text.contains(QStringLiteral("<randKey>")))
        return text;
    return MaskElement(MaskElement(text, QStringLiteral("password")), QStringLiteral("randKey"));
}

void Write(const QString &text, int channel)
{
    LogState &state = State();
    if (!g_enabled)
        return;
    try {
        QMutexLocker locker(&state.lock);
        if (state.path.isEmpty())
            return;
        QFile file(state.path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        // Both channels share one file so the error blocks stand between
        // the traffic lines they belong to.
        Q_UNUSED(channel);
        file.write(MaskSecrets(text).toUtf8());
    } catch (...) {
    }
}

} // namespace pintaro::trafficlog
