/*
 * Takes apart the service's replies for the favorites windows: the id of a newly created group,
 * the navigation-site count, and the items of an item-list reply. Each reader returns an empty,
 * zero or default value instead of failing. IsDecimalId is the one rule shared with the request
 * builders, which use it to decide whether a group id may be sent.
 */
#include "favorites/FavoritesRequests.h"
#include "foundation/StanzaText.h"
#include "session/StanzaItems.h"

#include <algorithm>

// The readers of the favorites windows' replies, apart from the requests so
// that they build without the session (the fuzz target takes them alone).

namespace pintaro {

using namespace Qt::StringLiterals;

bool IsDecimalId(const QString &text)
{
    if (text.isEmpty())
        return false;
    // QChar::isDigit also accepts non-ASCII digits, so the unicode() check is what keeps the
    // result to plain 0-9: "12" passes, but Arabic-Indic digits and "" do not.
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    return true;
}

QString CreatedGroupId(const TIqReply &reply)
{
    if (!reply.Ok())
        return {};
    const QString id = ChildTextIn(reply.Text, u"groupId").trimmed();
    // "0" is refused too, because "0" is the group id that stands for ungrouped elsewhere here.
    return IsDecimalId(id) && id != u"0"_s ? id : QString();
}

int NavigationCountOf(const TIqReply &reply)
{
    if (!reply.Ok())
        return 0;
    QString counts;
    // Each item overwrites counts, so the last item's value wins; with no item, counts stays
    // empty, toInt fails and the result is 0.
    ForEachElement(reply.Text, u"item"_s,
        [&counts](const QString &item) { counts = ChildTextIn(item, u"counts"); });
    bool ok = false;
    const int count = counts.trimmed().toInt(&ok);
    return ok ? count : 0;
}

std::vector<TExportItem> ReadExportItems(const QString &reply)
{
    const QString queryNamespace = AttributeIn(reply, u"query", u"xmlns");
    // The query namespace chooses the tag family: www tags under jabber:iq:wwwUser, brief tags
    // otherwise.
    const bool www = queryNamespace == u"jabber:iq:wwwUser"_s;
    const QString nameTag = www ? u"wwwName"_s : u"briefName"_s;
    const QString urlTag = www ? u"wwwURL"_s : u"briefURL"_s;
    const QString descTag = www ? u"wwwDesc"_s : u"briefDesc"_s;
    static const QStringList schemes = { u"http://"_s, u"ftp://"_s, u"file://"_s, u"https://"_s };
    std::vector<TExportItem> items;
    ForEachElement(reply, u"item"_s, [&](const QString &element) {
        TExportItem item;
        item.Name = ServiceText(ChildTextIn(element, nameTag));
        item.Url = ChildTextIn(element, urlTag);
        const bool hasScheme
            = std::any_of(schemes.begin(), schemes.end(), [&item](const QString &scheme) {
                  return item.Url.contains(scheme, Qt::CaseInsensitive);
              });
        if (!hasScheme)
            item.Url.prepend(u"http://"_s);
        item.Desc = ServiceText(ChildTextIn(element, descTag));
        item.Private = ChildTextIn(element, u"private");
        // An item with no group id gets "0", the ungrouped id.
        item.GroupId = ChildTextIn(element, u"groupId").trimmed();
        if (item.GroupId.isEmpty())
            item.GroupId = u"0"_s;
        items.push_back(std::move(item));
    });
    return items;
}

} // namespace pintaro
