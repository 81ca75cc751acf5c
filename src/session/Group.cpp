/*
 * Builds the group requests for the three group kinds and folds server replies and the cached copy
 * into a TGroupList. Requests are built by GroupStanza and go out through a TRequestSender; the
 * caller's reply handler decides when to call Merge. Merge and MergeCachedDocument both pass
 * through MergeDocument, which picks the news or brief/www path and the full or sync variant. Its
 * fromCache flag chooses the unescaping and whether order is read. CacheDocument writes the list
 * in the shape of a full reply, so the cache path can read it back.
 */
#include "session/Group.h"

#include "foundation/IqStanza.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "session/SessionTexts.h"
#include "session/StanzaItems.h"

#include <QSet>
#include <algorithm>
#include <functional>
#include <optional>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    const QString ActionAdd = QStringLiteral("add");
    const QString ActionDel = QStringLiteral("del");
    const QString ActionSet = QStringLiteral("set");

    // The server's group ids are decimal integers; anything else matches no
    // group (the item that carries it is skipped).
    std::optional<int> ParseGroupId(const QString &text)
    {
        // After trimming, " 12 " parses as 12; "12a" or an empty text fails and gives no id.
        bool ok = false;
        const int id = text.trimmed().toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
        return id;
    }

    // The group requests write type before id; the list's full request id first.
    TIqStanza GroupStanza(
        int kind, const QString &type, bool typeFirst, const TAttributePairs &extra = {})
    {
        // The extra attributes go on the iq element after the base request is built, for example
        // from and timestamp for a sync.
        TIqStanza stanza = typeFirst
            ? TypeFirstRequest(type, GroupServiceAddress(kind), GroupNamespace(kind))
            : IqRequest(type, GroupServiceAddress(kind), GroupNamespace(kind));
        for (const auto &[name, value] : extra)
            stanza.Doc.AddAttribute(stanza.Iq, name, value);
        return stanza;
    }

    QString FullRequest(int kind, bool typeFirst)
    {
        // A get with one empty item asks for the whole list.
        TIqStanza stanza = GroupStanza(kind, u"get"_s, typeFirst);
        stanza.AddItem();
        return stanza.Text();
    }

    QString Send(TRequestSender &sender, const QString &stanza, TReplyHandler onReply)
    {
        return sender.Send(MakeRequest(stanza, std::move(onReply)));
    }

} // namespace

QString GroupServiceAddress(int kind)
{
    // Any kind other than 1, 2 and 6 gives an empty address, and GroupNamespace gives an empty
    // namespace in the same way.
    switch (kind) {
    case GroupKindBrief:
        return Service().BriefService;
    case GroupKindWww:
        return Service().UrlService;
    case GroupKindNews:
        return Service().NewsService;
    default:
        return {};
    }
}

QString GroupNamespace(int kind)
{
    switch (kind) {
    case GroupKindBrief:
        return QStringLiteral("jabber:iq:briefUserGroup");
    case GroupKindWww:
        return QStringLiteral("jabber:iq:wwwUserGroup");
    case GroupKindNews:
        return QStringLiteral("jabber:iq:newsGroup");
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------
// TGroup

QString TGroup::DisplayName() const
{
    // A news group shows the name in its language: Name for Chinese, EnName for English, and
    // nothing for any other language value.
    switch (Kind) {
    case GroupKindBrief:
    case GroupKindWww:
        return Name;
    case GroupKindNews:
        if (Language == LanguageChinese)
            return Name;
        if (Language == LanguageEnglish)
            return EnName;
        return {};
    default:
        return {};
    }
}

QString TGroup::SendAdd(TRequestSender &sender, TReplyHandler onReply) const
{
    // The group is sent with groupId 0 and a fixed order of 20; Name is sent as it stands.
    TIqStanza stanza = GroupStanza(Kind, u"add"_s, true);
    const int item = stanza.AddItem();
    stanza.Add(item, u"groupId"_s, u"0"_s);
    stanza.Add(item, u"groupParentId"_s, ParentId);
    stanza.Add(item, u"order"_s, u"20"_s);
    stanza.Add(item, u"groupName"_s, Name);
    return Send(sender, stanza.Text(), std::move(onReply));
}

QString TGroup::SendGet(TRequestSender &sender, TReplyHandler onReply) const
{
    // Unlike TGroupList::FullStanza, this request puts the type first.
    return Send(sender, FullRequest(Kind, true), std::move(onReply));
}

// ---------------------------------------------------------------------------
// TGroupList: list operations

TGroup *TGroupList::Add(std::unique_ptr<TGroup> group)
{
    m_groups.push_back(std::move(group));
    return m_groups.back().get();
}

TGroup *TGroupList::FindById(int id) const
{
    // The id is turned into decimal text and compared with GroupId as text, so a stored "7"
    // matches id 7.
    const QString text = QString::number(id);
    for (const auto &group : m_groups) {
        if (group->GroupId == text)
            return group.get();
    }
    return nullptr;
}

void TGroupList::DeleteById(const QString &id)
{
    auto it = std::find_if(
        m_groups.begin(), m_groups.end(), [&](const auto &group) { return group->GroupId == id; });
    if (it != m_groups.end())
        m_groups.erase(it);
}

TGroup *TGroupList::FindByName(const QString &text, int which) const
{
    for (const auto &group : m_groups) {
        // Returns the first match in list order. A which of 0 compares Name; any other value
        // compares EnName.
        if ((which == 0 ? group->Name : group->EnName) == text)
            return group.get();
    }
    return nullptr;
}

int TGroupList::DeleteSubtree(const QString &id, QStringList &ids)
{
    // The root id is recorded even when no group has it, and the returned count also includes
    // whatever ids held on entry.
    ids.append(id);
    // Each group is visited once, so a parent loop in damaged data cannot
    // make the walk endless.
    QSet<const TGroup *> visited;
    // The walk is depth first in list order: for root 1 with children 2 and 3, and 4 under 2, ids
    // becomes 1, 2, 4, 3.
    std::function<void(const QString &)> visit = [&](const QString &parentId) {
        for (const auto &group : m_groups) {
            if (group->ParentId != parentId || visited.contains(group.get()))
                continue;
            visited.insert(group.get());
            ids.append(group->GroupId);
            visit(group->GroupId);
        }
    };
    visit(id);
    const int count = int(ids.size());
    // Deletion runs from the last collected id back towards the root, so descendants leave the
    // list before their ancestors.
    for (int i = count - 1; i >= 0; --i)
        DeleteById(ids.at(i));
    return count;
}

void TGroupList::Reparent(const QString &oldParentId, const QString &newParentId)
{
    for (const auto &group : m_groups) {
        // Every group whose parent is oldParentId moves to newParentId, whatever its kind.
        if (group->ParentId == oldParentId)
            group->ParentId = newParentId;
    }
}

void TGroupList::SortByParent()
{
    // The sort is stable, so groups under the same parent keep their order. The text comparison
    // puts "10" before "9" and "-1" before "0".
    std::stable_sort(m_groups.begin(), m_groups.end(), [](const auto &a, const auto &b) {
        return QString::compare(a->ParentId, b->ParentId, Qt::CaseInsensitive) < 0;
    });
}

void TGroupList::MergeInto(const TGroupList &other, ItemGroupMover *items)
{
    // Walking backward means erasing index i leaves the indices still to visit unchanged.
    for (int i = Count() - 1; i >= 0; --i) {
        TGroup *group = At(i);
        // This list's names are unescaped with ServiceText before the lookup, while the other
        // list's names are compared as stored.
        const TGroup *target = other.FindByName(ServiceText(group->Name), 0);
        if (!target)
            continue;
        // Children are moved, and items too when a mover is given, before the group is erased.
        Reparent(group->GroupId, target->GroupId);
        if (items)
            items->MoveItems(group->GroupId, target->GroupId);
        m_groups.erase(m_groups.begin() + i);
    }
}

void TGroupList::MergeDuplicates(ItemGroupMover *items)
{
    for (int i = 0; i < Count(); ++i) {
        // j runs down from the end, so erasing j keeps i and the smaller j values valid. The first
        // group of each name keeps its place and absorbs the others.
        for (int j = Count() - 1; j > i; --j) {
            if (At(j)->Name != At(i)->Name)
                continue;
            // At(j) is read for both calls before the erase removes it.
            Reparent(At(j)->GroupId, At(i)->GroupId);
            if (items)
                items->MoveItems(At(j)->GroupId, At(i)->GroupId);
            m_groups.erase(m_groups.begin() + j);
        }
    }
}

void TGroupList::Clear()
{
    // Besides the groups, this resets the cached text, the timestamp and the upload cursor, so the
    // next session starts from nothing.
    m_groups.clear();
    CachedText.clear();
    SetTimestamp(QString());
    GroupCursor = 0;
}

void TGroupList::Remove(const TGroup *group)
{
    auto it = std::find_if(
        m_groups.begin(), m_groups.end(), [&](const auto &g) { return g.get() == group; });
    if (it != m_groups.end())
        m_groups.erase(it);
}

// ---------------------------------------------------------------------------
// TGroupList: requests

QString TGroupList::FullStanza() const
{
    return FullRequest(Kind, false);
}

QString TGroupList::ChangesStanza(const QString &fullJid) const
{
    // A sync request carries the full JID and the list's current Timestamp as attributes of the
    // iq.
    return GroupStanza(
        Kind, u"sync"_s, true, { { u"from"_s, fullJid }, { u"timestamp"_s, Timestamp } })
        .Text();
}

QString TGroupList::SendGetAll(TRequestSender &sender, TReplyHandler onReply) const
{
    return Send(sender, FullStanza(), std::move(onReply));
}

QString TGroupList::SendSync(
    TRequestSender &sender, const QString &fullJid, TReplyHandler onReply) const
{
    return Send(sender, ChangesStanza(fullJid), std::move(onReply));
}

// ---------------------------------------------------------------------------
// TGroupList: merging replies

void TGroupList::Merge(const QString &reply, bool sync)
{
    MergeDocument(reply, sync, false);
}

void TGroupList::MergeCachedDocument(const QString &document)
{
    MergeDocument(document, false, true);
}

void TGroupList::MergeDocument(const QString &reply, bool sync, bool fromCache)
{
    if (Kind == GroupKindNews) {
        if (sync)
            MergeSyncNews(reply);
        else
            MergeFullNews(reply, fromCache);
        return;
    }
    if (sync)
        MergeSyncBriefOrWww(reply);
    else
        MergeFullBriefOrWww(reply, fromCache);
}

std::unique_ptr<TGroup> TGroupList::GroupFromItem(const QString &item, bool fromCache) const
{
    // Text from the cache is unescaped with SharedText; text from the server is unescaped with
    // ServiceText.
    const auto unescape = fromCache ? SharedText : ServiceText;
    auto group = std::make_unique<TGroup>();
    group->Kind = Kind;
    group->GroupId = ChildTextIn(item, u"groupId");
    group->Name = unescape(ChildTextIn(item, u"groupName"));
    group->ParentId = ChildTextIn(item, u"groupParentId");
    group->Timestamp = ItemAttribute(item, QStringLiteral("timestamp"));
    // Order is read only from the cache; groups from the server keep the default "0".
    if (fromCache) {
        const QString order = ChildTextIn(item, u"order");
        if (!order.isEmpty())
            group->Order = order;
    }
    // News groups take the list's Language and also carry EnName.
    if (Kind == GroupKindNews) {
        group->Language = Language;
        group->EnName = unescape(ChildTextIn(item, u"groupEnName"));
    }
    return group;
}

void TGroupList::MergeFullBriefOrWww(const QString &reply, bool fromCache)
{
    // Each full merge of a brief or www list adds the unclassified group, with id and parent "-1"
    // and named for the list's language, unless a group with that name is already there.
    auto unclassified = std::make_unique<TGroup>();
    unclassified->Kind = Kind;
    unclassified->GroupId = QStringLiteral("-1");
    unclassified->ParentId = QStringLiteral("-1");
    unclassified->Name = UnclassifiedGroupName.For(Language);
    if (!HasName(unclassified->Name, 0)) {
        Add(std::move(unclassified));
        // The query's timestamp is passed to RaiseTimestamp only in the merge that added the
        // unclassified group.
        RaiseTimestamp(AttributeIn(reply, u"query", u"timestamp"));
    }

    ForEachElement(reply, QStringLiteral("item"), [&](const QString &item) {
        // Items with a non-numeric id, an id already in the list or a name already in the list are
        // skipped. So merging a cached copy after a full reply adds no group twice.
        const std::optional<int> id = ParseGroupId(ChildTextIn(item, u"groupId"));
        if (!id || FindById(*id))
            return;
        std::unique_ptr<TGroup> group = GroupFromItem(item, fromCache);
        if (HasName(group->Name, 0))
            return;
        // Add returns the stored group, and its timestamp is passed to RaiseTimestamp.
        RaiseTimestamp(Add(std::move(group))->Timestamp);
    });
}

void TGroupList::MergeSyncBriefOrWww(const QString &reply)
{
    ForEachElement(reply, QStringLiteral("item"), [&](const QString &item) {
        // Only the actions add, del and set are handled; any other item is ignored.
        const QString action = ItemAttribute(item, QStringLiteral("action"));
        const QString idText = ChildTextIn(item, u"groupId");
        if (action == ActionAdd) {
            const std::optional<int> id = ParseGroupId(idText);
            if (!id || FindById(*id))
                return;
            RaiseTimestamp(Add(GroupFromItem(item, false))->Timestamp);
        } else if (action == ActionDel) {
            // The id text is compared exactly as received, without parsing.
            DeleteById(idText);
            RaiseTimestamp(ItemAttribute(item, QStringLiteral("timestamp")));
        } else if (action == ActionSet) {
            const std::optional<int> id = ParseGroupId(idText);
            TGroup *group = id ? FindById(*id) : nullptr;
            if (!group)
                return;
            // A set only renames the group; its parent and order stay.
            group->Name = ServiceText(ChildTextIn(item, u"groupName"));
            RaiseTimestamp(ItemAttribute(item, QStringLiteral("timestamp")));
        }
    });
}

void TGroupList::MergeFullNews(const QString &reply, bool fromCache)
{
    // A full news merge neither adds the unclassified group nor skips duplicate ids or names.
    RaiseTimestamp(AttributeIn(reply, u"query", u"timestamp"));
    ForEachElement(reply, QStringLiteral("item"), [&](const QString &item) {
        RaiseTimestamp(Add(GroupFromItem(item, fromCache))->Timestamp);
    });
}

void TGroupList::MergeSyncNews(const QString &reply)
{
    ForEachElement(reply, QStringLiteral("item"), [&](const QString &item) {
        const QString action = ItemAttribute(item, QStringLiteral("action"));
        if (action == ActionAdd) {
            RaiseTimestamp(Add(GroupFromItem(item, false))->Timestamp);
        } else if (action == ActionDel) {
            DeleteById(ChildTextIn(item, u"groupId"));
            RaiseTimestamp(ItemAttribute(item, QStringLiteral("timestamp")));
        } else if (action == ActionSet) {
            const std::optional<int> id = ParseGroupId(ChildTextIn(item, u"groupId"));
            TGroup *group = id ? FindById(*id) : nullptr;
            if (!group)
                return;
            const QString name = ServiceText(ChildTextIn(item, u"groupName"));
            // The new name goes to the field of the list's language; for any other language only
            // RaiseTimestamp is called.
            if (Language == LanguageChinese)
                group->Name = name;
            else if (Language == LanguageEnglish)
                group->EnName = name;
            RaiseTimestamp(ItemAttribute(item, QStringLiteral("timestamp")));
        }
    });
}

// ---------------------------------------------------------------------------
// TGroupList: cache document

QString TGroupList::CacheDocument() const
{
    QString items;
    for (const auto &group : m_groups) {
        // Every group is written as an add item. Only the names pass through EscapeText; ids,
        // order and timestamps go in as they are.
        items += u"<item action=\"add\" timestamp=\""_s + group->Timestamp + u"\"><groupId>"_s
            + group->GroupId + u"</groupId><order>"_s + group->Order + u"</order><groupParentId>"_s
            + group->ParentId + u"</groupParentId><groupName>"_s + EscapeText(group->Name)
            + u"</groupName>"_s;
        if (Kind == GroupKindNews)
            items += u"<groupEnName>"_s + EscapeText(group->EnName) + u"</groupEnName>"_s;
        items += u"</item>";
    }
    // The items are wrapped as a result iq with the kind's namespace and the list timestamp on
    // query. This is the shape that MergeFullBriefOrWww and MergeFullNews read when
    // MergeCachedDocument loads it.
    return u"<iq xmlns=\"jabber:client\" type=\"result\"><query xmlns=\""_s + GroupNamespace(Kind)
        + u"\" timestamp=\""_s + Timestamp + u"\">"_s + items + u"</query></iq>"_s;
}

} // namespace pintaro
