// Many signed-in sessions at once on loopback: every message arrives.
// Prints its figures; PINTARO_LOAD_HASH_COST=interactive measures the sign-ins
// with the normal password cost.
#include "TestPeer.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <iostream>

using namespace Qt::StringLiterals;
using devtest::Node;
using devtest::StreamClient;

namespace {

// Sessions pair up as friends two by two in the argument loop below, so this must stay even; with
// an odd count the last pairing would name an account that was never created.
constexpr int Sessions = 200;
constexpr int MessagesEach = 10;

// Pads to at least three digits, so 7 becomes "u007" and 199 becomes "u199"; from 1000 on, names
// grow to four digits.
QString userName(int i)
{
    return u"u%1"_s.arg(i, 3, 10, QLatin1Char('0'));
}

TEST(Load, TwoHundredSessionsLoseNoMessage)
{
    QStringList args;
    for (int i = 0; i < Sessions; ++i)
        args << u"--user"_s << userName(i) + u":pw"_s + QString::number(i);
    // Pairs each even session with the next odd one, u000:u001, u002:u003 and so on; the message
    // round below relies on exactly these pairs.
    for (int i = 0; i < Sessions; i += 2)
        args << u"--friend"_s << userName(i) + u':' + userName(i + 1);
    const QString cost = qEnvironmentVariable("PINTARO_LOAD_HASH_COST");
    if (!cost.isEmpty())
        args << u"--hash-cost"_s << cost; // after the helper's "min", so it wins

    devtest::ServerProcess server;
    QElapsedTimer timer;
    timer.start();
    // The long timeout is there because the service hashes all 200 passwords before it is up; with
    // the interactive cost this step dominates.
    ASSERT_TRUE(server.start(args, 300000))
        << server.errors().toStdString(); // accounts are hashed first
    // restart() returns the elapsed time and starts counting again, so startMs, signInMs and
    // messageMs each cover only their own phase.
    const qint64 startMs = timer.restart();

    std::vector<std::unique_ptr<StreamClient>> clients;
    // Every client connects and sends its sign-in before any reply is read, so the service has all
    // 200 sign-ins in flight at once.
    for (int i = 0; i < Sessions; ++i) {
        auto client = std::make_unique<StreamClient>();
        ASSERT_TRUE(client->connectTo(server.streamPort())) << i;
        ASSERT_FALSE(client->open().isEmpty()) << i;
        client->sendText(
            devtest::authStanza(u"1"_s, userName(i), u"pw"_s + QString::number(i), u"load"_s));
        clients.push_back(std::move(client));
    }
    // Replies are collected afterwards in session order; a session that answered early just waits
    // in its client until its turn.
    for (int i = 0; i < Sessions; ++i) {
        const auto reply
            = clients[i]->waitFor([](const Node &n) { return n.name == u"iq"_s; }, 60000);
        ASSERT_TRUE(reply.has_value()) << i;
        ASSERT_EQ(reply->attr(u"type"_s), u"result"_s) << i;
        clients[i]->sendText(u"<presence type=\"offline\"/>"_s);
    }
    const qint64 signInMs = timer.restart();

    // Rounds form the outer loop, so each sender's bodies go out as 0, 1, …, 9; even i writes to i
    // + 1 and odd i to i - 1, so every session receives exactly MessagesEach messages.
    for (int round = 0; round < MessagesEach; ++round)
        for (int i = 0; i < Sessions; ++i) {
            const QString to = userName(i % 2 == 0 ? i + 1 : i - 1) + u"@localhost"_s;
            clients[i]->sendText(
                u"<message type=\"headline\" to=\"%1\"><body>%2</body><x xmlns=\"jabber:x:note\" "
                "type=\"send\" timestamp=\"0\"><item><content>n%2</content></item></x></message>"_s
                    .arg(to, QString::number(round)));
        }
    // Summed over all sessions and printed against Sessions * MessagesEach, 2000 here, so a
    // shortfall shows in the figures as well as in the failures.
    int received = 0;
    for (int i = 0; i < Sessions; ++i) {
        QStringList bodies;
        // A 30 s wait with no message ends the loop early; the comparison below then reports which
        // bodies are missing for that session.
        while (bodies.size() < MessagesEach) {
            const auto msg
                = clients[i]->waitFor([](const Node &n) { return n.name == u"message"_s; }, 30000);
            if (!msg)
                break;
            bodies << msg->childText(u"body"_s);
        }
        QStringList expected;
        for (int round = 0; round < MessagesEach; ++round)
            expected << QString::number(round);
        EXPECT_EQ(bodies, expected) << "session " << i; // all of them, in order
        received += static_cast<int>(bodies.size());
    }
    const qint64 messageMs = timer.elapsed();

    std::cout << "load: " << Sessions << " sessions (hash cost "
              << (cost.isEmpty() ? "min" : cost.toStdString()) << "): start with accounts "
              << startMs << " ms, " << Sessions << " sign-ins " << signInMs << " ms, " << received
              << "/" << Sessions * MessagesEach << " messages delivered in " << messageMs
              << " ms\n";
    // RecordProperty stores the timings in the test's XML report, next to the printed line.
    RecordProperty("signInMs", static_cast<int>(signInMs));
    RecordProperty("messageMs", static_cast<int>(messageMs));
}

// A favorites upload of 10,000 items: every add answered, in order, and the
// fetch of all of them afterwards. Prints the figures.
TEST(Load, TenThousandAddsInABatchSeriesAndOneFetchAll)
{
    constexpr int Items = 10000;
    devtest::ServerProcess server;
    ASSERT_TRUE(server.start({ u"--user"_s, u"alice:secret"_s }));
    StreamClient alice;
    ASSERT_TRUE(alice.connectTo(server.streamPort()));
    alice.open();
    ASSERT_EQ(alice.signIn(u"alice"_s, u"secret"_s), u"result"_s);

    // Builds all 10,000 stanzas as one string: every one but the last uses the batch namespace, so
    // for i = 9999 the second argument is jabber:iq:briefUser.
    QString series;
    for (int i = 0; i < Items; ++i)
        series
            += u"<iq xmlns=\"jabber:client\" type=\"add\" id=\"b%1\" to=\"brief.localhost\">"
               "<query xmlns=\"%2\"><item><briefId>0</briefId><srcJid></srcJid><groupId>0</groupId>"
               "<groupName></groupName><private>0</private><briefName>Page %1</briefName>"
               "<briefDesc> Folder </briefDesc><briefURL>http://example.com/page/%1</briefURL></item></query></iq>"_s
                   .arg(QString::number(i),
                       i + 1 < Items ? u"jabber:iq:briefUserBatch"_s : u"jabber:iq:briefUser"_s);
    QElapsedTimer timer;
    timer.start();
    // The whole series goes out in a single send before any reply is read, so the service receives
    // the batch back to back.
    alice.sendText(series);
    int answered = 0;
    // The replies must arrive in send order, b0 then b1 and so on; the first out-of-order id or
    // error stops the test at that index.
    for (int i = 0; i < Items; ++i) {
        const auto reply = alice.waitFor([](const Node &n) { return n.name == u"iq"_s; }, 60000);
        ASSERT_TRUE(reply.has_value()) << "reply " << i;
        ASSERT_EQ(reply->attr(u"id"_s), u"b"_s + QString::number(i)); // in order
        ASSERT_EQ(reply->attr(u"type"_s), u"result"_s) << i;
        ++answered;
    }
    const qint64 addMs = timer.restart();

    // A get with an empty item asks for every stored entry; the reply is found by its id "all",
    // not by its position in the stream.
    alice.sendText(
        u"<iq type=\"get\" id=\"all\"><query xmlns=\"jabber:iq:briefUser\"><item/></query></iq>"_s);
    const auto all
        = alice.waitFor([](const Node &n) { return n.attr(u"id"_s) == u"all"_s; }, 60000);
    const qint64 fetchMs = timer.elapsed();
    ASSERT_TRUE(all.has_value());
    // Expects all 10,000 added items back in the one reply.
    EXPECT_EQ(all->all(u"item"_s).size(), Items);

    std::cout << "load: " << answered << " adds in a batch series stored and answered in order in "
              << addMs << " ms; fetch-all of " << Items << " items answered and read in " << fetchMs
              << " ms\n";
    RecordProperty("batchAddMs", static_cast<int>(addMs));
    RecordProperty("fetchAllMs", static_cast<int>(fetchMs));
}

} // namespace
