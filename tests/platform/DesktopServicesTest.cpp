/*
 * Tests four desktop helpers: parsing an http proxy address and finding one in the environment,
 * writing and removing an autostart entry under a redirected home, and opening an address through
 * a replaceable program starter. The tests change process-wide state (environment variables, the
 * home set by SetPintaroHome, the starter) and set it back at their end, so later tests see the
 * defaults.
 */
#include "platform/Autostart.h"
#include "platform/Browser.h"
#include "platform/Folders.h"
#include "platform/ProxyDiscovery.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

TEST(ProxyDiscovery, OnlyHttpProxiesCount)
{
    struct Case
    {
        QString url, host;
        int port;
    };
    // Only the http scheme counts, matched regardless of case; a missing port gives 0, and other
    // schemes or unparsable text give an empty host.
    const Case cases[] = {
        { u"http://proxy.corp:3128"_s, u"proxy.corp"_s, 3128 },
        { u"HTTP://10.0.0.1:8080/"_s, u"10.0.0.1"_s, 8080 },
        { u"http://proxy.corp"_s, u"proxy.corp"_s, 0 },
        { u"direct://"_s, QString(), 0 },
        { u"socks5://s:1080"_s, QString(), 0 },
        { u"garbage"_s, QString(), 0 },
    };
    for (const Case &c : cases) {
        const SystemProxy proxy = HttpProxyFromUrl(c.url);
        EXPECT_EQ(proxy.Host, c.host) << c.url.toStdString();
        EXPECT_EQ(proxy.Port, c.port) << c.url.toStdString();
    }
}

TEST(ProxyDiscovery, ProxyFromTheEnvironmentIsFound)
{
    qputenv("PX_CONFIG_ORDER", "config_envvar");
    // The .invalid name is reserved and is never resolved here; only the parsed host and port are
    // compared.
    qputenv("http_proxy", "http://proxy.invalid:3128");
    const SystemProxy proxy = DiscoverSystemProxy();
    qunsetenv("http_proxy");
    EXPECT_EQ(proxy.Host, u"proxy.invalid"_s);
    EXPECT_EQ(proxy.Port, 3128);
}

TEST(Autostart, EntryIsCreatedWithTheProgramAndRemoved)
{
    QTemporaryDir home;
    // Redirects the entry to <home>/config/autostart/pintaro.desktop; an empty string at the end
    // restores the default.
    SetPintaroHome(home.path());
    EXPECT_EQ(AutostartEntryPath(), home.path() + u"/config/autostart/pintaro.desktop"_s);
    EXPECT_FALSE(AutostartEntryExists());
    // Removing an entry that does not exist still reports success.
    EXPECT_TRUE(RemoveAutostartEntry()) << "nothing to remove is fine";

    // The path has spaces, quotes and a percent sign. In the Exec line the path is wrapped in
    // double quotes, each quote becomes two backslashes and a quote, and % becomes %%, e.g. "apps"
    // turns into \\"apps\\".
    ASSERT_TRUE(CreateAutostartEntry(u"/opt/my \"apps\"/100%/pintaro"_s));
    EXPECT_TRUE(AutostartEntryExists());
    QFile file(AutostartEntryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(entry.startsWith(u"[Desktop Entry]\n"_s));
    EXPECT_TRUE(entry.contains(u"\nName=Pintaro书签\n"_s));
    EXPECT_TRUE(entry.contains(u"\nExec=\"/opt/my \\\\\"apps\\\\\"/100%%/pintaro\"\n"_s))
        << entry.toStdString();
    // A newline in the path is refused, so a path cannot add lines of its own to the entry.
    EXPECT_FALSE(CreateAutostartEntry(u"/bin/x\nExec=evil"_s));

    EXPECT_TRUE(RemoveAutostartEntry());
    EXPECT_FALSE(AutostartEntryExists());
    SetPintaroHome(QString());
}

// A program found on PATH (the installed /usr/bin/pintaro) is started by its
// command; one beside PATH's copy, or a link to it, is a different program.
TEST(Autostart, InstalledProgramIsNamedByItsCommand)
{
    QTemporaryDir home, bin, other;
    SetPintaroHome(home.path());
    // Two empty executable files with the same name; only bin goes on PATH.
    for (const QTemporaryDir *dir : { &bin, &other }) {
        QFile program(dir->filePath(u"pintaro"_s));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ":/usr/bin:/bin");
    const struct
    {
        QString program;
        QString exec;
    } cases[] = {
        { bin.filePath(u"pintaro"_s), u"\nExec=\"pintaro\"\n"_s },
        { other.filePath(u"pintaro"_s), u"\nExec=\""_s + other.filePath(u"pintaro"_s) + u"\"\n"_s },
    };
    for (const auto &c : cases) {
        // Each call rewrites the entry, so the file read back holds only the current case.
        ASSERT_TRUE(CreateAutostartEntry(c.program));
        QFile file(AutostartEntryPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString entry = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(entry.contains(c.exec)) << entry.toStdString();
    }
    qputenv("PATH", oldPath);
    SetPintaroHome(QString());
}

TEST(Browser, ChosenBrowserElseTheDesktopDefault)
{
    struct Start
    {
        QString program;
        QStringList arguments;
    };
    QList<Start> starts;
    bool browserStarts = true;
    SetProgramStarterForTests([&](const QString &program, const QStringList &arguments) {
        starts.append({ program, arguments });
        return program == u"xdg-open"_s || browserStarts;
    });
    // Spaces and shell characters must reach the browser unchanged, as a single argument.
    const QString url = u"http://site/a b?x=1&y=$(reboot);`id`"_s;

    EXPECT_TRUE(OpenUrlInBrowser(url, u"/usr/bin/my browser"_s));
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0].program, u"/usr/bin/my browser"_s);
    EXPECT_EQ(starts[0].arguments, QStringList { url }) << "the address is one argument, as given";

    starts.clear();
    EXPECT_TRUE(OpenUrlInBrowser(url));
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0].program, u"xdg-open"_s);

    starts.clear();
    browserStarts = false;
    // When the chosen browser fails to start, xdg-open is tried as a second start and the call
    // still succeeds.
    EXPECT_TRUE(OpenUrlInBrowser(url, u"/gone/browser"_s));
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[1].program, u"xdg-open"_s);

    starts.clear();
    // Text that looks like an option, or is only blank, is refused before anything is started.
    EXPECT_FALSE(OpenUrlInBrowser(u"--remote-debugging-port=9"_s));
    EXPECT_FALSE(OpenUrlInBrowser(u"  "_s));
    EXPECT_TRUE(starts.isEmpty());
    SetProgramStarterForTests({});
}
