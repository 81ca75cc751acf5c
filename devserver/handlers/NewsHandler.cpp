// Recommended news: the recommendation itself, comments on it, and the
// subscription to comment notices.
#include "core/Services.h"
#include "core/Xml.h"
#include "handlers/ContentActions.h"
#include "handlers/Delivery.h"
#include "handlers/Dispatcher.h"
#include "handlers/ItemFields.h"
#include "store/ContentStore.h"
#include "stream/ClientSession.h"

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    // One cap for every address field, so a recommendation and a comment on it accept the same
    // address length before it is normalised.
    constexpr int MaxAddressChars = 4096;

    // Stores a recommendation owned by the requester and replies with its new id and the
    // normalised address, giving the stored timestamp in both timestamp pairs of the reply.
    void addNews(IqRequest &request)
    {
        QString why;
        // Each entry gives a field name and its greatest length. When reading fails, `why` holds
        // the reason that goes back with bad-request.
        const auto fields = ItemFields::read(request.query,
            { { u"newsId"_s, 20 }, { u"groupId"_s, 20 }, { u"status"_s, 8 }, { u"srcJid"_s, 256 },
                { u"newsName"_s, 1024, true }, { u"newsDesc"_s, 4096 },
                { u"newsURL"_s, MaxAddressChars, true } },
            &why);
        if (!fields)
            return request.error(u"bad-request"_s, why);
        ItemRow row;
        row.owner = request.user();
        row.kind = 6;
        // The address is normalised before the checks below, so they test the form that is stored
        // and echoed back.
        row.url = normalisedAddress(fields->text(u"newsURL"_s));
        row.name = fields->userText(u"newsName"_s).trimmed();
        row.desc = fields->userText(u"newsDesc"_s);
        row.groupId = fields->text(u"groupId"_s).trimmed();
        row.srcJid = fields->text(u"srcJid"_s).trimmed();
        row.isPrivate = u"0"_s; // recommendations are public by nature
        // A missing group becomes group "0", so a recommendation without groupId still passes the
        // number check.
        if (row.groupId.isEmpty())
            row.groupId = u"0"_s;
        if (!isNumberText(row.groupId))
            return request.error(u"bad-request"_s, u"the group id is not a number"_s);
        if (row.url.isEmpty() || row.url.endsWith(u"://"_s) || row.name.isEmpty())
            return request.error(
                u"bad-request"_s, u"a recommendation needs a name and an address"_s);
        const WriteResult stored = request.services.content.addItem(row);
        // A duplicate gets the client's own 409 text instead of a stanza condition. It is tested
        // before stored(), so it is never reported as internal-server-error.
        if (stored.outcome == WriteResult::Exists)
            return request.errorText(u"409"_s, u"have exists."_s);
        if (!stored.stored())
            return request.error(u"internal-server-error"_s, u"the item was not stored"_s);
        const QString stamp = QString::number(stored.stamp);
        request.result(u"<item>"_s + textElement(u"newsId"_s, QString::number(stored.id))
                + textElement(u"newsURL"_s, row.url) + u"</item>"_s,
            { u"timestamp"_s, stamp }, { u"timestamp"_s, stamp });
    }

    // Answers only type add. Any other type returns without a reply from here.
    void addComment(IqRequest &request)
    {
        if (request.type() != u"add"_s)
            return;
        QString why;
        // Content may be twice MaxCommentChars when read. The exact limit is applied after
        // userText and trimming below.
        const auto fields = ItemFields::read(request.query,
            { { u"commentId"_s, 20 }, { u"url"_s, MaxAddressChars, true }, { u"destJid"_s, 256 },
                { u"content"_s, MaxCommentChars * 2, true } },
            &why);
        if (!fields)
            return request.error(u"bad-request"_s, why);
        // destJid is optional. When it is given it must be the requester's own jid.
        if (fields->has(u"destJid"_s)
            && !isOwnJid(request.services, request.user(), fields->text(u"destJid"_s)))
            return request.error(u"forbidden"_s, u"comments are written in one's own name"_s);
        const QString url = normalisedAddress(fields->text(u"url"_s));
        const QString content = fields->userText(u"content"_s).trimmed();
        // Length is counted after trimming, so surrounding spaces don't count: a comment of
        // exactly MaxCommentChars letters padded with spaces is accepted.
        if (content.isEmpty() || content.size() > MaxCommentChars)
            return request.error(u"bad-request"_s,
                u"a comment holds 1 to "_s + QString::number(MaxCommentChars) + u" characters"_s);
        // NotFound means the address has no recommendation. It is answered as item-not-found
        // before the general failure test.
        const WriteResult stored = postNewsComment(request.services, request.user(), url, content);
        if (stored.outcome == WriteResult::NotFound)
            return request.error(u"item-not-found"_s, u"nobody recommended this address"_s);
        if (!stored.stored())
            return request.error(u"internal-server-error"_s, u"the comment was not stored"_s);
        request.result(u"<item>"_s + textElement(u"commentId"_s, QString::number(stored.id))
            + textElement(u"url"_s, url) + u"</item>"_s);
    }

    // Type add subscribes the requester to comment notices for an address and type remove ends it;
    // other types are ignored.
    void handleView(IqRequest &request)
    {
        const bool add = request.type() == u"add"_s;
        if (!add && request.type() != u"remove"_s)
            return;
        QString why;
        const auto fields = ItemFields::read(request.query,
            { { u"destJid"_s, 256, true }, { u"url"_s, MaxAddressChars, true },
                { u"name"_s, 1024 } },
            &why);
        if (!fields)
            return request.error(u"bad-request"_s, why);
        if (!isOwnJid(request.services, request.user(), fields->text(u"destJid"_s)))
            return request.error(u"forbidden"_s, u"one subscribes for oneself only"_s);
        const QString url = normalisedAddress(fields->text(u"url"_s));
        if (url.isEmpty())
            return request.error(u"bad-request"_s, u"no address"_s);
        ContentStore &content = request.services.content;
        // Only a new subscription takes the optional name; unsubscribing needs just the user and
        // the address.
        const bool ok = add ? content.subscribe(request.user(), url, fields->userText(u"name"_s))
                            : content.unsubscribe(request.user(), url);
        if (!ok)
            return request.error(u"internal-server-error"_s, u"the subscription was not stored"_s);
        request.result(u"<item>"_s + textElement(u"url"_s, url) + u"</item>"_s);
    }

} // namespace

// Only newsUser filters by type here; the comment and view handlers check the type themselves.
void registerNewsHandlers(Dispatcher &dispatcher)
{
    dispatcher.registerHandler(u"jabber:iq:newsUser"_s, [](IqRequest &request) {
        if (request.type() == u"add"_s)
            addNews(request);
    });
    dispatcher.registerHandler(u"jabber:iq:newsComment"_s, addComment);
    dispatcher.registerHandler(u"jabber:iq:newsUserView"_s, handleView);
}

} // namespace devserver
