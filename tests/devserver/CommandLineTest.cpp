// The service's command line: what each option sets, and the reason given
// for an option it refuses.
#include "devserver/admin/AdminCommand.h"
#include "devserver/core/Config.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using devserver::ServerConfig;

namespace {

// Eleven lower-case letters, the form the refusal test below demands; every call passes it because
// a missing key is itself refused.
const QString Key = u"abcdefghijk"_s;

TEST(CommandLine, EachOptionSetsItsSetting)
{
    // Several values are normalised by the parser: the domain is trimmed and lower-cased, user and
    // friend names are lower-cased, a password keeps everything after the first colon, and the
    // public URL gains a trailing slash.
    const QStringList arguments { u"pintaro-devserver"_s, u"--data"_s, u"/tmp/d"_s, u"--domain"_s,
        u" Example.ORG "_s, u"--bind"_s, u"127.0.0.2"_s, u"--port"_s, u"6000"_s, u"--http-port"_s,
        u"0"_s, u"--user"_s, u"Alice:pw:with:colons"_s, u"--user"_s, u"bob:"_s, u"--friend"_s,
        u"alice:Bob"_s, u"--latest-version"_s, u"v2"_s, u"--update-file"_s, u"/u.bin"_s,
        u"--scramble-key"_s, Key, u"--hash-cost"_s, u"min"_s, u"--auth-threads"_s, u"64"_s,
        u"--http-timeout"_s, u"5"_s, u"--idle-timeout"_s, u"7"_s, u"--public-url"_s,
        u"http://h:1"_s, u"--max-picture-bytes"_s, u"1024"_s, u"--no-admin"_s };
    ServerConfig config;
    QString message;
    bool isError = true;
    ASSERT_TRUE(devserver::parseCommandLine(arguments, config, message, isError))
        << message.toStdString();
    EXPECT_EQ(config.dataDir, u"/tmp/d"_s);
    EXPECT_EQ(config.domain, u"example.org"_s);
    EXPECT_EQ(config.bind.toString(), u"127.0.0.2"_s);
    EXPECT_EQ(config.port, 6000);
    EXPECT_EQ(config.httpPort, 0);
    const QList<QPair<QString, QString>> users { { u"alice"_s, u"pw:with:colons"_s },
        { u"bob"_s, QString() } };
    EXPECT_EQ(config.users, users);
    const QList<QPair<QString, QString>> friends { { u"alice"_s, u"bob"_s } };
    EXPECT_EQ(config.friends, friends);
    EXPECT_EQ(config.latestVersion, u"v2"_s);
    EXPECT_EQ(config.updateFile, u"/u.bin"_s);
    // No --update-key was given, so the key file is update-key inside the data folder.
    EXPECT_EQ(config.updateKeyFile, u"/tmp/d/update-key"_s);
    EXPECT_EQ(config.scrambleKey, Key);
    EXPECT_EQ(config.hashCost, devserver::PasswordHash::Cost::Min);
    EXPECT_EQ(config.authThreads, 64);
    EXPECT_EQ(config.httpTimeoutSeconds, 5);
    EXPECT_EQ(config.idleTimeoutSeconds, 7);
    EXPECT_EQ(config.publicUrl, u"http://h:1/"_s);
    EXPECT_EQ(config.maxPictureBytes, 1024);
    EXPECT_FALSE(config.admin);

    ServerConfig defaults;
    // Only the required key, so every other setting keeps its default.
    ASSERT_TRUE(devserver::parseCommandLine(
        { u"pintaro-devserver"_s, u"--scramble-key"_s, Key }, defaults, message, isError));
    EXPECT_EQ(defaults.dataDir, u"devserver-data"_s);
    EXPECT_EQ(defaults.updateKeyFile, u"devserver-data/update-key"_s);
    EXPECT_TRUE(defaults.admin);
}

TEST(CommandLine, HelpAndVersionAreNoErrors)
{
    for (const QString &option : { u"--help"_s, u"-h"_s, u"--version"_s, u"-v"_s }) {
        ServerConfig config;
        QString message;
        bool isError = true;
        // Help and version end parsing with false but leave isError false; the message starts with
        // the program name.
        EXPECT_FALSE(devserver::parseCommandLine(
            { u"pintaro-devserver"_s, option }, config, message, isError));
        EXPECT_FALSE(isError) << option.toStdString();
        EXPECT_TRUE(message.startsWith(u"pintaro-devserver"_s)) << option.toStdString();
    }
}

TEST(CommandLine, HelpNamesEveryAdminCommand)
{
    ServerConfig config;
    QString help;
    bool isError = true;
    ASSERT_FALSE(devserver::parseCommandLine(
        { u"pintaro-devserver"_s, u"--help"_s }, config, help, isError));
    // Counts the commands in both tables. The name must be followed by '?' or a space in the help,
    // so a longer name in the help cannot count for a shorter one.
    int commands = 0;
    for (const auto &table :
        { devserver::accountAdminCommands(), devserver::contentAdminCommands() })
        for (const devserver::AdminCommand &command : table) {
            ++commands;
            const QString address = u"POST /admin/"_s + command.name.toString();
            EXPECT_TRUE(help.contains(address + u'?') || help.contains(address + u' '))
                << address.toStdString();
        }
    // 17 commands in total; a new command must also appear in the help and be counted here.
    EXPECT_EQ(commands, 17);
}

TEST(CommandLine, ARefusedOptionIsNamedBeforeTheHelp)
{
    const struct
    {
        QStringList arguments;
        QString reason;
    } cases[] = {
        { { u"stray"_s }, u"unexpected argument: stray"_s },
        { { u"--bind"_s, u"nowhere"_s }, u"not an address: nowhere"_s },
        { { u"--port"_s, u"65536"_s }, u"bad --port"_s },
        { { u"--http-port"_s, u"x"_s }, u"bad --http-port"_s },
        { { u"--user"_s, u"alice"_s }, u"bad --user, expected NAME:PASSWORD"_s },
        { { u"--user"_s, u":pw"_s }, u"bad --user, expected NAME:PASSWORD"_s },
        { { u"--user"_s, u"../x:pw"_s }, u"bad account name in --user: ../x"_s },
        { { u"--friend"_s, u"alice"_s }, u"bad --friend, expected A:B"_s },
        { { u"--friend"_s, u"alice:b/c"_s }, u"bad account name in --friend: alice:b/c"_s },
        { { u"--scramble-key"_s, u"abcdefghijK"_s },
            u"bad scramble key: it must be 11 lower-case letters"_s },
        { { u"--hash-cost"_s, u"max"_s },
            u"bad --hash-cost, expected moderate, interactive or min"_s },
        { { u"--auth-threads"_s, u"0"_s }, u"bad --auth-threads"_s },
        { { u"--auth-threads"_s, u"65"_s }, u"bad --auth-threads"_s },
        { { u"--http-timeout"_s, u"0"_s }, u"bad --http-timeout"_s },
        { { u"--idle-timeout"_s, u"soon"_s }, u"bad --idle-timeout"_s },
        { { u"--max-picture-bytes"_s, u"1023"_s },
            u"bad --max-picture-bytes (1024 to 268435456)"_s },
        { { u"--max-picture-bytes"_s, u"268435457"_s },
            u"bad --max-picture-bytes (1024 to 268435456)"_s },
    };
    for (const auto &c : cases) {
        ServerConfig config;
        QString message;
        bool isError = false;
        // The key comes first, so the appended option is the only one that can be refused.
        const QStringList arguments
            = QStringList { u"pintaro-devserver"_s, u"--scramble-key"_s, Key } + c.arguments;
        EXPECT_FALSE(devserver::parseCommandLine(arguments, config, message, isError))
            << c.reason.toStdString();
        EXPECT_TRUE(isError);
        // The reason is the text before the first blank line; the help text follows it.
        EXPECT_EQ(message.section(u"\n\n"_s, 0, 0), c.reason);
        EXPECT_TRUE(message.contains(u"pintaro-devserver: the reference service"_s));
    }
}

TEST(CommandLine, WithoutAKeyTheNamedConfigurationMustHoldOne)
{
    ServerConfig config;
    QString message;
    bool isError = false;
    EXPECT_FALSE(devserver::parseCommandLine(
        { u"pintaro-devserver"_s, u"--config"_s, u"/nonexistent/pintaro.conf"_s }, config, message,
        isError));
    EXPECT_TRUE(isError);
    // Without --scramble-key, a configuration file that cannot be read leaves no key, and the
    // message names the path it tried.
    EXPECT_EQ(message.section(u"\n\n"_s, 0, 0),
        u"no scramble key: give --scramble-key or a pintaro.conf with ScrambleKey "
        u"(/nonexistent/pintaro.conf)"_s);
}

} // namespace
