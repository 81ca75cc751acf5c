#pragma once

// A reminder ("event"): a text with an optional due date and an optional
// alarm, delivered by chat message and/or SMS.

#include "session/Request.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace pintaro {

// expireTime of a reminder without due date.
inline constexpr QStringView NoDueDate = u"4000000000";

class TPending
{
public:
    QString EventId = QStringLiteral("0"); // "0" for a new reminder
    QString Private = QStringLiteral("0"); // "0" public, "1" private
    QString Subject;
    QString GroupId;
    QString Prioity;
    QString ExpireTime; // server seconds, or NoDueDate
    QString Content; // trimmed, as typed (a bare "&" is read as itself)
    QString SDesc; // keywords, trimmed, as typed
    QString IsCompleted;
    QString IsExpired;
    QString AlarmCount;
    QString AlarmTime = QStringLiteral("0"); // server seconds; empty: no alarm
    QString AlarmType = QStringLiteral("1"); // channel codes, see AlarmChannels
    QString ImageId;

    // Back to a new reminder.
    void Reset() { *this = TPending(); }

    // "无" ticked: no due date and no alarm.
    void SetNoDueDate();
    // Due at the last second of the due day; the alarm goes off at second
    // 59 of the chosen minute of the alarm day (both days on the local clock).
    void SetTimes(const QDate &dueDay, const QDate &alarmDay, int hour, int minute);

    QString AddStanza() const;
    // Sets the completion flag (IsCompleted) of the reminder EventId.
    QString CompleteStanza() const;
    QString SendAdd(
        TRequestSender &sender, TReplyHandler onReply = {}, QObject *owner = nullptr) const;
    QString SendComplete(
        TRequestSender &sender, TReplyHandler onReply = {}, QObject *owner = nullptr) const;
};

// "yyyy-MM-dd " of a day, as the reminder page forms its moments.
QString DayText(const QDate &day);
// The alarm moment as text: "yyyy-MM-dd hh:mm:59".
QString AlarmMomentText(const QDate &alarmDay, int hour, int minute);

// The delivery channels: "1" chat, then ",2" for SMS when it is available
// and ticked; so "", "1", "1,2" or ",2".
QString AlarmChannels(bool chat, bool smsAvailable, bool sms);

// The reminder page's check of its times at the moment now, which is seen on
// the local clock like the days and hours the user picks: the alarm moment must lie
// after now, and the due day must not lie before today. Compared as texts,
// as the page does.
bool ReminderTimesValid(
    const QDateTime &now, const QDate &dueDay, const QDate &alarmDay, int hour, int minute);

} // namespace pintaro
