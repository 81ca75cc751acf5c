#include "app/UpdateDownload.h"

#include "TestApp.h"
#include "TinyHttpServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <sodium.h>

using namespace pintaro;

namespace {

QCoreApplication &App()
{
    return testsupport::EnsureCoreApp();
}

// A signing key pair made for the test, as the service's would be.
struct KeyPair
{
    QByteArray Public = QByteArray(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray Secret = QByteArray(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    KeyPair()
    {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(Public.data()),
            reinterpret_cast<unsigned char *>(Secret.data()));
    }
    QByteArray Sign(const QByteArray &data) const
    {
        QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
            reinterpret_cast<const unsigned char *>(data.constData()),
            static_cast<unsigned long long>(data.size()),
            reinterpret_cast<const unsigned char *>(Secret.constData()));
        return signature;
    }
    // The ".sig" file the service publishes.
    QByteArray SignatureFile(const QByteArray &data) const { return Sign(data).toBase64() + "\n"; }
};

struct Outcome
{
    bool Ok = false;
    QString Reason;
    qint64 LastReceived = -1;
    qint64 Total = -1;
    UpdateRefusal Refusal = UpdateRefusal::None;
};

Outcome RunDownload(const QUrl &url, const QString &target, const QByteArray &publicKey,
    const QNetworkProxy &proxy = QNetworkProxy(QNetworkProxy::NoProxy))
{
    App();
    UpdateDownload download;
    download.SetPublicKey(publicKey);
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
    outcome.Refusal = download.Refusal();
    return outcome;
}

class UpdateDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override { App(); }
    QTemporaryDir dir;
    QString target() const { return dir.filePath(QStringLiteral("Pintaro_update")); }
    const QByteArray program = QByteArray(200000, 'p') + "PINTARO-FILE-VERSION:v1.1.3.0";
    const KeyPair keys;
};

} // namespace

TEST_F(UpdateDownloadTest, StoresAFileWhoseSignatureVerifies)
{
    TinyHttpServer server;
    server.Serve("/up/Pintaro_update", { 200, program });
    server.Serve("/up/Pintaro_update.sig", { 200, keys.SignatureFile(program) });
    const Outcome outcome = RunDownload(
        QUrl(QString::fromLatin1(server.BaseUrl() + "/up/Pintaro_update")), target(), keys.Public);
    EXPECT_TRUE(outcome.Ok) << outcome.Reason.toStdString();
    EXPECT_EQ(outcome.Refusal, UpdateRefusal::None);
    EXPECT_EQ(outcome.LastReceived, program.size());
    EXPECT_EQ(outcome.Total, program.size());
    QFile stored(target());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), program);
    EXPECT_TRUE(QFileInfo(target()).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(target() + QStringLiteral(".download")));
}

TEST_F(UpdateDownloadTest, AFileWithoutAValidSignatureIsNeverLeftToRun)
{
    const KeyPair stranger;
    QByteArray flipped = keys.Sign(program);
    flipped[10] = char(flipped[10] ^ 1);
    struct Case
    {
        const char *name;
        TinyHttpServer::Response signature;
        TinyHttpServer::Response file;
        QByteArray key;
        UpdateRefusal refusal;
    } cases[] = {
        { "signed by another key", { 200, stranger.SignatureFile(program) }, { 200, program },
            keys.Public, UpdateRefusal::BadSignature },
        { "tampered file", { 200, keys.SignatureFile(program) }, { 200, program + "!" },
            keys.Public, UpdateRefusal::BadSignature },
        { "altered signature", { 200, flipped.toBase64() }, { 200, program }, keys.Public,
            UpdateRefusal::BadSignature },
        { "no signature published", { 404, "gone" }, { 200, program }, keys.Public,
            UpdateRefusal::BadSignature },
        { "signature is not base64", { 200, QByteArray(88, '*') }, { 200, program }, keys.Public,
            UpdateRefusal::BadSignature },
        { "digest in place of a signature", { 200, QByteArray(64, 'a') }, { 200, program },
            keys.Public, UpdateRefusal::BadSignature },
        { "no key configured", { 200, keys.SignatureFile(program) }, { 200, program }, QByteArray(),
            UpdateRefusal::NoKey },
        { "file missing", { 200, keys.SignatureFile(program) }, { 404, "gone" }, keys.Public,
            UpdateRefusal::Network },
    };
    for (const Case &c : cases) {
        // A copy staged earlier is replaced, never left behind for a start.
        QFile stale(target());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("old");
        stale.close();

        TinyHttpServer server;
        server.Serve("/Pintaro_update", c.file);
        server.Serve("/Pintaro_update.sig", c.signature);
        const Outcome outcome = RunDownload(
            QUrl(QString::fromLatin1(server.BaseUrl() + "/Pintaro_update")), target(), c.key);
        EXPECT_FALSE(outcome.Ok) << c.name;
        EXPECT_EQ(outcome.Refusal, c.refusal) << c.name;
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
    const Outcome outcome
        = RunDownload(QUrl(QStringLiteral("http://127.0.0.1:%1/Pintaro_update").arg(closedPort)),
            target(), keys.Public);
    EXPECT_FALSE(outcome.Ok);
    EXPECT_EQ(outcome.Refusal, UpdateRefusal::Network);
    EXPECT_FALSE(QFileInfo::exists(target()));
}

TEST_F(UpdateDownloadTest, GoesThroughTheWorkersHttpProxy)
{
    // The "proxy" is the test server itself: a proxied request carries the
    // absolute address in its request line.
    TinyHttpServer proxy;
    proxy.Serve("/Pintaro_update", { 200, program });
    proxy.Serve("/Pintaro_update.sig", { 200, keys.SignatureFile(program) });
    DownloadProxy record { 2, QStringLiteral("127.0.0.1"), proxy.Port(), QString(), QString() };
    const Outcome outcome
        = RunDownload(QUrl(QStringLiteral("http://updates.invalid/Pintaro_update")), target(),
            keys.Public, NetworkProxyFor(record));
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

TEST(SignatureText, AcceptsTheCanonicalBase64OfSixtyFourBytesOnly)
{
    const QByteArray signature(64, '\x33');
    const QByteArray text = signature.toBase64();
    EXPECT_EQ(ParseSignatureText(text), signature);
    EXPECT_EQ(ParseSignatureText(text + "\n"), signature);
    EXPECT_EQ(ParseSignatureText(text + "\r\n"), signature);
    EXPECT_TRUE(ParseSignatureText(text + "\n\n").isEmpty());
    EXPECT_TRUE(ParseSignatureText(" " + text).isEmpty());
    EXPECT_TRUE(ParseSignatureText(signature.toBase64(QByteArray::OmitTrailingEquals)).isEmpty());
    EXPECT_TRUE(ParseSignatureText(signature.left(63).toBase64()).isEmpty());
    EXPECT_TRUE(ParseSignatureText(QByteArray(65, '\x33').toBase64()).isEmpty());
    EXPECT_TRUE(ParseSignatureText(signature.toHex()).isEmpty());
    EXPECT_EQ(SignatureUrlFor(QUrl(QStringLiteral("http://h/u/P?x=1"))).toString(),
        QStringLiteral("http://h/u/P.sig?x=1"));
}
