// The service as a real process, through a raw stream client and raw HTTP.
#include "TestPeer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using devtest::Node;
using devtest::ServerProcess;
using devtest::StreamClient;

namespace {

// Three accounts, with alice and bob as friends and carol the friend of neither. Restarts reuse
// this same command line, so stored data and accounts line up after a restart.
const QStringList Accounts { u"--user"_s, u"alice:secret"_s, u"--user"_s, u"bob:hunter2"_s,
    u"--user"_s, u"carol:pw"_s, u"--friend"_s, u"alice:bob"_s };

// Each test starts a fresh server process in SetUp. Tests that need other options stop it and
// start it again with extra arguments.
class Service : public ::testing::Test
{
protected:
    // The process's error output is printed if it fails to start, since no test can run without
    // it.
    void SetUp() override { ASSERT_TRUE(server.start(Accounts)) << server.errors().toStdString(); }

    // A signed-in session that fetched its module list (so it gets presences).
    std::unique_ptr<StreamClient> session(
        const QString &user, const QString &password, const QString &resource = u"test"_s)
    {
        // EXPECT is used instead of ASSERT because this helper returns a value. A failed step
        // still marks the test failed and returns a client in whatever state it reached.
        auto client = std::make_unique<StreamClient>();
        EXPECT_TRUE(client->connectTo(server.streamPort()));
        client->open();
        EXPECT_EQ(client->signIn(user, password, resource), u"result"_s);
        // The offline presence is one of the sign-in steps. MessagesForAnAbsentUserSurviveARestart
        // shows that kept messages are held until it arrives.
        client->sendText(u"<presence type=\"offline\"/>"_s);
        EXPECT_EQ(client
                      ->request(u"<iq xmlns=\"jabber:client\" id=\"%ID%\" type=\"get\" to=\"\">"
                                "<query xmlns=\"jabber:iq:manage\"></query></iq>"_s)
                      .attr(u"type"_s),
            u"result"_s);
        return client;
    }

    // Binds the admin helper to this fixture's server, so tests only name the command and its
    // query string.
    devtest::HttpReply admin(const QString &command) { return devtest::admin(server, command); }

    ServerProcess server;
};

// extraAttrs is pasted inside the iq start tag, so it must begin with a space, as in "
// timestamp=...". The default inner content is one empty item; the sync calls pass an empty inner
// to send an empty query.
QString groupRequest(
    const QString &type, const QString &extraAttrs = {}, const QString &inner = u"<item></item>"_s)
{
    return u"<iq xmlns=\"jabber:client\" type=\"%1\" id=\"%ID%\" to=\"brief.localhost\"%2>"
           "<query xmlns=\"jabber:iq:briefUserGroup\">%3</query></iq>"_s.arg(
               type, extraAttrs, inner);
}

// Produces "action:groupName" strings in reply order. Tests compare whole lists this way, which
// checks both the kind of change and its order.
QStringList itemSummary(const Node &reply)
{
    QStringList out;
    for (const Node *item : reply.all(u"item"_s))
        out << item->attr(u"action"_s) + u':' + item->childText(u"groupName"_s);
    return out;
}

TEST_F(Service, AnswersTheStreamHeaderWithAnIdAndTheDomain)
{
    StreamClient client;
    ASSERT_TRUE(client.connectTo(server.streamPort()));
    const QString header = client.open();
    EXPECT_TRUE(header.startsWith(u"<?xml version='1.0'?>"_s)) << header.toStdString();
    EXPECT_TRUE(header.contains(u"id="_s));
    EXPECT_TRUE(header.contains(u"localhost"_s));
    EXPECT_FALSE(header.contains(u"stream:error"_s));
    // A lone space is the keep-alive; it must not cause a stream error before the close below.
    client.sendText(u" "_s); // keep-alive
    client.sendText(u"</stream:stream>"_s);
    // Sending the closing tag makes the server close its side too, and its own closing tag must be
    // among the received text.
    EXPECT_TRUE(client.waitClosed());
    EXPECT_TRUE(client.rawReceived().contains(u"</stream:stream>"_s));
}

TEST_F(Service, SignInChecksTheScrambledPassword)
{
    struct Case
    {
        QString user, password, expected;
    };
    // The user name is matched ignoring case ("Alice" succeeds), but the password is not ("Secret"
    // fails). An empty password and an unknown user are both refused.
    const Case cases[] = {
        { u"alice"_s, u"secret"_s, u"result"_s },
        { u"Alice"_s, u"secret"_s, u"result"_s },
        { u"alice"_s, u"Secret"_s, u"error"_s },
        { u"alice"_s, u""_s, u"error"_s },
        { u"nobody"_s, u"secret"_s, u"error"_s },
    };
    // Each case uses a new connection, so a refused sign-in cannot affect the next attempt.
    for (const auto &c : cases) {
        StreamClient client;
        ASSERT_TRUE(client.connectTo(server.streamPort()));
        client.open();
        EXPECT_EQ(client.signIn(c.user, c.password), c.expected)
            << c.user.toStdString() << '/' << c.password.toStdString();
    }
}

TEST_F(Service, LongAndNonAsciiPasswordsSignIn)
{
    const QString longPassword = u"a password longer than sixteen characters"_s;
    // Percent-encoding keeps the spaces of the long password inside a single query parameter.
    ASSERT_EQ(admin(u"user?name=dave&password="_s
                  + QString::fromLatin1(QUrl::toPercentEncoding(longPassword)))
                  .status,
        200);
    // The percent-encoded bytes in this command and the literal passed to signIn below must spell
    // the same password. Otherwise erin's sign-in fails.
    ASSERT_EQ(admin(u"user?name=erin&password=%E5%AF%86%E7%A0%81"_s).status, 200);
    StreamClient dave, erin;
    ASSERT_TRUE(dave.connectTo(server.streamPort()) && erin.connectTo(server.streamPort()));
    dave.open();
    erin.open();
    EXPECT_EQ(dave.signIn(u"dave"_s, longPassword), u"result"_s);
    EXPECT_EQ(erin.signIn(u"erin"_s, u"密码"_s), u"result"_s);
}

TEST_F(Service, NothingButSignInIsServedBeforeIt)
{
    StreamClient client;
    ASSERT_TRUE(client.connectTo(server.streamPort()));
    client.open();
    // A request before sign-in is answered with an error carrying not-authorized. The stream stays
    // open, as the successful sign-in afterwards shows.
    const Node reply = client.request(groupRequest(u"get"_s));
    EXPECT_EQ(reply.attr(u"type"_s), u"error"_s);
    EXPECT_NE(reply.find(u"not-authorized"_s), nullptr);
    EXPECT_EQ(client.signIn(u"alice"_s, u"secret"_s), u"result"_s);
}

TEST_F(Service, RequestsQueuedBehindTheSignInAreAnsweredInOrder)
{
    StreamClient client;
    ASSERT_TRUE(client.connectTo(server.streamPort()));
    client.open();
    // The sign-in and the manage query go out in one write, so the query arrives while sign-in is
    // still in progress.
    client.sendText(devtest::authStanza(u"1"_s, u"alice"_s, u"secret"_s, u"r"_s)
        + u"<iq xmlns=\"jabber:client\" id=\"2\" type=\"get\" to=\"\"><query "
          u"xmlns=\"jabber:iq:manage\">"
          "</query></iq>"_s);
    // The long 30000 ms limit allows for a slow sign-in. Once id 2 has arrived, id 1 must already
    // be there, hence the zero wait below.
    const auto second
        = client.waitFor([](const Node &n) { return n.attr(u"id"_s) == u"2"_s; }, 30000);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->attr(u"type"_s), u"result"_s);
    const auto first = client.waitFor([](const Node &n) { return n.attr(u"id"_s) == u"1"_s; }, 0);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->attr(u"type"_s), u"result"_s);
    // The server writes attributes in single quotes, which is why the raw search uses id='1'. The
    // answer to sign-in must precede the answer to the queued query.
    EXPECT_LT(client.rawReceived().indexOf(u"id='1'"_s), client.rawReceived().indexOf(u"id='2'"_s));
}

TEST_F(Service, ModuleListCarriesTheListTimestamps)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    const Node manage
        = alice->request(u"<iq xmlns=\"jabber:client\" id=\"%ID%\" type=\"get\" to=\"\">"
                         "<query xmlns=\"jabber:iq:manage\"></query></iq>"_s);
    // Every named list entry must be present, even those whose value is 0.
    for (const QString &name : { u"iq-briefUserGroup"_s, u"iq-wwwUserGroup"_s, u"iq-newsGroup"_s,
             u"iq-rosterGroup"_s, u"iq-roster"_s, u"isSMS"_s, u"nickName"_s }) {
        ASSERT_NE(manage.find(name), nullptr) << name.toStdString();
    }
    EXPECT_NE(manage.childText(u"iq-roster"_s), u"0"_s); // the friendship of the command line
    EXPECT_NE(manage.childText(u"iq-newsGroup"_s), u"0"_s);
    // No phone number is bound in this test, so isSMS stays 0.
    EXPECT_EQ(manage.childText(u"isSMS"_s), u"0"_s);
}

TEST_F(Service, GroupListGetAddAndSync)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    const Node empty = alice->request(groupRequest(u"get"_s));
    EXPECT_EQ(empty.attr(u"type"_s), u"result"_s);
    // The timestamp of the empty list is the baseline that the add must move forward.
    const QString before = empty.child(u"query"_s)->attr(u"timestamp"_s);

    // The client escapes "%" as "%25" and "&" as "&amp;".
    const Node added = alice->request(groupRequest(u"add"_s, {},
        u"<item><groupId>0</groupId><groupParentId>-1</groupParentId><order>20</order>"
        "<groupName>Tom &amp; Jerry 100%25</groupName></item>"_s));
    ASSERT_EQ(added.attr(u"type"_s), u"result"_s);
    const QString id = added.childText(u"groupId"_s);
    EXPECT_FALSE(id.isEmpty());
    // Timestamps are compared as QStrings, so these checks rely on the server's timestamp text
    // sorting in time order.
    EXPECT_GT(added.find(u"item"_s)->attr(u"timestamp"_s), before);
    EXPECT_EQ(added.childText(u"groupName"_s), u"Tom & Jerry 100%"_s);

    const Node all = alice->request(groupRequest(u"get"_s));
    EXPECT_EQ(itemSummary(all), QStringList { u"add:Tom & Jerry 100%"_s });
    const QString afterAdd = all.child(u"query"_s)->attr(u"timestamp"_s);
    EXPECT_GT(afterAdd, before);

    // Changes made elsewhere within the same second are still found by a sync.
    ASSERT_EQ(admin(u"group?user=alice&kind=1&name=News"_s).status, 200);
    ASSERT_EQ(
        admin(u"rename-group?user=alice&kind=1&id="_s + id + u"&name=Cartoons"_s).status, 200);
    const Node sync
        = alice->request(groupRequest(u"sync"_s, u" timestamp=\"%1\""_s.arg(afterAdd), {}));
    // Sync from afterAdd returns only later changes: the admin-made group as "add", and the
    // renamed one as "set" with its new name.
    EXPECT_EQ(itemSummary(sync), (QStringList { u"add:News"_s, u"set:Cartoons"_s }));
    const QString afterSync = sync.child(u"query"_s)->attr(u"timestamp"_s);

    // After a delete, a sync from afterSync reports a single "del" item carrying the deleted id.
    ASSERT_EQ(admin(u"delete-group?user=alice&kind=1&id="_s + id).status, 200);
    const Node del
        = alice->request(groupRequest(u"sync"_s, u" timestamp=\"%1\""_s.arg(afterSync), {}));
    ASSERT_EQ(del.all(u"item"_s).size(), 1);
    EXPECT_EQ(del.find(u"item"_s)->attr(u"action"_s), u"del"_s);
    EXPECT_EQ(del.childText(u"groupId"_s), id);

    const QString latest = del.child(u"query"_s)->attr(u"timestamp"_s);
    // Sync from the newest timestamp returns no items, so changes already reported are not sent
    // again.
    EXPECT_TRUE(alice->request(groupRequest(u"sync"_s, u" timestamp=\"%1\""_s.arg(latest), {}))
                    .all(u"item"_s)
                    .isEmpty());
}

TEST_F(Service, AdminGroupChangePushesATimestampNotice)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    // kind=2 is reported under the iq-wwwUserGroup column in the pushed notice, unlike the kind=1
    // groups of the brief list above.
    ASSERT_EQ(admin(u"group?user=alice&kind=2&name=Sites"_s).status, 200);
    const auto notice = alice->waitFor([](const Node &n) {
        return n.name == u"presence"_s && n.find(u"x"_s)
            && n.find(u"x"_s)->attr(u"xmlns"_s) == u"jabber:x:timestamp"_s;
    });
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->childText(u"column"_s), u"iq-wwwUserGroup"_s);
    EXPECT_FALSE(notice->childText(u"timestamp"_s).isEmpty());
}

TEST_F(Service, NewsGroupsAreSeededWithTwoNames)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    const Node news = alice->request(
        u"<iq xmlns=\"jabber:client\" id=\"%ID%\" type=\"get\" to=\"news.localhost\">"
        "<query xmlns=\"jabber:iq:newsGroup\"><item></item></query></iq>"_s);
    // At least one seeded news group exists, with a non-empty groupName and a groupEnName that
    // differs from it.
    const auto items = news.all(u"item"_s);
    ASSERT_FALSE(items.isEmpty());
    EXPECT_FALSE(items[0]->childText(u"groupName"_s).isEmpty());
    EXPECT_FALSE(items[0]->childText(u"groupEnName"_s).isEmpty());
    EXPECT_NE(items[0]->childText(u"groupName"_s), items[0]->childText(u"groupEnName"_s));
}

TEST_F(Service, RosterGetSyncAndPushes)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    const QString rosterGet
        = u"<iq xmlns=\"jabber:client\" id=\"%ID%\" type=\"get\" to=\"localhost\">"
          "<query xmlns=\"jabber:iq:roster\"></query></iq>"_s;
    const Node roster = alice->request(rosterGet);
    // Only bob is on the roster at first, from the --friend alice:bob option.
    ASSERT_EQ(roster.all(u"item"_s).size(), 1);
    EXPECT_EQ(roster.find(u"item"_s)->attr(u"jid"_s), u"bob@localhost"_s);
    const QString stamp = roster.child(u"query"_s)->attr(u"timestamp"_s);

    // A new friendship is pushed as an iq set with action "add" and also as a rosterGroup presence
    // naming the group given to admin.
    ASSERT_EQ(admin(u"friend?a=alice&b=carol&group=Work"_s).status, 200);
    const auto push = alice->waitFor(
        [](const Node &n) { return n.name == u"iq"_s && n.attr(u"type"_s) == u"set"_s; });
    ASSERT_TRUE(push.has_value());
    EXPECT_EQ(push->find(u"query"_s)->attr(u"xmlns"_s), u"jabber:iq:roster"_s);
    EXPECT_EQ(push->find(u"item"_s)->attr(u"jid"_s), u"carol@localhost"_s);
    EXPECT_EQ(push->find(u"item"_s)->attr(u"action"_s), u"add"_s);
    const auto groupNotice = alice->waitFor([](const Node &n) {
        return n.name == u"presence"_s && n.find(u"x"_s)
            && n.find(u"x"_s)->attr(u"xmlns"_s) == u"jabber:x:rosterGroup"_s;
    });
    ASSERT_TRUE(groupNotice.has_value());
    EXPECT_EQ(groupNotice->childText(u"group"_s), u"Work"_s);

    // The sync template carries a from attribute, while ProfileChangeIsPushedAndFoundByTheNextSync
    // sends one without it; both forms are answered.
    const QString syncTemplate
        = u"<iq xmlns=\"jabber:client\" type=\"sync\" id=\"%ID%\" to=\"localhost\" "
          "from=\"alice@localhost/test\" timestamp=\"%1\"><query xmlns=\"jabber:iq:roster\">"
          "</query></iq>"_s;
    const Node sync = alice->request(syncTemplate.arg(stamp));
    ASSERT_EQ(sync.all(u"item"_s).size(), 1);
    EXPECT_EQ(sync.find(u"item"_s)->attr(u"jid"_s), u"carol@localhost"_s);
    EXPECT_EQ(sync.find(u"item"_s)->attr(u"action"_s), u"add"_s);
    const QString afterAdd = sync.child(u"query"_s)->attr(u"timestamp"_s);

    // An unfriend is pushed with subscription "remove" and a timestamp. A later sync from afterAdd
    // reports it as a single "del".
    ASSERT_EQ(admin(u"unfriend?a=alice&b=bob"_s).status, 200);
    const auto removal = alice->waitFor([](const Node &n) {
        return n.name == u"iq"_s && n.find(u"item"_s)
            && n.find(u"item"_s)->attr(u"subscription"_s) == u"remove"_s;
    });
    ASSERT_TRUE(removal.has_value());
    EXPECT_EQ(removal->find(u"item"_s)->attr(u"jid"_s), u"bob@localhost"_s);
    EXPECT_FALSE(removal->attr(u"timestamp"_s).isEmpty());
    const Node del = alice->request(syncTemplate.arg(afterAdd));
    ASSERT_EQ(del.all(u"item"_s).size(), 1);
    EXPECT_EQ(del.find(u"item"_s)->attr(u"action"_s), u"del"_s);

    const Node groups
        = alice->request(u"<iq xmlns=\"jabber:client\" type=\"get\" id=\"%ID%\" to=\"\">"
                         "<query xmlns=\"jabber:iq:rosterGroup\"></query></iq>"_s);
    // After the changes, the rosterGroup list holds one entry, carol in the Work group.
    ASSERT_EQ(groups.all(u"item"_s).size(), 1);
    EXPECT_EQ(groups.childText(u"jid"_s), u"carol@localhost"_s);
}

TEST_F(Service, ProfilesAreForFriendsOnly)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    const QString request
        = u"<iq xmlns=\"jabber:client\" id=\"%ID%\" type=\"get\" to=\"\"><query "
          "xmlns=\"jabber:iq:userInfo\"><item><destJid>%1</destJid></item></query></iq>"_s;
    // bob is alice's friend, so his profile is returned, with the nickname defaulting to the
    // account name and a city element present. carol is not a friend and gets an error.
    const Node friendInfo = alice->request(request.arg(u"bob@localhost"_s));
    EXPECT_EQ(friendInfo.attr(u"type"_s), u"result"_s);
    EXPECT_EQ(friendInfo.find(u"item"_s)->attr(u"destJid"_s), u"bob@localhost"_s);
    EXPECT_EQ(friendInfo.childText(u"nickName"_s), u"bob"_s);
    EXPECT_NE(friendInfo.find(u"city"_s), nullptr);
    EXPECT_EQ(alice->request(request.arg(u"carol@localhost"_s)).attr(u"type"_s), u"error"_s);
}

TEST_F(Service, ProfileChangeIsPushedAndFoundByTheNextSync)
{
    auto bob = session(u"bob"_s, u"hunter2"_s);
    const QString rosterGet
        = u"<iq xmlns=\"jabber:client\" id=\"%ID%\" type=\"get\" to=\"localhost\">"
          "<query xmlns=\"jabber:iq:roster\"></query></iq>"_s;
    // This roster timestamp is the point the pushed profile must be newer than, and the sync below
    // starts from it.
    const QString stamp = bob->request(rosterGet).child(u"query"_s)->attr(u"timestamp"_s);
    ASSERT_EQ(admin(u"profile?user=alice&nickName=Ally"_s).status, 200);
    const auto push = bob->waitFor([](const Node &n) {
        return n.name == u"presence"_s && n.find(u"x"_s)
            && n.find(u"x"_s)->attr(u"xmlns"_s) == u"jabber:x:manage"_s;
    });
    ASSERT_TRUE(push.has_value());
    EXPECT_GT(push->attr(u"timestamp"_s), stamp); // newer than the roster, so the client applies it
    EXPECT_EQ(push->find(u"item"_s)->attr(u"jid"_s), u"alice@localhost"_s);
    EXPECT_EQ(push->childText(u"nickName"_s), u"Ally"_s);
    const Node sync = bob->request(
        u"<iq xmlns=\"jabber:client\" type=\"sync\" id=\"%ID%\" to=\"localhost\" "
        "timestamp=\"%1\"><query xmlns=\"jabber:iq:roster\"></query></iq>"_s.arg(stamp));
    ASSERT_EQ(sync.all(u"item"_s).size(), 1);
    EXPECT_EQ(sync.find(u"item"_s)->attr(u"action"_s), u"set"_s);
    EXPECT_EQ(sync.childText(u"nickName"_s), u"Ally"_s);
}

TEST_F(Service, AdminCommandsAreRefusedFromWebPages)
{
    // A request carrying an Origin header is refused with 403. The unchanged password is then
    // confirmed because alice still signs in with "secret".
    const auto fromPage = devtest::httpExchange(server.httpPort(),
        "POST /admin/user?name=alice&password=x HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Origin: http://example.com\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(fromPage.status, 403);
    StreamClient alice;
    ASSERT_TRUE(alice.connectTo(server.streamPort()));
    alice.open();
    EXPECT_EQ(alice.signIn(u"alice"_s, u"secret"_s), u"result"_s);
}

TEST_F(Service, FriendsSeeEachOtherComeAndGo)
{
    // Distinct resources make full JIDs, so the presence checks can match "alice@localhost/home"
    // and "bob@localhost/work" exactly.
    auto alice = session(u"alice"_s, u"secret"_s, u"home"_s);
    auto bob = session(u"bob"_s, u"hunter2"_s, u"work"_s);
    // Bob learns that alice is online once he has his lists.
    const auto aliceOnline = bob->waitFor([](const Node &n) {
        return n.name == u"presence"_s && n.attr(u"from"_s) == u"alice@localhost/home"_s;
    });
    ASSERT_TRUE(aliceOnline.has_value());
    EXPECT_FALSE(aliceOnline->childText(u"status"_s).isEmpty());
    EXPECT_FALSE(aliceOnline->attr(u"timestamp"_s).isEmpty());
    const auto bobOnline = alice->waitFor([](const Node &n) {
        return n.name == u"presence"_s && n.attr(u"from"_s) == u"bob@localhost/work"_s;
    });
    ASSERT_TRUE(bobOnline.has_value());

    // Closing bob's stream makes the server send alice an unavailable presence from bob's full
    // JID.
    bob->sendText(u"</stream:stream>"_s);
    const auto gone = alice->waitFor([](const Node &n) {
        return n.name == u"presence"_s && n.attr(u"type"_s) == u"unavailable"_s;
    });
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(gone->attr(u"from"_s), u"bob@localhost/work"_s);
}

// Headline is a template whose %1 is the recipient. The escaped "&amp;" in briefName and briefURL
// must reach the recipient as plain "&".
const QString Headline
    = u"<message xmlns=\"jabber:client\" type=\"headline\" id=\"7\" to=\"%1\"><body>sent you one"
      "</body><x xmlns=\"jabber:x:briefUser\" type=\"send\" timestamp=\"0\"><item><briefId>0"
      "</briefId><briefName>A &amp; B</briefName><briefURL>http://x/?a=1&amp;b=2</briefURL>"
      "<srcJid>alice@localhost</srcJid></item></x></message>"_s;

TEST_F(Service, HeadlineMessagesReachEverySessionOfAFriend)
{
    auto alice = session(u"alice"_s, u"secret"_s, u"home"_s);
    auto bob1 = session(u"bob"_s, u"hunter2"_s, u"one"_s);
    auto bob2 = session(u"bob"_s, u"hunter2"_s, u"two"_s);
    alice->sendText(Headline.arg(u"bob@localhost"_s));
    // Both of bob's sessions must get the message, each marked as coming from alice's full JID.
    for (StreamClient *bob : { bob1.get(), bob2.get() }) {
        const auto msg = bob->waitFor([](const Node &n) { return n.name == u"message"_s; });
        ASSERT_TRUE(msg.has_value());
        EXPECT_EQ(msg->attr(u"from"_s), u"alice@localhost/home"_s);
        EXPECT_EQ(msg->attr(u"type"_s), u"headline"_s);
        EXPECT_EQ(msg->find(u"x"_s)->attr(u"xmlns"_s), u"jabber:x:briefUser"_s);
        EXPECT_EQ(msg->childText(u"briefName"_s), u"A & B"_s);
        EXPECT_EQ(msg->childText(u"briefURL"_s), u"http://x/?a=1&b=2"_s);
    }
    // Receipts travel back the same way.
    bob1->sendText(
        u"<message type=\"headline\" to=\"alice@localhost\"><x xmlns=\"jabber:x:briefUser\" "
        "type=\"accept\"/></message>"_s);
    // bob's accept receipt is routed back to alice as coming from the session that sent it,
    // bob@localhost/one.
    const auto receipt = alice->waitFor([](const Node &n) { return n.name == u"message"_s; });
    ASSERT_TRUE(receipt.has_value());
    EXPECT_EQ(receipt->find(u"x"_s)->attr(u"type"_s), u"accept"_s);
    EXPECT_EQ(receipt->attr(u"from"_s), u"bob@localhost/one"_s);
}

TEST_F(Service, MessagesToStrangersAreDropped)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    auto carol = session(u"carol"_s, u"pw"_s);
    // Neither side is a friend of the other, and nobody has no account, so all three messages must
    // be dropped.
    alice->sendText(Headline.arg(u"carol@localhost"_s));
    carol->sendText(Headline.arg(u"alice@localhost"_s));
    alice->sendText(Headline.arg(u"nobody@localhost"_s));
    // The 700 ms wait on carol also leaves time for alice's messages to be routed. The shorter
    // wait on alice then checks carol's message to her.
    EXPECT_FALSE(
        carol->waitFor([](const Node &n) { return n.name == u"message"_s; }, 700).has_value());
    EXPECT_FALSE(
        alice->waitFor([](const Node &n) { return n.name == u"message"_s; }, 300).has_value());
}

TEST_F(Service, MessagesForAnAbsentUserSurviveARestart)
{
    {
        auto alice = session(u"alice"_s, u"secret"_s);
        alice->sendText(Headline.arg(u"bob@localhost"_s));
        alice->request(groupRequest(u"get"_s)); // the message was handled before this answer
    }
    // The message for bob, who is absent, was accepted before the stop. The restart checks that it
    // was stored rather than held only in memory.
    server.stop();
    ASSERT_TRUE(server.start(Accounts)); // same data folder, same command line
    StreamClient bob;
    ASSERT_TRUE(bob.connectTo(server.streamPort()));
    bob.open();
    ASSERT_EQ(bob.signIn(u"bob"_s, u"hunter2"_s), u"result"_s);
    // Kept messages wait until the client is past its sign-in steps.
    EXPECT_FALSE(
        bob.waitFor([](const Node &n) { return n.name == u"message"_s; }, 300).has_value());
    // After the offline presence, the kept message is delivered, still showing alice as the
    // sender.
    bob.sendText(u"<presence type=\"offline\"/>"_s);
    const auto msg = bob.waitFor([](const Node &n) { return n.name == u"message"_s; });
    ASSERT_TRUE(msg.has_value());
    EXPECT_TRUE(msg->attr(u"from"_s).startsWith(u"alice@localhost/"_s));
    EXPECT_EQ(msg->childText(u"briefName"_s), u"A & B"_s);
    // Delivered once only.
    StreamClient again;
    // A second sign-in of bob gets nothing, so the kept message is removed once it has been
    // delivered.
    ASSERT_TRUE(again.connectTo(server.streamPort()));
    again.open();
    ASSERT_EQ(again.signIn(u"bob"_s, u"hunter2"_s), u"result"_s);
    again.sendText(u"<presence type=\"offline\"/>"_s);
    EXPECT_FALSE(
        again.waitFor([](const Node &n) { return n.name == u"message"_s; }, 500).has_value());
}

TEST_F(Service, UrlHistoryAddGetRemove)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    const QString tmpl
        = u"<iq xmlns=\"jabber:client\" type=\"%1\" id=\"%ID%\" to=\"brief.localhost\">"
          "<query xmlns=\"jabber:iq:urlHistory\"><item>%2</item></query></iq>"_s;
    // An address with a raw "&", as the client's writer leaves it.
    const Node added = alice->request(tmpl.arg(u"add"_s,
        u"<historyId>0</historyId><destJid>alice@localhost</destJid>"
        "<url>http://e.com/?a=1&b=%25</url>"_s));
    ASSERT_EQ(added.attr(u"type"_s), u"result"_s);
    const QString id = added.childText(u"historyId"_s);
    ASSERT_FALSE(id.isEmpty());
    const Node all = alice->request(tmpl.arg(u"get"_s, QString()));
    ASSERT_EQ(all.all(u"item"_s).size(), 1);
    EXPECT_EQ(all.childText(u"url"_s), u"http://e.com/?a=1&b=%25"_s);
    EXPECT_EQ(alice->request(tmpl.arg(u"remove"_s, u"<historyId>"_s + id + u"</historyId>"_s))
                  .attr(u"type"_s),
        u"result"_s);
    EXPECT_TRUE(alice->request(tmpl.arg(u"get"_s, QString())).all(u"item"_s).isEmpty());
}

TEST_F(Service, BadInputEndsOnlyThatConnection)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    struct Case
    {
        const char *what;
        QByteArray input;
        const char *condition;
    };
    // Each case runs on its own carol connection and must end with a stream error naming the
    // condition. The oversize body is 1100 × 1024 = 1126400 bytes, above the 1048576 bytes of 1
    // MiB.
    const Case cases[] = {
        { "malformed XML", "<iq id='1'><query></iq>", "xml-not-well-formed" },
        { "unknown element", "<foo/>", "unsupported-stanza-type" },
        { "bytes that are not UTF-8",
            "<message to='alice@localhost' type='headline'><body>\xff\xfe</body></message>",
            "xml-not-well-formed" },
        { "stanza over 1 MiB",
            "<message to='bob@localhost'><body>" + QByteArray(1100 * 1024, 'a')
                + "</body></message>",
            "policy-violation" },
    };
    for (const auto &c : cases) {
        StreamClient bad;
        ASSERT_TRUE(bad.connectTo(server.streamPort()));
        bad.open();
        ASSERT_EQ(bad.signIn(u"carol"_s, u"pw"_s), u"result"_s);
        bad.sendBytes(c.input);
        EXPECT_TRUE(bad.waitClosed()) << c.what;
        EXPECT_TRUE(
            bad.rawReceived().contains(u"<stream:error><"_s + QString::fromLatin1(c.condition)))
            << c.what;
    }
    // An unknown namespace on alice's still-open stream gets an iq error, not a stream error, so
    // only bad XML ends a connection.
    const Node unknown = alice->request(
        u"<iq id=\"%ID%\" type=\"get\"><query xmlns=\"jabber:iq:nothing\"/></iq>"_s);
    EXPECT_EQ(unknown.attr(u"type"_s), u"error"_s);
    // A hostile name is only data.
    const Node hostile = alice->request(groupRequest(u"add"_s, {},
        u"<item><groupParentId>0</groupParentId><groupName>x'); DROP TABLE groups;--</groupName></item>"_s));
    // A group name that looks like SQL is stored and returned verbatim, and the list still holds
    // exactly that one group.
    EXPECT_EQ(hostile.attr(u"type"_s), u"result"_s);
    EXPECT_EQ(itemSummary(alice->request(groupRequest(u"get"_s))),
        QStringList { u"add:x'); DROP TABLE groups;--"_s });
}

// sid is empty until a test creates a session and copies the sid from the reply. wrap() puts it
// into every later body.
class HttpBinding : public Service
{
protected:
    // One exchange of the binding; returns the response body's document.
    devtest::HttpReply post(const QString &body, const QString &target = u"/JHB/"_s)
    {
        // target is the request path. Passing a full URL sends it in proxy form, which the binding
        // must also accept.
        return devtest::httpPost(server.httpPort(), target, body.toUtf8());
    }
    // rid must rise by one per request within a session. A true terminate flag adds
    // type="terminate" to end the session.
    QString wrap(int rid, const QString &stanzas, bool terminate = false)
    {
        return u"<body rid=\"%1\" sid=\"%2\"%3 xmlns=\"http://jabber.org/protocol/httpbind\">%4</body>"_s
            .arg(QString::number(rid), sid, terminate ? u" type=\"terminate\""_s : QString(),
                stanzas);
    }
    QString sid;
};

TEST_F(HttpBinding, SessionWithSignInPollsAndTerminate)
{
    const auto created
        = post(u"<body content=\"text/xml; charset=utf-8\" hold=\"1\" rid=\"1\" to=\"localhost\" "
               "secure=\"true\" wait=\"60\" xml:lang=\"en\" "
               "xmlns=\"http://jabber.org/protocol/httpbind\"/>"_s);
    ASSERT_EQ(created.status, 200);
    EXPECT_EQ(created.headers.value(u"content-type"_s), u"text/xml; charset=utf-8"_s);
    // The Content-Length header must equal the bytes actually sent.
    EXPECT_EQ(created.headers.value(u"content-length"_s).toInt(), created.body.size());
    sid = devtest::parseDocument(created.body).attr(u"sid"_s);
    ASSERT_FALSE(sid.isEmpty());

    const auto signedIn
        = post(wrap(2, devtest::authStanza(u"1"_s, u"alice"_s, u"secret"_s, u"web"_s)));
    ASSERT_EQ(signedIn.status, 200);
    const Node authReply = devtest::parseDocument(signedIn.body);
    ASSERT_NE(authReply.child(u"iq"_s), nullptr);
    EXPECT_EQ(authReply.child(u"iq"_s)->attr(u"type"_s), u"result"_s);

    // Through a proxy the request names the whole address.
    const auto manage
        = post(wrap(3,
                   u"<iq xmlns=\"jabber:client\" id=\"2\" type=\"get\" to=\"\"><query "
                   "xmlns=\"jabber:iq:manage\"></query></iq>"_s),
            u"http://127.0.0.1:%1/JHB/"_s.arg(server.httpPort()));
    ASSERT_EQ(manage.status, 200);
    EXPECT_NE(devtest::parseDocument(manage.body).find(u"iq-roster"_s), nullptr);

    // A push waits for the next poll.
    ASSERT_EQ(admin(u"friend?a=alice&b=carol"_s).status, 200);
    // The roster push from the admin command waits for this poll (rid 4). The empty poll at rid 5
    // then returns a body with no children.
    const auto poll = post(wrap(4, {}));
    const Node polled = devtest::parseDocument(poll.body);
    ASSERT_NE(polled.find(u"query"_s), nullptr);
    EXPECT_EQ(polled.find(u"item"_s)->attr(u"jid"_s), u"carol@localhost"_s);
    EXPECT_TRUE(devtest::parseDocument(post(wrap(5, {})).body).children.isEmpty());

    // A repeated request gets the same answer again.
    EXPECT_EQ(post(wrap(4, {})).body, poll.body);

    const auto end
        = post(wrap(6, u"<presence type=\"unavailable\" xmlns=\"jabber:client\"/>"_s, true));
    EXPECT_EQ(end.status, 200);
    EXPECT_EQ(devtest::parseDocument(end.body).attr(u"type"_s), u"terminate"_s);
    // After terminate, rid 7 is refused with 404, so the sid is no longer known.
    EXPECT_EQ(post(wrap(7, {})).status, 404);
}

TEST_F(HttpBinding, WrongSidRidAndBodiesAreRefused)
{
    sid = u"nosuchsession"_s;
    // An unknown sid gets 404 with a terminate body.
    const auto unknown = post(wrap(2, {}));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_TRUE(unknown.body.contains("terminate"));

    const auto created = post(
        u"<body rid=\"10\" to=\"localhost\" xmlns=\"http://jabber.org/protocol/httpbind\"/>"_s);
    sid = devtest::parseDocument(created.body).attr(u"sid"_s);
    ASSERT_FALSE(sid.isEmpty());
    // A body that is not well-formed gets 400, yet the next request, again with rid 11, gets 200.
    // So the bad body neither used up rid 11 nor ended the session.
    EXPECT_EQ(post(u"<body rid='11' sid='"_s + sid + u"'><iq></body>"_s).status, 400);
    EXPECT_EQ(post(wrap(11, {})).status, 200);
    // Rid 500 is far beyond the expected 11, so it gets 400 with terminate and the session ends;
    // rid 12 then gets 404.
    const auto farAhead = post(wrap(500, {}));
    EXPECT_EQ(farAhead.status, 400);
    EXPECT_TRUE(farAhead.body.contains("terminate"));
    EXPECT_EQ(post(wrap(12, {})).status, 404); // the wrong id ended the session
}

TEST_F(Service, UpdateCheckAndDownload)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Pintaro_Update.bin"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "new program " is 12 bytes repeated 1000 times, so 12000 bytes. That is large enough to
    // check that the download is returned whole.
    const QByteArray content = QByteArray("new program ").repeated(1000);
    file.write(content);
    file.close();
    server.stop();
    // The update file and the version text come from the command line; the version query below
    // must echo the version as given.
    ASSERT_TRUE(server.start(
        Accounts + QStringList { u"--update-file"_s, path, u"--latest-version"_s, u"v1.1.3.0"_s }));

    auto alice = session(u"alice"_s, u"secret"_s);
    const Node version = alice->request(
        u"<iq xmlns=\"jabber:client\" id=\"%ID%\" type=\"get\" to=\"sys.localhost\">"
        "<query xmlns=\"jabber:iq:versionCtl\"><item><type>Pintaro</type><page>1</page>"
        "<pages>1</pages><version order=\"1\"></version></item></query></iq>"_s);
    EXPECT_EQ(version.childText(u"version"_s), u"v1.1.3.0"_s);
    const QString url = version.childText(u"url"_s);
    const QString prefix = u"http://127.0.0.1:%1"_s.arg(server.httpPort());
    ASSERT_TRUE(url.startsWith(prefix)) << url.toStdString();
    const auto download = devtest::httpGet(server.httpPort(), url.mid(prefix.size()));
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, content);
    // A ".sha256" path next to the download serves the hex SHA-256 of the file, which the test
    // checks against its own hash.
    const auto digest = devtest::httpGet(server.httpPort(), url.mid(prefix.size()) + u".sha256"_s);
    EXPECT_EQ(digest.body.trimmed(),
        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(devtest::httpGet(server.httpPort(), u"/update/../devserver.sqlite"_s).status, 404);
}

} // namespace

namespace {

TEST_F(HttpBinding, MessagesTheClientNeverCollectedAreKept)
{
    server.stop();
    // --http-timeout 1 makes an unpolled HTTP session expire after about a second, and the 1600 ms
    // sleep below outlasts it.
    ASSERT_TRUE(server.start(Accounts + QStringList { u"--http-timeout"_s, u"1"_s }));
    const auto created = post(
        u"<body rid=\"1\" to=\"localhost\" xmlns=\"http://jabber.org/protocol/httpbind\"/>"_s);
    sid = devtest::parseDocument(created.body).attr(u"sid"_s);
    ASSERT_EQ(devtest::parseDocument(
                  post(wrap(2, devtest::authStanza(u"1"_s, u"bob"_s, u"hunter2"_s, u"web"_s))).body)
                  .child(u"iq"_s)
                  ->attr(u"type"_s),
        u"result"_s);
    // The offline presence moves bob's HTTP session past its sign-in steps, so the headline is
    // queued there for collection.
    post(wrap(3, u"<presence type=\"offline\"/>"_s));

    auto alice = session(u"alice"_s, u"secret"_s);
    alice->sendText(Headline.arg(u"bob@localhost"_s));
    alice->request(groupRequest(u"get"_s)); // handled, so the message waits in bob's HTTP session
    QThread::msleep(1600); // bob never polls: his session ends

    // After the HTTP session expires, the uncollected headline must still reach bob's next stream
    // session.
    auto bob = session(u"bob"_s, u"hunter2"_s);
    const auto msg = bob->waitFor([](const Node &n) { return n.name == u"message"_s; });
    ASSERT_TRUE(msg.has_value());
    EXPECT_EQ(msg->childText(u"briefName"_s), u"A & B"_s);
}

} // namespace
