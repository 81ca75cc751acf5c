/*
 * Keeps the signed-in sessions of each user and builds and sends what passes between them: friend
 * presences on sign-in and sign-out, roster, list and profile pushes, and routed messages. A
 * message is first queued in the store, which gives it an id. sendKept counts in keptOnTheWay_ how
 * many connections carry each id. The session later reports keptTaken, which removes the stored
 * copy, or keptReturned, which offers the message to another connection once the last carrier
 * gives it back. deliverKept sends a user's backlog in portions, and keptPortions_ tracks each
 * portion until the next one may start.
 */
#include "handlers/Router.h"

#include "core/Config.h"
#include "core/Element.h"
#include "core/Services.h"
#include "core/Xml.h"
#include "store/Store.h"
#include "stream/ClientSession.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace devserver {

Router::Router(Services &services)
    : services_(services)
{
}

QString Router::bareJid(const QString &user) const
{
    return user + u'@' + services_.config.domain;
}

QString Router::nextPushId()
{
    // Pre-increment makes the first id "push-1", and the counter is never reset, so ids do not
    // repeat while this Router lives.
    return u"push-"_s + QString::number(++pushCounter_);
}

void Router::signedIn(ClientSession *session)
{
    // The session is registered before friends are told. Only friends' sessions that already have
    // their lists get the presence; the others learn of it through sendFriendPresences.
    online_[session->user()].append(session);
    ++sessionCount_;
    const QString user = session->user();
    for (const QString &friendUser : services_.store.friendsOf(user))
        for (ClientSession *other : sessionsOf(friendUser))
            if (other->hasLists())
                other->send(statusPresence(session, friendUser));
}

void Router::signedOut(ClientSession *session)
{
    // Dropping the portion count first stops keptTaken from starting another backlog portion for a
    // session that is leaving, even one never found in online_.
    keptPortions_.remove(session);
    auto it = online_.find(session->user());
    // A session that was never registered, or was already removed, stops here, so the count and
    // the friends' notices change at most once per sign-in.
    if (it == online_.end() || !it->removeOne(session))
        return;
    --sessionCount_;
    // An emptied list is erased, so online_ holds only users with at least one session; sessionsOf
    // still returns an empty list for them.
    if (it->isEmpty())
        online_.erase(it);
    const QString user = session->user();
    // The presence names this session's full JID, so friends are told this one connection went
    // even when the user still has others.
    for (const QString &friendUser : services_.store.friendsOf(user))
        for (ClientSession *other : sessionsOf(friendUser))
            if (other->hasLists())
                other->send(unavailablePresence(session, friendUser));
}

QList<ClientSession *> Router::sessionsOf(const QString &user) const
{
    // QHash::value returns a copy, or an empty list for an unknown user, so a loop over the result
    // is unaffected if online_ changes meanwhile.
    return online_.value(user);
}

QString Router::statusPresence(ClientSession *about, const QString &toUser) const
{
    // The timestamp is the receiver's roster timestamp: a client that is in
    // step with its roster takes the presence without asking for anything.
    const qint64 stamp = services_.store.listStamp(toUser, Lists::Roster);
    return startTag(u"presence"_s,
               { u"from"_s, about->fullJid(), u"to"_s, bareJid(toUser), u"timestamp"_s,
                   QString::number(stamp) })
        + textElement(u"status"_s, u"online"_s) + u"</presence>"_s;
}

QString Router::unavailablePresence(ClientSession *about, const QString &toUser) const
{
    // Self-closing and without a timestamp, unlike statusPresence.
    return startTag(u"presence"_s,
        { u"type"_s, u"unavailable"_s, u"from"_s, about->fullJid(), u"to"_s, bareJid(toUser) },
        true);
}

void Router::sendKept(ClientSession *session, qint64 id, const QString &stanza)
{
    // The count goes up before the hand-over, because a session may give the message back at once
    // through keptReturned, which decrements it.
    ++keptOnTheWay_[id];
    session->sendKept(id, stanza);
}

void Router::deliverKept(ClientSession *session)
{
    // Any earlier portion is dropped so the count restarts with this pass.
    keptPortions_.remove(session);
    qint64 room = KeptBytesAtOnce;
    int sent = 0;
    // Ids carried by some connection are skipped. Sizes are QString lengths, not bytes. With
    // stanzas of 3M, 2M and 1M characters, the first leaves room 1M and the second leaves −1M. At
    // the third, room is spent and sent is 2, so a portion of 2 is recorded and the third waits
    // until both are taken. The sent > 0 test lets one oversized message go alone. If the loop
    // ends, no portion is recorded.
    for (const KeptMessage &kept : services_.store.keptMessages(session->user())) {
        if (keptOnTheWay_.contains(kept.id))
            continue;
        if (room <= 0 && sent > 0) {
            keptPortions_.insert(session, sent);
            return;
        }
        room -= kept.stanza.size();
        ++sent;
        sendKept(session, kept.id, kept.stanza);
    }
}

void Router::keptTaken(ClientSession *session, qint64 id)
{
    // The whole count is dropped, even if other connections still carry the same id, and the
    // stored copy is removed.
    keptOnTheWay_.remove(id);
    // Should the removal fail, the message comes once more: better than never.
    services_.store.removeKept(id);
    auto portion = keptPortions_.find(session);
    // Each taken message of the current portion lowers the count. At zero the next portion is
    // fetched, and ids already removed from the store or still on the way are not sent again.
    if (portion != keptPortions_.end() && --*portion <= 0)
        deliverKept(session);
}

void Router::keptReturned(ClientSession *from, qint64 id)
{
    keptPortions_.remove(from); // the connection is ending
    auto it = keptOnTheWay_.find(id);
    if (it == keptOnTheWay_.end())
        return; // taken through another connection
    // Other connections still carry the message, so it is left to them.
    if (--*it > 0)
        return;
    keptOnTheWay_.erase(it);
    const auto kept = services_.store.keptMessage(id);
    // The store no longer has it, for example because another connection got it taken, so there is
    // nothing to resend.
    if (!kept)
        return;
    // The message goes to one other session of the owner that takes messages, never back to the
    // ending one. With none, it stays stored for a later deliverKept.
    for (ClientSession *session : sessionsOf(kept->owner))
        if (session != from && session->takesMessages()) {
            sendKept(session, id, kept->stanza);
            return;
        }
}

void Router::sendFriendPresences(ClientSession *session)
{
    // One presence per signed-in session of each friend; a friend who is offline gives nothing.
    for (const QString &friendUser : services_.store.friendsOf(session->user()))
        for (ClientSession *other : sessionsOf(friendUser))
            session->send(statusPresence(other, session->user()));
}

void Router::routeMessage(ClientSession &from, const Element &message)
{
    const Jid to = parseJid(message.attr(u"to"_s));
    const QString sender = from.user();
    auto drop = [&](const QString &why) {
        QTextStream(stderr) << from.peer() << ": message from " << sender << " to \""
                            << message.attr(u"to"_s) << "\" dropped: " << why << '\n';
    };
    // The checks run in order: the address and its domain, then the user's existence, then
    // friendship. A message to oneself skips the friend check.
    if (to.user.isEmpty() || to.domain != services_.config.domain)
        return drop(u"not an address of this service"_s);
    if (!services_.store.userExists(to.user))
        return drop(u"no such user"_s);
    if (to.user != sender && !services_.store.areFriends(sender, to.user))
        return drop(u"not a friend"_s);

    // Whatever "from" the client sent is replaced with its own full JID.
    Element copy = message;
    copy.setAttr(u"from"_s, from.fullJid());
    if (!deliver(to.user, copy.toXml()))
        QTextStream(stderr) << from.peer() << ": message to " << to.user
                            << " could not be kept; delivered to live connections only\n";
}

bool Router::deliver(const QString &user, const QString &stanza)
{
    // With an id, each session that takes messages gets it as a kept message to confirm. Sessions
    // that do not take messages get it later through deliverKept.
    const auto id = services_.store.queueOffline(user, stanza);
    if (id) {
        deliverKeptMessage(user, *id, stanza);
        return true;
    }
    // Without an id, live sessions get a plain send that is never confirmed.
    for (ClientSession *session : sessionsOf(user))
        if (session->takesMessages())
            session->send(stanza);
    return false;
}

void Router::deliverKeptMessage(const QString &user, qint64 id, const QString &stanza)
{
    for (ClientSession *session : sessionsOf(user))
        if (session->takesMessages())
            sendKept(session, id, stanza);
}

void Router::pushToUser(const QString &user, const QString &stanza)
{
    // Every session gets it, whether or not it takes messages or has its lists.
    for (ClientSession *session : sessionsOf(user))
        session->send(stanza);
}

void Router::friendshipAdded(const QString &a, const QString &b)
{
    // The stamp is the owner's current roster stamp, repeated on the iq, the query and the item.
    // The nickname falls back to the user name when there is no profile.
    auto push = [&](const QString &owner, const QString &other) {
        const QString stamp = QString::number(services_.store.listStamp(owner, Lists::Roster));
        const auto profile = services_.store.user(other);
        const QString nick = profile ? profile->nickName : other;
        pushToUser(owner,
            startTag(u"iq"_s,
                { u"id"_s, nextPushId(), u"type"_s, u"set"_s, u"to"_s, bareJid(owner),
                    u"timestamp"_s, stamp })
                + startTag(u"query"_s, { u"xmlns"_s, u"jabber:iq:roster"_s, u"timestamp"_s, stamp })
                + startTag(u"item"_s,
                    { u"jid"_s, bareJid(other), u"name"_s, other, u"subscription"_s, u"both"_s,
                        u"action"_s, u"add"_s, u"timestamp"_s, stamp })
                + textElement(u"nickName"_s, nick) + u"</item></query></iq>"_s);
        // Each owner session that has its lists also gets a presence for every session of the new
        // friend, so the friend shows online at once.
        for (ClientSession *mine : sessionsOf(owner))
            if (mine->hasLists())
                for (ClientSession *theirs : sessionsOf(other))
                    mine->send(statusPresence(theirs, owner));
    };
    // Each side gets its own push and presences.
    push(a, b);
    push(b, a);
}

void Router::friendshipRemoved(const QString &a, const QString &b)
{
    // The removal item is self-closing, and each owner session with lists is told that every
    // session of the former friend is unavailable.
    auto push = [&](const QString &owner, const QString &other) {
        const QString stamp = QString::number(services_.store.listStamp(owner, Lists::Roster));
        pushToUser(owner,
            startTag(u"iq"_s,
                { u"id"_s, nextPushId(), u"type"_s, u"set"_s, u"to"_s, bareJid(owner),
                    u"timestamp"_s, stamp })
                + startTag(u"query"_s, { u"xmlns"_s, u"jabber:iq:roster"_s, u"timestamp"_s, stamp })
                + startTag(u"item"_s,
                    { u"jid"_s, bareJid(other), u"name"_s, other, u"subscription"_s, u"remove"_s,
                        u"action"_s, u"del"_s, u"timestamp"_s, stamp },
                    true)
                + u"</query></iq>"_s);
        for (ClientSession *mine : sessionsOf(owner))
            if (mine->hasLists())
                for (ClientSession *theirs : sessionsOf(other))
                    mine->send(unavailablePresence(theirs, owner));
    };
    push(a, b);
    push(b, a);
}

void Router::groupListChanged(
    const QString &user, const QString &list, qint64 stamp, ClientSession *except)
{
    // The notice is built once, from the service domain. With except left as nullptr, every
    // session of the user is told.
    const QString notice
        = startTag(u"presence"_s, { u"from"_s, services_.config.domain, u"to"_s, bareJid(user) })
        + startTag(u"x"_s, { u"xmlns"_s, u"jabber:x:timestamp"_s }) + textElement(u"column"_s, list)
        + textElement(u"timestamp"_s, QString::number(stamp)) + u"</x></presence>"_s;
    for (ClientSession *session : sessionsOf(user))
        if (session != except)
            session->send(notice);
}

void Router::rosterGroupChanged(
    const QString &user, const QString &group, const QString &member, bool added)
{
    // The item action is "add" or "del" according to added.
    pushToUser(user,
        startTag(u"presence"_s, { u"from"_s, services_.config.domain, u"to"_s, bareJid(user) })
            + startTag(u"x"_s, { u"xmlns"_s, u"jabber:x:rosterGroup"_s })
            + startTag(u"item"_s, { u"action"_s, added ? u"add"_s : u"del"_s })
            + textElement(u"group"_s, group) + textElement(u"jid"_s, bareJid(member))
            + u"</item></x></presence>"_s);
}

void Router::profileChanged(const QString &user)
{
    const auto account = services_.store.user(user);
    // An unknown user changes nothing.
    if (!account)
        return;
    for (const QString &friendUser : services_.store.friendsOf(user)) {
        // Each friend gets a fresh stamp from touchFriend; a friend for whom it gives none is
        // skipped, and no push is sent to them.
        const auto stamp = services_.store.touchFriend(friendUser, user);
        if (!stamp)
            continue;
        pushToUser(friendUser,
            startTag(u"presence"_s,
                { u"from"_s, services_.config.domain, u"to"_s, bareJid(friendUser), u"timestamp"_s,
                    QString::number(*stamp) })
                + startTag(u"x"_s, { u"xmlns"_s, u"jabber:x:manage"_s })
                + startTag(u"item"_s, { u"jid"_s, bareJid(user) })
                + textElement(u"nickName"_s, account->nickName)
                + textElement(u"timestamp"_s, QString::number(*stamp))
                + u"</item></x></presence>"_s);
    }
}

} // namespace devserver
