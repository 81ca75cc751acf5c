/*
 * Builds the service's fixed sub-addresses from the configured domain and reads bare addresses
 * against that domain.
 */
#include "handlers/Delivery.h"

#include "core/Config.h"
#include "core/Services.h"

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

QString userOfJid(const Services &services, const QString &jid)
{
    const Jid parsed = parseJid(jid);
    // An address of another domain gives an empty name; a bare domain gives one too, as it has no
    // user part.
    if (parsed.domain != services.config.domain)
        return {};
    return parsed.user;
}

bool isOwnJid(const Services &services, const QString &user, const QString &jid)
{
    const Jid parsed = parseJid(jid);
    // An empty user never matches, so a bare domain is nobody's own address.
    return !user.isEmpty() && parsed.user == user && parsed.domain == services.config.domain;
}

} // namespace devserver
