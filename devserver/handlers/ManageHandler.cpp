// The module list: list timestamps and account properties, asked for right
// after sign-in; with an item naming a person, that person's nickname.
#include "core/Services.h"
#include "core/Xml.h"
#include "handlers/ContentActions.h"
#include "handlers/Delivery.h"
#include "handlers/Dispatcher.h"
#include "handlers/Profile.h"
#include "handlers/Router.h"
#include "store/ContentStore.h"
#include "store/Store.h"
#include "stream/ClientSession.h"

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    // The windows that show a note or a message ask who wrote it: anyone who
    // can write to a user may be named, so the nickname is no secret.
    void answerNickname(IqRequest &request, const Element &item)
    {
        const QString jid = item.childText(u"jid"_s).trimmed();
        const QString user = userOfJid(request.services, jid);
        const auto account = user.isEmpty() ? std::nullopt : request.services.store.user(user);
        if (!account)
            return request.error(u"item-not-found"_s, u"no such user"_s);
        request.result(u"<item>"_s + textElement(u"jid"_s, request.services.router.bareJid(user))
            + textElement(u"nickName"_s, account->nickName) + u"</item>"_s);
    }

} // namespace

void registerManageHandler(Dispatcher &dispatcher)
{
    dispatcher.registerHandler(u"jabber:iq:manage"_s, [](IqRequest &request) {
        if (request.type() != u"get"_s)
            return;
        if (const Element *item = request.query.child(u"item"_s); item && item->child(u"jid"_s))
            return answerNickname(request, *item);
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
