// The module list: list timestamps and account properties, asked for right
// after sign-in.
#include "ClientSession.h"
#include "ContentActions.h"
#include "ContentStore.h"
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
        // Accounts made before every list had a timestamp get theirs now.
        if (!request.services.content.initialiseListStamps(account->name))
            return request.error(
                u"internal-server-error"_s, u"the list timestamps were not stored"_s);
        request.result(moduleListElements(request.services.store, *account,
            accountContentValues(request.services, account->name, true)));
        // The client now knows its lists: friends' presences can follow.
        request.session.markHasLists();
    });
}

} // namespace devserver
