#include "admin/AdminRoutes.h"

#include "admin/AdminCommand.h"
#include "store/KeyFiles.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    using AdminHandler = decltype(AdminCommand::run);

    // The query's parameters, and a urlencoded form's after them.
    QUrlQuery parameters(const HttpRequest &request)
    {
        QUrlQuery params = request.query;
        if (request.headers.value("content-type").startsWith("application/x-www-form-urlencoded")) {
            const QUrlQuery form(QString::fromUtf8(request.body).replace(u'+', u' '));
            for (const auto &item : form.queryItems(QUrl::FullyDecoded))
                params.addQueryItem(item.first, item.second);
        }
        return params;
    }

    QHash<QString, AdminHandler> commandTable()
    {
        QHash<QString, AdminHandler> table;
        for (const auto &commands : { accountAdminCommands(), contentAdminCommands() })
            for (const AdminCommand &command : commands) {
                Q_ASSERT(!table.contains(command.name.toString()));
                table.insert(command.name.toString(), command.run);
            }
        return table;
    }

    // Why a request may not give admin commands, or nothing when it may.
    const char *refusal(const HttpRequest &request, const QByteArray &token)
    {
        if (!request.peer.isLoopback())
            return "admin commands are taken from this computer only";
        // A web page open in a browser on this computer could post here too;
        // browsers name the page's origin, tools and tests do not.
        if (request.headers.contains("origin"))
            return "admin commands are not taken from web pages";
        // Loopback is every local user: the token, readable by the
        // service's owner only, tells the owner apart.
        if (!sameToken(request.headers.value("x-admin-token"), token))
            return "admin commands need the header X-Admin-Token with the token of the file "
                   "admin-token in the data folder";
        return nullptr;
    }

} // namespace

void addAdminRoutes(HttpServer &server, Services &services, const QByteArray &token)
{
    server.addRoute("POST", u"/admin/"_s,
        [&services, token, commands = commandTable()](
            const HttpRequest &request, const HttpRespond &respond) {
            if (const char *why = refusal(request, token))
                return respond(HttpResponse::text(403, why));
            const AdminHandler run = commands.value(request.path.mid(7));
            if (!run)
                return respond(HttpResponse::text(404, "unknown admin command"));
            respond(run(parameters(request), services));
        });
}

} // namespace devserver
