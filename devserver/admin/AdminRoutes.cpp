#include "admin/AdminRoutes.h"

#include "admin/AdminContent.h"
#include "core/Config.h"
#include "core/Services.h"
#include "handlers/Router.h"
#include "http/HttpServer.h"
#include "store/ContentStore.h"
#include "store/KeyFiles.h"
#include "store/PasswordHash.h"
#include "store/Store.h"
#include "stream/Scramble.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    using Params = QUrlQuery;

    Params parameters(const HttpRequest &request)
    {
        Params params = request.query;
        if (request.headers.value("content-type").startsWith("application/x-www-form-urlencoded")) {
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

    HttpResponse ok(const QString &detail = {})
    {
        return HttpResponse::text(
            200, (u"ok"_s + (detail.isEmpty() ? QString() : u' ' + detail)).toUtf8());
    }

    HttpResponse bad(const QString &why)
    {
        return HttpResponse::text(400, why.toUtf8());
    }

    HttpResponse notStored(const QString &what)
    {
        return HttpResponse::text(500, (u"cannot store "_s + what).toUtf8());
    }

    // A parameter naming an account: normalised, and empty when it is no
    // valid account name.
    QString userParam(const Params &params, const QString &name)
    {
        const QString user = normalisedUser(param(params, name));
        return isValidUserName(user) ? user : QString();
    }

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
            const QString name = userParam(params, u"name"_s);
            const QString password = param(params, u"password"_s);
            if (name.isEmpty() || !params.hasQueryItem(u"password"_s))
                return bad(u"need a valid account name (letters a-z, digits, \".\", \"_\", \"-\") "
                           u"and a password"_s);
            const QByteArray hash = PasswordHash::hash(passwordBytes(password), s.config.hashCost);
            return !hash.isEmpty() && store.putUser(name, hash)
                    && s.content.initialiseListStamps(name)
                ? ok()
                : notStored(u"the account"_s);
        }
        if (command == u"friend"_s || command == u"unfriend"_s) {
            const QString a = userParam(params, u"a"_s), b = userParam(params, u"b"_s);
            if (a.isEmpty() || a == b || !store.userExists(a) || !store.userExists(b))
                return bad(u"need two existing users a and b"_s);
            if (command == u"friend"_s) {
                const QString group = param(params, u"group"_s).trimmed();
                bool changed = false, grouped = false;
                const bool stored = store.write([&] {
                    changed = store.addFriend(a, b).has_value() | store.addFriend(b, a).has_value();
                    grouped = !group.isEmpty() && store.addToRosterGroup(a, group, b);
                    return true;
                });
                if (!stored)
                    return notStored(u"the friendship"_s);
                if (changed)
                    s.router.friendshipAdded(a, b);
                if (grouped)
                    s.router.rosterGroupChanged(a, group, b, true);
                return ok(changed ? QString() : u"unchanged"_s);
            }
            bool changed = false;
            QList<std::pair<QString, RosterGroupRow>> ungrouped;
            const bool stored = store.write([&] {
                changed
                    = store.removeFriend(a, b).has_value() | store.removeFriend(b, a).has_value();
                for (const auto &[owner, other] : { std::pair { a, b }, std::pair { b, a } })
                    for (const auto &row : store.removeFromRosterGroups(owner, other))
                        ungrouped.append({ owner, row });
                return true;
            });
            if (!stored)
                return notStored(u"the end of the friendship"_s);
            for (const auto &[owner, row] : ungrouped)
                s.router.rosterGroupChanged(owner, row.group, row.user, false);
            if (changed)
                s.router.friendshipRemoved(a, b);
            return ok(changed ? QString() : u"unchanged"_s);
        }
        if (command == u"group"_s) {
            bool valid = false;
            const int kind = kindOf(params, valid);
            const QString owner = kind == 6 ? QString() : userParam(params, u"user"_s);
            const QString name = param(params, u"name"_s).trimmed();
            QString parent = param(params, u"parent"_s).trimmed();
            if (parent.isEmpty())
                parent = u"0"_s;
            if (!valid || name.isEmpty() || (kind != 6 && !store.userExists(owner)))
                return bad(u"need kind 1, 2 or 6, a name and (kinds 1, 2) an existing user"_s);
            const auto added
                = store.addGroup(owner, kind, parent, name, param(params, u"enName"_s).trimmed());
            if (!added)
                return notStored(u"the group"_s);
            if (kind != 6)
                s.router.groupListChanged(owner, Store::kindList(kind), added->stamp);
            return ok(QString::number(added->id));
        }
        if (command == u"rename-group"_s || command == u"delete-group"_s) {
            bool valid = false, idOk = false;
            const int kind = kindOf(params, valid);
            const QString owner = kind == 6 ? QString() : userParam(params, u"user"_s);
            const qint64 id = param(params, u"id"_s).toLongLong(&idOk);
            const QString name = param(params, u"name"_s).trimmed();
            if (!valid || !idOk || (kind != 6 && owner.isEmpty()))
                return bad(u"need kind, id and (kinds 1, 2) a user"_s);
            const auto live = store.groups(owner, kind, -1);
            if (std::none_of(
                    live.begin(), live.end(), [id](const GroupRow &g) { return g.id == id; }))
                return bad(u"no such group"_s);
            if (command == u"rename-group"_s) {
                if (name.isEmpty())
                    return bad(u"need a name"_s);
                if (!store.renameGroup(owner, kind, id, name))
                    return notStored(u"the new name"_s);
            } else if (!store.deleteGroup(owner, kind, id)) {
                return notStored(u"the deletion"_s);
            }
            if (kind != 6)
                s.router.groupListChanged(
                    owner, Store::kindList(kind), store.listStamp(owner, Store::kindList(kind)));
            return ok();
        }
        if (command == u"profile"_s) {
            const QString user = userParam(params, u"user"_s);
            const auto account = user.isEmpty() ? std::nullopt : store.user(user);
            if (!account)
                return bad(u"no such user"_s);
            const QString nick = params.hasQueryItem(u"nickName"_s) ? param(params, u"nickName"_s)
                                                                    : account->nickName;
            const QString full
                = params.hasQueryItem(u"name"_s) ? param(params, u"name"_s) : account->fullName;
            if (!store.setProfile(user, nick, full))
                return notStored(u"the profile"_s);
            s.router.profileChanged(user);
            return ok();
        }
        if (auto response = contentAdminCommand(command, params, s))
            return *response;
        return HttpResponse::text(404, "unknown admin command");
    }

} // namespace

void addAdminRoutes(HttpServer &server, Services &services, const QByteArray &token)
{
    server.addRoute("POST", u"/admin/"_s,
        [&services, token](const HttpRequest &request, const HttpRespond &respond) {
            if (!request.peer.isLoopback())
                return respond(
                    HttpResponse::text(403, "admin commands are taken from this computer only"));
            // A web page open in a browser on this computer could post here too;
            // browsers name the page's origin, tools and tests do not.
            if (request.headers.contains("origin"))
                return respond(
                    HttpResponse::text(403, "admin commands are not taken from web pages"));
            // Loopback is every local user: the token, readable by the
            // service's owner only, tells the owner apart.
            if (!sameToken(request.headers.value("x-admin-token"), token))
                return respond(HttpResponse::text(403,
                    "admin commands need the header X-Admin-Token with the token of the file "
                    "admin-token in the data folder"));
            respond(adminCommand(request.path.mid(7), parameters(request), services));
        });
}

void addUpdateRoutes(HttpServer &server, Services &services, const UpdateSigner &signer)
{
    if (services.config.updateFile.isEmpty())
        return;
    const QString path = services.config.updateFile;
    const QString name = QFileInfo(path).fileName();
    server.addRoute(
        "GET", u"/update/"_s + name, [path](const HttpRequest &, const HttpRespond &respond) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return respond(HttpResponse::text(404, "update file missing"));
            respond({ 200, "application/octet-stream", file.readAll() });
        });
    server.addRoute("GET", u"/update/"_s + name + u".sha256"_s,
        [path](const HttpRequest &, const HttpRespond &respond) {
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
                return respond(HttpResponse::text(404, "update file missing"));
            respond({ 200, "text/plain; charset=utf-8", hash.result().toHex() });
        });
    // The version the update check offers is signed together with the file:
    // an older release, signed in its day, cannot be offered as a newer one.
    const QByteArray version = services.config.latestVersion.toUtf8();
    server.addRoute("GET", u"/update/"_s + name + u".sig"_s,
        [path, version, &signer](const HttpRequest &, const HttpRespond &respond) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return respond(HttpResponse::text(404, "update file missing"));
            const QByteArray signature
                = signer.sign("PINTARO-UPDATE\n" + version + '\n' + file.readAll());
            respond(
                { 200, "text/plain; charset=utf-8", version + '\n' + signature.toBase64() + '\n' });
        });
}

} // namespace devserver
