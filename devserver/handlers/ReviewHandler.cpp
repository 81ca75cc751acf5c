// Messages left for a user ("reviews"): the answer to a note or to another
// message. The client sends each answer twice, to the person and to itself.
#include "core/Services.h"
#include "core/Xml.h"
#include "handlers/ContentActions.h"
#include "handlers/Delivery.h"
#include "handlers/Dispatcher.h"
#include "handlers/ItemFields.h"
#include "store/Store.h"
#include "stream/ClientSession.h"

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    // Leaves a message for a friend: checks the sender, that the recipient exists and that the
    // requester may write to him, then stores it and replies with its id.
    void addReview(IqRequest &request)
    {
        QString why;
        const auto fields = ItemFields::read(request.query,
            { { u"reviewId"_s, 20 }, { u"destJid"_s, 256, true }, { u"srcJid"_s, 256 },
                { u"parentId"_s, 20 }, { u"content"_s, MaxMessageChars * 2, true },
                { u"ipFrom"_s, 64 } },
            &why);
        if (!fields)
            return request.error(u"bad-request"_s, why);
        Services &services = request.services;
        // srcJid is optional. When present it must be the requester's own jid.
        if (fields->has(u"srcJid"_s)
            && !isOwnJid(services, request.user(), fields->text(u"srcJid"_s)))
            return request.error(u"forbidden"_s, u"messages are left in one's own name"_s);
        const QString recipient = userOfJid(services, fields->text(u"destJid"_s));
        // An unreadable destJid and an unknown user both end in item-not-found.
        if (recipient.isEmpty() || !services.store.userExists(recipient))
            return request.error(u"item-not-found"_s, u"no such user"_s);
        // Permission is checked only after the recipient is known to exist, so an unknown user is
        // reported as not found rather than forbidden.
        if (!mayLeaveMessage(services, request.user(), recipient))
            return request.error(u"forbidden"_s, u"messages are left for friends only"_s);
        QString parentId = fields->text(u"parentId"_s).trimmed();
        // A message that answers nothing gets parent "0".
        if (parentId.isEmpty())
            parentId = u"0"_s;
        if (!isNumberText(parentId))
            return request.error(u"bad-request"_s, u"the parent id is not a number"_s);
        const QString content = fields->userText(u"content"_s);
        // The emptiness test ignores whitespace, but the length cap counts the untrimmed text;
        // reading allowed up to twice MaxMessageChars so this exact check decides.
        if (content.trimmed().isEmpty() || content.size() > MaxMessageChars)
            return request.error(u"bad-request"_s,
                u"a message holds 1 to "_s + QString::number(MaxMessageChars) + u" characters"_s);
        // The copy addressed to oneself is the sender's record of what he wrote.
        const WriteResult stored
            = leaveMessage(services, request.user(), recipient, parentId, content, false);
        if (!stored.stored())
            return request.error(u"internal-server-error"_s, u"the message was not stored"_s);
        request.result(
            u"<item>"_s + textElement(u"reviewId"_s, QString::number(stored.id)) + u"</item>"_s);
    }

} // namespace

void registerReviewHandler(Dispatcher &dispatcher)
{
    // Only type add is answered.
    dispatcher.registerHandler(u"jabber:iq:briefReview"_s, [](IqRequest &request) {
        if (request.type() == u"add"_s)
            addReview(request);
    });
}

} // namespace devserver
