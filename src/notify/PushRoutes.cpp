/*
 * Builds the push subscription for a message namespace. Its position in Routes gives its order,
 * and its fixed check is combined with the caller's optional accepts. A namespace not in Routes
 * gets no order from here, and at most the caller's check.
 */
#include "notify/PushRoutes.h"

#include "foundation/ServiceConfig.h"

namespace pintaro {

namespace {

    bool Always(const TStanza &, const QString &)
    {
        return true;
    }

    // A message left on the service for the user, not his own copy.
    bool LeftForUser(const TStanza &message, const QString &ownJid)
    {
        return SentBy(message, Service().BriefService) && message.ChildText(u"from") != ownJid;
    }

    bool DueFromEventService(const TStanza &message, const QString &)
    {
        // Besides coming from the event service, a due reminder needs body and eventId children
        // that are not blank; either missing or all whitespace drops it.
        return SentBy(message, Service().EventService)
            && !message.ChildText(u"body").trimmed().isEmpty()
            && !message.ChildText(u"eventId").trimmed().isEmpty();
    }

    bool FromCommentGateway(const TStanza &message, const QString &)
    {
        return message.AttributeOf(u"message", u"type") == u"headline"
            && SentBy(message, Service().NewsCommentGateway);
    }

    struct Route
    {
        QStringView Namespace;
        bool (*Accepts)(const TStanza &message, const QString &ownJid);
    };

    // In the order they are tried.
    constexpr Route Routes[] = {
        { push::Note, Always },
        { push::LeftMessage, LeftForUser },
        { push::WwwItem, SourceNotSelf },
        { push::BriefItem, SourceNotSelf },
        { push::Picture, Always },
        { push::Reminder, SourceNotSelf },
        { push::DueReminder, DueFromEventService },
        { push::NewsComment, FromCommentGateway },
    };

} // namespace

TPushSubscription MessageRoute(QStringView ns, std::function<void(const TStanza &)> handler,
    std::function<bool(const TStanza &)> accepts)
{
    TPushSubscription subscription;
    subscription.Kind = PushKind::Message;
    subscription.Namespace = ns.toString();
    subscription.Handler = std::move(handler);
    for (int i = 0; i < int(std::size(Routes)); ++i) {
        if (Routes[i].Namespace != ns)
            continue;
        // Order counts from 1 in the order of Routes, so Note gets 1 and NewsComment gets 8.
        subscription.Order = i + 1;
        subscription.Accepts = [check = Routes[i].Accepts, accepts = std::move(accepts)](
                                   const TStanza &message, const QString &ownJid) {
            // The route's own check runs first; the caller's accepts can only narrow it, and an
            // empty accepts adds nothing.
            return check(message, ownJid) && (!accepts || accepts(message));
        };
        return subscription;
    }
    // Without accepts, Accepts stays as TPushSubscription leaves it.
    if (accepts)
        subscription.Accepts = [accepts = std::move(accepts)](const TStanza &message,
                                   const QString &) { return accepts(message); };
    return subscription;
}

} // namespace pintaro
