/*
 * Tracks online friends as one record per bare JID with a list of resources, and dispatches pushed
 * presences. HandlePresence splits the sender into a bare JID and a resource, then routes on the x
 * namespace: going offline, a roster-group merge, a profile push, or a group-list sync. What falls
 * through, including every delay and msngroup presence, is handled as a friend's status. Roster
 * timestamps, compared as texts, decide whether profile pushes are taken and user info is asked
 * for.
 */
#include "session/Presence.h"

#include "foundation/StanzaText.h"
#include "session/Group.h"
#include "session/Roster.h"

#include <algorithm>

namespace pintaro {

// ---------------------------------------------------------------------------
// TRosterOnLineSet

void TRosterOnLineSet::SetOnline(const QString &jid, const QString &resource)
{
    // A known JID just gains the resource, even one already listed, so two offline presences are
    // then needed before it goes.
    if (TRosterOnLine *record = FindOnline(jid)) {
        record->Resources.append(resource);
        return;
    }
    auto record = std::make_unique<TRosterOnLine>();
    record->Jid = jid;
    record->Resources.append(resource);
    // Records are owned through unique_ptr, so a pointer from FindOnline stays valid while the
    // vector grows, until RemoveOnline erases that record.
    m_records.push_back(std::move(record));
}

void TRosterOnLineSet::SetOffline(const QString &jid, const QString &resource)
{
    TRosterOnLine *record = FindOnline(jid);
    if (!record)
        return;
    // removeOne drops only the first equal entry. With resources ["a", "a"], one offline "a"
    // leaves ["a"] and the record stays.
    record->Resources.removeOne(resource);
    if (record->Resources.isEmpty())
        RemoveOnline(jid);
}

TRosterOnLine *TRosterOnLineSet::FindOnline(const QString &jid) const
{
    for (const auto &record : m_records) {
        if (record->Jid == jid)
            return record.get();
    }
    return nullptr;
}

void TRosterOnLineSet::RemoveOnline(const QString &jid)
{
    auto it = std::find_if(
        m_records.begin(), m_records.end(), [&](const auto &record) { return record->Jid == jid; });
    // Erases only the first match; SetOnline never adds a second record for the same JID.
    if (it != m_records.end())
        m_records.erase(it);
}

// ---------------------------------------------------------------------------
// Presence handler

namespace {

    // A group list changed on the server: fetch the changes when its timestamp
    // is newer than ours.
    void SyncWhenNewer(const TStanza &presence, TGroupList &list, PresenceContext &context)
    {
        // A text comparison, like RaiseTimestamp's: "10" does not count as newer than "9".
        if (list.Timestamp < presence.ChildText(u"timestamp"))
            context.SyncGroups(list);
    }

} // namespace

void HandlePresence(const TStanza &presence, PresenceContext &context)
{
    const QString ns = presence.AttributeOf(u"x", u"xmlns");
    const QString from = presence.AttributeOf(u"presence", u"from");
    const QString timestamp = presence.AttributeOf(u"presence", u"timestamp");
    const qsizetype slash = from.indexOf(u'/');
    // "bob@host/phone" gives the JID "bob@host" and the resource "phone"; without a slash the
    // resource is null.
    const QString jid = (slash < 0 ? from : from.left(slash)).trimmed();
    const QString resource = slash < 0 ? QString() : from.mid(slash + 1);

    // These two namespaces skip all the routing below and go straight to the status handling.
    const bool statusOnly = ns == u"jabber:x:delay" || ns == u"jabber:x:msngroup";
    if (!statusOnly) {
        // An unavailable presence with no sender is not handled here and falls through to the
        // status handling.
        if (presence.AttributeOf(u"presence", u"type") == u"unavailable" && !from.isEmpty()) {
            context.Roster.OnLine.SetOffline(jid, resource);
            return;
        }
        if (ns == u"jabber:x:rosterGroup") {
            context.RosterGroups.Merge(presence, true);
            return;
        }
        if (ns == u"jabber:x:manage") {
            // The timestamp is stored before the merge, and the profile is merged only when the
            // push is newer by text comparison.
            if (context.Roster.Timestamp < timestamp) {
                context.Roster.SetTimestamp(timestamp);
                context.Roster.MergeProfilePush(presence);
            }
            return;
        }
        // A timestamp column other than these two falls through to the status handling.
        if (ns == u"jabber:x:timestamp") {
            const QString column = presence.ChildText(u"column");
            if (column == u"iq-briefUserGroup") {
                SyncWhenNewer(presence, context.BriefGroups, context);
                return;
            }
            if (column == u"iq-wwwUserGroup") {
                SyncWhenNewer(presence, context.WwwGroups, context);
                return;
            }
        }
    }

    // A friend's status.
    if (!presence.ChildText(u"status").isEmpty() && !from.isEmpty())
        context.Roster.OnLine.SetOnline(jid, resource);
    // Any presence with a newer timestamp advances the roster's timestamp. User info is asked for
    // only when the JID is in the roster and is not the user's own.
    if (context.Roster.Timestamp < timestamp) {
        context.Roster.SetTimestamp(timestamp);
        if (context.Roster.FindByJid(jid) && jid != context.OwnJid)
            context.Roster.RequestUserInfo(jid);
    }
}

} // namespace pintaro
