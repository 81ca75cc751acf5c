#pragma once

#include <QString>

namespace devserver {

struct Services;

// The service addresses the client sends its requests to and from which the
// service's own messages come: the part before the domain is fixed, as in
// the client's shipped configuration ("brief.localhost" for "localhost").
QString briefServiceAddress(const Services &services);
QString eventServiceAddress(const Services &services);
QString newsCommentGatewayAddress(const Services &services);

// True when `jid` names the user's own bare address on this service.
bool isOwnJid(const Services &services, const QString &user, const QString &jid);

// A user's name from a bare address of this service, or empty.
QString userOfJid(const Services &services, const QString &jid);

} // namespace devserver
