#pragma once

#include <QByteArray>

namespace devserver {

class HttpServer;
struct Services;

// Changes made to the service while it runs (tests, demos): users, friends,
// groups and profiles, content, with the pushes a change causes. Loopback
// only, and only with the admin token.
void addAdminRoutes(HttpServer &server, Services &services, const QByteArray &token);

} // namespace devserver
