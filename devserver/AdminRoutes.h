#pragma once

namespace devserver {

class HttpServer;
struct Services;

// Changes made to the service while it runs (tests, demos): users, friends,
// groups and profiles, with the pushes a change causes. Loopback only.
void addAdminRoutes(HttpServer &server, Services &services);

// GET of the update file and of its SHA-256 digest.
void addUpdateRoutes(HttpServer &server, Services &services);

} // namespace devserver
