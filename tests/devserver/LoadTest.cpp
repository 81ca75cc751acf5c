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

constexpr int Sessions = 200;
constexpr int MessagesEach = 10;

QString userName(int i)
{
    return u"u%1"_s.arg(i, 3, 10, QLatin1Char('0'));
}

TEST(Load, TwoHundredSessionsLoseNoMessage)
{
    QStringList args;
    for (int i = 0; i < Sessions; ++i)
        args << u"--user"_s << userName(i) + u":pw"_s + QString::number(i);
    for (int i = 0; i < Sessions; i += 2)
        args << u"--friend"_s << userName(i) + u':' + userName(i + 1);
    const QString cost = qEnvironmentVariable("PINTARO_LOAD_HASH_COST");
    if (!cost.isEmpty())
        args << u"--hash-cost"_s << cost; // after the helper's "min", so it wins

    devtest::ServerProcess server;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(server.start(args, 300000))
        << server.errors().toStdString(); // accounts are hashed first
    const qint64 startMs = timer.restart();

    std::vector<std::unique_ptr<StreamClient>> clients;
    for (int i = 0; i < Sessions; ++i) {
        auto client = std::make_unique<StreamClient>();
        ASSERT_TRUE(client->connectTo(server.streamPort())) << i;
        ASSERT_FALSE(client->open().isEmpty()) << i;
        client->sendText(
            devtest::authStanza(u"1"_s, userName(i), u"pw"_s + QString::number(i), u"load"_s));
        clients.push_back(std::move(client));
    }
    for (int i = 0; i < Sessions; ++i) {
        const auto reply
            = clients[i]->waitFor([](const Node &n) { return n.name == u"iq"_s; }, 60000);
        ASSERT_TRUE(reply.has_value()) << i;
        ASSERT_EQ(reply->attr(u"type"_s), u"result"_s) << i;
        clients[i]->sendText(u"<presence type=\"offline\"/>"_s);
    }
    const qint64 signInMs = timer.restart();

    for (int round = 0; round < MessagesEach; ++round)
        for (int i = 0; i < Sessions; ++i) {
            const QString to = userName(i % 2 == 0 ? i + 1 : i - 1) + u"@localhost"_s;
            clients[i]->sendText(
                u"<message type=\"headline\" to=\"%1\"><body>%2</body><x xmlns=\"jabber:x:note\" "
                "type=\"send\" timestamp=\"0\"><item><content>n%2</content></item></x></message>"_s
                    .arg(to, QString::number(round)));
        }
    int received = 0;
    for (int i = 0; i < Sessions; ++i) {
        QStringList bodies;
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
    RecordProperty("signInMs", static_cast<int>(signInMs));
    RecordProperty("messageMs", static_cast<int>(messageMs));
}

} // namespace
