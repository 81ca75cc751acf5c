/*
 * Builds the event service's reminder stanzas and the local-clock texts they rest on. SetTimes and
 * SetNoDueDate fill ExpireTime and AlarmTime before AddStanza reads every field. DayText and
 * AlarmMomentText form local moments, which LocalTextToServerTime turns into server time.
 * ReminderTimesValid checks those same moments as texts. The Send methods build a stanza and pass
 * it to FileRequest.
 */
#include "collect/Pending.h"

#include "collect/CollectStanza.h"
#include "foundation/LocalTime.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    QString TwoDigits(int value)
    {
        // Pads to two places with zeros: 9 becomes "09", and 12 stays "12".
        return u"%1"_s.arg(value, 2, 10, QLatin1Char('0'));
    }

} // namespace

QString DayText(const QDate &day)
{
    return day.toString(u"yyyy-MM-dd "_s);
}

QString AlarmMomentText(const QDate &alarmDay, int hour, int minute)
{
    // For hour 9 and minute 5, this appends "09:05:59" to the day text.
    return DayText(alarmDay) + TwoDigits(hour) + u':' + TwoDigits(minute) + u":59"_s;
}

QString AlarmChannels(bool chat, bool smsAvailable, bool sms)
{
    QString channels;
    if (chat)
        channels = u"1"_s;
    if (smsAvailable && sms)
        channels += u",2"_s;
    return channels;
}

bool ReminderTimesValid(
    const QDateTime &now, const QDate &dueDay, const QDate &alarmDay, int hour, int minute)
{
    const QDateTime local = now.toLocalTime();
    // This is a text comparison, so it follows time order only if ServerTimeFormat lays out its
    // fields in the same order and widths as AlarmMomentText. An alarm equal to now fails.
    if (local.toString(ServerTimeFormat) >= AlarmMomentText(alarmDay, hour, minute))
        return false;
    // Zero-padded "yyyy-MM-dd" texts sort like the dates they spell, so a due day of today still
    // passes.
    return local.date().toString(u"yyyy-MM-dd"_s) <= dueDay.toString(u"yyyy-MM-dd"_s);
}

void TPending::SetNoDueDate()
{
    ExpireTime = NoDueDate.toString();
    // An empty AlarmTime stands for no alarm, replacing the "0" a new reminder starts with.
    AlarmTime.clear();
}

void TPending::SetTimes(const QDate &dueDay, const QDate &alarmDay, int hour, int minute)
{
    // The due moment is the last second of the due day on the local clock, converted to server
    // time.
    ExpireTime = LocalTextToServerTime(DayText(dueDay) + u"23:59:59"_s);
    AlarmTime = LocalTextToServerTime(AlarmMomentText(alarmDay, hour, minute));
}

QString TPending::AddStanza() const
{
    TIqStanza iq = TypeFirstRequest(u"add"_s, Service().EventService, u"jabber:iq:event"_s);
    const int item = iq.AddItem();
    iq.Add(item, u"eventId"_s, EventId);
    iq.Add(item, u"private"_s, Private);
    iq.Add(item, u"subject"_s, Subject);
    iq.Add(item, u"groupId"_s, GroupId);
    iq.Add(item, u"prioity"_s, Prioity);
    iq.Add(item, u"expireTime"_s, ExpireTime);
    iq.Add(item, u"content"_s, Content);
    // sDesc is left out when there are no keywords; every other field is sent even when empty.
    if (!SDesc.isEmpty())
        iq.Add(item, u"sDesc"_s, SDesc);
    iq.Add(item, u"isCompleted"_s, IsCompleted);
    iq.Add(item, u"isExpired"_s, IsExpired);
    iq.Add(item, u"alarmCount"_s, AlarmCount);
    iq.Add(item, u"alarmTime"_s, AlarmTime);
    iq.Add(item, u"alarmType"_s, AlarmType);
    iq.Add(item, u"imageId"_s, ImageId);
    return iq.Text();
}

QString TPending::CompleteStanza() const
{
    // A "set" request that carries only the id and the completion flag, so the service's other
    // fields of that reminder are not sent.
    TIqStanza iq = TypeFirstRequest(u"set"_s, Service().EventService, u"jabber:iq:event"_s);
    const int item = iq.AddItem();
    iq.Add(item, u"eventId"_s, EventId);
    iq.Add(item, u"isCompleted"_s, IsCompleted);
    return iq.Text();
}

QString TPending::SendAdd(TRequestSender &sender, TReplyHandler onReply, QObject *owner) const
{
    return FileRequest(sender, AddStanza(), std::move(onReply), owner);
}

QString TPending::SendComplete(TRequestSender &sender, TReplyHandler onReply, QObject *owner) const
{
    return FileRequest(sender, CompleteStanza(), std::move(onReply), owner);
}

} // namespace pintaro
