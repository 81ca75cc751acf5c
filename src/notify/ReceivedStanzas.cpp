#include "notify/ReceivedStanzas.h"

#include "foundation/StanzaText.h"

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    bool IsMessage(const QString &stanza)
    {
        return StanzaKind(stanza) == StanzaMessage;
    }

    bool SomeXIsSend(const QString &stanza)
    {
        TInterface reader;
        reader.Load(QString(), stanza);
        return reader.HasElementWithAttribute(u"x"_s, u"type"_s, true, u"send"_s);
    }

    bool CarriesNamespace(const QString &stanza, const QString &ns)
    {
        TInterface reader;
        reader.Load(QString(), stanza);
        return reader.HasElementWithAttribute(u"x"_s, u"xmlns"_s, true, ns);
    }

    QString Shown(const QString &stanza, QStringView element)
    {
        return UnescapeText(ChildTextIn(stanza, element));
    }

    QString ShareTime(const QString &stanza)
    {
        return ServerTimeToText(AttributeIn(stanza, u"x", u"timestamp"));
    }

    QDate DateOf(const QString &timeText)
    {
        return QDate::fromString(timeText.left(10), u"yyyy-MM-dd"_s);
    }

} // namespace

QString BareJid(const QString &from)
{
    const qsizetype slash = from.indexOf(u'/');
    return slash < 0 ? from : from.left(slash);
}

std::optional<TUrlInfo> ReadReceivedItem(const QString &stanza, const QString &ownJid)
{
    if (!IsMessage(stanza) || !SomeXIsSend(stanza))
        return std::nullopt;
    const QString source = ChildTextIn(stanza, u"srcJid");
    if (source == ownJid)
        return std::nullopt;
    TUrlInfo info;
    info.Sender = BareJid(AttributeIn(stanza, u"message", u"from"));
    info.SourceJid = source;
    info.TimeText = ShareTime(stanza);
    if (CarriesNamespace(stanza, u"jabber:x:briefUser"_s)) {
        info.Url = Shown(stanza, u"briefURL");
        info.Title = Shown(stanza, u"briefName");
    } else if (CarriesNamespace(stanza, u"jabber:x:wwwUser"_s)) {
        info.Url = Shown(stanza, u"wwwURL");
        info.Title = Shown(stanza, u"wwwName");
    }
    return info;
}

int ReceivedItemKind(const QString &stanza)
{
    return CarriesNamespace(stanza, u"jabber:x:briefUser"_s) ? 1 : 0;
}

std::optional<TReceivedNote> ReadReceivedNote(const QString &stanza)
{
    if (!IsMessage(stanza) || !SomeXIsSend(stanza))
        return std::nullopt;
    return TReceivedNote { BareJid(AttributeIn(stanza, u"message", u"from")), ShareTime(stanza),
        Shown(stanza, u"content"), UnescapeStyledText(ChildTextIn(stanza, u"styleContent")) };
}

std::optional<TReceivedReview> ReadReview(const QString &stanza)
{
    if (!IsMessage(stanza) || AttributeIn(stanza, u"message", u"type") != u"headline")
        return std::nullopt;
    return TReceivedReview { ChildTextIn(stanza, u"from"), ChildTextIn(stanza, u"reviewId"),
        ChildTextIn(stanza, u"parentId").trimmed(), Shown(stanza, u"content") };
}

std::optional<TReceivedReminder> ReadReceivedReminder(const QString &stanza, const QString &ownJid)
{
    if (!IsMessage(stanza) || AttributeIn(stanza, u"x", u"type") != u"send")
        return std::nullopt;
    const QString source = ChildTextIn(stanza, u"srcJid");
    if (source == ownJid)
        return std::nullopt;
    TReceivedReminder reminder;
    reminder.SourceJid = source;
    TPending &p = reminder.Pending;
    p.EventId = ChildTextIn(stanza, u"eventId");
    p.Private = ChildTextIn(stanza, u"Private");
    p.Subject = Shown(stanza, u"subject");
    p.GroupId = ChildTextIn(stanza, u"groupId");
    p.Prioity = ChildTextIn(stanza, u"prioity");
    p.ExpireTime = ChildTextIn(stanza, u"expireTime");
    p.Content = Shown(stanza, u"content");
    p.SDesc = Shown(stanza, u"sDesc");
    p.IsCompleted = ChildTextIn(stanza, u"isCompleted");
    p.IsExpired = ChildTextIn(stanza, u"isExpired");
    p.AlarmCount = ChildTextIn(stanza, u"alarmCount");
    p.AlarmTime = ChildTextIn(stanza, u"alarmTime");
    p.AlarmType = ChildTextIn(stanza, u"alarmType");
    p.ImageId = ChildTextIn(stanza, u"imageId");
    return reminder;
}

TReminderPageFill ReminderPageFillFor(const TPending &pending)
{
    TReminderPageFill fill;
    fill.Content = pending.Content;
    fill.Keywords = pending.SDesc;
    fill.NoDueDate = pending.ExpireTime == NoDueDate;
    if (!fill.NoDueDate)
        fill.EndDate = DateOf(ServerTimeToText(pending.ExpireTime));
    const QString alarm = ServerTimeToText(pending.AlarmTime);
    fill.RemindDate = DateOf(alarm);
    fill.Hour = alarm.mid(11, 2).toInt();
    fill.Minute = alarm.mid(14, 2).toInt();
    fill.CheckChat = pending.AlarmType.contains(u'1');
    fill.CheckSms = pending.AlarmType.contains(u'2');
    return fill;
}

std::optional<TDueReminder> ReadDueReminder(const QString &stanza)
{
    if (!IsMessage(stanza) || !CarriesNamespace(stanza, u"jabber:x:eventNotify"_s))
        return std::nullopt;
    return TDueReminder { Shown(stanza, u"body"), ChildTextIn(stanza, u"eventId").trimmed() };
}

std::optional<TPushedComment> ReadPushedComment(const QString &stanza)
{
    TPushedComment comment { ChildTextIn(stanza, u"from"), Shown(stanza, u"content"),
        ChildTextIn(stanza, u"newsURL"), Shown(stanza, u"newsName") };
    if (comment.NewsUrl.trimmed().isEmpty())
        return std::nullopt;
    comment.Content = ShownPart(comment.Content, MaxCommentKept);
    return comment;
}

QString ShownPart(const QString &text, int max)
{
    if (text.size() <= max)
        return text;
    QString part = text.left(max);
    // Not half of a surrogate pair at the cut.
    if (part.back().isHighSurrogate())
        part.chop(1);
    return part + u'…';
}

} // namespace pintaro
