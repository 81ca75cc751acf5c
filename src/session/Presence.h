#pragma once

// Which friends are online, and the handler of pushed presences: friends
// coming online or going offline, and notices that the roster groups, a
// friend's profile or a group list changed on the server.

#include "foundation/Stanza.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace pintaro {

class TGroupList;
class TRosterGroupList;
class TRosterList;

class TRosterOnLine
{
public:
    QString Jid; // bare JID
    QStringList Resources; // a resource may appear more than once
};

class TRosterOnLineSet
{
public:
    void SetOnline(const QString &jid, const QString &resource);
    void SetOffline(const QString &jid, const QString &resource);
    bool IsOnline(const QString &jid) const { return FindOnline(jid); }
    TRosterOnLine *FindOnline(const QString &jid) const;
    void RemoveOnline(const QString &jid);
    void Clear() { m_records.clear(); }
    int Count() const { return int(m_records.size()); }

private:
    std::vector<std::unique_ptr<TRosterOnLine>> m_records;
};

// What the presence handler works on.
struct PresenceContext
{
    TRosterList &Roster;
    TRosterGroupList &RosterGroups;
    TGroupList &BriefGroups;
    TGroupList &WwwGroups;
    // Asks for the changes of a group list the server says are newer.
    std::function<void(TGroupList &list)> SyncGroups;
    QString OwnJid; // the user's bare JID
};

void HandlePresence(const TStanza &presence, PresenceContext &context);

} // namespace pintaro
