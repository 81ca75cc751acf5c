/*
 * Tests the session hub on its own, with a queue and no network: SendAll plays the transport by
 * giving each waiting request an id, and Receive files an incoming stanza and drains it through
 * the hub at once. Replies are matched to requests by id alone; a reply whose owner window is
 * gone, or whose queue entry was dropped for a reconnect, reaches no handler. A kept save whose
 * window closed is reported through OutboxOutcome instead. Pushed stanzas go to the first
 * subscribed namespace in order that accepts them, and commands and windows are looked up by name.
 */
#include "session/SessionHub.h"

#include "SessionTestSupport.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "link/PostData.h"

#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

class SessionHubTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::EnsureCoreApp(); }

    // Sends what waits with ids 1, 2, 3 ... as the transport would.
    QStringList SendAll()
    {
        QStringList ids;
        queue.ResetSend();
        while (queue.NextToSend()) {
            const TPostData entry = queue.CopyCurrent();
            const QString id = QString::number(++nextId);
            // The request text is copied before "%s" is replaced, because the entry is const; id
            // "1" turns id="%s" into id="1".
            queue.SetCurrentSent(id, QString(entry.RequestText).replace(u"%s"_s, id));
            ids << id;
        }
        return ids;
    }

    void Receive(const QString &stanza)
    {
        // Delivery is synchronous: the stanza is filed and then handled before Receive returns.
        queue.FileStanza(stanza);
        hub.DrainQueue();
    }

    TPostDataList queue;
    // Built after the queue it works on, and destroyed before it.
    TSessionHub hub { queue };
    int nextId = 0;
};

TEST_F(SessionHubTest, AReplyReachesTheRequestThatWasSentWhateverItsNamespace)
{
    QStringList heard;
    hub.Send(MakeRequest(u"<iq id=\"%s\" type=\"get\"><query xmlns=\"jabber:iq:a\"/></iq>"_s,
        [&](const TIqReply &reply) { heard << u"a "_s + reply.Type; }));
    hub.Send(MakeRequest(u"<iq id=\"%s\" type=\"get\"><query xmlns=\"jabber:iq:b\"/></iq>"_s,
        [&](const TIqReply &reply) { heard << u"b "_s + reply.Type; }));
    const QStringList ids = SendAll();
    // Both requests are outstanding once sent.
    EXPECT_EQ(hub.PendingRequests(), 2);

    // The second reply claims the first request's namespace: it still goes
    // to the second request, and only once.
    Receive(u"<iq type=\"error\" id=\""_s + ids[1] + u"\"><query xmlns=\"jabber:iq:a\"/></iq>"_s);
    Receive(u"<iq type=\"result\" id=\""_s + ids[0] + u"\"/>"_s);
    EXPECT_EQ(heard, (QStringList { u"b error"_s, u"a result"_s }));
    EXPECT_EQ(hub.PendingRequests(), 0);
    // Both entries leave the queue once answered.
    EXPECT_EQ(queue.Count(), 0);
}

TEST_F(SessionHubTest, RepliesForGoneWindowsAndLostConnectionsAreDropped)
{
    int heard = 0;
    // The request is owned by this object; destroying it before the reply stands for a window that
    // closed.
    auto window = std::make_unique<QObject>();
    hub.Send(MakeRequest(
        u"<iq id=\"%s\" type=\"get\"/>"_s, [&](const TIqReply &) { ++heard; }, window.get()));
    hub.Send(MakeRequest(u"<iq id=\"%s\" type=\"get\"/>"_s, [&](const TIqReply &) { ++heard; }));
    const QStringList ids = SendAll();
    window.reset();
    Receive(u"<iq type=\"result\" id=\""_s + ids[0] + u"\"/>"_s);
    EXPECT_EQ(heard, 0);

    // The connection is lost before the second reply: the request is
    // forgotten with its queue entry.
    queue.DropForReconnect();
    // Draining after the reconnect drop is what removes the forgotten request from the hub's
    // count.
    hub.DrainQueue();
    EXPECT_EQ(hub.PendingRequests(), 0);
    EXPECT_EQ(heard, 0);
}

TEST_F(SessionHubTest, AKeptSaveIsAnsweredToItsWindowOrToldWhenTheWindowHasGone)
{
    // Each case says whether the window closes before the reply and how the answer is expected to
    // arrive.
    struct Case
    {
        const char *name;
        bool windowCloses;
        int heard; // replies the window's handler took
        int toldOutcomes; // outcomes told to the user instead
    };
    const Case cases[] = {
        { "window still open", false, 1, 0 },
        { "window closed before the answer", true, 0, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int heard = 0;
        QList<bool> told;
        // The handler writes to this iteration's list, so it is disconnected at the end of each
        // case before the list goes out of scope.
        const QMetaObject::Connection outcome = QObject::connect(&hub, &TSessionHub::OutboxOutcome,
            [&](const QString &, bool delivered, const QString &) { told << delivered; });
        auto window = std::make_unique<QObject>();
        // An add to the brief user namespace is handled as a kept save, so it shows up in
        // OutboxCount until answered.
        hub.Send(MakeRequest(
            u"<iq id=\"%s\" type=\"add\"><query "
            u"xmlns=\"jabber:iq:briefUser\"><item><name>Tea</name>"
            u"</item></query></iq>"_s,
            [&](const TIqReply &) { ++heard; }, window.get()));
        const QStringList ids = SendAll();
        ASSERT_EQ(ids.size(), 1);
        if (c.windowCloses)
            window.reset();
        Receive(u"<iq type=\"result\" id=\""_s + ids[0] + u"\"/>"_s);
        QObject::disconnect(outcome);
        EXPECT_EQ(heard, c.heard);
        // QList<bool>(0, true) is empty and QList<bool>(1, true) is {true}: at most one outcome,
        // always delivered.
        EXPECT_EQ(told, QList<bool>(c.toldOutcomes, true));
        EXPECT_EQ(hub.OutboxCount(), 0);
    }
}

TEST_F(SessionHubTest, PushedStanzasGoToTheFirstNamespaceInTheOrderThatMayTakeThem)
{
    QStringList routed;
    const auto record = [&](const char *what) {
        // Captures the list by reference and the label pointer by value, so each handler records
        // its own label.
        return [&routed, what](const TStanza &) { routed << QString::fromLatin1(what); };
    };
    // The case whose srcJid equals this JID is refused by SourceNotSelf below.
    hub.OwnJid = [] { return u"me@p"_s; };
    const QString service = u"svc.p"_s;
    // Subscribed out of order: the order is the subscriptions' own.
    hub.Subscribe({ PushKind::Message, u"jabber:x:second"_s, SourceNotSelf, record("second"), 2 });
    hub.Subscribe({ PushKind::Message, u"jabber:x:custom"_s, {}, record("custom") });
    // Accepts only messages whose sender is exactly the service: another user, "svc.px" and a
    // missing from attribute are all refused.
    hub.Subscribe({ PushKind::Message, u"jabber:x:first"_s,
        [&](const TStanza &message, const QString &) { return SentBy(message, service); },
        record("first"), 1 });
    hub.Subscribe({ PushKind::Message, u"jabber:x:third"_s, {}, record("third"), 3 });
    hub.Subscribe({ PushKind::Presence, QString(), {}, record("presence") });
    // The roster subscription takes the raw stanza and accepts only type "set", so a roster get is
    // not routed.
    hub.Subscribe({ PushKind::Iq, u"jabber:iq:roster"_s,
        [](const QString &stanza, const QString &) {
            return AttributeIn(stanza, u"iq", u"type") == u"set";
        },
        record("roster") });

    const auto message = [](const QString &from, const QString &inside) {
        return u"<message from=\"%1\">%2</message>"_s.arg(from, inside);
    };
    const QString first = u"<x xmlns=\"jabber:x:first\"/>"_s;
    const QString second = u"<x xmlns=\"jabber:x:second\"/>"_s;
    const QString custom = u"<x xmlns=\"jabber:x:custom\"/>"_s;
    const QString third = u"<x xmlns=\"jabber:x:third\"/>"_s;
    // An empty route means no handler ran. For example, a message from the service carrying second
    // then first goes to "first", because order 1 comes before order 2 whatever order the elements
    // appear in.
    const struct
    {
        QString stanza;
        QString route;
    } cases[] = {
        { message(service, first), u"first"_s },
        // Another sender, one that only looks like it, none: refused.
        { message(u"carol@p/Home"_s, first), {} },
        { message(service + u'x', first), {} },
        { QString(message(service, first)).remove(u" from=\""_s + service + u'"'), {} },
        { message(service, second + first), u"first"_s },
        // The first namespace's refusal ends the routing.
        { message(u"carol@p"_s, second + first), {} },
        { message(u"carol@p"_s, second + u"<srcJid>bob@p</srcJid>"_s), u"second"_s },
        { message(u"carol@p"_s, second + u"<srcJid>me@p</srcJid>"_s), {} },
        // Namespaces without an order come last, in the order subscribed.
        { message(u"carol@p"_s, custom + third), u"third"_s },
        { message(u"carol@p"_s, custom), u"custom"_s },
        { message(u"carol@p"_s, u"<x xmlns=\"jabber:x:none\"/>"_s), {} },
        { u"<presence from=\"bob@p/r\"/>"_s, u"presence"_s },
        { u"<iq type=\"set\" id=\"9\"><query xmlns=\"jabber:iq:roster\"/></iq>"_s, u"roster"_s },
        { u"<iq type=\"get\" id=\"9\"><query xmlns=\"jabber:iq:roster\"/></iq>"_s, {} },
    };
    for (const auto &c : cases) {
        routed.clear();
        Receive(c.stanza);
        // value(0) gives an empty string when nothing was routed, which matches the cases that
        // expect no route.
        EXPECT_EQ(routed.value(0), c.route) << c.stanza.toStdString();
        EXPECT_LE(routed.size(), 1);
    }
}

// An unknown name gives false or nullptr; after registration the same name runs the command or
// builds the window.
TEST_F(SessionHubTest, WindowsAndCommandsAreFoundByName)
{
    int runs = 0;
    EXPECT_FALSE(hub.RunCommand(u"x.open"_s));
    hub.RegisterCommand(u"x.open"_s, [&] { ++runs; });
    EXPECT_TRUE(hub.RunCommand(u"x.open"_s));
    EXPECT_EQ(runs, 1);

    EXPECT_EQ(hub.CreateWindow(u"x.window"_s), nullptr);
    QObject parent;
    // The factory parents each new object to a local object, so windows made here are freed when
    // the test ends.
    hub.RegisterWindow(u"x.window"_s, [&] { return new QObject(&parent); });
    EXPECT_NE(hub.Create<QObject>(u"x.window"_s), nullptr);
}

} // namespace
