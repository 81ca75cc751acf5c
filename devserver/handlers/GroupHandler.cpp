// Brief, www and news group lists: full lists, changes since a timestamp,
// and new groups.
#include "core/Services.h"
#include "core/Xml.h"
#include "handlers/Dispatcher.h"
#include "handlers/Router.h"
#include "store/Store.h"
#include "stream/ClientSession.h"

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    // A deletion carries only the group id and stamp; add and set also carry name and parent, and
    // news groups (kind 6) their English name.
    QString groupItem(const GroupRow &g, int kind, const QString &action)
    {
        const QString stamp = QString::number(g.stamp);
        if (action == u"del"_s)
            return startTag(u"item"_s, { u"action"_s, action, u"timestamp"_s, stamp })
                + textElement(u"groupId"_s, QString::number(g.id)) + u"</item>"_s;
        QString out = startTag(u"item"_s, { u"action"_s, action, u"timestamp"_s, stamp })
            + textElement(u"groupId"_s, QString::number(g.id)) + textElement(u"groupName"_s, g.name)
            + textElement(u"groupParentId"_s, g.parentId);
        if (kind == 6)
            out += textElement(u"groupEnName"_s, g.enName);
        return out + u"</item>"_s;
    }

    // A sync timestamp the client sent; anything unreadable means "everything".
    qint64 sinceStamp(const QString &text)
    {
        // Example: ' 42 ' gives 42, while 'abc', '0' and '-5' give 0.
        bool ok = false;
        const qint64 value = text.trimmed().toLongLong(&ok);
        return ok && value > 0 ? value : 0;
    }

    // Kinds 1, 2 and 6 as registered below; news groups have no owner, so every user reads the
    // same list.
    void handleGroups(IqRequest &request, int kind)
    {
        Services &services = request.services;
        const QString owner = kind == 6 ? QString() : request.user();
        const QString list = Store::kindList(kind);
        const QString type = request.type();

        if (type == u"get"_s || type == u"sync"_s) {
            const bool sync = type == u"sync"_s;
            // A get passes -1 to the store and sends every row as an add; a sync passes its stamp
            // and sends each row by what the client has seen.
            const qint64 since = sync ? sinceStamp(request.iq.attr(u"timestamp"_s)) : -1;
            QString items;
            for (const GroupRow &g : services.store.groups(owner, kind, since)) {
                // In a sync, a group created after the stamp is new to the client: an add if
                // alive, nothing if already deleted; older groups come as set or del. Example:
                // since 100, a group created at 120 and deleted later is left out.
                if (!sync)
                    items += groupItem(g, kind, u"add"_s);
                else if (g.deleted)
                    items += g.created > since ? QString() : groupItem(g, kind, u"del"_s);
                else
                    items += groupItem(g, kind, g.created > since ? u"add"_s : u"set"_s);
            }
            const QString stamp = QString::number(services.store.listStamp(owner, list));
            return request.result(items, { u"timestamp"_s, stamp }, { u"timestamp"_s, stamp });
        }

        // Any other type returns unanswered, and the dispatcher then replies bad-request.
        if (type == u"add"_s) {
            if (kind == 6)
                return request.error(u"not-allowed"_s); // news groups are the service's own
            const Element *item = request.query.child(u"item"_s);
            const QString name
                = item ? decodePercent25(item->childText(u"groupName"_s)).trimmed() : QString();
            QString parent = item ? item->childText(u"groupParentId"_s).trimmed() : QString();
            // No parent means the top level, '0'.
            if (parent.isEmpty())
                parent = u"0"_s;
            // The parent only has to read as a whole number; it is stored as the text given.
            bool parentOk = false;
            parent.toLongLong(&parentOk);
            if (name.isEmpty() || !parentOk)
                return request.error(u"bad-request"_s);
            // Adding a name that already exists gives the existing group: the
            // client keeps one group per name anyway.
            for (const GroupRow &g : services.store.groups(owner, kind, -1))
                if (g.name == name)
                    return request.result(
                        groupItem(g, kind, u"add"_s), { u"timestamp"_s, QString::number(g.stamp) });
            const auto added = services.store.addGroup(owner, kind, parent, name);
            if (!added)
                return request.error(u"internal-server-error"_s);
            request.result(groupItem(*added, kind, u"add"_s),
                { u"timestamp"_s, QString::number(added->stamp) });
            // Other sessions hear of the new group; the requesting session, which already has the
            // answer, is passed along.
            services.router.groupListChanged(owner, list, added->stamp, &request.session);
            return;
        }
    }

} // namespace

void registerGroupHandlers(Dispatcher &dispatcher)
{
    dispatcher.registerHandler(
        u"jabber:iq:briefUserGroup"_s, [](IqRequest &r) { handleGroups(r, 1); });
    dispatcher.registerHandler(
        u"jabber:iq:wwwUserGroup"_s, [](IqRequest &r) { handleGroups(r, 2); });
    dispatcher.registerHandler(u"jabber:iq:newsGroup"_s, [](IqRequest &r) { handleGroups(r, 6); });
}

} // namespace devserver
