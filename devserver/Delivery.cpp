/*
 * Builds the service addresses from the configured domain and provides helpers to deliver a stanza
 * to a user and to read users out of JIDs.
 */
#include "Delivery.h"

#include "ClientSession.h"
#include "Config.h"
#include "Router.h"
#include "Services.h"
#include "Store.h"

using namespace Qt::StringLiterals;

namespace devserver {

QString briefServiceAddress(const Services &services)
{
    return u"brief."_s + services.config.domain;
}

QString eventServiceAddress(const Services &services)
{
    return u"event."_s + services.config.domain;
}

QString newsCommentGatewayAddress(const Services &services)
{
    return u"newscomment."_s + services.config.domain;
}

bool deliverOrKeep(Services &services, const QString &user, const QString &stanza)
{
    // The stanza goes to every session of the user that takes messages. Only when there is none is
    // it kept offline. The result is false only when that offline queueing fails.
    bool delivered = false;
    for (ClientSession *session : services.router.sessionsOf(user))
        if (session->takesMessages()) {
            session->send(stanza);
            delivered = true;
        }
    return delivered || services.store.queueOffline(user, stanza);
}

QString userOfJid(const Services &services, const QString &jid)
{
    // A JID of another domain gives an empty user.
    const Jid parsed = parseJid(jid);
    if (parsed.domain != services.config.domain)
        return {};
    return parsed.user;
}

bool isOwnJid(const Services &services, const QString &user, const QString &jid)
{
    const Jid parsed = parseJid(jid);
    return !user.isEmpty() && parsed.user == user && parsed.domain == services.config.domain;
}

} // namespace devserver
