/*
 * Serves loopback POSTs to /admin/<command>. Each command changes accounts, friendships, roster
 * groups, groups or profiles in the store and then tells the router, so connected clients get the
 * matching pushes. The file also serves the configured update file and its SHA-256 digest. A
 * request's parameters come from its query and, for form posts, from its body, merged into one
 * list. adminCommand picks a branch by the command name and falls back to contentAdminCommand,
 * then to 404. Each branch checks its input first and answers 400 with a reason before it writes
 * anything.
 */
#include "AdminRoutes.h"

#include "AdminContent.h"
#include "Config.h"
#include "ContentStore.h"
#include "HttpServer.h"
#include "PasswordHash.h"
#include "Router.h"
#include "Scramble.h"
#include "Services.h"
#include "Store.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    using Params = QUrlQuery;

    // Query items go in first and form items are appended after them. When both name the same
    // parameter, queryItemValue returns the first match, so the query's value wins.
    Params parameters(const HttpRequest &request)
    {
        Params params = request.query;
        if (request.headers.value("content-type").startsWith("application/x-www-form-urlencoded")) {
            // Form encoding writes a space as '+', which QUrlQuery would keep as a plus, so it is
            // turned into a space before parsing. A literal plus arrives as %2B and survives the
            // decode.
            const Params form(QString::fromUtf8(request.body).replace(u'+', u' '));
            for (const auto &item : form.queryItems(QUrl::FullyDecoded))
                params.addQueryItem(item.first, item.second);
        }
        return params;
    }

    QString param(const Params &params, const QString &name)
    {
        return params.queryItemValue(name, QUrl::FullyDecoded);
    }

    // The body is "ok" alone, or "ok " followed by the detail, for example "ok 17" for a new
    // group's id or "ok unchanged".
    HttpResponse ok(const QString &detail = {})
    {
        return HttpResponse::text(
            200, (u"ok"_s + (detail.isEmpty() ? QString() : u' ' + detail)).toUtf8());
    }

    HttpResponse bad(const QString &why)
    {
        return HttpResponse::text(400, why.toUtf8());
    }

    // Only kinds 1, 2 and 6 pass. A missing or non-numeric kind parses as 0 with valid false. The
    // kind is returned either way, so callers must check valid before using it.
    int kindOf(const Params &params, bool &valid)
    {
        const int kind = param(params, u"kind"_s).toInt(&valid);
        valid = valid && (kind == 1 || kind == 2 || kind == 6);
        return kind;
    }

    HttpResponse adminCommand(const QString &command, const Params &params, Services &s)
    {
        Store &store = s.store;
        if (command == u"user"_s) {
            // The name may not contain '@'. The password only has to be present, so an empty
            // password is taken, while a missing one is refused. An empty hash counts as a
            // failure, and so does a failed store write or a failed list-stamp setup.
            const QString name = normalisedUser(param(params, u"name"_s));
            const QString password = param(params, u"password"_s);
            if (name.isEmpty() || name.contains(u'@') || !params.hasQueryItem(u"password"_s))
                return bad(u"need name and password"_s);
            const QByteArray hash = PasswordHash::hash(passwordBytes(password), s.config.hashCost);
            return !hash.isEmpty() && store.putUser(name, hash)
                    && s.content.initialiseListStamps(name)
                ? ok()
                : bad(u"cannot store the account"_s);
        }
        if (command == u"friend"_s || command == u"unfriend"_s) {
            const QString a = normalisedUser(param(params, u"a"_s)),
                          b = normalisedUser(param(params, u"b"_s));
            if (a == b || !store.userExists(a) || !store.userExists(b))
                return bad(u"need two existing users a and b"_s);
            if (command == u"friend"_s) {
                // The non-short-circuit '|' makes both directions run even when the first one
                // already reports a change. The friendship counts as changed if either direction
                // was new, and the router hears of it once.
                const bool changed
                    = store.addFriend(a, b).has_value() | store.addFriend(b, a).has_value();
                if (changed)
                    s.router.friendshipAdded(a, b);
                // The optional group is added only to a's roster, with b as the member, and is
                // pushed only when the store reports that it added the row.
                const QString group = param(params, u"group"_s).trimmed();
                if (!group.isEmpty() && store.addToRosterGroup(a, group, b))
                    s.router.rosterGroupChanged(a, group, b, true);
                return ok(changed ? QString() : u"unchanged"_s);
            }
            const bool changed
                = store.removeFriend(a, b).has_value() | store.removeFriend(b, a).has_value();
            // Roster-group rows are removed for both owners whether or not a friendship existed.
            // Each removed row is pushed as a removal, so a client drops the member from that
            // group.
            for (const auto &[owner, other] : { std::pair { a, b }, std::pair { b, a } })
                for (const auto &row : store.removeFromRosterGroups(owner, other))
                    s.router.rosterGroupChanged(owner, row.group, other, false);
            if (changed)
                s.router.friendshipRemoved(a, b);
            return ok(changed ? QString() : u"unchanged"_s);
        }
        if (command == u"group"_s) {
            bool valid = false;
            const int kind = kindOf(params, valid);
            // Kind 6 groups have no owner and an empty owner is passed; Server seeds its news
            // groups this way. An empty parent becomes "0", the top level. Only owned kinds push a
            // list change, carrying the new stamp.
            const QString owner = kind == 6 ? QString() : normalisedUser(param(params, u"user"_s));
            const QString name = param(params, u"name"_s).trimmed();
            QString parent = param(params, u"parent"_s).trimmed();
            if (parent.isEmpty())
                parent = u"0"_s;
            if (!valid || name.isEmpty() || (kind != 6 && !store.userExists(owner)))
                return bad(u"need kind 1, 2 or 6, a name and (kinds 1, 2) an existing user"_s);
            const auto added
                = store.addGroup(owner, kind, parent, name, param(params, u"enName"_s).trimmed());
            if (!added)
                return bad(u"cannot add the group"_s);
            if (kind != 6)
                s.router.groupListChanged(owner, Store::kindList(kind), added->stamp);
            return ok(QString::number(added->id));
        }
        if (command == u"rename-group"_s || command == u"delete-group"_s) {
            bool valid = false, idOk = false;
            const int kind = kindOf(params, valid);
            const QString owner = kind == 6 ? QString() : normalisedUser(param(params, u"user"_s));
            const qint64 id = param(params, u"id"_s).toLongLong(&idOk);
            if (!valid || !idOk)
                return bad(u"need kind and id"_s);
            if (command == u"rename-group"_s) {
                const QString name = param(params, u"name"_s).trimmed();
                if (name.isEmpty() || !store.renameGroup(owner, kind, id, name))
                    return bad(u"no such group, or no name"_s);
            } else if (!store.deleteGroup(owner, kind, id)) {
                return bad(u"no such group"_s);
            }
            // After a rename or delete, the push carries the list's current stamp read back from
            // the store.
            if (kind != 6)
                s.router.groupListChanged(
                    owner, Store::kindList(kind), store.listStamp(owner, Store::kindList(kind)));
            return ok();
        }
        if (command == u"profile"_s) {
            const QString user = normalisedUser(param(params, u"user"_s));
            const auto account = store.user(user);
            if (!account)
                return bad(u"no such user"_s);
            // A field that is absent keeps its stored value; a field that is present but empty
            // clears it. profileChanged is sent after every successful store, even when nothing
            // differs.
            const QString nick = params.hasQueryItem(u"nickName"_s) ? param(params, u"nickName"_s)
                                                                    : account->nickName;
            const QString full
                = params.hasQueryItem(u"name"_s) ? param(params, u"name"_s) : account->fullName;
            if (!store.setProfile(user, nick, full))
                return bad(u"cannot store the profile"_s);
            s.router.profileChanged(user);
            return ok();
        }
        // Commands not matched above go to contentAdminCommand. If it returns no response, the
        // command is unknown.
        if (auto response = contentAdminCommand(command, params, s))
            return *response;
        return HttpResponse::text(404, "unknown admin command");
    }

} // namespace

void addAdminRoutes(HttpServer &server, Services &services)
{
    server.addRoute(
        "POST", u"/admin/"_s, [&services](const HttpRequest &request, const HttpRespond &respond) {
            if (!request.peer.isLoopback())
                return respond(
                    HttpResponse::text(403, "admin commands are taken from this computer only"));
            // A web page open in a browser on this computer could post here too;
            // browsers name the page's origin, tools and tests do not.
            if (request.headers.contains("origin"))
                return respond(
                    HttpResponse::text(403, "admin commands are not taken from web pages"));
            // mid(7) drops the seven characters of "/admin/", so "/admin/friend" becomes the
            // command "friend".
            respond(adminCommand(request.path.mid(7), parameters(request), services));
        });
}

void addUpdateRoutes(HttpServer &server, Services &services)
{
    // With no update file configured, no update routes exist. The routes use the file's base name,
    // so "/srv/app.zip" is served at "/update/app.zip" and "/update/app.zip.sha256".
    if (services.config.updateFile.isEmpty())
        return;
    const QString path = services.config.updateFile;
    const QString name = QFileInfo(path).fileName();
    server.addRoute(
        "GET", u"/update/"_s + name, [path](const HttpRequest &, const HttpRespond &respond) {
            // The file is opened anew on each request, so a file replaced on disk is served as it
            // is now. A file that cannot be read gives 404.
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return respond(HttpResponse::text(404, "update file missing"));
            respond({ 200, "application/octet-stream", file.readAll() });
        });
    server.addRoute("GET", u"/update/"_s + name + u".sha256"_s,
        [path](const HttpRequest &, const HttpRespond &respond) {
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            // addData reads the whole open file into the hash. The digest is sent as hex text.
            if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
                return respond(HttpResponse::text(404, "update file missing"));
            respond({ 200, "text/plain; charset=utf-8", hash.result().toHex() });
        });
}

} // namespace devserver
