/*
 * Handles one client connection: it holds the signed-in user and resource, queues stanzas and
 * hands them one at a time to the dispatcher, and registers with the router on sign-in and
 * sign-out. Readiness goes in order: signed in, then takes messages (kept messages are delivered),
 * then has lists (friends' presences are sent). markHasLists calls markTakesMessages, so the order
 * holds.
 */
#include "ClientSession.h"

#include "Config.h"
#include "Dispatcher.h"
#include "Router.h"
#include "Services.h"

using namespace Qt::StringLiterals;

namespace devserver {

ClientSession::ClientSession(
    Services &services, const QString &address, const QString &peer, QObject *parent)
    : QObject(parent)
    , services_(services)
    , address_(address)
    , peer_(peer)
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
    // waiting_ pauses the loop until endWait. A handler returning false drops every queued stanza.
    // idle is emitted once the loop stops.
    while (!waiting_ && !pending_.isEmpty()) {
        const Element stanza = pending_.takeFirst();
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
    // Signing out first means a second sign-in leaves the router before joining again. A session
    // that has ended never signs in.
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
    takesMessages_ = false;
    hasLists_ = false;
}

} // namespace devserver
