#pragma once

namespace devserver {

class HttpServer;
struct Services;

// The web site the client opens: the signed-in pages of the menu
// ("/index.jsp?action=..."), the news list and its comment pages, the
// users' public pages, the invitation, the forum sign-in and the register
// notice. A signed-in address is checked against the live sessions of the
// account, traded for an HttpOnly session cookie and redirected to the same
// page without its credentials. Registers the catch-all route for the user
// pages ("/<name>"), so it goes last.
void addWebPages(HttpServer &server, Services &services);

} // namespace devserver
