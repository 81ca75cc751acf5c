#pragma once

#include <QByteArray>

namespace devserver {

class HttpServer;
class UpdateSigner;
struct Services;

// Changes made to the service while it runs (tests, demos): users, friends,
// groups and profiles, with the pushes a change causes. Loopback only, and
// only with the admin token.
void addAdminRoutes(HttpServer &server, Services &services, const QByteArray &token);

// GET of the update file, of its SHA-256 digest and of its signature.
void addUpdateRoutes(HttpServer &server, Services &services, const UpdateSigner &signer);

} // namespace devserver
