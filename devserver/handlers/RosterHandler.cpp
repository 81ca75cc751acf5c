// The roster, the roster groups and the profiles of friends.
#include "core/Config.h"
#include "core/Services.h"
#include "core/Xml.h"
#include "handlers/ContentActions.h"
#include "handlers/Dispatcher.h"
#include "handlers/Profile.h"
#include "handlers/Router.h"
#include "store/Store.h"
#include "stream/ClientSession.h"

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    // Turns the client's timestamp into a lower bound. Missing, unreadable, zero or negative text
    // gives 0: " 42 " gives 42 and "abc" gives 0.
    qint64 sinceStamp(const QString &text)
    {
        bool ok = false;
        const qint64 value = text.trimmed().toLongLong(&ok);
        return ok && value > 0 ? value : 0;
    }

    // A deletion is written as a self-closed item with subscription remove; any other action is
    // written as a full item carrying the friend's profile.
    QString rosterItem(Services &services, const FriendRow &row, const QString &action)
    {
        const QString jid = services.router.bareJid(row.user);
        const QString stamp = QString::number(row.stamp);
        if (action == u"del"_s)
            return startTag(u"item"_s,
                { u"jid"_s, jid, u"subscription"_s, u"remove"_s, u"timestamp"_s, stamp,
                    u"actionTime"_s, stamp, u"action"_s, action },
                true);
        // If the friend's account can't be read, a row built from his user name is used, so the
        // item still carries a profile with default fields.
        const auto account = services.store.user(row.user);
        return startTag(u"item"_s,
                   { u"name"_s, row.name, u"subscription"_s, u"both"_s, u"jid"_s, jid,
                       u"timestamp"_s, stamp, u"actionTime"_s, stamp, u"action"_s, action })
            + profileElements(account.value_or(UserRow { row.user, {}, row.user, {} }))
            + u"</item>"_s;
    }

    void handleRoster(IqRequest &request)
    {
        Services &services = request.services;
        const QString type = request.type();
        if (type != u"get"_s && type != u"sync"_s)
            return;
        const bool sync = type == u"sync"_s;
        // Type get passes -1 and lists every friend; sync passes the client's timestamp.
        const qint64 since = sync ? sinceStamp(request.iq.attr(u"timestamp"_s)) : -1;
        QString items;
        for (const FriendRow &row : services.store.roster(request.user(), since)) {
            if (!sync)
                items += rosterItem(services, row, u"add"_s);
            else if (row.deleted)
                items += row.created > since ? QString() : rosterItem(services, row, u"del"_s);
            else
                items += rosterItem(services, row, row.created > since ? u"add"_s : u"set"_s);
        }
        // The reply carries the current roster list stamp for the client to use as the timestamp
        // of a later sync.
        const QString stamp
            = QString::number(services.store.listStamp(request.user(), Lists::Roster));
        request.result(items, { u"timestamp"_s, stamp }, { u"timestamp"_s, stamp });
    }

    void handleRosterGroups(IqRequest &request)
    {
        Services &services = request.services;
        const QString type = request.type();
        if (type != u"get"_s && type != u"sync"_s)
            return;
        const bool sync = type == u"sync"_s;
        const qint64 since = sync ? sinceStamp(request.iq.attr(u"timestamp"_s)) : -1;
        QString items;
        for (const RosterGroupRow &row : services.store.rosterGroups(request.user(), since)) {
            // Deleted groups are skipped on get, and on sync when created after since. A group the
            // client knew before its deletion goes out with action del.
            if (row.deleted && (!sync || row.created > since))
                continue;
            items += startTag(u"item"_s,
                         { u"actionTime"_s, QString::number(row.stamp), u"action"_s,
                             row.deleted ? u"del"_s : u"add"_s })
                + textElement(u"group"_s, row.group)
                + textElement(u"jid"_s, services.router.bareJid(row.user)) + u"</item>"_s;
        }
        const QString stamp
            = QString::number(services.store.listStamp(request.user(), Lists::RosterGroup));
        request.result(items, { u"timestamp"_s, stamp }, { u"timestamp"_s, stamp });
    }

    void handleUserInfo(IqRequest &request)
    {
        Services &services = request.services;
        if (request.type() != u"get"_s)
            return;
        QString items;
        // Each item asks for one profile. A single jid of another domain or of a non-friend fails
        // the whole request with forbidden.
        for (const Element *item : request.query.childrenNamed(u"item"_s)) {
            const QString destJid = item->childText(u"destJid"_s).trimmed();
            const Jid jid = parseJid(destJid);
            // The requester may always read his own profile, and own is also passed to
            // accountContentValues.
            const bool own = jid.user == request.user();
            if (jid.domain != services.config.domain
                || (!own && !services.store.areFriends(request.user(), jid.user)))
                return request.error(u"forbidden"_s); // profiles are for friends only
            const auto account = services.store.user(jid.user);
            if (!account)
                return request.error(u"item-not-found"_s);
            items += startTag(u"item"_s, { u"destJid"_s, services.router.bareJid(jid.user) })
                + profileElements(*account, accountContentValues(services, jid.user, own))
                + u"</item>"_s;
        }
        // The list is empty only when the query has no item children, and that is answered with
        // bad-request.
        if (items.isEmpty())
            return request.error(u"bad-request"_s);
        request.result(items);
    }

} // namespace

void registerRosterHandlers(Dispatcher &dispatcher)
{
    dispatcher.registerHandler(u"jabber:iq:roster"_s, handleRoster);
    dispatcher.registerHandler(u"jabber:iq:rosterGroup"_s, handleRosterGroups);
    dispatcher.registerHandler(u"jabber:iq:userInfo"_s, handleUserInfo);
}

} // namespace devserver
