/*
 * Builds add, fetch-all and count request stanzas for bookmark, news and news-comment items from
 * TUrl fields, and sends them through FileRequest. Kind chooses the builder. An unknown kind gives
 * an empty stanza, and the Send methods then return an empty string without sending. TUrlList
 * fills itself from a fetch-all reply by scanning the raw text for item elements. The child
 * element names it reads depend on the query's namespace.
 */
#include "collect/Url.h"

#include "collect/CollectStanza.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "session/BookmarkStanzas.h"

#include <QStringView>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    const QString Zero = u"0"_s;

    // The element names of a fetch-all reply, by its namespace.
    struct ReplyNames
    {
        QString Id, Name, Url, Desc;
    };

    // Any other namespace gives empty names, so ChildOrEmpty returns empty id, name, url and desc,
    // while groupId and private are still read.
    ReplyNames NamesFor(const QString &queryNamespace)
    {
        if (queryNamespace == u"jabber:iq:briefUser")
            return { u"briefId"_s, u"briefName"_s, u"briefURL"_s, u"briefDesc"_s };
        if (queryNamespace == u"jabber:iq:wwwUser")
            return { u"wwwId"_s, u"wwwName"_s, u"wwwURL"_s, u"wwwDesc"_s };
        return {};
    }

    void AddUnlessEmpty(TIqStanza &iq, int parent, const QString &name, const QString &text)
    {
        if (!text.isEmpty())
            iq.Add(parent, name, text);
    }

    QString BookmarkAdd(const TUrl &u)
    {
        return BookmarkAddStanza(u.Kind,
            { .SrcJid = u.SrcJid,
                .GroupId = u.GroupId,
                .GroupName = u.GroupName,
                .Private = u.Private,
                .Name = u.Name,
                .Desc = u.Desc,
                .Url = u.Url,
                .IsSingle = u.IsSingle });
    }

    QString NewsAdd(const TUrl &u)
    {
        // newsId and status are always sent as "0". The description is left out when empty, and
        // every other child is written even when empty.
        TIqStanza iq = TypeFirstRequest(u"add"_s, Service().NewsService, u"jabber:iq:newsUser"_s);
        const int item = iq.AddItem();
        iq.Add(item, u"newsId"_s, Zero);
        iq.Add(item, u"groupId"_s, u.GroupId);
        iq.Add(item, u"status"_s, Zero);
        iq.Add(item, u"srcJid"_s, u.SrcJid);
        iq.Add(item, u"newsName"_s, u.Name);
        AddUnlessEmpty(iq, item, u"newsDesc"_s, u.Desc);
        iq.Add(item, u"newsURL"_s, u.Url);
        return iq.Text();
    }

    QString NewsCommentAdd(const TUrl &u)
    {
        TIqStanza iq
            = TypeFirstRequest(u"add"_s, Service().NewsService, u"jabber:iq:newsComment"_s);
        const int item = iq.AddItem();
        iq.Add(item, u"commentId"_s, Zero);
        iq.Add(item, u"url"_s, u.Url);
        iq.Add(item, u"destJid"_s, u.DestJid);
        iq.Add(item, u"content"_s, u.Content);
        return iq.Text();
    }

    // The start of every item element in order: "<item" followed by a
    // blank, ">" or "/", so "<items" is not one.
    qsizetype NextItem(QStringView text, qsizetype from)
    {
        static const QString open = u"<item"_s;
        // For "<items><item>", the match at 0 is followed by 's' and skipped, so the search
        // resumes at 5 and returns 7, where '>' follows.
        for (qsizetype at = text.indexOf(open, from); at >= 0;
             at = text.indexOf(open, at + open.size())) {
            const qsizetype after = at + open.size();
            // A "<item" at the very end of the text has nothing after it, and any later match
            // would start even further on, so the search stops.
            if (after >= text.size())
                return -1;
            const QChar c = text[after];
            if (c == u'>' || c == u'/' || c.isSpace())
                return at;
        }
        return -1;
    }

    // One item element: up to its end tag, or just its start tag when it
    // is written short or never closed. An item never reads a neighbour's
    // values.
    QStringView ItemElement(QStringView text, qsizetype start, qsizetype &next)
    {
        const qsizetype tagEnd = text.indexOf(u'>', start);
        // A start tag with no '>' takes the rest of the text, and the scan ends.
        if (tagEnd < 0) {
            next = text.size();
            return text.mid(start);
        }
        // tagEnd is past start here, so tagEnd - 1 always lies inside the tag. "<item/>" ends
        // right after its '>'.
        if (text[tagEnd - 1] == u'/') {
            next = tagEnd + 1;
            return text.mid(start, next - start);
        }
        static const QString close = u"</item>"_s;
        const qsizetype closeAt = text.indexOf(close, tagEnd);
        const qsizetype following = NextItem(text, tagEnd);
        // If another item starts before this one's end tag, this element stops there. In
        // "<item><a>1</a><item>…</item>", the first element ends at the second "<item", so it
        // never reads that item's children.
        if (closeAt < 0 || (following >= 0 && following < closeAt)) {
            next = following < 0 ? text.size() : following;
            return text.mid(start, next - start);
        }
        next = closeAt + close.size();
        return text.mid(start, next - start);
    }

    QString ChildOrEmpty(QStringView element, const QString &name)
    {
        // An empty name, from an unknown namespace, returns empty instead of searching for an
        // unnamed element.
        return name.isEmpty() ? QString() : ChildTextIn(element, name);
    }

} // namespace

// ---------------------------------------------------------------------------
// TUrl

void TUrl::SetUrl(const QString &url)
{
    Url = url;
    static const QString schemes[] = { u"http://"_s, u"ftp://"_s, u"file://"_s, u"https://"_s };
    for (const QString &scheme : schemes)
        if (Url.contains(scheme, Qt::CaseInsensitive))
            return;
    Url.prepend(u"http://"_s);
}

void TUrl::Reset()
{
    // Only the ids, flags, name and description are reset; Url, Kind, DestJid, Content, GroupName
    // and IsSingle keep their values.
    ItemId = SrcJid = GroupId = Private = Timestamp = Zero;
    Name.clear();
    Desc.clear();
}

QString TUrl::AddStanza() const
{
    switch (Kind) {
    // Brief and www items share the bookmark builder.
    case ItemBrief:
    case ItemWww:
        return BookmarkAdd(*this);
    case ItemNews:
        return NewsAdd(*this);
    case ItemNewsComment:
        return NewsCommentAdd(*this);
    default:
        return {};
    }
}

QString TUrl::GetAllStanza() const
{
    return BookmarkListStanza(Kind);
}

QString TUrl::SumStanza() const
{
    return BookmarkCountStanza(Kind, DestJid);
}

namespace {

    QString FileUnlessEmpty(
        TRequestSender &sender, const QString &stanza, TReplyHandler onReply, QObject *owner)
    {
        // An empty stanza sends nothing and returns an empty string; otherwise FileRequest's
        // result is returned.
        return stanza.isEmpty() ? QString()
                                : FileRequest(sender, stanza, std::move(onReply), owner);
    }

} // namespace

QString TUrl::SendAdd(TRequestSender &sender, TReplyHandler onReply, QObject *owner) const
{
    return FileUnlessEmpty(sender, AddStanza(), std::move(onReply), owner);
}

QString TUrl::SendGetAll(TRequestSender &sender, TReplyHandler onReply, QObject *owner) const
{
    return FileUnlessEmpty(sender, GetAllStanza(), std::move(onReply), owner);
}

QString TUrl::SendSum(TRequestSender &sender, TReplyHandler onReply, QObject *owner) const
{
    return FileUnlessEmpty(sender, SumStanza(), std::move(onReply), owner);
}

// ---------------------------------------------------------------------------
// TUrlList

void TUrlList::Add(std::unique_ptr<TUrl> item)
{
    // Null items are dropped.
    if (item)
        m_items.push_back(std::move(item));
}

void TUrlList::Clear()
{
    while (!m_items.empty())
        m_items.pop_back();
}

void TUrlList::LoadFromReply(const QString &reply)
{
    // Any previous items are replaced, not appended to.
    Clear();
    const QStringView text(reply);
    const ReplyNames names = NamesFor(AttributeIn(text, u"query", u"xmlns"));
    static const QString groupId = u"groupId"_s, privacy = u"private"_s;
    qsizetype next = 0;
    // ItemElement sets next past the element just read, so each scan resumes after it.
    for (qsizetype at = NextItem(text, 0); at >= 0; at = NextItem(text, next)) {
        const QStringView element = ItemElement(text, at, next);
        auto item = std::make_unique<TUrl>();
        item->ItemId = ChildOrEmpty(element, names.Id);
        // ServiceText is applied only to the name and description.
        item->Name = ServiceText(ChildOrEmpty(element, names.Name));
        item->GroupId = ChildTextIn(element, groupId);
        item->SetUrl(ChildOrEmpty(element, names.Url));
        item->Desc = ServiceText(ChildOrEmpty(element, names.Desc));
        item->Private = ChildTextIn(element, privacy);
        m_items.push_back(std::move(item));
    }
}

void TUrlList::ReplaceGroupId(const QString &oldId, const QString &newId)
{
    // Only exact matches of the old id are replaced.
    for (const auto &item : m_items)
        if (item->GroupId == oldId)
            item->GroupId = newId;
}

bool TUrlList::ContainsUrl(const QString &url) const
{
    for (const auto &item : m_items)
        if (item->Url == url)
            return true;
    return false;
}

} // namespace pintaro
