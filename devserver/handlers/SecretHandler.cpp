// Secrets a signed-in client asks for over its stream: a single-use token
// that signs the browser in to the web pages, and the key that proves a
// picture upload comes from the client of a live session.
#include "core/Xml.h"
#include "handlers/Dispatcher.h"
#include "store/Store.h"
#include "stream/ClientSession.h"

using namespace Qt::StringLiterals;

namespace devserver {

void registerSecretHandlers(Dispatcher &dispatcher)
{
    dispatcher.registerHandler(u"pintaro:iq:webToken"_s, [](IqRequest &request) {
        if (request.type() != u"get"_s)
            return request.error(u"bad-request"_s);
        const QString token = request.session.issueWebToken(Store::nowSeconds());
        request.result(textElement(u"token"_s, token)
            + textElement(u"expires"_s, QString::number(ClientSession::WebTokenSeconds)));
    });
    dispatcher.registerHandler(u"pintaro:iq:uploadKey"_s, [](IqRequest &request) {
        if (request.type() != u"get"_s)
            return request.error(u"bad-request"_s);
        request.result(textElement(u"key"_s, request.session.uploadKey()));
    });
}

} // namespace devserver
