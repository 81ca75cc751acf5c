// Who gets in: the admin interface only with the token of the data folder,
// accounts only under sound names, sign-ins at a pace that makes guessing
// useless, and the update file only as the service's key signed it.
#include "TestPeer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using devtest::Node;
using devtest::ServerProcess;
using devtest::StreamClient;

namespace {

// Two accounts given as repeated --user NAME:PASSWORD pairs; each test appends its own options to
// this list, so every server started here knows the same two accounts.
const QStringList Accounts { u"--user"_s, u"alice:secret"_s, u"--user"_s, u"bob:hunter2"_s };

// Returns only the permission bits (mask 07777: owner, group and others plus the setuid, setgid
// and sticky bits) or -1 when stat fails, so a missing file never compares equal to a mode such as
// 0600.
int fileMode(const QString &path)
{
    struct stat info
    {
    };
    // QFile::encodeName turns the path into the local 8-bit file-name encoding that the POSIX stat
    // call expects.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Asks the service to set alice's password to "taken"; header is pasted verbatim before
// Content-Length, so it must be empty or end in CRLF, and the empty case sends no token at all.
devtest::HttpReply adminWithHeader(const ServerProcess &server, const QByteArray &header)
{
    return devtest::httpExchange(server.httpPort(),
        "POST /admin/user?name=alice&password=taken HTTP/1.1\r\nHost: localhost\r\n" + header
            + "Content-Length: 0\r\n\r\n");
}

// Opens a fresh stream connection per call and returns the answer type of one sign-in; an empty
// string means the connection failed, which no expectation here accepts as "result" or "error".
QString signInAnswer(ServerProcess &server, const QString &user, const QString &password)
{
    StreamClient client;
    if (!client.connectTo(server.streamPort()))
        return {};
    client.open();
    return client.signIn(user, password);
}

TEST(Admin, CommandsNeedTheTokenOfTheDataFolder)
{
    ServerProcess server;
    ASSERT_TRUE(server.start(Accounts)) << server.errors().toStdString();
    const QString tokenFile = server.dataDir() + u"/admin-token"_s;
    // 0600 lets only the owner read or write the token.
    EXPECT_EQ(fileMode(tokenFile), 0600);
    const QByteArray token = server.adminToken();
    // At least 32 characters of token text.
    EXPECT_GE(token.size(), 32);
    // QByteArray::fromHex skips characters that are not hex digits and toHex writes lower case, so
    // the round trip gives back the same bytes only when the token is entirely lower-case hex.
    EXPECT_EQ(QByteArray::fromHex(token).toHex(), token);

    // Each variant differs from the real token in one way: missing, empty, right length but all
    // '0', one character short, or one character extra. A check that compared only a prefix or
    // only the length would let one of them through.
    const struct
    {
        const char *what;
        QByteArray header;
    } refused[] = {
        { "no token", {} },
        { "empty token", "X-Admin-Token: \r\n" },
        { "wrong token", "X-Admin-Token: " + QByteArray(token.size(), '0') + "\r\n" },
        { "token cut short", "X-Admin-Token: " + token.left(token.size() - 1) + "\r\n" },
        { "token with more", "X-Admin-Token: " + token + "0\r\n" },
    };
    // Every refused request asks the same password change, so any that got through would show up
    // in the sign-in check right after.
    for (const auto &c : refused)
        EXPECT_EQ(adminWithHeader(server, c.header).status, 403) << c.what;
    // Proves the five refusals changed nothing before the accepted request does.
    EXPECT_EQ(signInAnswer(server, u"alice"_s, u"secret"_s), u"result"_s); // password unchanged

    // Header name in lower case: HTTP header names are case-insensitive, so the token must be
    // found however the name is spelled.
    EXPECT_EQ(adminWithHeader(server, "x-admin-token: " + token + "\r\n").status, 200);
    // The accepted request applied the new password "taken" that adminWithHeader always asks for.
    EXPECT_EQ(signInAnswer(server, u"alice"_s, u"taken"_s), u"result"_s);

    // The token stays the same across restarts.
    server.stop();
    ASSERT_TRUE(server.start(Accounts));
    EXPECT_EQ(server.adminToken(), token);
    // An admin command after the restart still succeeds, which needs the token that was kept.
    EXPECT_EQ(devtest::admin(server, u"user?name=carol&password=x"_s).status, 200);
}

// Each command is found by its exact name and answers a request without
// parameters with its own reason; a name the service does not know, or one
// with more after it, is not taken for another.
TEST(Admin, EachCommandIsFoundByItsExactName)
{
    ServerProcess server;
    ASSERT_TRUE(server.start(Accounts)) << server.errors().toStdString();
    // Each command name is paired with the status and exact body it answers when no parameters are
    // given. "sms-outbox" is the only one that needs none and answers 200 with an empty body. The
    // last five are the empty name, a longer name ("users"), a prefix ("use"), a name with a path
    // after it ("user/x") and a different case ("Clock"); each must reach none of the known
    // commands.
    const struct
    {
        QString command;
        int status;
        QByteArray body;
    } cases[] = {
        { u"user"_s, 400,
            "need a valid account name (letters a-z, digits, \".\", \"_\", \"-\") and a "
            "password\n" },
        { u"friend"_s, 400, "need two existing users a and b\n" },
        { u"unfriend"_s, 400, "need two existing users a and b\n" },
        { u"group"_s, 400, "need kind 1, 2 or 6, a name and (kinds 1, 2) an existing user\n" },
        { u"rename-group"_s, 400, "need kind, id and (kinds 1, 2) a user\n" },
        { u"delete-group"_s, 400, "need kind, id and (kinds 1, 2) a user\n" },
        { u"profile"_s, 400, "no such user\n" },
        { u"item"_s, 400, "need kind 1 (brief) or 2 (www)\n" },
        { u"news"_s, 400,
            "need an existing user, a name, an address, a numeric group, private 0|1\n" },
        { u"comment"_s, 400, "need an existing user and content\n" },
        { u"subscribe"_s, 400, "need an existing user and an address\n" },
        { u"message"_s, 400, "need two existing users from and to, and content\n" },
        { u"note"_s, 400, "need an existing user and content\n" },
        { u"event"_s, 400, "need an existing user, content and a numeric alarm\n" },
        { u"sms-in"_s, 400, "need number and code\n" },
        { u"sms-outbox"_s, 200, "" },
        { u"clock"_s, 400, "need advance=SECONDS or set=SECONDS-SINCE-1970\n" },
        { u""_s, 404, "unknown admin command\n" },
        { u"users"_s, 404, "unknown admin command\n" },
        { u"use"_s, 404, "unknown admin command\n" },
        { u"user/x"_s, 404, "unknown admin command\n" },
        { u"Clock"_s, 404, "unknown admin command\n" },
    };
    // Status and body are compared together, so a command that reached a different handler with
    // the same status still fails.
    for (const auto &c : cases) {
        const devtest::HttpReply reply = devtest::admin(server, c.command);
        EXPECT_EQ(reply.status, c.status) << c.command.toStdString();
        EXPECT_EQ(reply.body, c.body) << c.command.toStdString();
    }
}

TEST(AccountNames, OnlyLettersDigitsDotsUnderscoresAndDashesAreTaken)
{
    ServerProcess server;
    ASSERT_TRUE(server.start(Accounts)) << server.errors().toStdString();
    // After percent-decoding these contain characters outside the allowed set (a slash, angle
    // brackets, a space, '@', a NUL byte, bytes outside ASCII), or begin with a dot or a dash,
    // which are refused as a first character even though they are allowed later. The empty name is
    // refused as well.
    const char *const bad[] = { "../../x", "%3Cb%3Eevil%3C%2Fb%3E", "a%20b", "x%40localhost",
        ".hidden", "-dash", "a%2Fb", "%E5%90%8D", "a%00b", "" };
    for (const char *name : bad) {
        EXPECT_EQ(
            devtest::admin(server, u"user?password=pw&name="_s + QString::fromLatin1(name)).status,
            400)
            << name;
    }
    // 65 characters is over the length limit; this test does not pin the exact cut-off.
    EXPECT_EQ(devtest::admin(server, u"user?password=pw&name="_s + QString(65, u'x')).status, 400);
    // Upper-case letters are accepted but stored in lower case: the sign-in below uses
    // "dave.o_k-1".
    EXPECT_EQ(devtest::admin(server, u"user?password=pw&name=Dave.O_K-1"_s).status, 200);
    EXPECT_EQ(signInAnswer(server, u"dave.o_k-1"_s, u"pw"_s), u"result"_s);
    // The friend command checks its names too, not only the user command.
    EXPECT_EQ(devtest::admin(server, u"friend?a=alice&b=../alice"_s).status, 400);
    // Sign-in under a name that cannot exist is refused like a wrong password.
    EXPECT_EQ(signInAnswer(server, u"alice/../bob"_s, u"secret"_s), u"error"_s);

    // The command line refuses them too.
    for (const QStringList &args :
        { QStringList { u"--user"_s, u"../x:pw"_s }, QStringList { u"--user"_s, u"<b>:pw"_s },
            QStringList { u"--friend"_s, u"alice:b b"_s } }) {
        // Each refused start gets its own process object, so one failure cannot affect the next
        // case.
        ServerProcess other;
        // The bad name comes on top of the two good accounts, so the start fails only because of
        // that one option.
        EXPECT_FALSE(other.start(Accounts + args, 5000)) << args.join(u' ').toStdString();
    }
}

// A stream connection from `local` that sends `count` sign-ins at once and
// collects the answers' error conditions ("" for a success).
class SignInBurst
{
public:
    // Builds count auth stanzas with ids b0, b1 and so on, and sends them in one write, so the
    // service receives them back to back. local picks the source address for connectTo; the empty
    // default leaves that choice to connectTo.
    bool send(ServerProcess &server, const QString &user, const QString &password, int count,
        const QString &local = {})
    {
        if (!client_.connectTo(server.streamPort(), local))
            return false;
        client_.open();
        QString burst;
        for (int i = 0; i < count; ++i)
            burst += devtest::authStanza(u"b%1"_s.arg(i), user, password, u"r"_s);
        client_.sendText(burst);
        count_ = count;
        return true;
    }
    // Reads iq replies until count_ have arrived or one waitFor returns nothing within timeoutMs,
    // so the list can be shorter than count_; callers check its size. Each entry is the name of
    // the error's first child, for example "not-authorized", or empty for a success or an error
    // without children.
    QStringList answers(int timeoutMs)
    {
        QStringList conditions;
        while (conditions.size() < count_) {
            const auto reply
                = client_.waitFor([](const Node &n) { return n.name == u"iq"_s; }, timeoutMs);
            if (!reply)
                break;
            const Node *error = reply->find(u"error"_s);
            conditions << (error && !error->children.isEmpty() ? error->children.first().name
                                                               : QString());
        }
        return conditions;
    }

private:
    StreamClient client_;
    // How many answers to wait for; set only by a send that connected.
    int count_ = 0;
};

TEST(SignIn, AThousandFailedSignInsFromOnePeerAreRefusedAndDoNotHoldUpAnother)
{
    ServerProcess server;
    ASSERT_TRUE(server.start(Accounts)) << server.errors().toStdString();
    // 20 connections of 50 guesses each, 1000 wrong-password attempts, all from the default source
    // address.
    constexpr int Connections = 20, Each = 50;
    std::vector<std::unique_ptr<SignInBurst>> guesser;
    for (int i = 0; i < Connections; ++i) {
        guesser.push_back(std::make_unique<SignInBurst>());
        ASSERT_TRUE(guesser.back()->send(server, u"alice"_s, u"guess"_s, Each));
    }
    // Another peer meanwhile.
    QElapsedTimer timer;
    timer.start();
    StreamClient bob;
    ASSERT_TRUE(bob.connectTo(server.streamPort(), u"127.0.0.2"_s));
    bob.open();
    EXPECT_EQ(bob.signIn(u"bob"_s, u"hunter2"_s), u"result"_s);
    // Bob must get in within three seconds while the 1000 guesses are still being answered.
    EXPECT_LT(timer.elapsed(), 3000);

    int limited = 0, checked = 0;
    for (auto &burst : guesser) {
        // Up to ten seconds per connection for all 50 answers; a short list fails the size check
        // that follows.
        const QStringList answers = burst->answers(10000);
        ASSERT_EQ(answers.size(), Each);
        limited += int(answers.count(u"resource-constraint"_s));
        checked += int(answers.count(u"not-authorized"_s));
    }
    // Every guess gets exactly one of the two refusals; none can succeed because every guess uses
    // the wrong password.
    EXPECT_EQ(limited + checked, Connections * Each);
    EXPECT_LE(checked, 20); // the free failures and what refilled meanwhile

    // The right password from that address waits its turn too; the refusal says why.
    StreamClient alice;
    // No local address, so this connection shares the guessers' address and its limit.
    ASSERT_TRUE(alice.connectTo(server.streamPort()));
    alice.open();
    alice.sendText(devtest::authStanza(u"x"_s, u"alice"_s, u"secret"_s, u"r"_s));
    const auto refusal = alice.waitFor([](const Node &n) { return n.attr(u"id"_s) == u"x"_s; });
    ASSERT_TRUE(refusal.has_value());
    EXPECT_NE(refusal->find(u"resource-constraint"_s), nullptr);
    EXPECT_TRUE(refusal->childText(u"text"_s).contains(u"seconds"_s));
}

TEST(SignIn, AnUnknownAccountTakesAsLongAsAWrongPassword)
{
    ServerProcess server;
    // The normal cost, so a password check takes a measurable time.
    ASSERT_TRUE(server.start(Accounts + QStringList { u"--hash-cost"_s, u"moderate"_s }))
        << server.errors().toStdString();
    StreamClient client;
    ASSERT_TRUE(client.connectTo(server.streamPort()));
    client.open();
    // Measures one failed sign-in in nanoseconds, including the round trip, on the same connection
    // each time.
    auto timed = [&](const QString &user) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(client.signIn(user, u"wrong"_s), u"error"_s);
        return timer.nsecsElapsed();
    };
    std::vector<qint64> known, unknown;
    // Known and unknown names alternate, so a change in machine load during the loop affects both
    // series alike.
    for (int i = 0; i < 4; ++i) {
        known.push_back(timed(u"alice"_s));
        unknown.push_back(timed(u"nobody"_s));
    }
    std::sort(known.begin(), known.end());
    std::sort(unknown.begin(), unknown.end());
    // Medians; a refusal without the check would be a hundred times faster.
    EXPECT_GT(unknown[2], known[2] / 2) << unknown[2] << " ns against " << known[2] << " ns";
}

TEST(HttpBindingSessions, OnePeerAddressHoldsOnlySoMany)
{
    ServerProcess server;
    ASSERT_TRUE(server.start(Accounts)) << server.errors().toStdString();
    // A session-creation body: rid 1 and no sid, so each post opens a new session.
    const QByteArray create = "<body rid=\"1\" to=\"localhost\" "
                              "xmlns=\"http://jabber.org/protocol/httpbind\"/>";
    auto open = [&](const QString &local) {
        return devtest::httpExchange(server.httpPort(),
            "POST /JHB/ HTTP/1.1\r\nHost: localhost\r\nContent-Type: text/xml\r\nContent-Length: "
                + QByteArray::number(create.size()) + "\r\n\r\n" + create,
            10000, local);
    };
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(open({}).status, 200) << i;
    const auto refused = open({});
    EXPECT_EQ(refused.status, 429);
    EXPECT_TRUE(refused.body.contains("terminate"));
    EXPECT_EQ(open(u"127.0.0.2"_s).status, 200);
}

TEST(UpdateFile, IsServedWithASignatureOfTheServiceKey)
{
    QTemporaryDir dir;
    // A file with this name is what the later GET of its ".sig" path refers to.
    const QString updatePath = dir.filePath(u"Pintaro_Update.bin"_s);
    const QString keyPath = dir.filePath(u"keys/update-key"_s);
    // The keys folder is created first; the key files themselves appear only when the service
    // starts.
    QDir().mkpath(dir.filePath(u"keys"_s));
    QFile update(updatePath);
    ASSERT_TRUE(update.open(QIODevice::WriteOnly));
    // 17 bytes repeated 5000 times, 85,000 bytes of content.
    const QByteArray content = QByteArray("the next program ").repeated(5000);
    update.write(content);
    update.close();
    const QStringList args
        = Accounts + QStringList { u"--update-file"_s, updatePath, u"--update-key"_s, keyPath };

    ServerProcess server;
    ASSERT_TRUE(server.start(args)) << server.errors().toStdString();
    EXPECT_EQ(fileMode(keyPath), 0600);
    QFile secret(keyPath), pub(keyPath + u".pub"_s);
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly) && pub.open(QIODevice::ReadOnly));
    const QByteArray secretKey = QByteArray::fromBase64(secret.readAll().trimmed());
    const QByteArray publicKey = QByteArray::fromBase64(pub.readAll().trimmed());
    // Both files hold base64 text; after decoding, each must have the exact libsodium size for
    // signing keys.
    ASSERT_EQ(secretKey.size(), int(crypto_sign_SECRETKEYBYTES));
    ASSERT_EQ(publicKey.size(), int(crypto_sign_PUBLICKEYBYTES));
    // A libsodium Ed25519 secret key is 64 bytes and ends with its 32-byte public key.
    EXPECT_EQ(secretKey.right(32), publicKey); // the pair belongs together

    const auto signature = devtest::httpGet(server.httpPort(), u"/update/Pintaro_Update.bin.sig"_s);
    ASSERT_EQ(signature.status, 200);
    // The offered version, then the signature of that version and the file together.
    const QList<QByteArray> lines = signature.body.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "v1.1.2.6");
    // A detached signature of crypto_sign_BYTES bytes, base64-encoded on the second line.
    const QByteArray sig = QByteArray::fromBase64(lines[1]);
    ASSERT_EQ(sig.size(), int(crypto_sign_BYTES));
    // crypto_sign_verify_detached returns 0 only when sig matches data under publicKey.
    auto verifies = [&](const QByteArray &data) {
        return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(sig.constData()),
                   reinterpret_cast<const unsigned char *>(data.constData()),
                   static_cast<unsigned long long>(data.size()),
                   reinterpret_cast<const unsigned char *>(publicKey.constData()))
            == 0;
    };
    // The signed message is a fixed first line, the version line, then the file bytes. The three
    // failures below show that the bare content, a different version line, or one changed byte at
    // offset 100 each break the signature.
    EXPECT_TRUE(verifies("PINTARO-UPDATE\nv1.1.2.6\n" + content));
    EXPECT_FALSE(verifies(content));
    EXPECT_FALSE(verifies("PINTARO-UPDATE\nv1.1.3.0\n" + content));
    QByteArray changed = content;
    changed[100] = 'X';
    EXPECT_FALSE(verifies(changed));
    // A checksum file is served as well; only its status is checked here.
    EXPECT_EQ(
        devtest::httpGet(server.httpPort(), u"/update/Pintaro_Update.bin.sha256"_s).status, 200);

    // The key is kept: a restart signs with the same one.
    server.stop();
    ASSERT_TRUE(server.start(args)) << server.errors().toStdString();
    // The earlier readAll left the file at its end, so it is reopened to read the key written by
    // the second start.
    pub.close();
    ASSERT_TRUE(pub.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray::fromBase64(pub.readAll().trimmed()), publicKey);

    // A damaged key file stops the start instead of signing with something else.
    server.stop();
    secret.close();
    // Truncate, then write text that does not decode to a key of the right size.
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly | QIODevice::Truncate));
    secret.write("not a key\n");
    secret.close();
    // The same arguments now name an unusable key, and the start must fail rather than make a new
    // key.
    EXPECT_FALSE(server.start(args, 5000));
}

} // namespace
