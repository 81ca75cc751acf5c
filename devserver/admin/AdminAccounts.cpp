// Admin commands on accounts: users, friends, groups and profiles, with the
// pushes a change causes.
#include "admin/AdminCommand.h"
#include "core/Config.h"
#include "core/Services.h"
#include "handlers/Router.h"
#include "store/ContentStore.h"
#include "store/PasswordHash.h"
#include "store/Store.h"
#include "stream/Scramble.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    using admin::bad;
    using admin::ok;
    using admin::param;

    // Answers 500 when the store fails, unlike bad (400) for a request the command cannot take;
    // the body names what could not be stored, e.g. "cannot store the group".
    HttpResponse notStored(const QString &what)
    {
        return HttpResponse::text(500, (u"cannot store "_s + what).toUtf8());
    }

    // A parameter naming an account: normalised, and empty when it is no
    // valid account name.
    QString userParam(const QUrlQuery &params, const QString &name)
    {
        // The name is normalised before it is checked, so it is judged in the form it is stored
        // under; an invalid name comes back empty, and callers treat empty as a refusal.
        const QString user = normalisedUser(param(params, name));
        return isValidUserName(user) ? user : QString();
    }

    int kindOf(const QUrlQuery &params, bool &valid)
    {
        // A missing or non-numeric "kind" makes toInt set valid to false; a number such as 3
        // parses but is still refused by the next line.
        const int kind = param(params, u"kind"_s).toInt(&valid);
        valid = valid && (kind == 1 || kind == 2 || kind == 6);
        // The kind is returned even when it is invalid, so callers must test valid before using
        // it.
        return kind;
    }

    HttpResponse addUser(const QUrlQuery &params, Services &s)
    {
        const QString name = userParam(params, u"name"_s);
        const QString password = param(params, u"password"_s);
        // The password is checked for presence, not for content: "password=" with nothing after it
        // is accepted, while a missing parameter is refused.
        if (name.isEmpty() || !params.hasQueryItem(u"password"_s))
            return bad(u"need a valid account name (letters a-z, digits, \".\", \"_\", \"-\") "
                       u"and a password"_s);
        const QByteArray hash = PasswordHash::hash(passwordBytes(password), s.config.hashCost);
        // The chain stops at the first step that fails: an empty hash skips the store, and the
        // list stamps are initialised only after putUser succeeds; any failed step answers 500.
        return !hash.isEmpty() && s.store.putUser(name, hash)
                && s.content.initialiseListStamps(name)
            ? ok()
            : notStored(u"the account"_s);
    }

    // The two ends of a friendship: existing users, not the same one.
    std::optional<std::pair<QString, QString>> friendPair(const QUrlQuery &params, Store &store)
    {
        const QString a = userParam(params, u"a"_s), b = userParam(params, u"b"_s);
        // Checking a alone for emptiness is enough to refuse a == b when both are empty; otherwise
        // each end must be an existing account and the two must differ.
        if (a.isEmpty() || a == b || !store.userExists(a) || !store.userExists(b))
            return std::nullopt;
        return std::pair { a, b };
    }

    HttpResponse addFriendship(const QUrlQuery &params, Services &s)
    {
        const auto pair = friendPair(params, s.store);
        if (!pair)
            return bad(u"need two existing users a and b"_s);
        // Named references, not a structured binding: the lambdas below use them.
        const auto &a = pair->first;
        const auto &b = pair->second;
        const QString group = param(params, u"group"_s).trimmed();
        Store &store = s.store;
        bool changed = false, grouped = false;
        // Both directions and the grouping are written inside store.write; the lambda always
        // returns true, so only write's own result decides between 500 and success.
        const bool stored = store.write([&] {
            // The bitwise | calls both addFriend, even when the first already existed, so the
            // friendship is made mutual. For example, if a already lists b but b lacks a, the
            // first call returns nothing and the second a stamp, so changed is true.
            changed = store.addFriend(a, b).has_value() | store.addFriend(b, a).has_value();
            // Only a's roster gets the group, and only when a group was named; b's roster stays
            // ungrouped.
            grouped = !group.isEmpty() && store.addToRosterGroup(a, group, b);
            return true;
        });
        if (!stored)
            return notStored(u"the friendship"_s);
        // The pushes follow the write, so clients hear only of stored changes; "unchanged" means
        // no new friendship was made, even when a grouping was.
        if (changed)
            s.router.friendshipAdded(a, b);
        if (grouped)
            s.router.rosterGroupChanged(a, group, b, true);
        return ok(changed ? QString() : u"unchanged"_s);
    }

    HttpResponse endFriendship(const QUrlQuery &params, Services &s)
    {
        const auto pair = friendPair(params, s.store);
        if (!pair)
            return bad(u"need two existing users a and b"_s);
        // Named references, not a structured binding: the lambdas below use them.
        const auto &a = pair->first;
        const auto &b = pair->second;
        Store &store = s.store;
        bool changed = false;
        QList<std::pair<QString, RosterGroupRow>> ungrouped;
        const bool stored = store.write([&] {
            // As in addFriendship, the | makes both removals run, and changed is true when either
            // side had the other.
            changed = store.removeFriend(a, b).has_value() | store.removeFriend(b, a).has_value();
            // Each end loses the other from all of its roster groups, whether or not they were
            // friends. Every removed row is kept so that it can be pushed after the write.
            for (const auto &[owner, other] : { std::pair { a, b }, std::pair { b, a } })
                for (const auto &row : store.removeFromRosterGroups(owner, other))
                    ungrouped.append({ owner, row });
            return true;
        });
        if (!stored)
            return notStored(u"the end of the friendship"_s);
        // The group removals are pushed first, then the end of the friendship.
        for (const auto &[owner, row] : ungrouped)
            s.router.rosterGroupChanged(owner, row.group, row.user, false);
        if (changed)
            s.router.friendshipRemoved(a, b);
        return ok(changed ? QString() : u"unchanged"_s);
    }

    HttpResponse addGroup(const QUrlQuery &params, Services &s)
    {
        bool valid = false;
        const int kind = kindOf(params, valid);
        // News groups (kind 6) belong to the service and are stored with an empty owner; any
        // "user" parameter is ignored for them.
        const QString owner = kind == 6 ? QString() : userParam(params, u"user"_s);
        const QString name = param(params, u"name"_s).trimmed();
        QString parent = param(params, u"parent"_s).trimmed();
        if (parent.isEmpty())
            parent = u"0"_s;
        // The owner's existence is checked only for kinds 1 and 2, since kind 6 has no owner.
        if (!valid || name.isEmpty() || (kind != 6 && !s.store.userExists(owner)))
            return bad(u"need kind 1, 2 or 6, a name and (kinds 1, 2) an existing user"_s);
        const auto added
            = s.store.addGroup(owner, kind, parent, name, param(params, u"enName"_s).trimmed());
        if (!added)
            return notStored(u"the group"_s);
        // Only a user's group list is pushed, with the stamp the new row carries; a new news group
        // is pushed to no one here.
        if (kind != 6)
            s.router.groupListChanged(owner, Store::kindList(kind), added->stamp);
        // The answer carries the new group's id, e.g. "ok 17", which rename-group and delete-group
        // take as "id".
        return ok(QString::number(added->id));
    }

    // The live group a rename or a deletion names (kind 6 groups belong to
    // nobody), or the answer that refuses the request.
    struct NamedGroup
    {
        QString owner;
        int kind = 0;
        qint64 id = 0;
        std::optional<HttpResponse> refusal;
    };

    NamedGroup namedGroup(const QUrlQuery &params, Store &store)
    {
        NamedGroup group;
        bool valid = false, idOk = false;
        group.kind = kindOf(params, valid);
        group.owner = group.kind == 6 ? QString() : userParam(params, u"user"_s);
        group.id = param(params, u"id"_s).toLongLong(&idOk);
        // Unlike addGroup, an unknown user is not refused here: he has no live groups, so the
        // request ends as "no such group".
        if (!valid || !idOk || (group.kind != 6 && group.owner.isEmpty())) {
            group.refusal = bad(u"need kind, id and (kinds 1, 2) a user"_s);
            return group;
        }
        // Only live groups (since -1) are searched, so an id that is tombstoned, belongs to
        // another owner or is of another kind is refused before the store is asked to change it.
        const auto live = store.groups(group.owner, group.kind, -1);
        if (std::none_of(
                live.begin(), live.end(), [&group](const GroupRow &g) { return g.id == group.id; }))
            group.refusal = bad(u"no such group"_s);
        return group;
    }

    // The owner's clients hear that his group list changed.
    void announceGroupList(Services &s, const NamedGroup &group)
    {
        if (group.kind == 6)
            return;
        const QString list = Store::kindList(group.kind);
        // The stamp is read back after the change, so the push carries the raised value that a
        // client then syncs from.
        s.router.groupListChanged(group.owner, list, s.store.listStamp(group.owner, list));
    }

    HttpResponse renameGroup(const QUrlQuery &params, Services &s)
    {
        const NamedGroup group = namedGroup(params, s.store);
        if (group.refusal)
            return *group.refusal;
        const QString name = param(params, u"name"_s).trimmed();
        if (name.isEmpty())
            return bad(u"need a name"_s);
        if (!s.store.renameGroup(group.owner, group.kind, group.id, name))
            return notStored(u"the new name"_s);
        announceGroupList(s, group);
        return ok();
    }

    HttpResponse deleteGroup(const QUrlQuery &params, Services &s)
    {
        const NamedGroup group = namedGroup(params, s.store);
        if (group.refusal)
            return *group.refusal;
        if (!s.store.deleteGroup(group.owner, group.kind, group.id))
            return notStored(u"the deletion"_s);
        announceGroupList(s, group);
        return ok();
    }

    HttpResponse setProfile(const QUrlQuery &params, Services &s)
    {
        const QString user = userParam(params, u"user"_s);
        // An invalid name skips the lookup and falls into the same "no such user" answer as an
        // unknown one.
        const auto account = user.isEmpty() ? std::nullopt : s.store.user(user);
        if (!account)
            return bad(u"no such user"_s);
        // A field left out keeps its stored value, while a field given empty clears it:
        // "user=x&nickName=" empties the nick name and keeps the full name.
        const QString nick
            = params.hasQueryItem(u"nickName"_s) ? param(params, u"nickName"_s) : account->nickName;
        const QString full
            = params.hasQueryItem(u"name"_s) ? param(params, u"name"_s) : account->fullName;
        if (!s.store.setProfile(user, nick, full))
            return notStored(u"the profile"_s);
        // The push is sent after every successful store, even when neither value changed.
        s.router.profileChanged(user);
        return ok();
    }

    // A constexpr table of string views and function pointers: it lives for the whole program, so
    // the span returned below stays valid.
    constexpr AdminCommand commands[] = {
        { u"user", addUser },
        { u"friend", addFriendship },
        { u"unfriend", endFriendship },
        { u"group", addGroup },
        { u"rename-group", renameGroup },
        { u"delete-group", deleteGroup },
        { u"profile", setProfile },
    };

} // namespace

std::span<const AdminCommand> accountAdminCommands()
{
    return commands;
}

} // namespace devserver
