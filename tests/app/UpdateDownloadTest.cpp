/*
 * Tests downloading an update: a TinyHttpServer serves a program file and its ".sig" file,
 * RunDownload drives an UpdateDownload through the event loop until Finished, and each test checks
 * the result, the refusal kind and what is left on disk. Signatures come from a libsodium key pair
 * made per fixture and are taken over SignedUpdateMessage(version, file) rather than the bare
 * file. The ".sig" text is a version line followed by the base64 signature. Further tests cover
 * the version order, proxy records and signature-text parsing as free functions.
 */
#include "app/UpdateDownload.h"

#include "TestApp.h"
#include "TinyHttpServer.h"
#include "app/UpdateHandoff.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <sodium.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Each test gets here before a download starts, through SetUp or RunDownload, so the core
// application exists before the UpdateDownload is made.
QCoreApplication &App()
{
    return testsupport::EnsureCoreApp();
}

// A signing key pair made for the test, as the service's would be.
struct KeyPair
{
    // Both buffers are sized by libsodium's constants and left uninitialized, because
    // crypto_sign_keypair overwrites every byte.
    QByteArray Public = QByteArray(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray Secret = QByteArray(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    KeyPair()
    {
        // sodium_init returns 0 the first time and 1 when already done, so >= 0 accepts the repeat
        // calls made by each further KeyPair; only -1 fails.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(Public.data()),
            reinterpret_cast<unsigned char *>(Secret.data()));
    }
    // Makes a detached signature of crypto_sign_BYTES bytes with the secret key. The length output
    // is null because a detached signature always has that fixed size.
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
    // The ".sig" file of a file signed as the given version.
    QByteArray SignatureFile(const QByteArray &data, const QString &version = Offered) const
    {
        return version.toLatin1() + "\n" + Sign(SignedUpdateMessage(version, data)).toBase64()
            + "\n";
    }
    static inline const QString Offered = QStringLiteral("1.1.3.0");
};

// The -1 defaults show that Progress never fired.
struct Outcome
{
    bool Ok = false;
    QString Reason;
    qint64 LastReceived = -1;
    qint64 Total = -1;
    UpdateRefusal Refusal = UpdateRefusal::None;
};

Outcome RunDownload(const QUrl &url, const QString &target, const QByteArray &publicKey,
    const QNetworkProxy &proxy = QNetworkProxy(QNetworkProxy::NoProxy),
    const QString &offered = QStringLiteral("v1.1.3.0"), qint64 maxBytes = 0)
{
    App();
    UpdateDownload download;
    download.SetPublicKey(publicKey);
    download.SetRunningVersion(QStringLiteral("v1.1.2.6"));
    if (maxBytes > 0)
        download.SetMaxBytes(maxBytes);
    Outcome outcome;
    bool done = false;
    // Only the last Progress values are kept; the success test checks that the final pair equals
    // the file size.
    QObject::connect(&download, &UpdateDownload::Progress, [&](qint64 received, qint64 total) {
        outcome.LastReceived = received;
        outcome.Total = total;
    });
    QObject::connect(&download, &UpdateDownload::Finished, [&](bool ok, const QString &reason) {
        outcome.Ok = ok;
        outcome.Reason = reason;
        done = true;
    });
    download.Start(url, offered, target, proxy);
    QElapsedTimer timer;
    timer.start();
    // Pumps events in 20 ms slices for at most 10 s. If Finished never comes, EXPECT_TRUE(done)
    // fails but the partial outcome is still returned. Refusal is read only after the loop.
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
    // The test program is 200000 bytes of filler followed by a version marker text naming the
    // offered version.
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
    // Besides the stored file, no partial file with the ".download" suffix may remain after a
    // success.
    EXPECT_FALSE(QFileInfo::exists(target() + QStringLiteral(".download")));
}

TEST_F(UpdateDownloadTest, AFileWithoutAValidSignatureIsNeverLeftToRun)
{
    const KeyPair stranger;
    // A valid signature of the right message with one bit flipped in byte 10, so only the
    // signature bytes are wrong.
    QByteArray flipped = keys.Sign(SignedUpdateMessage(KeyPair::Offered, program));
    flipped[10] = char(flipped[10] ^ 1);
    // Each case gives the two routes, the key and the expected refusal. Signatures over any other
    // message count as BadSignature. A valid signature whose version line is older than, equal to,
    // or newer than the offered version gives NotNewer instead, so the signed version must match
    // the offer.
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
        { "altered signature", { 200, "1.1.3.0\n" + flipped.toBase64() }, { 200, program },
            keys.Public, UpdateRefusal::BadSignature },
        { "the file alone signed, as before versions were signed",
            { 200, "1.1.3.0\n" + keys.Sign(program).toBase64() }, { 200, program }, keys.Public,
            UpdateRefusal::BadSignature },
        { "signed as another version than it says",
            { 200,
                "1.1.3.0\n" + keys.Sign(SignedUpdateMessage(u"1.0.12.0"_s, program)).toBase64() },
            { 200, program }, keys.Public, UpdateRefusal::BadSignature },
        // An older release, correctly signed in its day, offered as the new one.
        { "an older signed release", { 200, keys.SignatureFile(program, u"1.0.12.0"_s) },
            { 200, program }, keys.Public, UpdateRefusal::NotNewer },
        { "the running version itself", { 200, keys.SignatureFile(program, u"1.1.2.6"_s) },
            { 200, program }, keys.Public, UpdateRefusal::NotNewer },
        { "a newer version than offered", { 200, keys.SignatureFile(program, u"1.1.4.0"_s) },
            { 200, program }, keys.Public, UpdateRefusal::NotNewer },
        { "no signature published", { 404, "gone" }, { 200, program }, keys.Public,
            UpdateRefusal::BadSignature },
        { "signature is not base64", { 200, QByteArray(88, '*') }, { 200, program }, keys.Public,
            UpdateRefusal::BadSignature },
        { "digest in place of a signature", { 200, "1.1.3.0\n" + QByteArray(64, 'a') },
            { 200, program }, keys.Public, UpdateRefusal::BadSignature },
        { "no version line", { 200, keys.Sign(program).toBase64() }, { 200, program }, keys.Public,
            UpdateRefusal::BadSignature },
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

        // A fresh server for each case, so no route or recorded request carries over from the one
        // before.
        TinyHttpServer server;
        server.Serve("/Pintaro_update", c.file);
        server.Serve("/Pintaro_update.sig", c.signature);
        const Outcome outcome = RunDownload(
            QUrl(QString::fromLatin1(server.BaseUrl() + "/Pintaro_update")), target(), c.key);
        EXPECT_FALSE(outcome.Ok) << c.name;
        EXPECT_EQ(outcome.Refusal, c.refusal) << c.name;
        // The stale "old" file written above must be gone too, so a refused download never leaves
        // an earlier copy in place.
        EXPECT_FALSE(QFileInfo::exists(target())) << c.name;
        EXPECT_FALSE(QFileInfo::exists(target() + QStringLiteral(".download"))) << c.name;
    }
}

// A hostile service that never stops sending: the download stops at the
// limit and leaves nothing behind.
TEST_F(UpdateDownloadTest, AnEndlessFileStopsAtTheLimitAndLeavesNothing)
{
    TinyHttpServer server;
    server.Serve("/Pintaro_update.sig", { 200, keys.SignatureFile(program) });
    // With Endless set, the server sends no Content-Length and keeps refilling the socket, so only
    // the client's limit can end the transfer.
    TinyHttpServer::Response endless { 200, {} };
    endless.Endless = true;
    server.Serve("/Pintaro_update", endless);
    // A declared size over the limit is refused as soon as it is known.
    server.Serve("/Declared", { 200, QByteArray(3 << 20, 'x') });
    server.Serve("/Declared.sig", { 200, keys.SignatureFile(program) });
    for (const QByteArray &path : { QByteArray("/Pintaro_update"), QByteArray("/Declared") }) {
        const Outcome outcome = RunDownload(QUrl(QString::fromLatin1(server.BaseUrl() + path)),
            target(), keys.Public, QNetworkProxy(QNetworkProxy::NoProxy), u"v1.1.3.0"_s, 1 << 20);
        EXPECT_FALSE(outcome.Ok) << path.constData();
        EXPECT_EQ(outcome.Refusal, UpdateRefusal::TooLarge) << path.constData();
        // Up to 4 MiB of progress is allowed, which leaves room for data already buffered when the
        // limit is hit.
        EXPECT_LE(outcome.LastReceived, qint64(4) << 20) << path.constData();
        EXPECT_FALSE(QFileInfo::exists(target())) << path.constData();
        EXPECT_FALSE(QFileInfo::exists(target() + QStringLiteral(".download"))) << path.constData();
    }
    // Under 64 MiB sent, far below the server's own 1 GiB cap, shows the client stopped reading
    // instead of the server giving up.
    EXPECT_LT(server.EndlessBytesSent, qint64(64) << 20);
}

// Versions compare one dotted part at a time as numbers, and a leading "v" is ignored. The first
// pair shows why: joined, 1126 < 10120, but part by part 1.1 beats 1.0.
TEST(VersionOrder, ComparesPartByPart)
{
    const struct
    {
        const char *newer;
        const char *older;
    } ordered[] = {
        { "1.1.2.6", "1.0.12.0" }, // the joined digits say otherwise: 1126 < 10120
        { "1.1.3.0", "1.1.2.6" },
        { "1.1.10.0", "1.1.9.9" },
        { "v1.1.3.0", "1.1.2.6" },
        { "2.0.0.0", "1.99.99.99" },
    };
    for (const auto &c : ordered) {
        const QString newer = QString::fromLatin1(c.newer), older = QString::fromLatin1(c.older);
        EXPECT_TRUE(IsNewerVersion(newer, older)) << c.newer << " > " << c.older;
        EXPECT_FALSE(IsNewerVersion(older, newer)) << c.older << " < " << c.newer;
    }
    // Equal versions, with or without the "v", are not newer.
    EXPECT_FALSE(IsNewerVersion(u"1.1.2.6"_s, u"v1.1.2.6"_s));
    // Three parts, five parts, a letter, empty text, an empty part, a sign and a trailing space
    // each make the text malformed, and malformed text never counts as newer, even than 0.0.0.1.
    for (const char *bad :
        { "1.1.3", "1.1.3.0.1", "1.1.x.0", "", "1..3.0", "+1.1.3.0", "1.1.3.0 " })
        EXPECT_FALSE(IsNewerVersion(QString::fromLatin1(bad), u"0.0.0.1"_s)) << bad;
}

TEST_F(UpdateDownloadTest, UnreachableServerFails)
{
    // The server is created and destroyed inside the block, leaving a port that was just listening
    // and is now closed, so the connection is refused.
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
    // The record type 2 means an HTTP proxy, as the DownloadProxy test below shows. The ".invalid"
    // host cannot resolve, so a success shows the request went through the proxy.
    DownloadProxy record { 2, QStringLiteral("127.0.0.1"), proxy.Port(), QString(), QString() };
    const Outcome outcome
        = RunDownload(QUrl(QStringLiteral("http://updates.invalid/Pintaro_update")), target(),
            keys.Public, NetworkProxyFor(record));
    EXPECT_TRUE(outcome.Ok) << outcome.Reason.toStdString();
    ASSERT_FALSE(proxy.RequestLines.isEmpty());
    // The request line carries the absolute address; the routes still match because Serve compares
    // only the end of the target.
    EXPECT_TRUE(proxy.RequestLines.last().startsWith("GET http://updates.invalid/Pintaro_update"));
}

TEST(DownloadProxy, FollowsTheWorkersRecord)
{
    // Type 0 gives no proxy. A blank host also gives none even with type 2. A user without a
    // password leaves out the credentials, and type 1 gives SOCKS5 with both of them.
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

TEST(SignatureText, AVersionLineThenTheCanonicalBase64OfSixtyFourBytes)
{
    // 64 bytes encode to 88 base64 characters ending in "==", since 64 = 21 × 3 + 1 leaves one
    // byte for the last group.
    const QByteArray signature(64, '\x33');
    const QByteArray text = "1.1.3.0\n" + signature.toBase64();
    for (const QByteArray &good : { text, text + "\n", text + "\r\n" }) {
        const auto parsed = ParseSignatureText(good);
        ASSERT_TRUE(parsed.has_value()) << good.constData();
        EXPECT_EQ(parsed->Version, QStringLiteral("1.1.3.0"));
        EXPECT_EQ(parsed->Signature, signature);
    }
    // Each of these is refused: a second blank line, a leading space, missing padding, 63 or 65
    // bytes, hex, no version line, a three-part version, a trailing space after the version and an
    // empty version line.
    for (const QByteArray &bad : { text + "\n\n", "1.1.3.0\n " + signature.toBase64(),
             "1.1.3.0\n" + signature.toBase64(QByteArray::OmitTrailingEquals),
             "1.1.3.0\n" + signature.left(63).toBase64(),
             "1.1.3.0\n" + QByteArray(65, '\x33').toBase64(), "1.1.3.0\n" + signature.toHex(),
             signature.toBase64(), "1.1.3\n" + signature.toBase64(),
             "1.1.3.0 \n" + signature.toBase64(), "\n" + signature.toBase64() })
        EXPECT_FALSE(ParseSignatureText(bad).has_value()) << bad.constData();
    // The ".sig" suffix goes on the path, and the query string stays after it.
    EXPECT_EQ(SignatureUrlFor(QUrl(QStringLiteral("http://h/u/P?x=1"))).toString(),
        QStringLiteral("http://h/u/P.sig?x=1"));
}
