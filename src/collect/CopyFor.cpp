/*
 * Builds and sends the headline messages that copy a saved or unsaved item to friends. Recipient
 * text is cut at ASCII and full-width separators and at blanks; a piece is kept as a jid when
 * every character is a jid character, and duplicates are dropped regardless of letter case.
 * TCopyFor gathers the recipients and the item or note, and TakeShare copies that out and resets
 * it, so a new save starts empty while earlier copies wait in a handler from CopiesOnSaved.
 * Recipients whose local part holds "%" get a plain body with a footer; all others get a short
 * body and an x element with the item's fields.
 */
#include "collect/CopyFor.h"

#include "collect/CollectStanza.h"
#include "collect/SaveReply.h"
#include "collect/SentTexts.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "foundation/XmlDoc.h"
#include "link/SelfInfo.h"

#include <QSet>
#include <QUrl>
#include <algorithm>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    const QString CrLf = u"\r\n"_s;
    const QString SentBookmark = u"发送给你一个收藏！"_s;
    const QString SentNote = u"发送给你一个便笺！"_s;
    const QString SentPicture = u"发送给你一个图片！"_s;
    // These announcements are Chinese whatever the dialog's language, in plain and rich copies
    // alike.
    const QString SentReminder = u"发送给你一个提醒！"_s;

    bool IsJidChar(QChar c)
    {
        // Any other character, such as "/" or a Chinese letter, keeps the piece from being a jid.
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'%' || c == u'.' || c == u'@' || c == u'_' || c == u'-' || c == u'+';
    }

    bool IsSeparator(QChar c)
    {
        // A Chinese input method types the full-width comma and semicolon
        // and the enumeration comma; they part addresses just as ";" does.
        return c == u';' || c == u',' || c == u'\uFF0C' || c == u'\uFF1B' || c == u'\u3001'
            || c.isSpace();
    }

    // Calls take(piece) for each run of non-separators.
    template <typename Take> void ForEachPiece(const QString &text, Take take)
    {
        qsizetype start = -1;
        // The loop runs one step past the end and treats the end as a separator so the last piece
        // is taken; "a;;b " gives "a" and "b", and empty runs are never taken.
        for (qsizetype i = 0; i <= text.size(); ++i) {
            const bool separator = i == text.size() || IsSeparator(text[i]);
            if (!separator && start < 0)
                start = i;
            if (separator && start >= 0) {
                take(QStringView(text).mid(start, i - start));
                start = -1;
            }
        }
    }

    void AppendNew(QStringList &recipients, const QStringList &found)
    {
        QSet<QString> known;
        known.reserve(recipients.size() + found.size());
        // Comparing lower-cased keeps the first spelling seen: after "Bob@x", a later "bob@x" is
        // dropped.
        for (const QString &jid : std::as_const(recipients))
            known.insert(jid.toLower());
        for (const QString &jid : found)
            if (!known.contains(jid.toLower())) {
                known.insert(jid.toLower());
                recipients << jid;
            }
    }

    // The web site's host, named in the footer of plain copies.
    QString FooterText()
    {
        // QUrl gives an empty host for a URL without one, leaving only the surrounding words.
        return u"[本导航工具由 "_s + QUrl(Service().WebSiteUrl).host() + u"Pintaro 提供]"_s;
    }

    // The announcement without the display name, by kind.
    QString Announcement(quint8 kind)
    {
        switch (kind) {
        case ItemBrief:
        case ItemWww:
            return SentBookmark;
        case ItemNote:
            return SentNote;
        case ItemPicture:
            return SentPicture;
        case ItemReminder:
            return SentReminder;
        // An empty announcement is what IsShared reads as a kind that is not copied.
        default:
            return {};
        }
    }

    QString PlainBody(const TShare &share, const QString &displayName, const QString &ownJid)
    {
        // The plain body starts "name[jid]" plus the announcement, then a line break and the
        // kind's fields, one per line.
        QString body = displayName + u'[' + ownJid + u']' + Announcement(share.ShareKind) + CrLf;
        switch (share.ShareKind) {
        case ItemBrief:
        case ItemWww:
            body += u"标题:"_s + share.Item.Name + CrLf + u"Url:"_s + share.Item.Url;
            break;
        case ItemNote:
        case ItemPicture:
            body += u"内容:"_s + share.Note.Content;
            break;
        case ItemReminder:
            // Both reminder times go through ServerTimeToText before they are written.
            body += u"到期:"_s + ServerTimeToText(share.Reminder.ExpireTime) + CrLf + u"提醒:"_s
                + ServerTimeToText(share.Reminder.AlarmTime) + CrLf + u"内容:"_s
                + share.Reminder.Content;
            break;
        default:
            break;
        }
        // The footer comes after one more line break.
        return body + CrLf + FooterText();
    }

    struct RichForm
    {
        QString Body, Namespace, Timestamp;
    };

    RichForm RichFormOf(const TShare &share, const QString &displayName)
    {
        const QString announced = displayName + Announcement(share.ShareKind);
        switch (share.ShareKind) {
        case ItemBrief:
            return { announced, u"jabber:x:briefUser"_s, share.Item.Timestamp };
        case ItemWww:
            return { announced, u"jabber:x:wwwUser"_s, share.Item.Timestamp };
        case ItemNote:
            return { announced, u"jabber:x:note"_s, share.Note.Timestamp };
        case ItemPicture:
            // The picture travels with the item's timestamp: nothing was saved.
            return { share.Note.Content, u"jabber:x:img"_s, share.Item.Timestamp };
        case ItemReminder:
            // Reminders carry "0" as their timestamp.
            return { announced, u"jabber:x:event"_s, u"0"_s };
        default:
            return {};
        }
    }

    void AddRichItem(TXMLDoc &doc, int item, const TShare &share, const QString &ownJid)
    {
        const auto add
            = [&](const QString &name, const QString &text) { doc.AddElement(item, name, text); };
        const TPending &r = share.Reminder;
        switch (share.ShareKind) {
        case ItemBrief:
            add(u"briefId"_s, u"0"_s);
            add(u"groupId"_s, u"0"_s);
            add(u"briefName"_s, share.Item.Name);
            add(u"briefURL"_s, share.Item.Url);
            add(u"srcJid"_s, ownJid);
            break;
        case ItemWww:
            add(u"wwwId"_s, u"0"_s);
            add(u"groupId"_s, u"0"_s);
            add(u"wwwName"_s, share.Item.Name);
            add(u"wwwURL"_s, share.Item.Url);
            add(u"srcJid"_s, ownJid);
            break;
        case ItemNote:
            add(u"noteId"_s, u"0"_s);
            add(u"groupId"_s, u"0"_s);
            add(u"content"_s, share.Note.Content);
            add(u"styleContent"_s, share.Note.StyleContent);
            add(u"abstract"_s, share.Note.Abstract);
            break;
        case ItemPicture:
            add(u"content"_s, share.Note.Content);
            break;
        case ItemReminder:
            // "Private" and "prioity" are the spellings the receivers read.
            // The reminder is kept unescaped; its copy is escaped like every
            // other shared text, so "<", "&" and "%" reach the friend as
            // typed.
            add(u"eventId"_s, r.EventId);
            add(u"Private"_s, r.Private);
            add(u"subject"_s, EscapeText(r.Subject));
            add(u"groupId"_s, r.GroupId);
            add(u"prioity"_s, r.Prioity);
            add(u"expireTime"_s, r.ExpireTime);
            add(u"content"_s, EscapeText(r.Content));
            // sDesc is left out entirely when empty, unlike every other reminder field.
            if (!r.SDesc.isEmpty())
                add(u"sDesc"_s, EscapeText(r.SDesc));
            add(u"isCompleted"_s, r.IsCompleted);
            add(u"isExpired"_s, r.IsExpired);
            add(u"alarmCount"_s, r.AlarmCount);
            add(u"alarmTime"_s, r.AlarmTime);
            add(u"alarmType"_s, r.AlarmType);
            add(u"imageId"_s, r.ImageId);
            add(u"srcJid"_s, ownJid);
            break;
        default:
            break;
        }
    }

    bool IsShared(quint8 kind)
    {
        return !Announcement(kind).isEmpty();
    }

} // namespace

TRecipientSplit SplitRecipients(const QString &text)
{
    TRecipientSplit split;
    QStringList found;
    ForEachPiece(text, [&](QStringView piece) {
        split.Pieces << piece.toString();
        // A piece must also hold "@" here; ParseRecipients does not ask for it, so "bob" is a
        // recipient there but refused here.
        if (std::all_of(piece.begin(), piece.end(), IsJidChar) && piece.contains(u'@'))
            found << piece.toString();
        else
            split.Refused << piece.toString();
    });
    // Only Jids is deduplicated; Pieces and Refused keep repeats in typed order.
    AppendNew(split.Jids, found);
    return split;
}

QStringList ParseRecipients(const QString &text)
{
    QStringList found;
    ForEachPiece(text, [&](QStringView piece) {
        if (std::all_of(piece.begin(), piece.end(), IsJidChar))
            found << piece.toString();
    });
    QStringList recipients;
    AppendNew(recipients, found);
    return recipients;
}

bool IsGatewayContact(const QString &jid)
{
    const qsizetype at = jid.indexOf(u'@');
    // Only the part before the first "@" is searched: "123%sms@gw" counts, "a@b%c" does not.
    return at >= 0 && QStringView(jid).left(at).contains(u'%');
}

QString CopyMessage(const TShare &share, const QString &recipient, const TSelfInfo &self)
{
    // A kind without an announcement yields an empty stanza.
    if (!IsShared(share.ShareKind))
        return {};
    TXMLDoc doc;
    const int message = doc.AddElement(0, u"message"_s);
    // Brief copies name their namespace first, every other kind its type.
    if (share.ShareKind == ItemBrief) {
        doc.AddAttribute(message, u"xmlns"_s, u"jabber:client"_s);
        doc.AddAttribute(message, u"type"_s, u"headline"_s);
    } else {
        doc.AddAttribute(message, u"type"_s, u"headline"_s);
        doc.AddAttribute(message, u"xmlns"_s, u"jabber:client"_s);
    }
    // The "%s" id is filled in when FileMessage's stanza is sent.
    doc.AddAttribute(message, u"id"_s, u"%s"_s);
    doc.AddAttribute(message, u"to"_s, recipient);

    const QString displayName = self.GetDisplayName();
    // Gateway contacts get the plain body only, with no x element.
    if (IsGatewayContact(recipient)) {
        doc.AddElement(message, u"body"_s, PlainBody(share, displayName, self.Jid));
        return doc.ToText();
    }
    const RichForm rich = RichFormOf(share, displayName);
    doc.AddElement(message, u"body"_s, rich.Body);
    const int x = doc.AddElement(message, u"x"_s);
    doc.AddAttribute(x, u"xmlns"_s, rich.Namespace);
    doc.AddAttribute(x, u"type"_s, u"send"_s);
    doc.AddAttribute(x, u"timestamp"_s, rich.Timestamp);
    AddRichItem(doc, doc.AddElement(x, u"item"_s), share, self.Jid);
    return doc.ToText();
}

QStringList SendShare(const TShare &share, const TSelfInfo &self, TRequestSender &sender)
{
    QStringList sent;
    if (!IsShared(share.ShareKind))
        return sent;
    // The note travels escaped; a reply to it shows its beginning as typed.
    const QString noteText
        = share.ShareKind == ItemNote ? SharedText(share.Note.Content) : QString();
    for (const QString &recipient : share.Recipients) {
        // One message per recipient in list order; the returned list holds the stanzas as filed.
        sent << FileMessage(sender, CopyMessage(share, recipient, self));
        if (share.ShareKind == ItemNote)
            SentTexts().NoteSent(recipient, noteText);
    }
    return sent;
}

// ---------------------------------------------------------------------------
// TCopyFor

void TCopyFor::ResetShare()
{
    // Only the shared part is cleared; m_self stays.
    Recipients.clear();
    Item.Reset();
    Note.Reset();
    ShareKind = ItemNone;
}

void TCopyFor::SetRecipients(const QString &text)
{
    // Appends rather than replaces, so repeats across calls merge regardless of letter case.
    AppendNew(Recipients, ParseRecipients(text));
}

TShare TCopyFor::TakeShare()
{
    // Copied before the reset so the returned share keeps the recipients and the item.
    TShare share = *this;
    ResetShare();
    return share;
}

QStringList TCopyFor::SendCopies(TRequestSender &sender)
{
    return SendShare(TakeShare(), m_self, sender);
}

TReplyHandler TCopyFor::CopiesOnSaved(TRequestSender &sender, TReplyHandler then)
{
    // TakeShare runs when the handler is built, not when the reply comes, freeing TCopyFor for the
    // next save at once; self and sender are held by reference and must outlive the reply.
    return [share = TakeShare(), &self = m_self, &sender, then = std::move(then)](
               const TIqReply &reply) mutable {
        if (reply.Ok()) {
            // The saved item's timestamp goes into note, brief and www copies; pictures and
            // reminders keep their own.
            const QString stamp = SavedTimestamp(reply);
            if (share.ShareKind == ItemNote)
                share.Note.Timestamp = stamp;
            else if (share.ShareKind == ItemBrief || share.ShareKind == ItemWww)
                share.Item.Timestamp = stamp;
            SendShare(share, self, sender);
            share.Recipients.clear(); // a repeated reply sends nothing again
        }
        // then runs after failures as well as successes.
        if (then)
            then(reply);
    };
}

} // namespace pintaro
