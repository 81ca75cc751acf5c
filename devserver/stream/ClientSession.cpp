/*
 * Carries one client connection between its transport and the dispatcher. Received stanzas queue
 * in pending_, and pump() hands them to the dispatcher one at a time, pausing while beginWait() is
 * in force until endWait() restarts it. signIn() and signOut() register and withdraw the signed-in
 * state with the router. endSession() blocks any later sign-in.
 */
#include "stream/ClientSession.h"

#include "core/Config.h"
#include "core/Services.h"
#include "handlers/Dispatcher.h"
#include "handlers/Router.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace devserver {

// Each generate64() value is written as up to 16 hex digits and padded on the left with zeros, so
// the two halves always join to exactly 32 digits.
QString randomSecret()
{
    QString out;
    for (int i = 0; i < 2; ++i)
        out += QString::number(QRandomGenerator::system()->generate64(), 16)
                   .rightJustified(16, u'0');
    return out;
}

bool sameSecret(const QString &a, const QString &b)
{
    // Unequal lengths are refused at once, and an empty secret never matches anything.
    if (a.size() != b.size() || a.isEmpty())
        return false;
    char16_t diff = 0;
    // Every position is visited and the differences are ORed together, so the time taken does not
    // depend on where the first mismatch lies.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= a[i].unicode() ^ b[i].unicode();
    return diff == 0;
}

ClientSession::ClientSession(
    Services &services, const QString &address, const QString &peer, QObject *parent)
    : QObject(parent)
    , services_(services)
    , address_(address)
    , peer_(peer)
    , uploadKey_(randomSecret())
{
}

ClientSession::~ClientSession()
{
    signOut();
}

QString ClientSession::fullJid() const
{
    return user_ + u'@' + services_.config.domain + u'/' + resource_;
}

void ClientSession::markTakesMessages()
{
    if (takesMessages_ || !isSignedIn())
        return;
    takesMessages_ = true;
    services_.router.deliverKept(this);
}

void ClientSession::markHasLists()
{
    markTakesMessages();
    if (hasLists_ || !isSignedIn())
        return;
    hasLists_ = true;
    services_.router.sendFriendPresences(this);
}

void ClientSession::setPageKey(const QString &randKey, const QString &scrambled)
{
    randKey_ = randKey.toUpper();
    scrambled_ = scrambled.toUpper();
}

QString ClientSession::issueWebToken(qint64 now)
{
    // Expired tokens are dropped first, so the oldest token is evicted only when all eight are
    // still fresh.
    webTokens_.removeIf([now](const WebToken &t) { return now - t.issued > WebTokenSeconds; });
    if (webTokens_.size() >= MaxWebTokens)
        webTokens_.removeFirst();
    webTokens_.append({ randomSecret(), now });
    return webTokens_.last().token;
}

bool ClientSession::takeWebToken(const QString &token, qint64 now)
{
    for (qsizetype i = 0; i < webTokens_.size(); ++i) {
        if (!sameSecret(webTokens_[i].token, token))
            continue;
        // A matching token is removed whether or not it is fresh, so a second use fails. The now
        // >= issued test refuses a token after the clock has gone back.
        const bool fresh
            = now - webTokens_[i].issued <= WebTokenSeconds && now >= webTokens_[i].issued;
        webTokens_.removeAt(i);
        return fresh;
    }
    return false;
}

bool ClientSession::hasWebToken(const QString &token, qint64 now) const
{
    for (const WebToken &t : webTokens_)
        if (sameSecret(t.token, token))
            return now - t.issued <= WebTokenSeconds && now >= t.issued;
    return false;
}

void ClientSession::enqueue(Element stanza)
{
    pending_.append(std::move(stanza));
    pump();
}

void ClientSession::endWait()
{
    waiting_ = false;
    pump();
}

void ClientSession::pump()
{
    if (pumping_)
        return; // a handler that sends a reply must not re-enter the loop
    pumping_ = true;
    while (!waiting_ && !pending_.isEmpty()) {
        const Element stanza = pending_.takeFirst();
        // A false result from the dispatcher drops every stanza still queued behind this one.
        if (!services_.dispatcher.handle(*this, stanza)) {
            pending_.clear();
            break;
        }
    }
    pumping_ = false;
    if (isIdle())
        emit idle();
}

void ClientSession::signIn(const QString &user, const QString &resource)
{
    // Any earlier sign-in is withdrawn first. A session that has already ended stays signed out.
    signOut();
    if (ended_)
        return;
    user_ = user;
    resource_ = resource;
    services_.router.signedIn(this);
}

void ClientSession::endSession()
{
    ended_ = true;
    pending_.clear();
    signOut();
}

void ClientSession::signOut()
{
    if (!isSignedIn())
        return;
    services_.router.signedOut(this);
    user_.clear();
    randKey_.clear();
    scrambled_.clear();
    takesMessages_ = false;
    hasLists_ = false;
}

} // namespace devserver
