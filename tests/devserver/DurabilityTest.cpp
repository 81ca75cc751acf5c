// What the service acknowledged is stored, and what it keeps reaches its
// user: with the disk full, with a start stopped half-way, with connections
// that break or go silent.
#include "TestPeer.h"

#include <QThread>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using devtest::Node;
using devtest::ServerProcess;
using devtest::StreamClient;

namespace {

const QStringList Accounts { u"--user"_s, u"alice:secret"_s, u"--user"_s, u"bob:hunter2"_s,
    u"--friend"_s, u"alice:bob"_s };

std::unique_ptr<StreamClient> signedIn(
    ServerProcess &server, const QString &user, const QString &password)
{
    auto client = std::make_unique<StreamClient>();
    EXPECT_TRUE(client->connectTo(server.streamPort()));
    client->open();
    EXPECT_EQ(client->signIn(user, password), u"result"_s);
    client->sendText(u"<presence type=\"offline\"/>"_s);
    return client;
}

QString groupsRequest(const QString &ns, const QString &type, const QString &inner = {})
{
    return u"<iq xmlns=\"jabber:client\" type=\"%1\" id=\"%ID%\" to=\"localhost\">"
           "<query xmlns=\"%2\">%3</query></iq>"_s.arg(type, ns, inner);
}

// name -> id of the live groups of a list
QMap<QString, QString> groupsOf(StreamClient &client, const QString &ns)
{
    QMap<QString, QString> out;
    const Node reply = client.request(groupsRequest(ns, u"get"_s));
    EXPECT_EQ(reply.attr(u"type"_s), u"result"_s);
    for (const Node *item : reply.all(u"item"_s))
        out.insert(item->childText(u"groupName"_s), item->childText(u"groupId"_s));
    return out;
}

TEST(FullDisk, EveryAcknowledgedGroupSurvivesARestartAndNoFailureIsAcknowledged)
{
    ServerProcess server;
    ASSERT_TRUE(server.start(Accounts)) << server.errors().toStdString();
    server.stop(); // a clean stop folds the log into the database
    // Room for a few changes beyond what the data holds now.
    server.setFileSizeLimit(std::max<qint64>(server.dataBytes(), 32 * 1024) + 24 * 1024);
    ASSERT_TRUE(server.start(Accounts)) << server.errors().toStdString();

    QMap<QString, QString> acknowledged; // name -> id
    QStringList refused;
    auto alice = signedIn(server, u"alice"_s, u"secret"_s);
    for (int i = 0; i < 60; ++i) {
        // Half through the admin interface, half as the client adds them.
        const QString name = u"g%1"_s.arg(i);
        if (i % 2 == 0) {
            const auto reply = devtest::admin(server, u"group?user=alice&kind=2&name="_s + name);
            if (reply.status == 200 && reply.body.startsWith("ok "))
                acknowledged.insert(name, QString::fromUtf8(reply.body.mid(3).trimmed()));
            else if (reply.status >= 400)
                refused << name;
            else
                ADD_FAILURE() << "unexpected answer " << reply.status << reply.body.toStdString();
            continue;
        }
        const Node reply = alice->request(groupsRequest(u"jabber:iq:wwwUserGroup"_s, u"add"_s,
            u"<item><groupParentId>0</groupParentId><groupName>"_s + name
                + u"</groupName></item>"_s));
        if (reply.attr(u"type"_s) == u"result"_s)
            acknowledged.insert(name, reply.childText(u"groupId"_s));
        else if (reply.attr(u"type"_s) == u"error"_s)
            refused << name;
        else
            ADD_FAILURE() << "no answer to the add of " << name.toStdString();
    }
    ASSERT_FALSE(acknowledged.isEmpty());
    ASSERT_FALSE(refused.isEmpty()) << "the limit never bit";
    alice.reset();

    server.stop();
    server.setFileSizeLimit(0);
    ASSERT_TRUE(server.start(Accounts)) << server.errors().toStdString();
    auto again = signedIn(server, u"alice"_s, u"secret"_s);
    const auto stored = groupsOf(*again, u"jabber:iq:wwwUserGroup"_s);
    EXPECT_EQ(stored, acknowledged); // all that was acknowledged, nothing that was refused
}

TEST(FullDisk, NewsGroupsAreSeededOnceWhereverTheFirstStartStopped)
{
    // The first start runs out of room at some point of its work; whatever it
    // stored, the next start completes the data and every news group exists once.
    for (qint64 limit = 36 * 1024; limit <= 160 * 1024; limit += 8 * 1024) {
        SCOPED_TRACE(limit);
        ServerProcess server;
        server.setFileSizeLimit(limit);
        server.start(Accounts, 5000); // may fail: the disk is full
        server.stop();
        server.setFileSizeLimit(0);
        ASSERT_TRUE(server.start(Accounts)) << server.errors().toStdString();
        auto alice = signedIn(server, u"alice"_s, u"secret"_s);
        const Node news = alice->request(groupsRequest(u"jabber:iq:newsGroup"_s, u"get"_s));
        QStringList names;
        for (const Node *item : news.all(u"item"_s))
            names << item->childText(u"groupEnName"_s);
        EXPECT_EQ(names.size(), 6) << names.join(u", "_s).toStdString();
        names.removeDuplicates();
        EXPECT_EQ(names.size(), 6);
    }
}

const QString Headline = u"<message type=\"headline\" to=\"bob@localhost\"><body>%1</body>"
                         "<x xmlns=\"jabber:x:briefUser\" type=\"send\"/></message>"_s;

QStringList messageBodies(StreamClient &client, int count)
{
    QStringList bodies;
    while (bodies.size() < count) {
        const auto msg = client.waitFor([](const Node &n) { return n.name == u"message"_s; });
        if (!msg)
            break;
        bodies << msg->childText(u"body"_s);
    }
    return bodies;
}

// A client with a small receive window: the service can hand it only a few
// kilobytes before it must wait for the client to read.
int slowReaderSocket(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int window = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void sendRaw(int fd, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    ASSERT_EQ(::send(fd, bytes.constData(), size_t(bytes.size()), 0), bytes.size());
}

void resetConnection(int fd)
{
    const linger abort { 1, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
}

TEST(KeptMessages, SurviveAConnectionThatBreaksWhileTheyAreDelivered)
{
    ServerProcess server;
    ASSERT_TRUE(server.start(Accounts)) << server.errors().toStdString();
    QStringList sent;
    {
        auto alice = signedIn(server, u"alice"_s, u"secret"_s);
        for (int i = 0; i < 3; ++i) {
            sent << QString(200 * 1024, QChar(u'a' + i));
            alice->sendText(Headline.arg(sent.last()));
        }
        alice->request(groupsRequest(u"jabber:iq:briefUserGroup"_s, u"get"_s)); // all handled
    }

    // Bob signs in on a client that takes in little and then breaks off.
    const int fd = slowReaderSocket(server.streamPort());
    ASSERT_GE(fd, 0);
    sendRaw(fd,
        u"<stream:stream to=\"localhost\" xmlns=\"jabber:client\" "
        "xmlns:stream=\"http://etherx.jabber.org/streams\" version=\"1.0\">"_s
            + devtest::authStanza(u"1"_s, u"bob"_s, u"hunter2"_s, u"slow"_s)
            + u"<presence type=\"offline\"/>"_s);
    QThread::msleep(800); // the service is writing the kept messages
    resetConnection(fd);

    auto bob = signedIn(server, u"bob"_s, u"hunter2"_s);
    EXPECT_EQ(messageBodies(*bob, 3), sent);
}

TEST(KeptMessages, ASilentConnectionEndsAndMessagesForItAreKept)
{
    ServerProcess server;
    ASSERT_TRUE(server.start(Accounts + QStringList { u"--idle-timeout"_s, u"1"_s }))
        << server.errors().toStdString();
    auto vanished = signedIn(server, u"bob"_s, u"hunter2"_s);
    // It never sends its keep-alive: the service ends the stream.
    ASSERT_TRUE(vanished->waitClosed(4000));
    EXPECT_TRUE(vanished->rawReceived().contains(u"connection-timeout"_s));

    auto alice = signedIn(server, u"alice"_s, u"secret"_s);
    alice->sendText(Headline.arg(u"while you were gone"_s));
    alice->request(groupsRequest(u"jabber:iq:briefUserGroup"_s, u"get"_s));
    auto bob = signedIn(server, u"bob"_s, u"hunter2"_s);
    EXPECT_EQ(messageBodies(*bob, 1), QStringList { u"while you were gone"_s });
}

TEST(KeptMessages, ABacklogLargerThanOneConnectionMayBufferArrivesWhole)
{
    ServerProcess server;
    ASSERT_TRUE(server.start(Accounts)) << server.errors().toStdString();
    QStringList sent;
    {
        auto alice = signedIn(server, u"alice"_s, u"secret"_s);
        for (int i = 0; i < 18; ++i) { // 18 MB; a connection may hold 16 MB unsent
            sent << QString(1000 * 1000, QChar(u'a' + i));
            alice->sendText(Headline.arg(sent.last()));
        }
        alice->request(groupsRequest(u"jabber:iq:briefUserGroup"_s, u"get"_s), 30000);
    }
    auto bob = signedIn(server, u"bob"_s, u"hunter2"_s);
    const QStringList received = messageBodies(*bob, 18);
    EXPECT_EQ(received.size(), 18);
    EXPECT_TRUE(received == sent);
}

TEST(KeptMessages, AMessageTakenIsNotDeliveredAgain)
{
    ServerProcess server;
    ASSERT_TRUE(server.start(Accounts)) << server.errors().toStdString();
    auto alice = signedIn(server, u"alice"_s, u"secret"_s);
    auto bob = signedIn(server, u"bob"_s, u"hunter2"_s);
    alice->sendText(Headline.arg(u"once"_s));
    EXPECT_EQ(messageBodies(*bob, 1), QStringList { u"once"_s });
    QThread::msleep(500); // the service saw the client take it
    bob->sendText(u"</stream:stream>"_s);
    bob->waitClosed();
    auto later = signedIn(server, u"bob"_s, u"hunter2"_s);
    EXPECT_FALSE(
        later->waitFor([](const Node &n) { return n.name == u"message"_s; }, 700).has_value());
}

} // namespace
