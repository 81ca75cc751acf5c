// The module list: list timestamps and account properties, asked for right
// after sign-in.
#include "ClientSession.h"
#include "Dispatcher.h"
#include "Profile.h"
#include "Services.h"
#include "Store.h"

using namespace Qt::StringLiterals;

namespace devserver {

void registerManageHandler(Dispatcher &dispatcher)
{
    dispatcher.registerHandler(u"jabber:iq:manage"_s, [](IqRequest &request) {
        if (request.type() != u"get"_s)
            return;
        const auto account = request.services.store.user(request.user());
        if (!account)
            return request.error(u"item-not-found"_s);
        request.result(moduleListElements(request.services.store, *account));
        // The client now knows its lists: friends' presences can follow.
        request.session.markHasLists();
    });
}

} // namespace devserver
