#pragma once

// The service counts in seconds since 1970 and shows them in China time
// (UTC+8); the user reads and enters times in his own zone. These turn the
// wire's seconds into the local clock and back.

#include <QDateTime>
#include <QString>

namespace pintaro {

// The moment of a server time value in the local zone; empty or "0" is now,
// an unreadable value an invalid QDateTime.
QDateTime ServerTimeToLocal(const QString &seconds);
// As ServerTimeToText, but "yyyy-MM-dd hh:mm:ss" on the local clock.
QString ServerTimeToLocalText(const QString &seconds);
// As TextToServerTime, but the date and time are read on the local clock.
QString LocalTextToServerTime(const QString &dateTime);

} // namespace pintaro
