/*
 * Keeps the user's friends and the roster groups that file them, and fills both from three kinds
 * of document: a full reply from the service, a sync reply of changes, or a cached document this
 * file wrote itself. TRosterList::Merge walks each item element and fills a TRoster through
 * ReadEntry and ReadProfile, which go through ProfileFieldTable's member pointers. Each friend the
 * service adds asks for its profile through the shared Pacer. The pacer's timer spreads those
 * requests out, and the reply handler passes their answers to MergeUserInfo. CacheDocument writes
 * the same attribute and element names that Merge reads back in Cache mode, unescaping with
 * SharedText instead of ServiceText. TRosterGroupList does the same for groups, and FileUngrouped
 * puts friends that are in no group into the unclassified group.
 */
#include "session/Roster.h"

#include "foundation/IqStanza.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "foundation/XmlDoc.h"
#include "session/SessionTexts.h"
#include "session/StanzaItems.h"

#include <algorithm>
#include <array>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    using Unescape = QString (*)(const QString &);

    // Element name that every ForEachElement walk in this file visits.
    const QString Item = QStringLiteral("item");

    // Order matters: ReadProfile, MergeProfilePush and CacheDocument all walk the table front to
    // back, and CacheDocument writes nickName right after spNumber. Only memo and address are
    // flagged Escaped: they go through the unescape function when read and EscapeText when cached.
    // A new profile field needs a TRoster member, an entry here and a larger array size.
    constexpr std::array<TRoster::ProfileField, 39> ProfileFieldTable { {
        { u"selfIntro", &TRoster::selfIntro, false },
        { u"loveType", &TRoster::loveType, false },
        { u"city", &TRoster::city, false },
        { u"prov", &TRoster::prov, false },
        { u"country", &TRoster::country, false },
        { u"background", &TRoster::background, false },
        { u"handset", &TRoster::handset, false },
        { u"headDatetime", &TRoster::headDatetime, false },
        { u"headURL", &TRoster::headURL, false },
        { u"headSubject", &TRoster::headSubject, false },
        { u"webadvHost", &TRoster::webadvHost, false },
        { u"spNumber", &TRoster::spNumber, false },
        { u"imageId", &TRoster::imageId, false },
        { u"plant", &TRoster::plant, false },
        { u"mobileType", &TRoster::mobileType, false },
        { u"homeURL", &TRoster::homeURL, false },
        { u"homepage", &TRoster::homepage, false },
        { u"last", &TRoster::last, false },
        { u"count", &TRoster::count, false },
        { u"sessions", &TRoster::sessions, false },
        { u"sessionTime", &TRoster::sessionTime, false },
        { u"points", &TRoster::points, false },
        { u"age", &TRoster::age, false },
        { u"sex", &TRoster::sex, false },
        { u"isWebdav", &TRoster::isWebdav, false },
        { u"isBlog", &TRoster::isBlog, false },
        { u"isEmail", &TRoster::isEmail, false },
        { u"isSMS", &TRoster::isSMS, false },
        { u"isVideo", &TRoster::isVideo, false },
        { u"isMember", &TRoster::isMember, false },
        { u"memo", &TRoster::memo, true },
        { u"email", &TRoster::email, false },
        { u"postCode", &TRoster::postCode, false },
        { u"address", &TRoster::address, true },
        { u"mobile", &TRoster::mobile, false },
        { u"phone", &TRoster::phone, false },
        { u"isSubPaper", &TRoster::isSubPaper, false },
        { u"isSubSite", &TRoster::isSubSite, false },
        { u"sitePriv", &TRoster::sitePriv, false },
    } };

    // The caller picks the unescape function, SharedText for cached documents and ServiceText for
    // service replies, and it is applied only to escaped fields.
    QString Read(const QString &item, const char16_t *element, bool escaped, Unescape unescape)
    {
        const QString text = ChildTextIn(item, QStringView(element));
        return escaped ? unescape(text) : text;
    }

    // Nick name and profile, as a profile reply or a roster item carries them.
    void ReadProfile(const QString &item, TRoster &entry, Unescape unescape)
    {
        // The nick name is not in the table, so it is read on its own and is always treated as
        // escaped.
        entry.NickName = Read(item, u"nickName", true, unescape);
        // Every table field is assigned whatever text the item yields. Unlike MergeProfilePush,
        // which keeps a field when its text is empty, this can replace a stored value with empty
        // text.
        for (const auto &field : ProfileFieldTable)
            entry.*field.Member = Read(item, field.Element, field.Escaped, unescape);
    }

    // Every field of a roster item but the JID.
    void ReadEntry(const QString &item, TRoster &entry, Unescape unescape)
    {
        // Name and Subscription are attributes that travel escaped; timestamp, actionTime and
        // action are taken as they are. The profile, by contrast, is read from child elements.
        entry.Name = unescape(ItemAttribute(item, QStringLiteral("name")));
        entry.Subscription = unescape(ItemAttribute(item, QStringLiteral("subscription")));
        entry.Timestamp = ItemAttribute(item, QStringLiteral("timestamp"));
        entry.ActionTime = ItemAttribute(item, QStringLiteral("actionTime"));
        entry.Action = ItemAttribute(item, QStringLiteral("action"));
        ReadProfile(item, entry, unescape);
    }

    // Wraps the stanza and its reply handler into one request with MakeRequest and returns
    // whatever the sender's Send returns.
    QString Send(TRequestSender &sender, const QString &stanza, TReplyHandler onReply)
    {
        return sender.Send(MakeRequest(stanza, std::move(onReply)));
    }

    // iq with attributes in the given order, holding an empty query.
    QString QueryStanza(const TAttributePairs &attributes, const QString &ns)
    {
        // Attribute pairs keep the order given, which is why the full and sync stanzas list them
        // in different orders.
        return TIqStanza(attributes, ns).Text();
    }

    // Shared attribute names and namespaces for the stanzas built below.
    const QString Xmlns = QStringLiteral("xmlns");
    const QString Client = QStringLiteral("jabber:client");
    const QString Id = QStringLiteral("id");
    const QString Placeholder = QStringLiteral("%s");
    const QString Type = QStringLiteral("type");
    const QString To = QStringLiteral("to");
    const QString RosterNs = QStringLiteral("jabber:iq:roster");
    const QString RosterGroupNs = QStringLiteral("jabber:iq:rosterGroup");

    // A sync query carries the list's own timestamp, so the reply lists only item changes, each
    // marked with an action that Merge and MergeDocument dispatch on.
    QString SyncStanza(
        const QString &to, const QString &fullJid, const QString &timestamp, const QString &ns)
    {
        return QueryStanza(
            { { Xmlns, Client }, { Type, QStringLiteral("sync") }, { Id, Placeholder }, { To, to },
                { QStringLiteral("from"), fullJid }, { QStringLiteral("timestamp"), timestamp } },
            ns);
    }

} // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const TRoster::ProfileField> TRoster::ProfileFields()
{
    return ProfileFieldTable;
}

// ---------------------------------------------------------------------------
// TUserInfoPacer

TUserInfoPacer::TUserInfoPacer(TRequestSender &sender, int intervalMs)
    : m_sender(sender)
{
    // The interval is the least gap between two profile requests.
    m_timer.setInterval(intervalMs);
    // Each timeout sends one more queued request, or stops the timer when nothing is queued.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { SendNext(); });
}

// Example with a 100 ms interval and three calls in a row: the first is sent at once and starts
// the timer, the second goes at 100 ms, the third at 200 ms, and at 300 ms the empty queue stops
// the timer.
void TUserInfoPacer::Request(const QString &jid)
{
    m_pending.push_back(jid);
    // While the timer runs, the last request went out less than one
    // interval ago; the timer sends the next one.
    if (!m_timer.isActive())
        SendNext();
}

void TUserInfoPacer::SendNext()
{
    // Stopping here is what lets the next Request send at once instead of waiting.
    if (m_pending.empty()) {
        m_timer.stop();
        return;
    }
    // The JID is copied before pop_front, since a reference to the front would not survive the
    // pop.
    const QString jid = m_pending.front();
    m_pending.pop_front();
    Send(m_sender, ProfileRequest(jid), OnReply);
    // Restarting after every send measures the gap from this request, not from the previous
    // timeout.
    m_timer.start();
}

// Only the queue is emptied; a running timer fires once more, finds nothing and stops.
void TUserInfoPacer::Clear()
{
    m_pending.clear();
}

// A get in jabber:iq:userInfo with one item holding destJid; MergeUserInfo matches replies to
// friends by that same destJid.
QString TUserInfoPacer::ProfileRequest(const QString &jid)
{
    TIqStanza stanza
        = IqRequest(QStringLiteral("get"), QString(), QStringLiteral("jabber:iq:userInfo"));
    stanza.Add(stanza.AddItem(), QStringLiteral("destJid"), jid);
    return stanza.Text();
}

// ---------------------------------------------------------------------------
// TRosterList

TRoster *TRosterList::Add(std::unique_ptr<TRoster> entry)
{
    // Takes ownership. The returned pointer stays valid while the friend is in the list, because
    // the vector moves only the unique_ptr, not the TRoster.
    m_friends.push_back(std::move(entry));
    return m_friends.back().get();
}

// Exact comparison, unlike FindByJid: for " amy@host" Contains finds no friend "amy@host", but
// FindByJid does.
bool TRosterList::Contains(const QString &jid) const
{
    return std::any_of(
        m_friends.begin(), m_friends.end(), [&](const auto &entry) { return entry->Jid == jid; });
}

// Returns the first friend whose trimmed JID matches the trimmed argument, or null.
TRoster *TRosterList::FindByJid(const QString &jid) const
{
    const QString wanted = jid.trimmed();
    for (const auto &entry : m_friends) {
        if (entry->Jid.trimmed() == wanted)
            return entry.get();
    }
    return nullptr;
}

void TRosterList::DeleteByJid(const QString &jid)
{
    // Searches from the back. std::next(it).base() turns the reverse iterator into a forward one
    // at the same element. Only one friend is removed even if the JID occurs twice.
    for (auto it = m_friends.rbegin(); it != m_friends.rend(); ++it) {
        if ((*it)->Jid == jid) {
            m_friends.erase(std::next(it).base());
            return;
        }
    }
}

// Prefers the roster name, then the nick name, then the part before '@'. "amy@host" with no entry
// gives "amy"; a JID without '@' and no entry gives empty text.
QString TRosterList::DisplayName(const QString &jid) const
{
    const qsizetype at = jid.indexOf(u'@');
    QString user = at < 0 ? QString() : jid.left(at);
    const TRoster *entry = FindByJid(jid);
    if (!entry)
        return user;
    if (!entry->Name.isEmpty())
        return entry->Name;
    if (!entry->NickName.isEmpty())
        return entry->NickName;
    return user;
}

// The pacer is cleared as well, so profile requests still queued for the old friends are dropped.
void TRosterList::Clear()
{
    m_friends.clear();
    CachedText.clear();
    OnLine.Clear();
    SetTimestamp(QString());
    if (Pacer)
        Pacer->Clear();
}

// The target is the server domain from the service configuration.
QString TRosterList::FullStanza() const
{
    return QueryStanza({ { Xmlns, Client }, { Id, Placeholder }, { Type, QStringLiteral("get") },
                           { To, Service().ServerDomain } },
        RosterNs);
}

// Sends the list's current Timestamp, so the service replies with what changed since then.
QString TRosterList::ChangesStanza(const QString &fullJid) const
{
    return SyncStanza(Service().ServerDomain, fullJid, Timestamp, RosterNs);
}

QString TRosterList::SendGetAll(TRequestSender &sender, TReplyHandler onReply) const
{
    return Send(sender, FullStanza(), std::move(onReply));
}

QString TRosterList::SendSync(
    TRequestSender &sender, const QString &fullJid, TReplyHandler onReply) const
{
    return Send(sender, ChangesStanza(fullJid), std::move(onReply));
}

// Without a pacer, no profile is requested.
void TRosterList::RequestUserInfo(const QString &jid)
{
    if (Pacer)
        Pacer->Request(jid);
}

void TRosterList::RequestProfile(const QString &jid)
{
    RequestUserInfo(jid);
}

// Full and Cache add only JIDs not yet present. Sync dispatches on each item's action: add, del or
// set, and any other action is ignored.
void TRosterList::Merge(const QString &reply, RosterMerge mode)
{
    const Unescape unescape = mode == RosterMerge::Cache ? SharedText : ServiceText;
    // Skips a JID without '@' and one already present. Profiles are requested only outside Cache
    // mode, because a cached item already carries its profile.
    const auto addNew = [&](const QString &item, const QString &jid) {
        if (!jid.contains(u'@') || Contains(jid))
            return;
        auto entry = std::make_unique<TRoster>();
        entry->Jid = jid;
        ReadEntry(item, *entry, unescape);
        // Passes the new friend's item timestamp to RaiseTimestamp.
        RaiseTimestamp(Add(std::move(entry))->Timestamp);
        if (mode != RosterMerge::Cache)
            RequestProfile(jid);
    };

    // A full reply and a cached document take the same path and differ only in the unescape
    // function and in profile requests.
    if (mode != RosterMerge::Sync) {
        RaiseTimestamp(AttributeIn(reply, u"query", u"timestamp"));
        ForEachElement(reply, Item,
            [&](const QString &item) { addNew(item, ItemAttribute(item, QStringLiteral("jid"))); });
        return;
    }

    // The iq timestamp is used only for deletions, since a deleted friend leaves no entry whose
    // timestamp could be used.
    const QString replyTimestamp = AttributeIn(reply, u"iq", u"timestamp");
    ForEachElement(reply, Item, [&](const QString &item) {
        const QString jid = ItemAttribute(item, QStringLiteral("jid"));
        const QString action = ItemAttribute(item, QStringLiteral("action"));
        if (action == u"add") {
            addNew(item, jid);
        } else if (action == u"del") {
            // The timestamp is passed on even when the deleted JID is not in the list.
            RaiseTimestamp(replyTimestamp);
            DeleteByJid(jid);
        } else if (action == u"set") {
            // A set for an unknown JID is ignored. A known one is read again in full and its
            // profile is requested once more.
            TRoster *entry = FindByJid(jid);
            if (!entry)
                return;
            ReadEntry(item, *entry, unescape);
            RaiseTimestamp(entry->Timestamp);
            RequestProfile(entry->Jid);
        }
    });
}

// Cache mode: SharedText unescaping and no profile requests.
void TRosterList::MergeCachedDocument(const QString &document)
{
    Merge(document, RosterMerge::Cache);
}

// Items whose destJid matches no friend are ignored. ReadProfile also overwrites the nick name.
void TRosterList::MergeUserInfo(const QString &reply)
{
    ForEachElement(reply, Item, [&](const QString &item) {
        TRoster *entry = FindByJid(ItemAttribute(item, QStringLiteral("destJid")));
        if (!entry)
            return;
        ReadProfile(item, *entry, ServiceText);
        RaiseTimestamp(entry->Timestamp);
    });
}

// Unlike ReadEntry, the account fields come from child elements here, not attributes, and a field
// is overwritten only when its text is non-empty.
void TRosterList::MergeProfilePush(const QString &stanza)
{
    struct Field
    {
        const char16_t *Element;
        QString TRoster::*Member;
        bool Escaped;
    };
    static const Field Account[] = {
        { u"name", &TRoster::Name, true },
        { u"nickName", &TRoster::NickName, true },
        { u"timestamp", &TRoster::Timestamp, false },
        { u"subscription", &TRoster::Subscription, true },
        { u"actionTime", &TRoster::ActionTime, false },
        { u"action", &TRoster::Action, false },
    };
    const auto overwrite = [](const QString &item, TRoster &entry, const char16_t *element,
                               QString TRoster::*member, bool escaped) {
        const QString text = ChildTextIn(item, QStringView(element));
        if (!text.isEmpty())
            entry.*member = escaped ? ServiceText(text) : text;
    };

    ForEachElement(stanza, Item, [&](const QString &item) {
        // The resource is cut off, so "amy@host/home" is looked up as "amy@host".
        const QString jid = ItemAttribute(item, QStringLiteral("jid")).section(u'/', 0, 0);
        TRoster *entry = FindByJid(jid);
        if (!entry)
            return;
        for (const Field &field : Account)
            overwrite(item, *entry, field.Element, field.Member, field.Escaped);
        for (const auto &field : ProfileFieldTable)
            overwrite(item, *entry, field.Element, field.Member, field.Escaped);
    });
}

// A removal is applied only to a known JID and sets the timestamp to the push's. An add creates a
// friend with only name and nick name and asks for its profile. Items that are neither are
// ignored.
bool TRosterList::ApplyRosterPush(const QString &stanza)
{
    const int before = Count();
    const QString pushTimestamp = AttributeIn(stanza, u"iq", u"timestamp");
    ForEachElement(stanza, Item, [&](const QString &item) {
        const QString jid = ItemAttribute(item, QStringLiteral("jid"));
        if (!jid.contains(u'@'))
            return;
        if (ItemAttribute(item, QStringLiteral("subscription")) == u"remove") {
            if (!Contains(jid))
                return;
            SetTimestamp(pushTimestamp);
            DeleteByJid(jid);
        } else if (ItemAttribute(item, QStringLiteral("action")) == u"add" && !Contains(jid)) {
            auto entry = std::make_unique<TRoster>();
            entry->Jid = jid;
            entry->Name = ServiceText(ItemAttribute(item, QStringLiteral("name")));
            entry->NickName = ServiceText(ChildTextIn(item, u"nickName"));
            Add(std::move(entry));
            RequestProfile(jid);
        }
    });
    // Only the count is compared, so a removal plus an add in one push returns false.
    return Count() != before;
}

// Written so that Merge in Cache mode reads it back. The item attributes match ReadEntry; Name,
// Subscription, NickName and escaped profile fields go through EscapeText, while Jid and the time
// fields are written as they are.
QString TRosterList::CacheDocument() const
{
    QString items;
    for (const auto &entry : m_friends) {
        items += u"<item name=\""_s + EscapeText(entry->Name) + u"\" subscription=\""_s
            + EscapeText(entry->Subscription) + u"\" jid=\""_s + entry->Jid + u"\" timestamp=\""_s
            + entry->Timestamp + u"\" actionTime=\""_s + entry->ActionTime + u"\" action=\""_s
            + entry->Action + u"\">"_s;
        // The profile elements follow the table order, which keeps escaping consistent with the
        // Escaped flags that the reading side uses.
        for (const auto &field : ProfileFieldTable) {
            const QString element = QString::fromUtf16(field.Element);
            const QString &value = entry.get()->*field.Member;
            items += u'<' + element + u'>' + (field.Escaped ? EscapeText(value) : value) + u"</"_s
                + element + u'>';
            // The nick name has its place between these two.
            if (field.Member == &TRoster::spNumber)
                items += u"<nickName>"_s + EscapeText(entry->NickName) + u"</nickName>"_s;
        }
        items += u"</item>";
    }
    // The list timestamp sits on the query element, where the non-sync Merge path reads it.
    return u"<iq xmlns=\"jabber:client\" type=\"result\"><query xmlns=\"jabber:iq:roster\" "
           u"timestamp=\""_s
        + Timestamp + u"\">"_s + items + u"</query></iq>"_s;
}

// ---------------------------------------------------------------------------
// TRosterGroupList

TRosterGroup *TRosterGroupList::Add(std::unique_ptr<TRosterGroup> group)
{
    // Takes ownership; the returned pointer stays valid as long as the group stays in the list.
    m_groups.push_back(std::move(group));
    return m_groups.back().get();
}

// Exact name comparison; returns the first match or null.
TRosterGroup *TRosterGroupList::FindGroup(const QString &name) const
{
    for (const auto &group : m_groups) {
        if (group->Name == name)
            return group.get();
    }
    return nullptr;
}

// Removes only the first group with that name.
void TRosterGroupList::DeleteGroup(const QString &name)
{
    auto it = std::find_if(
        m_groups.begin(), m_groups.end(), [&](const auto &group) { return group->Name == name; });
    if (it != m_groups.end())
        m_groups.erase(it);
}

bool TRosterGroupList::InAnyGroup(const QString &jid) const
{
    return std::any_of(
        m_groups.begin(), m_groups.end(), [&](const auto &group) { return group->HasMember(jid); });
}

// The name depends on Language, so it follows the interface language that was passed to the
// constructor.
QString TRosterGroupList::UnclassifiedName() const
{
    return UnclassifiedGroupName.For(Language);
}

// The group is created the first time it is needed. AddMember does not check for duplicates;
// FileUngrouped calls this only for JIDs that are in no group.
void TRosterGroupList::FileUnclassified(const QString &jid)
{
    TRosterGroup *group = FindGroup(UnclassifiedName());
    if (!group) {
        group = Add(std::make_unique<TRosterGroup>());
        group->Name = UnclassifiedName();
    }
    group->AddMember(jid);
}

// For each friend, this checks every group, so the cost grows with friends times groups.
void TRosterGroupList::FileUngrouped(const TRosterList &roster)
{
    for (int i = 0; i < roster.Count(); ++i) {
        const QString &jid = roster.At(i)->Jid;
        if (!InAnyGroup(jid))
            FileUnclassified(jid);
    }
}

// Empties the groups, the cached text and the timestamp.
void TRosterGroupList::Clear()
{
    m_groups.clear();
    CachedText.clear();
    SetTimestamp(QString());
}

// The target is empty text, unlike the roster's server domain.
QString TRosterGroupList::FullStanza() const
{
    return QueryStanza({ { Xmlns, Client }, { Type, QStringLiteral("get") }, { Id, Placeholder },
                           { To, QString() } },
        RosterGroupNs);
}

QString TRosterGroupList::ChangesStanza(const QString &fullJid) const
{
    return SyncStanza(QString(), fullJid, Timestamp, RosterGroupNs);
}

QString TRosterGroupList::SendGetAll(TRequestSender &sender, TReplyHandler onReply) const
{
    return Send(sender, FullStanza(), std::move(onReply));
}

QString TRosterGroupList::SendSync(
    TRequestSender &sender, const QString &fullJid, TReplyHandler onReply) const
{
    return Send(sender, ChangesStanza(fullJid), std::move(onReply));
}

// Creates the group by name if needed and adds the JID only once, so merging a cached list and
// then a full reply does not double members.
void TRosterGroupList::AddMemberOnce(const QString &groupName, const QString &jid)
{
    TRosterGroup *group = FindGroup(groupName);
    if (!group) {
        group = Add(std::make_unique<TRosterGroup>());
        group->Name = groupName;
    }
    if (!group->HasMember(jid))
        group->AddMember(jid);
}

void TRosterGroupList::Merge(const QString &reply, bool sync)
{
    MergeDocument(reply, sync, false);
}

void TRosterGroupList::MergeCachedDocument(const QString &document)
{
    MergeDocument(document, false, true);
}

// fileMember puts items with a blank group name into the unclassified group and skips JIDs without
// '@'.
void TRosterGroupList::MergeDocument(const QString &reply, bool sync, bool fromCache)
{
    const Unescape unescape = fromCache ? SharedText : ServiceText;
    const auto fileMember = [&](const QString &item) {
        QString name = unescape(ChildTextIn(item, u"group"));
        if (name.trimmed().isEmpty())
            name = UnclassifiedName();
        const QString jid = ChildTextIn(item, u"jid");
        if (jid.contains(u'@'))
            AddMemberOnce(name, jid);
    };
    const QString iqTimestamp = AttributeIn(reply, u"iq", u"timestamp");

    // In the non-sync path, every item is filed whatever its action, and both the iq and query
    // timestamps are passed to RaiseTimestamp.
    if (!sync) {
        // One unclassified group, even when a cached list and a full reply
        // are merged one after the other.
        if (!HasGroup(UnclassifiedName())) {
            Add(std::make_unique<TRosterGroup>())->Name = UnclassifiedName();
        }
        RaiseTimestamp(iqTimestamp);
        RaiseTimestamp(AttributeIn(reply, u"query", u"timestamp"));
        ForEachElement(reply, Item, fileMember);
        return;
    }

    // The timestamp is raised per item, so a sync reply with no items leaves the list timestamp
    // where it was.
    ForEachElement(reply, Item, [&](const QString &item) {
        RaiseTimestamp(iqTimestamp);
        const QString action = ItemAttribute(item, QStringLiteral("action"));
        if (action == u"add") {
            fileMember(item);
        } else if (action == u"del") {
            // The group name is always unescaped with ServiceText here; the sync path only comes
            // from service replies.
            const QString name = ServiceText(ChildTextIn(item, u"group"));
            TRosterGroup *group = FindGroup(name);
            if (!group)
                return;
            group->RemoveMember(ChildTextIn(item, u"jid"));
            // A group emptied by a deletion is removed, including the unclassified group, which
            // the next non-sync merge creates again.
            if (group->Members.isEmpty())
                DeleteGroup(name);
        }
    });
}

// A group with no members writes no item, so it is not restored from the cache. Group names are
// escaped and JIDs are written as they are.
QString TRosterGroupList::CacheDocument() const
{
    QString items;
    for (const auto &group : m_groups) {
        const QString name = EscapeText(group->Name);
        for (const QString &jid : group->Members) {
            items += u"<item actionTime=\"\" action=\"add\"><group>"_s + name + u"</group><jid>"_s
                + jid + u"</jid></item>"_s;
        }
    }
    // The timestamp goes on both the iq and the query, matching the two attributes that
    // MergeDocument reads.
    return u"<iq xmlns=\"jabber:client\" timestamp=\""_s + Timestamp
        + u"\" type=\"result\"><query xmlns=\"jabber:iq:rosterGroup\" timestamp=\""_s + Timestamp
        + u"\">"_s + items + u"</query></iq>"_s;
}

} // namespace pintaro
