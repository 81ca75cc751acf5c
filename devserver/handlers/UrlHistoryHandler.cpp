// The server's copy of the addresses typed into the user's browser.
#include "core/Services.h"
#include "core/Xml.h"
#include "handlers/Dispatcher.h"
#include "store/Store.h"
#include "stream/ClientSession.h"

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    QString historyItem(qint64 id, const QString &url)
    {
        return u"<item>"_s + textElement(u"historyId"_s, QString::number(id))
            + textElement(u"url"_s, url) + u"</item>"_s;
    }

} // namespace

void registerUrlHistoryHandler(Dispatcher &dispatcher)
{
    dispatcher.registerHandler(u"jabber:iq:urlHistory"_s, [](IqRequest &request) {
        Store &store = request.services.store;
        const QString type = request.type();
        const Element *item = request.query.child(u"item"_s);
        if (type == u"get"_s) {
            QString items;
            for (const auto &row : store.urls(request.user()))
                items += historyItem(row.id, row.url);
            return request.result(items);
        }
        if (type == u"add"_s) {
            // Addresses are kept exactly as sent: a "%25" in an address is
            // part of the address.
            const QString url = item ? item->childText(u"url"_s).trimmed() : QString();
            if (url.isEmpty())
                return request.error(u"bad-request"_s);
            const auto id = store.addUrl(request.user(), url);
            if (!id)
                return request.error(u"internal-server-error"_s);
            return request.result(historyItem(*id, url));
        }
        if (type == u"remove"_s) {
            bool ok = false;
            const qint64 id = item ? item->childText(u"historyId"_s).trimmed().toLongLong(&ok) : 0;
            if (!ok)
                return request.error(u"bad-request"_s);
            // Removing an entry that is already gone leaves the history as asked.
            if (!store.removeUrl(request.user(), id))
                return request.error(u"internal-server-error"_s);
            return request.result(
                u"<item>"_s + textElement(u"historyId"_s, QString::number(id)) + u"</item>"_s);
        }
    });
}

} // namespace devserver
