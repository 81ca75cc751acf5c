#pragma once

#include "core/Element.h"

#include <QList>
#include <QObject>
#include <QString>

namespace devserver {

struct Services;

// 128 random bits as 32 hex digits.
QString randomSecret();
// Compares secrets without telling by its time how much of them matched.
bool sameSecret(const QString &a, const QString &b);

// One client connection, whatever carries it (stream socket or HTTP
// binding). Received stanzas are handled strictly in order: while one waits
// for a result (the password check), those behind it wait too.
class ClientSession : public QObject
{
    Q_OBJECT
public:
    // `address` is the peer's address alone, `peer` how the log names the connection.
    ClientSession(
        Services &services, const QString &address, const QString &peer, QObject *parent = nullptr);
    ~ClientSession() override;

    const QString &user() const { return user_; }
    const QString &resource() const { return resource_; }
    const QString &peer() const { return peer_; }
    const QString &address() const { return address_; }
    QString fullJid() const;
    bool isSignedIn() const { return !user_.isEmpty(); }

    // Set once the client is past its sign-in steps (its first presence or its
    // module-list request): messages can go to it without being dropped.
    bool takesMessages() const { return takesMessages_; }
    // Set once the client fetched its module list and so knows its lists.
    bool hasLists() const { return hasLists_; }
    void markTakesMessages();
    void markHasLists();

    // The random key and the password scrambled with it of this session's
    // sign-in: the client builds its signed-in web addresses from them.
    void setPageKey(const QString &randKey, const QString &scrambled);
    const QString &randKey() const { return randKey_; }
    const QString &scrambledPassword() const { return scrambled_; }

    // Web sign-in tokens: random, for one use, and only for a minute, so an
    // address left in a browser's history opens nothing. A session holds
    // only a few at once; the oldest goes first.
    static constexpr qint64 WebTokenSeconds = 60;
    static constexpr int MaxWebTokens = 8;
    QString issueWebToken(qint64 now);
    // True once for a token this session issued within its lifetime.
    bool takeWebToken(const QString &token, qint64 now);
    // Whether the token would be taken now, without using it up.
    bool hasWebToken(const QString &token, qint64 now) const;
    // The session's secret for picture uploads, handed out over the stream
    // after sign-in: another process on the same computer does not have it.
    const QString &uploadKey() const { return uploadKey_; }

    // Output: to the client now (socket) or with the next answer (HTTP).
    virtual void send(const QString &stanza) = 0;
    // A kept message (see Router): the transport tells the router once the
    // client has it (keptTaken), or gives it back when the connection ends
    // first (keptReturned).
    virtual void sendKept(qint64 id, const QString &stanza) = 0;
    // Protocol violation: report it the transport's way and end the session.
    virtual void fail(const QString &condition, const QString &detail) = 0;

    void enqueue(Element stanza);
    bool isIdle() const { return pending_.isEmpty() && !waiting_; }

    // Used by the dispatcher.
    void beginWait() { waiting_ = true; }
    void endWait();
    void signIn(const QString &user, const QString &resource);

signals:
    void idle();

protected:
    // Ends the signed-in state (unavailable presences to friends). Safe to call twice.
    void signOut();
    // The connection is over: sign out and refuse a sign-in still under way.
    void endSession();
    bool ended() const { return ended_; }
    Services &services_;

private:
    void pump();

    QString address_;
    QString peer_;
    QString user_;
    QString resource_;
    QString randKey_;
    QString scrambled_;
    struct WebToken
    {
        QString token;
        qint64 issued = 0;
    };
    QList<WebToken> webTokens_;
    QString uploadKey_;
    bool takesMessages_ = false;
    bool hasLists_ = false;
    QList<Element> pending_;
    bool waiting_ = false;
    bool pumping_ = false;
    bool ended_ = false;
};

} // namespace devserver
