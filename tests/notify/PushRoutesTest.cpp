#include "notify/PushRoutes.h"

#include "TestApp.h"
#include "foundation/ServiceConfig.h"
#include "link/PostData.h"

#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

TEST(PushRoutesTest, PushedMessagesReachOnlyTheRouteTheirSenderMayUse)
{
    testsupport::EnsureCoreApp();
    TPostDataList queue;
    TSessionHub hub(queue);
    QStringList routed;
    const auto record = [&](const char *what) {
        return [&routed, what](const TStanza &) { routed << QString::fromLatin1(what); };
    };
    hub.OwnJid = [] { return u"me@p"_s; };
    // Subscribed out of order: the order is the routes', not the calls'.
    hub.Subscribe(MessageRoute(push::BriefItem, record("brief")));
    hub.Subscribe({ PushKind::Message, u"jabber:x:custom"_s, {}, record("custom") });
    hub.Subscribe(MessageRoute(push::LeftMessage, record("reply")));
    hub.Subscribe(MessageRoute(push::DueReminder, record("due")));
    hub.Subscribe(MessageRoute(push::NewsComment, record("comment")));
    hub.Subscribe(MessageRoute(push::WwwItem, record("www")));
    hub.Subscribe(MessageRoute(push::Note, record("note")));
    hub.Subscribe(MessageRoute(push::Reminder, record("reminder")));
    // A subscription may narrow its route's check.
    hub.Subscribe(MessageRoute(push::Picture, record("picture"),
        [](const TStanza &message) { return !message.ChildText(u"content").isEmpty(); }));

    // Replies and due reminders as a sender puts them: the service's own
    // address, or a friend's as the service stamps it on what he sends.
    const auto reply = [](const QString &from, const QString &author) {
        return u"<message type=\"headline\" from=\"%1\"><x xmlns=\"jabber:x:briefReview\"><item>"
               "<reviewId>3</reviewId><from>%2</from><content>hi</content></item></x></message>"_s
                   .arg(from, author);
    };
    const auto due = [](const QString &from) {
        return u"<message type=\"headline\" from=\"%1\"><body>Pay the rent</body>"
               "<x xmlns=\"jabber:x:eventNotify\"><eventId>7</eventId></x></message>"_s.arg(from);
    };
    const auto comment = [](const QString &type, const QString &from) {
        return u"<message type=\"%1\" from=\"%2\"><x xmlns=\"jabber:x:newsComment\">"
               "<newsURL>http://n/1</newsURL></x></message>"_s.arg(type, from);
    };
    const QString brief = Service().BriefService;
    const QString event = Service().EventService;
    const QString gateway = Service().NewsCommentGateway;

    const struct
    {
        QString stanza;
        QString route;
    } cases[] = {
        { reply(brief, u"carol@p"_s), u"reply"_s },
        // A friend forging the service's message, naming someone else as the
        // author: dropped.
        { reply(u"carol@p/Home"_s, u"dave@p"_s), {} },
        { reply(u"carol@p"_s, u"carol@p"_s), {} },
        // Another service's address is not the one that leaves messages.
        { reply(event, u"carol@p"_s), {} },
        // The user's own copy of what he wrote.
        { reply(brief, u"me@p"_s), {} },
        { due(event), u"due"_s },
        // A friend completing the user's reminders through a fake notice.
        { due(u"carol@p/Home"_s), {} },
        { due(brief), {} },
        { QString(due(event)).remove(u" from=\""_s + event + u'"'), {} },
        { comment(u"headline"_s, gateway), u"comment"_s },
        { comment(u"chat"_s, gateway), {} },
        { comment(u"headline"_s, u"carol@p/Home"_s), {} },
        { u"<message><x xmlns=\"jabber:x:briefUser\"/><srcJid>bob@p</srcJid></message>"_s,
            u"brief"_s },
        // The user's own share does not come back.
        { u"<message><x xmlns=\"jabber:x:briefUser\"/><srcJid>me@p</srcJid></message>"_s, {} },
        { u"<message><x xmlns=\"jabber:x:wwwUser\"/><srcJid>me@p</srcJid></message>"_s, {} },
        { u"<message><x xmlns=\"jabber:x:event\"/><srcJid>me@p</srcJid></message>"_s, {} },
        { u"<message><x xmlns=\"jabber:x:event\"/><srcJid>bob@p</srcJid></message>"_s,
            u"reminder"_s },
        // The first namespace of the order that some x carries wins, even
        // subscribed later; www comes before brief.
        { u"<message><x xmlns=\"jabber:x:briefUser\"/><x xmlns=\"jabber:x:note\"/></message>"_s,
            u"note"_s },
        { u"<message><x xmlns=\"jabber:x:briefUser\"/><x xmlns=\"jabber:x:wwwUser\"/>"
          u"<srcJid>bob@p</srcJid></message>"_s,
            u"www"_s },
        { u"<message><x xmlns=\"jabber:x:custom\"/><x xmlns=\"jabber:x:briefUser\"/>"
          u"</message>"_s,
            u"brief"_s },
        // A refusal ends the routing: a forged reply does not fall through
        // to the share it also carries.
        { u"<message from=\"carol@p\"><x xmlns=\"jabber:x:briefReview\"/>"
          u"<x xmlns=\"jabber:x:briefUser\"/><srcJid>bob@p</srcJid></message>"_s,
            {} },
        { u"<message><x xmlns=\"jabber:x:img\"/><content>http://i/1.png</content></message>"_s,
            u"picture"_s },
        { u"<message><x xmlns=\"jabber:x:img\"/><x xmlns=\"jabber:x:event\"/>"
          u"<srcJid>bob@p</srcJid></message>"_s,
            {} },
        { QString(due(event)).replace(u"Pay the rent"_s, u" "_s), {} },
        { QString(due(event)).replace(u"<eventId>7</eventId>"_s, QString()), {} },
        { u"<message><x xmlns=\"jabber:x:custom\"/></message>"_s, u"custom"_s },
    };
    for (const auto &c : cases) {
        routed.clear();
        queue.FileStanza(c.stanza);
        hub.DrainQueue();
        EXPECT_EQ(routed.value(0), c.route) << c.stanza.toStdString();
        EXPECT_LE(routed.size(), 1);
    }
}

} // namespace
