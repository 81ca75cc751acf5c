#pragma once

namespace devserver {

class HttpServer;
class UpdateSigner;
struct Services;

// GET of the update file, of its SHA-256 digest and of its signature.
void addUpdateRoutes(HttpServer &server, Services &services, const UpdateSigner &signer);

} // namespace devserver
