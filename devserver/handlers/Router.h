#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace devserver {

class ClientSession;
struct Element;
struct Services;

// Who is signed in, and what goes to whom: presences, pushes, messages and
// the messages kept for users who are away.
//
// Every routed message is kept in the store first and handed to the
// recipient's connections as a kept message; the connection that gets it
// to the client confirms it (and the kept copy goes), a connection that
// ends first gives it back. So a message survives a connection that breaks
// while it is on its way.
class Router
{
public:
    explicit Router(Services &services);

    void signedIn(ClientSession *session);
    void signedOut(ClientSession *session);

    QList<ClientSession *> sessionsOf(const QString &user) const;
    int sessionCount() const { return sessionCount_; }

    // The session can take messages now: hand it what was kept for its user,
    // a few megabytes at a time, so a long backlog does not look like a
    // client that stopped reading.
    void deliverKept(ClientSession *session);
    static constexpr qint64 KeptBytesAtOnce = qint64(4) * 1024 * 1024;
    // The session got the kept message to its client.
    void keptTaken(ClientSession *session, qint64 id);
    // A connection ended before the kept message reached its client: it
    // stays kept, and another connection of the user may take it.
    void keptReturned(ClientSession *from, qint64 id);
    // The session has its lists: tell it which friends are online.
    void sendFriendPresences(ClientSession *session);

    void routeMessage(ClientSession &from, const Element &message);

    // A message of the service for the user (a comment, a message left for
    // him): kept and handed to his connections like a routed message. False
    // when it could not be kept (it still goes to his live connections).
    bool deliver(const QString &user, const QString &stanza);
    // Hands a message that the caller kept already to the user's connections.
    void deliverKeptMessage(const QString &user, qint64 id, const QString &stanza);

    // Sends to every signed-in session of the user.
    void pushToUser(const QString &user, const QString &stanza);

    // Roster change between two users, in both directions.
    void friendshipAdded(const QString &a, const QString &b);
    void friendshipRemoved(const QString &a, const QString &b);

    // List change notices of the user's own lists.
    // `except` (the session that made the change) is not told.
    void groupListChanged(
        const QString &user, const QString &list, qint64 stamp, ClientSession *except = nullptr);
    void rosterGroupChanged(
        const QString &user, const QString &group, const QString &member, bool added);
    void profileChanged(const QString &user);

    QString bareJid(const QString &user) const;

private:
    QString statusPresence(ClientSession *about, const QString &toUser) const;
    QString unavailablePresence(ClientSession *about, const QString &toUser) const;
    QString nextPushId();
    void sendKept(ClientSession *session, qint64 id, const QString &stanza);

    Services &services_;
    QHash<qint64, int> keptOnTheWay_; // kept message -> connections carrying it
    // Sessions with more kept messages waiting -> messages of their current
    // portion still on the way; the next portion follows when none is.
    QHash<ClientSession *, int> keptPortions_;
    QHash<QString, QList<ClientSession *>> online_;
    int sessionCount_ = 0;
    quint64 pushCounter_ = 0;
};

} // namespace devserver
