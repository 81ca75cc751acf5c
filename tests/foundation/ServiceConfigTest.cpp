/*
 * Tests ServiceConfig: its built-in values, reading the [Service] section of a file, the checks on
 * the scramble key, ports and update key, and how Locate layers the files found by SearchPaths or
 * named by PINTARO_CONFIG. FromFile reads over a base config, so a value that is missing or
 * rejected keeps the base's, which is what lets several files be layered. SetService and Service
 * replace and read one shared config. ScopedEnvironment puts back any environment variables the
 * search-path tests change.
 */
#include "foundation/ServiceConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Writes content to name inside dir and returns its path; a failure to open is recorded as a test
// failure, but the path is still returned.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// The configuration file two levels above the test data folder, with the .. steps resolved by
// cleanPath.
const QString ShippedFile
    = QDir::cleanPath(QStringLiteral(PINTARO_TEST_DATA "/../../pintaro.conf"));

} // namespace

TEST(ServiceConfig, ShippedFileMatchesTheBuiltInValuesExceptThePorts)
{
    const ServiceConfig shipped = ServiceConfig::FromFile(ShippedFile);
    const ServiceConfig builtIn;
    EXPECT_EQ(shipped.ServerDomain, builtIn.ServerDomain);
    EXPECT_EQ(shipped.BriefService, builtIn.BriefService);
    EXPECT_EQ(shipped.UrlService, builtIn.UrlService);
    EXPECT_EQ(shipped.NewsService, builtIn.NewsService);
    EXPECT_EQ(shipped.NoteService, builtIn.NoteService);
    EXPECT_EQ(shipped.EventService, builtIn.EventService);
    EXPECT_EQ(shipped.SmsService, builtIn.SmsService);
    EXPECT_EQ(shipped.SysService, builtIn.SysService);
    EXPECT_EQ(shipped.NewsCommentGateway, builtIn.NewsCommentGateway);
    EXPECT_EQ(shipped.HttpBindUrl, builtIn.HttpBindUrl);
    EXPECT_EQ(shipped.WebSiteUrl, builtIn.WebSiteUrl);
    EXPECT_EQ(shipped.ImageUploadUrl, builtIn.ImageUploadUrl);
    EXPECT_EQ(shipped.ForumLoginUrl, builtIn.ForumLoginUrl);
    EXPECT_TRUE(ServiceConfig::IsValidScrambleKey(shipped.ScrambleKey));
    EXPECT_TRUE(builtIn.ScrambleKey.isEmpty()) << "the key comes from a configuration file only";
    // Of the ports only HttpBindPort differs, 5280 in the file against the built-in 80.
    EXPECT_EQ(shipped.SocketPort, 5222);
    EXPECT_EQ(shipped.HttpBindPort, 5280);
    EXPECT_EQ(builtIn.SocketPort, 5222);
    EXPECT_EQ(builtIn.HttpBindPort, 80);
    EXPECT_TRUE(shipped.UpdatePublicKey.isEmpty()) << "no file is trusted until a key is set";
}

TEST(ServiceConfig, UpdateKeyIsTheBase64OfThirtyTwoBytes)
{
    QTemporaryDir dir;
    // Thirty-two bytes, the only length the update key accepts.
    const QByteArray key(32, '\x5a');
    ServiceConfig base; // a key read from an earlier file
    base.UpdatePublicKey = QByteArray(32, '\x01');
    // Only padded standard Base64 of exactly 32 bytes, with surrounding spaces trimmed, is taken;
    // unpadded text, 31 or 33 bytes, a stray leading character or hex each keep base's key.
    const struct
    {
        QByteArray text;
        QByteArray expected;
    } cases[] = {
        { key.toBase64(), key },
        { " " + key.toBase64() + " ", key },
        { "", base.UpdatePublicKey }, // left empty: an earlier file's key stays
        { key.toBase64(QByteArray::OmitTrailingEquals), base.UpdatePublicKey },
        { key.left(31).toBase64(), base.UpdatePublicKey },
        { QByteArray(33, 'a').toBase64(), base.UpdatePublicKey },
        { "!" + key.toBase64(), base.UpdatePublicKey },
        { key.toHex(), base.UpdatePublicKey },
    };
    for (const auto &c : cases) {
        const QString path
            = WriteFile(dir, u"u.conf"_s, "[Service]\nUpdatePublicKey=" + c.text + "\n");
        // FromFile(path, base) starts from base, so a rejected value leaves base's key in place.
        EXPECT_EQ(ServiceConfig::FromFile(path, base).UpdatePublicKey, c.expected)
            << c.text.constData();
    }
}

TEST(ServiceConfig, ReadsTheServiceSectionOnly)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, u"a.conf"_s,
        "; comment\n[Other]\nServerDomain=wrong\n"
        "[Service]\r\n ServerDomain = example.org \r\n"
        "ForumLoginUrl=http://h/p?u=%s&p=%s;x,y\n"
        "ScrambleKey=abcdefghijk\nSocketPort=15222\n"
        "Unknown=1\nnot a pair\n");
    const ServiceConfig config = ServiceConfig::FromFile(path);
    // Only [Service] is read, so the [Other] value is ignored; spaces around name and value and
    // the trailing CR are removed.
    EXPECT_EQ(config.ServerDomain, u"example.org"_s);
    // The value runs to the line end, keeping the semicolon, comma and %s.
    EXPECT_EQ(config.ForumLoginUrl, u"http://h/p?u=%s&p=%s;x,y"_s);
    EXPECT_EQ(config.ScrambleKey, u"abcdefghijk"_s);
    EXPECT_EQ(config.SocketPort, 15222);
    // Keys absent from the file keep the built-in values, and the unknown key and the line without
    // = are ignored.
    EXPECT_EQ(config.HttpBindPort, 80);
    EXPECT_EQ(config.BriefService, u"brief.localhost"_s);
}

TEST(ServiceConfig, BadValuesKeepWhatWasThere)
{
    QTemporaryDir dir;
    ServiceConfig base; // a key read from an earlier file
    base.ScrambleKey = u"abcdefghijk"_s;
    // Upper case, ten or twelve letters, a digit and an empty value are each rejected, leaving
    // base's key.
    for (const char *key : { "ABCDEFGHIJK", "abcdefghij", "abcdefghijkl", "abcdefghij1", "" }) {
        const QString path
            = WriteFile(dir, u"k.conf"_s, QByteArray("[Service]\nScrambleKey=") + key + "\n");
        EXPECT_EQ(ServiceConfig::FromFile(path, base).ScrambleKey, u"abcdefghijk"_s) << key;
    }
    const QString path
        = WriteFile(dir, u"p.conf"_s, "[Service]\nSocketPort=0\nHttpBindPort=http\n");
    const ServiceConfig config = ServiceConfig::FromFile(path);
    // A port of 0 and a non-numeric port are both rejected, so the built-in ports stay.
    EXPECT_EQ(config.SocketPort, 5222);
    EXPECT_EQ(config.HttpBindPort, 80);
    // A missing file gives the built-in values.
    const ServiceConfig missing = ServiceConfig::FromFile(dir.filePath(u"none.conf"_s));
    EXPECT_EQ(missing.ServerDomain, u"localhost"_s);
}

TEST(ServiceConfig, LocateHonoursTheEnvironmentAndSetServiceReplaces)
{
    QTemporaryDir dir;
    const QString path = WriteFile(
        dir, u"env.conf"_s, "[Service]\nServerDomain=env.example\nScrambleKey=zyxwvutsrqp\n");
    const QByteArray old = qgetenv("PINTARO_CONFIG");
    qputenv("PINTARO_CONFIG", path.toLocal8Bit());
    const ServiceConfig located = ServiceConfig::Locate();
    // The old value is put back before the checks, so a failing check cannot leave PINTARO_CONFIG
    // set to the temporary file; a null old value means it was unset.
    if (old.isNull())
        qunsetenv("PINTARO_CONFIG");
    else
        qputenv("PINTARO_CONFIG", old);
    EXPECT_EQ(located.ServerDomain, u"env.example"_s);
    EXPECT_EQ(located.ScrambleKey, u"zyxwvutsrqp"_s);

    ServiceConfig set = located;
    set.SocketPort = 40001;
    // SetService replaces the config that Service() returns from then on.
    SetService(set);
    EXPECT_EQ(Service().SocketPort, 40001);
    EXPECT_EQ(Service().ServerDomain, u"env.example"_s);
}

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment
{
public:
    void Set(const char *name, const QString &value)
    {
        // Each change first saves the previous value, null if it was unset.
        Saved.push_back({ name, qgetenv(name) });
        qputenv(name, value.toLocal8Bit());
    }
    void Unset(const char *name)
    {
        Saved.push_back({ name, qgetenv(name) });
        qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // Restoring newest first means a variable changed twice ends at the value it had before
        // the first change.
        for (auto it = Saved.rbegin(); it != Saved.rend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first);
            else
                qputenv(it->first, it->second);
        }
    }

private:
    // Name and previous value pairs; the names are kept as pointers, here to string literals.
    std::vector<std::pair<const char *, QByteArray>> Saved;
};

} // namespace

TEST(ServiceConfig, SearchPathsPutTheUserAfterTheSystemFoldersAfterTheProgram)
{
    ScopedEnvironment env;
    env.Set("XDG_CONFIG_HOME", u"/home/u/.config"_s);
    env.Set("XDG_CONFIG_DIRS", u"/etc/first:/etc/second"_s);
    const QStringList paths = ServiceConfig::SearchPaths();
    ASSERT_GE(paths.size(), 4);
    // The folder of the running program, resolved through the Linux /proc/self/exe link.
    const QString beside
        = QDir(QFileInfo(u"/proc/self/exe"_s).canonicalPath()).filePath(u"pintaro.conf"_s);
    // The first of XDG_CONFIG_DIRS matters most, so it is read after the second.
    const QStringList tail { beside, u"/etc/second/Pintaro/pintaro.conf"_s,
        u"/etc/first/Pintaro/pintaro.conf"_s, u"/home/u/.config/Pintaro/pintaro.conf"_s };
    // The order is the file beside the program, then the system folders, then the user's folder,
    // so later entries override earlier ones.
    EXPECT_EQ(paths.mid(paths.size() - 4), tail);
    // The installed default comes first of all, under share/ of the prefix.
    EXPECT_TRUE(paths.first().endsWith(u"/share/pintaro/pintaro.conf"_s))
        << paths.first().toStdString();
}

TEST(ServiceConfig, LocateLayersSystemAndUserFilesOverTheOneBesideTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"etc/Pintaro"_s));
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"home/Pintaro"_s));
    WriteFile(dir, u"etc/Pintaro/pintaro.conf"_s,
        "[Service]\nServerDomain=corp.example\nSocketPort=6222\n");
    WriteFile(dir, u"home/Pintaro/pintaro.conf"_s, "[Service]\nSocketPort=7222\n");
    ScopedEnvironment env;
    // PINTARO_CONFIG is unset so that Locate walks the search paths rather than one named file.
    env.Unset("PINTARO_CONFIG");
    env.Set("XDG_CONFIG_DIRS", dir.filePath(u"etc"_s));
    env.Set("XDG_CONFIG_HOME", dir.filePath(u"home"_s));

    // Locate reads each search path over the result of the earlier ones, so each field keeps the
    // last value any file sets.
    const ServiceConfig located = ServiceConfig::Locate();
    EXPECT_EQ(located.ServerDomain, u"corp.example"_s); // the system's
    EXPECT_EQ(located.SocketPort, 7222); // the user's over the system's
    // The key only the file beside the program (the build's copy) has.
    EXPECT_EQ(located.ScrambleKey, ServiceConfig::FromFile(ShippedFile).ScrambleKey);
    EXPECT_FALSE(located.ScrambleKey.isEmpty());
}
