// Collected pages (briefs) and navigation sites (www): add one, fetch all,
// count them. A favorites upload sends its items under the batch
// namespaces, one item per request, and the last under the single one.
#include "core/Services.h"
#include "core/Xml.h"
#include "handlers/Delivery.h"
#include "handlers/Dispatcher.h"
#include "handlers/ItemFields.h"
#include "handlers/Router.h"
#include "store/ContentStore.h"
#include "stream/ClientSession.h"

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    // Limits passed to ItemFields::read through addFields.
    constexpr int MaxAddressChars = 4096;
    constexpr int MaxNameChars = 1024;
    constexpr int MaxDescChars = 4096;

    // The element names of one kind of item.
    struct ItemNames
    {
        // 1 for briefs and 2 for www, the kind numbers the group handlers also use.
        int kind;
        QString id, name, url, desc;
    };

    const ItemNames BriefNames { 1, u"briefId"_s, u"briefName"_s, u"briefURL"_s, u"briefDesc"_s };
    const ItemNames WwwNames { 2, u"wwwId"_s, u"wwwName"_s, u"wwwURL"_s, u"wwwDesc"_s };

    // Only the name and address are required; the id field is accepted within 20 characters, and
    // private is at most one character, which addItem then requires to be 0 or 1.
    QList<FieldSpec> addFields(const ItemNames &n)
    {
        return { { n.id, 20 }, { u"srcJid"_s, 256 }, { u"groupId"_s, 20 }, { u"groupName"_s, 256 },
            { u"private"_s, 1 }, { n.name, MaxNameChars, true }, { n.desc, MaxDescChars },
            { n.url, MaxAddressChars, true } };
    }

    // The same item shape answers an add and fills a full fetch.
    QString itemElement(const ItemNames &n, const ItemRow &row)
    {
        QString out;
        out.reserve(256 + row.name.size() + row.url.size() + row.desc.size());
        out += u"<item>"_s;
        out += textElement(n.id, QString::number(row.id));
        out += textElement(u"groupId"_s, row.groupId);
        out += textElement(u"groupName"_s, row.groupName);
        out += textElement(u"private"_s, row.isPrivate);
        out += textElement(n.name, row.name);
        out += textElement(n.desc, row.desc);
        out += textElement(n.url, row.url);
        out += textElement(u"srcJid"_s, row.srcJid);
        out += u"</item>"_s;
        return out;
    }

    // Checks and stores one item; answers the request.
    void addItem(IqRequest &request, const ItemNames &n)
    {
        QString why;
        const auto fields = ItemFields::read(request.query, addFields(n), &why);
        if (!fields)
            return request.error(u"bad-request"_s, why);
        ItemRow row;
        row.owner = request.user();
        row.kind = n.kind;
        // The address is normalised from the raw text; name, description and group name are user
        // text, with '%25' read back as '%'.
        row.url = normalisedAddress(fields->text(n.url));
        row.name = fields->userText(n.name).trimmed();
        row.desc = fields->userText(n.desc);
        row.groupId = fields->text(u"groupId"_s).trimmed();
        row.groupName = fields->userText(u"groupName"_s).trimmed();
        row.srcJid = fields->text(u"srcJid"_s).trimmed();
        // A missing private field makes the item private; a present but empty one fails the check
        // below.
        row.isPrivate = fields->has(u"private"_s) ? fields->text(u"private"_s) : u"1"_s;
        // No group id means group '0'.
        if (row.groupId.isEmpty())
            row.groupId = u"0"_s;
        if (!isNumberText(row.groupId))
            return request.error(u"bad-request"_s, u"the group id is not a number"_s);
        if (row.isPrivate != u"0"_s && row.isPrivate != u"1"_s)
            return request.error(u"bad-request"_s, u"private is \"0\" or \"1\""_s);
        if (row.url.isEmpty() || row.url.endsWith(u"://"_s))
            return request.error(u"bad-request"_s, u"the item has no address"_s);

        const WriteResult stored = request.services.content.addItem(row);
        // A duplicate gets the exact code and text the client compares, through errorText.
        if (stored.outcome == WriteResult::Exists)
            return request.errorText(u"409"_s, u"have exists."_s);
        if (!stored.stored())
            return request.error(u"internal-server-error"_s, u"the item was not stored"_s);
        // The answer echoes the stored item with its new id, and the write's stamp on both the
        // query and the iq.
        row.id = stored.id;
        const QString stamp = QString::number(stored.stamp);
        request.result(itemElement(n, row), { u"timestamp"_s, stamp }, { u"timestamp"_s, stamp });
    }

    void fetchAll(IqRequest &request, const ItemNames &n)
    {
        ContentStore &content = request.services.content;
        // Every item of the kind in one reply, stamped with the list's stamp.
        const QList<ItemRow> rows = content.items(request.user(), n.kind);
        QString items;
        items.reserve(rows.size() * 256);
        for (const ItemRow &row : rows)
            items += itemElement(n, row);
        const QString stamp
            = QString::number(content.listStamp(request.user(), ContentStore::itemList(n.kind)));
        request.result(items, { u"timestamp"_s, stamp }, { u"timestamp"_s, stamp });
    }

    void handleItems(IqRequest &request, const ItemNames &names)
    {
        // Any other type returns unanswered, and the dispatcher replies bad-request.
        if (request.type() == u"add"_s)
            return addItem(request, names);
        if (request.type() == u"get"_s)
            return fetchAll(request, names);
    }

    void handleSum(IqRequest &request, int kind)
    {
        // Only get is served; any other type is left to the dispatcher's bad-request.
        if (request.type() != u"get"_s)
            return;
        QString why;
        const auto fields = ItemFields::read(request.query, { { u"destJid"_s, 256, true } }, &why);
        if (!fields)
            return request.error(u"bad-request"_s, why);
        // An empty destJid asks for one's own count, the only one given.
        QString destJid = fields->text(u"destJid"_s).trimmed();
        if (destJid.isEmpty())
            destJid = request.services.router.bareJid(request.user());
        // Another user's address, or any on another domain, is forbidden.
        if (!isOwnJid(request.services, request.user(), destJid))
            return request.error(u"forbidden"_s, u"counts are given for one's own items only"_s);
        // The count is of the signed-in user's items of this kind, reported under the destJid as
        // given.
        const int count = request.services.content.itemCount(request.user(), kind);
        request.result(u"<item>"_s + textElement(u"destJid"_s, destJid)
            + textElement(u"counts"_s, QString::number(count)) + u"</item>"_s);
    }

} // namespace

void registerItemHandlers(Dispatcher &dispatcher)
{
    // Single and batch namespaces of a kind share one handler, so every item of an upload is
    // checked and stored the same way.
    for (const QString &ns : { u"jabber:iq:briefUser"_s, u"jabber:iq:briefUserBatch"_s })
        dispatcher.registerHandler(ns, [](IqRequest &r) { handleItems(r, BriefNames); });
    for (const QString &ns : { u"jabber:iq:wwwUser"_s, u"jabber:iq:wwwUserBatch"_s })
        dispatcher.registerHandler(ns, [](IqRequest &r) { handleItems(r, WwwNames); });
    dispatcher.registerHandler(u"jabber:iq:briefUserSum"_s, [](IqRequest &r) { handleSum(r, 1); });
    dispatcher.registerHandler(u"jabber:iq:wwwUserSum"_s, [](IqRequest &r) { handleSum(r, 2); });
}

} // namespace devserver
