/*
 * Stores news comments and messages through the ContentStore and pushes each one to its recipients
 * through the Router, as a headline message built here. A push that cannot be delivered or kept is
 * only logged, and the stored row and the returned result stay as they are. accountContentValues
 * gathers the per-list timestamps of an account and adds its SMS binding only for the owner.
 */
#include "handlers/ContentActions.h"

#include "core/Services.h"
#include "core/Xml.h"
#include "handlers/Delivery.h"
#include "handlers/Router.h"
#include "store/Store.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    QString headline(const QString &from, const QString &to, const QString &body)
    {
        // Opens the message and its body only; each caller appends its own x element and the
        // closing message tag.
        return startTag(u"message"_s, { u"type"_s, u"headline"_s, u"from"_s, from, u"to"_s, to })
            + textElement(u"body"_s, body);
    }

    QString commentPush(Services &services, const QString &subscriber, const CommentRow &comment,
        const QString &newsName)
    {
        return headline(newsCommentGatewayAddress(services), services.router.bareJid(subscriber),
                   comment.content)
            + startTag(u"x"_s, { u"xmlns"_s, u"jabber:x:newsComment"_s })
            + textElement(u"from"_s, services.router.bareJid(comment.author))
            + textElement(u"content"_s, comment.content) + textElement(u"newsURL"_s, comment.url)
            + textElement(u"newsName"_s, newsName)
            + textElement(u"timestamp"_s, QString::number(comment.created)) + u"</x></message>"_s;
    }

    QString messagePush(Services &services, const ReviewRow &review)
    {
        return headline(briefServiceAddress(services), services.router.bareJid(review.recipient),
                   review.content)
            + startTag(u"x"_s, { u"xmlns"_s, u"jabber:x:briefReview"_s }) + u"<item>"_s
            + textElement(u"reviewId"_s, QString::number(review.id))
            + textElement(u"parentId"_s, review.parentId)
            + textElement(u"from"_s, services.router.bareJid(review.author))
            + textElement(u"content"_s, review.content)
            + textElement(u"timestamp"_s, QString::number(review.created))
            + u"</item></x></message>"_s;
    }

    void logUndelivered(const QString &what, const QString &user)
    {
        QTextStream(stderr) << what << " for " << user
                            << " could not be kept; delivered to live connections only\n";
    }

} // namespace

WriteResult postNewsComment(
    Services &services, const QString &author, const QString &url, const QString &content)
{
    ContentStore &store = services.content;
    const auto news = store.news(url);
    // An address that was never recommended gives NotFound before anything is stored or pushed.
    if (!news)
        return { WriteResult::NotFound, 0, 0 };
    const WriteResult stored = store.addComment(url, author, content);
    // A failed store is returned as it is, and no subscriber hears of a comment that was not kept.
    if (!stored.stored())
        return stored;
    // The pushed row uses the stored id and the service's current time.
    const CommentRow saved { stored.id, url, author, content, Store::nowSeconds() };
    for (const QString &subscriber : store.subscribers(url)) {
        // The author is not told of his own comment, even when he subscribes to that address.
        if (subscriber == author)
            continue;
        if (!services.router.deliver(
                subscriber, commentPush(services, subscriber, saved, news->name)))
            logUndelivered(u"a news comment"_s, subscriber);
    }
    return stored;
}

bool mayLeaveMessage(Services &services, const QString &author, const QString &recipient)
{
    // Anyone may write to himself; otherwise the two accounts must be friends.
    return author == recipient || services.store.areFriends(author, recipient);
}

WriteResult leaveMessage(Services &services, const QString &author, const QString &recipient,
    const QString &parentId, const QString &content, bool keepOwnCopy)
{
    ContentStore &store = services.content;
    const WriteResult stored = store.addReview(author, recipient, parentId, content);
    if (!stored.stored())
        return stored;
    // The author's own copy is a second row with himself as recipient, made only for a message to
    // someone else. If it fails, a default WriteResult is returned and nothing is pushed, while
    // the first row stays stored.
    if (keepOwnCopy && recipient != author
        && !store.addReview(author, author, parentId, content).stored())
        return {};
    // A message to oneself is stored but not pushed.
    if (recipient != author) {
        const ReviewRow review { stored.id, author, recipient, parentId, content,
            Store::nowSeconds() };
        if (!services.router.deliver(recipient, messagePush(services, review)))
            logUndelivered(u"a message"_s, recipient);
    }
    return stored;
}

QHash<QString, QString> accountContentValues(Services &services, const QString &user, bool own)
{
    ContentStore &content = services.content;
    QHash<QString, QString> values;
    for (const QString &list :
        { ContentLists::BriefItems, ContentLists::WwwItems, ContentLists::NewsItems,
            ContentLists::Notes, ContentLists::Events, ContentLists::SmsRegister })
        values.insert(list, QString::number(content.listStamp(user, list)));
    // Another account's view gets only the list timestamps, without the SMS binding or the phone
    // number.
    if (!own)
        return values;
    const auto binding = content.binding(user);
    // The account counts as bound only when a binding exists and its status is "1". Otherwise
    // isSMS is "0" and handset is empty.
    const bool bound = binding && binding->status == u"1"_s;
    values.insert(u"isSMS"_s, bound ? u"1"_s : u"0"_s);
    values.insert(u"handset"_s, bound ? binding->mobile : QString());
    return values;
}

} // namespace devserver
