/*
 * Turns pushed stanzas into plain structs. Each reader first checks that the stanza is a message
 * with its marker (an x of type "send", the "headline" type or a namespace) and otherwise returns
 * nullopt. Fields a friend wrote go through SharedText, fields the service wrote go through
 * ServiceText, and times go through ServerTimeToLocalText. The file also builds the picture
 * receipt stanza and the reminder page fill, and cuts long texts for display.
 */
#include "notify/ReceivedStanzas.h"

#include "foundation/LocalTime.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "foundation/XmlDoc.h"

#include <QUrl>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    bool IsMessage(const TStanza &stanza)
    {
        return stanza.Kind() == StanzaMessage;
    }

    bool SomeXIsSend(const TStanza &stanza)
    {
        // It is enough for one x element to have type "send"; other x elements in the stanza do
        // not matter.
        return stanza.HasElementWithAttribute(u"x", u"type", u"send");
    }

    // A field a friend's client escaped.
    QString Shown(const TStanza &stanza, QStringView element)
    {
        return SharedText(stanza.ChildText(element));
    }

    // A field the service wrote.
    QString Plain(const TStanza &stanza, QStringView element)
    {
        return ServiceText(stanza.ChildText(element));
    }

    QString ShareTime(const TStanza &stanza)
    {
        return ServerTimeToLocalText(stanza.AttributeOf(u"x", u"timestamp"));
    }

    bool OnServiceHost(const QUrl &url)
    {
        const auto same = [&](const QString &service) {
            const QUrl host(service);
            return !host.host().isEmpty()
                && host.host().compare(url.host(), Qt::CaseInsensitive) == 0
                && host.port(host.scheme() == u"https" ? 443 : 80)
                == url.port(url.scheme() == u"https" ? 443 : 80);
        };
        // Only http and https addresses are considered at all.
        return (url.scheme() == u"http" || url.scheme() == u"https")
            && (same(Service().ImageUploadUrl) || same(Service().WebSiteUrl));
    }

    QDate DateOf(const QString &timeText)
    {
        // Reads the first ten characters as yyyy-MM-dd; any other form gives an invalid QDate.
        return QDate::fromString(timeText.left(10), u"yyyy-MM-dd"_s);
    }

} // namespace

QString BareJid(const QString &from)
{
    const qsizetype slash = from.indexOf(u'/');
    // "a@b/home" gives "a@b"; text with no slash, including empty text, comes back unchanged.
    return slash < 0 ? from : from.left(slash);
}

std::optional<TUrlInfo> ReadReceivedItem(const TStanza &stanza, const QString &ownJid)
{
    if (!IsMessage(stanza) || !SomeXIsSend(stanza))
        return std::nullopt;
    const QString source = stanza.ChildText(u"srcJid");
    // An item whose source is the user's own JID is not reported as received.
    if (source == ownJid)
        return std::nullopt;
    TUrlInfo info;
    info.Sender = BareJid(stanza.AttributeOf(u"message", u"from"));
    info.SourceJid = source;
    info.TimeText = ShareTime(stanza);
    // Brief is tested before www, so a stanza carrying both gets the brief fields. With neither,
    // Url and Title stay empty and the info is still returned.
    if (stanza.Carries(u"jabber:x:briefUser")) {
        info.Url = Shown(stanza, u"briefURL");
        info.Title = Shown(stanza, u"briefName");
    } else if (stanza.Carries(u"jabber:x:wwwUser")) {
        info.Url = Shown(stanza, u"wwwURL");
        info.Title = Shown(stanza, u"wwwName");
    }
    return info;
}

// Both namespaces present gives 0, brief alone gives 1, and anything else gives 0.
int ReceivedItemKind(const TStanza &stanza)
{
    // The routing tries the www namespace before the brief one.
    return stanza.Carries(u"jabber:x:briefUser") && !stanza.Carries(u"jabber:x:wwwUser") ? 1 : 0;
}

std::optional<TUrlInfo> ReadReceivedPicture(const TStanza &stanza)
{
    if (!IsMessage(stanza) || !SomeXIsSend(stanza))
        return std::nullopt;
    TUrlInfo info;
    info.Picture = true;
    info.Sender = BareJid(stanza.AttributeOf(u"message", u"from"));
    info.TimeText = ShareTime(stanza);
    // Trimmed so that surrounding whitespace does not fail the strict parse below.
    info.Url = Shown(stanza, u"content").trimmed();
    // In StrictMode, characters not allowed in a URL make isValid return false, and the picture is
    // dropped.
    const QUrl address(info.Url, QUrl::StrictMode);
    if (!address.isValid() || !OnServiceHost(address))
        return std::nullopt;
    // The last path segment, so ".../a/b.png" gives "b.png"; a path ending in "/" gives an empty
    // title.
    info.Title = address.fileName();
    return info;
}

QString PictureReceiptStanza(const QString &sender)
{
    TXMLDoc doc;
    const int message = doc.AddElement(0, u"message"_s);
    doc.AddAttribute(message, u"type"_s, u"headline"_s);
    doc.AddAttribute(message, u"xmlns"_s, u"jabber:client"_s);
    doc.AddAttribute(message, u"id"_s, u"%s"_s);
    doc.AddAttribute(message, u"to"_s, sender);
    const int x = doc.AddElement(message, u"x"_s);
    doc.AddAttribute(x, u"xmlns"_s, u"jabber:x:img"_s);
    doc.AddAttribute(x, u"type"_s, u"accept"_s);
    return doc.ToText();
}

std::optional<TReceivedNote> ReadReceivedNote(const TStanza &stanza)
{
    if (!IsMessage(stanza) || !SomeXIsSend(stanza))
        return std::nullopt;
    return TReceivedNote { BareJid(stanza.AttributeOf(u"message", u"from")), ShareTime(stanza),
        Shown(stanza, u"content"), UnescapeStyledText(stanza.ChildText(u"styleContent")) };
}

std::optional<TReceivedReview> ReadReview(const TStanza &stanza)
{
    // Only the message's type attribute is checked here; no x element is looked at.
    if (!IsMessage(stanza) || stanza.AttributeOf(u"message", u"type") != u"headline")
        return std::nullopt;
    // Author is the text of a from child element, not the message's from attribute. ParentId is
    // trimmed so that it compares as plain text.
    return TReceivedReview { stanza.ChildText(u"from"), stanza.ChildText(u"reviewId"),
        stanza.ChildText(u"parentId").trimmed(), Plain(stanza, u"content") };
}

std::optional<TReceivedReminder> ReadReceivedReminder(const TStanza &stanza, const QString &ownJid)
{
    // Reads the type through AttributeOf on x, rather than testing every x as the other readers
    // do.
    if (!IsMessage(stanza) || stanza.AttributeOf(u"x", u"type") != u"send")
        return std::nullopt;
    const QString source = stanza.ChildText(u"srcJid");
    if (source == ownJid)
        return std::nullopt;
    TReceivedReminder reminder;
    reminder.SourceJid = source;
    // Ids, flags and times are copied raw; only subject, content and sDesc, which the friend
    // wrote, are resolved.
    TPending &p = reminder.Pending;
    p.EventId = stanza.ChildText(u"eventId");
    p.Private = stanza.ChildText(u"Private");
    p.Subject = Shown(stanza, u"subject");
    p.GroupId = stanza.ChildText(u"groupId");
    p.Prioity = stanza.ChildText(u"prioity");
    p.ExpireTime = stanza.ChildText(u"expireTime");
    p.Content = Shown(stanza, u"content");
    p.SDesc = Shown(stanza, u"sDesc");
    p.IsCompleted = stanza.ChildText(u"isCompleted");
    p.IsExpired = stanza.ChildText(u"isExpired");
    p.AlarmCount = stanza.ChildText(u"alarmCount");
    p.AlarmTime = stanza.ChildText(u"alarmTime");
    p.AlarmType = stanza.ChildText(u"alarmType");
    p.ImageId = stanza.ChildText(u"imageId");
    return reminder;
}

TReminderPageFill ReminderPageFillFor(const TPending &pending)
{
    TReminderPageFill fill;
    fill.Content = pending.Content;
    fill.Keywords = pending.SDesc;
    // The raw service text is compared with NoDueDate before any time conversion.
    fill.NoDueDate = pending.ExpireTime == NoDueDate;
    if (!fill.NoDueDate)
        fill.EndDate = DateOf(ServerTimeToLocalText(pending.ExpireTime));
    // The page is on the user's clock.
    const QString alarm = ServerTimeToLocalText(pending.AlarmTime);
    fill.RemindDate = DateOf(alarm);
    // Assumes the local text has the hour at positions 11–12 and the minutes at 14–15, as in
    // "yyyy-MM-dd 09:05", which gives Hour 9 and Minute 5. A shorter text gives 0 through toInt.
    fill.Hour = alarm.mid(11, 2).toInt();
    fill.Minute = alarm.mid(14, 2).toInt();
    // AlarmType is searched for the characters '1' and '2': "12" sets both flags, "2" sets only
    // SMS.
    fill.CheckChat = pending.AlarmType.contains(u'1');
    fill.CheckSms = pending.AlarmType.contains(u'2');
    return fill;
}

std::optional<TDueReminder> ReadDueReminder(const TStanza &stanza)
{
    if (!IsMessage(stanza) || !stanza.Carries(u"jabber:x:eventNotify"))
        return std::nullopt;
    // The event id is trimmed so that it matches the stored id.
    return TDueReminder { Plain(stanza, u"body"), stanza.ChildText(u"eventId").trimmed() };
}

std::optional<TPushedComment> ReadPushedComment(const TStanza &stanza)
{
    // A non-blank newsURL is the only condition this reader checks.
    TPushedComment comment { stanza.ChildText(u"from"), Plain(stanza, u"content"),
        stanza.ChildText(u"newsURL"), Plain(stanza, u"newsName") };
    // A newsURL of only whitespace counts as missing, but NewsUrl itself is kept untrimmed.
    if (comment.NewsUrl.trimmed().isEmpty())
        return std::nullopt;
    comment.Content = ShownPart(comment.Content, MaxCommentKept);
    return comment;
}

QString ShownPart(const QString &text, int max)
{
    // Sizes count UTF-16 code units, not visible characters.
    if (text.size() <= max)
        return text;
    QString part = text.left(max);
    // Not half of a surrogate pair at the cut.
    if (part.back().isHighSurrogate())
        part.chop(1);
    return part + u'…';
}

} // namespace pintaro
