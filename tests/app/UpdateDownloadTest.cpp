#include "app/UpdateDownload.h"

#include "TinyHttpServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include "TestApp.h"

using namespace pintaro;

namespace {

QCoreApplication &App()
{
    return testsupport::EnsureCoreApp();
}

QByteArray Sha256Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

struct Outcome
{
    bool Ok = false;
    QString Reason;
    qint64 LastReceived = -1;
    qint64 Total = -1;
};

Outcome RunDownload(const QUrl &url, const QString &target,
    const QNetworkProxy &proxy = QNetworkProxy(QNetworkProxy::NoProxy))
{
    App();
    UpdateDownload download;
    Outcome outcome;
    bool done = false;
    QObject::connect(&download, &UpdateDownload::Progress, [&](qint64 received, qint64 total) {
        outcome.LastReceived = received;
        outcome.Total = total;
    });
    QObject::connect(&download, &UpdateDownload::Finished, [&](bool ok, const QString &reason) {
        outcome.Ok = ok;
        outcome.Reason = reason;
        done = true;
    });
    download.Start(url, target, proxy);
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(done);
    return outcome;
}

class UpdateDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override { App(); }
    QTemporaryDir dir;
    QString target() const { return dir.filePath(QStringLiteral("Pintaro_update")); }
    const QByteArray program = QByteArray(200000, 'p') + "PINTARO-FILE-VERSION:v1.1.3.0";
};

} // namespace

TEST_F(UpdateDownloadTest, StoresAFileWhoseDigestMatches)
{
    TinyHttpServer server;
    server.Serve("/up/Pintaro_update", { 200, program });
    server.Serve("/up/Pintaro_update.sha256", { 200, Sha256Hex(program) + "  Pintaro_update\n" });
    const Outcome outcome
        = RunDownload(QUrl(QString::fromLatin1(server.BaseUrl() + "/up/Pintaro_update")), target());
    EXPECT_TRUE(outcome.Ok) << outcome.Reason.toStdString();
    EXPECT_EQ(outcome.LastReceived, program.size());
    EXPECT_EQ(outcome.Total, program.size());
    QFile stored(target());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), program);
    EXPECT_TRUE(QFileInfo(target()).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(target() + QStringLiteral(".download")));
}

TEST_F(UpdateDownloadTest, RefusesAndDeletesAFileThatDoesNotMatchItsDigest)
{
    struct Case
    {
        const char *name;
        TinyHttpServer::Response digest;
        TinyHttpServer::Response file;
    } cases[] = {
        { "wrong digest", { 200, Sha256Hex("something else") }, { 200, program } },
        { "tampered file", { 200, Sha256Hex(program) }, { 200, program + "!" } },
        { "no digest published", { 404, "gone" }, { 200, program } },
        { "digest is not hex", { 200, QByteArray(64, 'z') }, { 200, program } },
        { "file missing", { 200, Sha256Hex(program) }, { 404, "gone" } },
    };
    for (const Case &c : cases) {
        // A copy staged earlier is replaced, never left behind for a start.
        QFile stale(target());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("old");
        stale.close();

        TinyHttpServer server;
        server.Serve("/Pintaro_update", c.file);
        server.Serve("/Pintaro_update.sha256", c.digest);
        const Outcome outcome = RunDownload(
            QUrl(QString::fromLatin1(server.BaseUrl() + "/Pintaro_update")), target());
        EXPECT_FALSE(outcome.Ok) << c.name;
        EXPECT_FALSE(QFileInfo::exists(target())) << c.name;
        EXPECT_FALSE(QFileInfo::exists(target() + QStringLiteral(".download"))) << c.name;
    }
}

TEST_F(UpdateDownloadTest, UnreachableServerFails)
{
    quint16 closedPort;
    {
        TinyHttpServer gone;
        closedPort = gone.Port();
    }
    const Outcome outcome = RunDownload(
        QUrl(QStringLiteral("http://127.0.0.1:%1/Pintaro_update").arg(closedPort)), target());
    EXPECT_FALSE(outcome.Ok);
    EXPECT_FALSE(QFileInfo::exists(target()));
}

TEST_F(UpdateDownloadTest, GoesThroughTheWorkersHttpProxy)
{
    // The "proxy" is the test server itself: a proxied request carries the
    // absolute address in its request line.
    TinyHttpServer proxy;
    proxy.Serve("/Pintaro_update", { 200, program });
    proxy.Serve("/Pintaro_update.sha256", { 200, Sha256Hex(program) });
    DownloadProxy record { 2, QStringLiteral("127.0.0.1"), proxy.Port(), QString(), QString() };
    const Outcome outcome
        = RunDownload(QUrl(QStringLiteral("http://updates.invalid/Pintaro_update")), target(),
            NetworkProxyFor(record));
    EXPECT_TRUE(outcome.Ok) << outcome.Reason.toStdString();
    ASSERT_FALSE(proxy.RequestLines.isEmpty());
    EXPECT_TRUE(proxy.RequestLines.last().startsWith("GET http://updates.invalid/Pintaro_update"));
}

TEST(DownloadProxy, FollowsTheWorkersRecord)
{
    EXPECT_EQ(
        NetworkProxyFor({ 0, QString(), 0, QString(), QString() }).type(), QNetworkProxy::NoProxy);
    EXPECT_EQ(NetworkProxyFor({ 2, QStringLiteral(" "), 8080, QString(), QString() }).type(),
        QNetworkProxy::NoProxy);
    const QNetworkProxy http
        = NetworkProxyFor({ 2, QStringLiteral("proxy.lan"), 3128, QStringLiteral("u"), QString() });
    EXPECT_EQ(http.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(http.hostName(), QStringLiteral("proxy.lan"));
    EXPECT_EQ(http.port(), 3128);
    EXPECT_TRUE(http.user().isEmpty()); // credentials only when both are filled
    const QNetworkProxy socks = NetworkProxyFor(
        { 1, QStringLiteral("s"), 1080, QStringLiteral("u"), QStringLiteral("p") });
    EXPECT_EQ(socks.type(), QNetworkProxy::Socks5Proxy);
    EXPECT_EQ(socks.user(), QStringLiteral("u"));
    EXPECT_EQ(socks.password(), QStringLiteral("p"));
}

TEST(DigestText, AcceptsTheUsualFormsOnly)
{
    const QByteArray hex(64, 'a');
    EXPECT_EQ(ParseDigestText(hex), hex);
    EXPECT_EQ(ParseDigestText(QByteArray(64, 'A') + "  Pintaro_update\n"), hex);
    EXPECT_TRUE(ParseDigestText(QByteArray(63, 'a')).isEmpty());
    EXPECT_TRUE(ParseDigestText(QByteArray(65, 'a')).isEmpty());
    EXPECT_TRUE(ParseDigestText(QByteArray(63, 'a') + "g").isEmpty());
    EXPECT_EQ(DigestUrlFor(QUrl(QStringLiteral("http://h/u/P?x=1"))).toString(),
        QStringLiteral("http://h/u/P.sha256?x=1"));
}
