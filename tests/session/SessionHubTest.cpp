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
            queue.SetCurrentSent(id, QString(entry.RequestText).replace(u"%s"_s, id));
            ids << id;
        }
        return ids;
    }

    void Receive(const QString &stanza)
    {
        queue.FileStanza(stanza);
        hub.DrainQueue();
    }

    TPostDataList queue;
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
    EXPECT_EQ(hub.PendingRequests(), 2);

    // The second reply claims the first request's namespace: it still goes
    // to the second request, and only once.
    Receive(u"<iq type=\"error\" id=\""_s + ids[1] + u"\"><query xmlns=\"jabber:iq:a\"/></iq>"_s);
    Receive(u"<iq type=\"result\" id=\""_s + ids[0] + u"\"/>"_s);
    EXPECT_EQ(heard, (QStringList { u"b error"_s, u"a result"_s }));
    EXPECT_EQ(hub.PendingRequests(), 0);
    EXPECT_EQ(queue.Count(), 0);
}

TEST_F(SessionHubTest, RepliesForGoneWindowsAndLostConnectionsAreDropped)
{
    int heard = 0;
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
    hub.DrainQueue();
    EXPECT_EQ(hub.PendingRequests(), 0);
    EXPECT_EQ(heard, 0);
}

TEST_F(SessionHubTest, AKeptSaveIsAnsweredToItsWindowOrToldWhenTheWindowHasGone)
{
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
        const QMetaObject::Connection outcome = QObject::connect(&hub, &TSessionHub::OutboxOutcome,
            [&](const QString &, bool delivered, const QString &) { told << delivered; });
        auto window = std::make_unique<QObject>();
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
        EXPECT_EQ(told, QList<bool>(c.toldOutcomes, true));
        EXPECT_EQ(hub.OutboxCount(), 0);
    }
}

TEST_F(SessionHubTest, PushedStanzasFollowTheRoutingTable)
{
    QStringList routed;
    const auto record = [&](const char *what) {
        return [&routed, what](const QString &) { routed << QString::fromLatin1(what); };
    };
    hub.OwnJid = [] { return u"me@p"_s; };
    hub.Subscribe({ PushKind::Message, u"jabber:x:briefUser"_s, {}, record("brief") });
    hub.Subscribe({ PushKind::Message, u"jabber:x:custom"_s, {}, record("custom") });
    hub.Subscribe({ PushKind::Message, u"jabber:x:briefReview"_s, {}, record("reply") });
    hub.Subscribe({ PushKind::Message, u"jabber:x:eventNotify"_s, {}, record("due") });
    hub.Subscribe({ PushKind::Presence, QString(), {}, record("presence") });
    hub.Subscribe({ PushKind::Iq, u"jabber:iq:roster"_s,
        [](const QString &stanza, const QString &) {
            return AttributeIn(stanza, u"iq", u"type") == u"set";
        },
        record("roster") });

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
    const QString brief = Service().BriefService;
    const QString event = Service().EventService;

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
        { u"<message><x xmlns=\"jabber:x:briefUser\"/><srcJid>bob@p</srcJid></message>"_s,
            u"brief"_s },
        // The table's own check: the user's own share does not come back.
        { u"<message><x xmlns=\"jabber:x:briefUser\"/><srcJid>me@p</srcJid></message>"_s, {} },
        // A namespace earlier in the table claims the message even with no
        // window for it yet.
        { u"<message><x xmlns=\"jabber:x:briefUser\"/><x xmlns=\"jabber:x:note\"/></message>"_s,
            {} },
        { u"<message><x xmlns=\"jabber:x:custom\"/></message>"_s, u"custom"_s },
        { u"<presence from=\"bob@p/r\"/>"_s, u"presence"_s },
        { u"<iq type=\"set\" id=\"9\"><query xmlns=\"jabber:iq:roster\"/></iq>"_s, u"roster"_s },
        { u"<iq type=\"get\" id=\"9\"><query xmlns=\"jabber:iq:roster\"/></iq>"_s, {} },
    };
    for (const auto &c : cases) {
        routed.clear();
        Receive(c.stanza);
        EXPECT_EQ(routed.value(0), c.route) << c.stanza.toStdString();
        EXPECT_LE(routed.size(), 1);
    }
}

TEST_F(SessionHubTest, WindowsAndCommandsAreFoundByName)
{
    int runs = 0;
    EXPECT_FALSE(hub.RunCommand(u"x.open"_s));
    hub.RegisterCommand(u"x.open"_s, [&] { ++runs; });
    EXPECT_TRUE(hub.RunCommand(u"x.open"_s));
    EXPECT_EQ(runs, 1);

    EXPECT_EQ(hub.CreateWindow(u"x.window"_s), nullptr);
    QObject parent;
    hub.RegisterWindow(u"x.window"_s, [&] { return new QObject(&parent); });
    EXPECT_NE(hub.Create<QObject>(u"x.window"_s), nullptr);
}

} // namespace
