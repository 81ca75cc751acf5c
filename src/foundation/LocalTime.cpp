#include "foundation/LocalTime.h"

#include "foundation/StanzaText.h"

#include <QTimeZone>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    const QTimeZone ServiceZone(8 * 3600);

} // namespace

QDateTime ServerTimeToLocal(const QString &seconds)
{
    if (seconds.isEmpty() || seconds == u"0")
        return QDateTime::currentDateTime();
    // The range and number checks are those of the service-zone text.
    QDateTime moment = QDateTime::fromString(ServerTimeToText(seconds), ServerTimeFormat);
    if (!moment.isValid() || moment.date().year() < 1900)
        return {};
    moment.setTimeZone(ServiceZone);
    return moment.toLocalTime();
}

QString ServerTimeToLocalText(const QString &seconds)
{
    const QDateTime local = ServerTimeToLocal(seconds);
    return local.isValid() ? local.toString(ServerTimeFormat) : ServerTimeToText(seconds);
}

QString LocalTextToServerTime(const QString &dateTime)
{
    QString inServiceZone = TextToServerTime(dateTime);
    bool ok = false;
    const qint64 seconds = inServiceZone.toLongLong(&ok);
    if (dateTime.isEmpty() || !ok || inServiceZone == u"0")
        return inServiceZone;
    // The same wall clock, read in the local zone instead of UTC+8.
    const QDateTime wall = QDateTime::fromSecsSinceEpoch(seconds, ServiceZone);
    return QString::number(QDateTime(wall.date(), wall.time()).toSecsSinceEpoch());
}

} // namespace pintaro
