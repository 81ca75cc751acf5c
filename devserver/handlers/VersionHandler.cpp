// The update check: the newest client version and where to download it.
#include "core/Config.h"
#include "core/Services.h"
#include "core/Xml.h"
#include "handlers/Dispatcher.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace devserver {

QString updateFileUrl(const Services &services)
{
    // With no update file configured, the url element goes out empty.
    if (services.config.updateFile.isEmpty())
        return {};
    // Only the file name of the configured path is used, so "/srv/files/client.exe" gives the base
    // URL plus "update/client.exe".
    return services.httpBaseUrl + u"update/"_s + QFileInfo(services.config.updateFile).fileName();
}

void registerVersionHandler(Dispatcher &dispatcher)
{
    dispatcher.registerHandler(u"jabber:iq:versionCtl"_s, [](IqRequest &request) {
        // Types other than "get" get no answer.
        if (request.type() != u"get"_s)
            return;
        const Element *item = request.query.child(u"item"_s);
        // The product defaults to "Pintaro" when the item or its type is missing or empty; the
        // version comes from the config whatever the product.
        const QString product = item && !item->childText(u"type"_s).isEmpty()
            ? item->childText(u"type"_s)
            : u"Pintaro"_s;
        request.result(u"<item>"_s + textElement(u"type"_s, product)
            + textElement(u"version"_s, request.services.config.latestVersion)
            + textElement(u"url"_s, updateFileUrl(request.services)) + u"</item>"_s);
    });
}

} // namespace devserver
