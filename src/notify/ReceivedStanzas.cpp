#include "notify/ReceivedStanzas.h"

#include "foundation/LocalTime.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "foundation/XmlDoc.h"

#include <QUrl>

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

    // A field a friend's client escaped.
    QString Shown(const QString &stanza, QStringView element)
    {
        return SharedText(ChildTextIn(stanza, element));
    }

    // A field the service wrote.
    QString Plain(const QString &stanza, QStringView element)
    {
        return ServiceText(ChildTextIn(stanza, element));
    }

    QString ShareTime(const QString &stanza)
    {
        return ServerTimeToLocalText(AttributeIn(stanza, u"x", u"timestamp"));
    }

    // "&name;", "&#nn;" or "&#xhh;" at text[at]: the character and the
    // length of the reference, or a length of 0 when it is none.
    std::pair<QString, qsizetype> Entity(const QString &text, qsizetype at)
    {
        const qsizetype end = text.indexOf(u';', at);
        if (end < 0 || end - at > 10)
            return { {}, 0 };
        const QStringView name = QStringView(text).mid(at + 1, end - at - 1);
        static const std::pair<QStringView, QChar> named[] = { { u"lt", u'<' }, { u"gt", u'>' },
            { u"amp", u'&' }, { u"apos", u'\'' }, { u"quot", u'"' } };
        for (const auto &[entity, character] : named)
            if (name == entity)
                return { QString(character), end - at + 1 };
        if (name.size() < 2 || name[0] != u'#')
            return { {}, 0 };
        bool ok = false;
        const uint code = name[1] == u'x' || name[1] == u'X' ? name.mid(2).toUInt(&ok, 16)
                                                             : name.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return { {}, 0 };
        const char32_t c = code;
        return { QString::fromUcs4(&c, 1), end - at + 1 };
    }

    bool OnServiceHost(const QUrl &url)
    {
        const auto same = [&](const QString &service) {
            const QUrl host(service);
            return !host.host().isEmpty() && host.host().compare(url.host(), Qt::CaseInsensitive) == 0
                && host.port(host.scheme() == u"https" ? 443 : 80)
                == url.port(url.scheme() == u"https" ? 443 : 80);
        };
        return (url.scheme() == u"http" || url.scheme() == u"https")
            && (same(Service().ImageUploadUrl) || same(Service().WebSiteUrl));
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

QString ServiceText(const QString &raw)
{
    if (!raw.contains(u'&'))
        return raw;
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'&') {
            const auto [character, length] = Entity(raw, i);
            if (length > 0) {
                out += character;
                i += length - 1;
                continue;
            }
        }
        out += raw[i];
    }
    return out;
}

QString SharedText(const QString &raw)
{
    return ServiceText(raw).replace(u"%25"_s, u"%"_s);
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
    // The routing tries the www namespace before the brief one.
    return CarriesNamespace(stanza, u"jabber:x:briefUser"_s)
            && !CarriesNamespace(stanza, u"jabber:x:wwwUser"_s)
        ? 1
        : 0;
}

std::optional<TUrlInfo> ReadReceivedPicture(const QString &stanza)
{
    if (!IsMessage(stanza) || !SomeXIsSend(stanza))
        return std::nullopt;
    TUrlInfo info;
    info.Picture = true;
    info.Sender = BareJid(AttributeIn(stanza, u"message", u"from"));
    info.TimeText = ShareTime(stanza);
    info.Url = Shown(stanza, u"content").trimmed();
    const QUrl address(info.Url, QUrl::StrictMode);
    if (!address.isValid() || !OnServiceHost(address))
        return std::nullopt;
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
        ChildTextIn(stanza, u"parentId").trimmed(), Plain(stanza, u"content") };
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
        fill.EndDate = DateOf(ServerTimeToLocalText(pending.ExpireTime));
    // The page is on the user's clock.
    const QString alarm = ServerTimeToLocalText(pending.AlarmTime);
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
    return TDueReminder { Plain(stanza, u"body"), ChildTextIn(stanza, u"eventId").trimmed() };
}

std::optional<TPushedComment> ReadPushedComment(const QString &stanza)
{
    TPushedComment comment { ChildTextIn(stanza, u"from"), Plain(stanza, u"content"),
        ChildTextIn(stanza, u"newsURL"), Plain(stanza, u"newsName") };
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
