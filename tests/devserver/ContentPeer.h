#pragma once

// A running service with three accounts (alice and bob are friends, carol
// is nobody's friend) and the helpers the content tests share.

#include "TestPeer.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace devtest {

class ContentService : public ::testing::Test
{
public:
    static QStringList accounts()
    {
        return { QStringLiteral("--user"), QStringLiteral("alice:secret"), QStringLiteral("--user"),
            QStringLiteral("bob:hunter2"), QStringLiteral("--user"), QStringLiteral("carol:pw"),
            QStringLiteral("--friend"), QStringLiteral("alice:bob") };
    }

    void SetUp() override
    {
        ASSERT_TRUE(server.start(accounts())) << server.errors().toStdString();
    }

    // A session past its sign-in steps: presence sent, module list fetched.
    std::unique_ptr<StreamClient> session(const QString &user, const QString &password)
    {
        auto client = std::make_unique<StreamClient>();
        EXPECT_TRUE(client->connectTo(server.streamPort()));
        client->open();
        EXPECT_EQ(client->signIn(user, password), QStringLiteral("result"));
        client->sendText(QStringLiteral("<presence type=\"offline\"/>"));
        EXPECT_EQ(client
                      ->request(QStringLiteral(
                          "<iq xmlns=\"jabber:client\" id=\"%ID%\" type=\"get\" to=\"\">"
                          "<query xmlns=\"jabber:iq:manage\"></query></iq>"))
                      .attr(QStringLiteral("type")),
            QStringLiteral("result"));
        return client;
    }

    // Ends the stream and waits until the service closed it, so the user is away for sure.
    static void leave(std::unique_ptr<StreamClient> &client)
    {
        client->sendText(QStringLiteral("</stream:stream>"));
        EXPECT_TRUE(client->waitClosed());
        client.reset();
    }

    HttpReply admin(const QString &command) { return devtest::admin(server, command); }

    static QString encoded(const QString &text)
    {
        return QString::fromLatin1(QUrl::toPercentEncoding(text));
    }

    ServerProcess server;
};

} // namespace devtest
