// The real program, signed in to the real devserver, told to stop from
// outside (kill, Ctrl+C, the desktop's logout): it runs its own exit
// sequence, so the account's cache is on disk and the stream is closed.

#include "DevserverProcess.h"
#include "TestApp.h"
#include "foundation/RegEdit.h"
#include "foundation/Scramble.h"
#include "platform/Folders.h"
#include "platform/SecretStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

using namespace pintaro;

namespace {

using testsupport::WaitFor;

// The client binary is looked for one folder above the devserver's folder, next to where the build
// puts it.
QString ClientProgram()
{
    return QFileInfo(QStringLiteral(PINTARO_DEVSERVER_PATH))
        .dir()
        .filePath(QStringLiteral("../pintaro"));
}

// Settings of a user who asked to be remembered and signed in by himself.
void RememberAlice(const QString &home)
{
    // Points the settings at the child's home only while writing them, then clears it again so
    // nothing else in this process uses that folder.
    SetPintaroHome(home);
    ResetSecretBackendChoice();
    TRegEdit settings;
    settings.WriteBool(QStringLiteral("Remember"), true);
    settings.WriteBool(QStringLiteral("AutoRun"), true);
    settings.WriteBool(QStringLiteral("FirstRun"), true); // no proxy detection
    // Name and password are stored encoded, the way a remembered sign-in is read back at start.
    settings.WriteText(QStringLiteral("Name"), EncodeStoredCredential(QStringLiteral("alice")));
    settings.WriteText(
        QStringLiteral("Password"), EncodeStoredCredential(QStringLiteral("wonder")));
    SetPintaroHome(QString());
}

// Points both the socket connection and the HTTP binding at the ports of this test's devserver. A
// failed open only returns from this function; the test goes on without a config.
void WriteConfig(const QString &path, int socketPort, int httpPort)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        QStringLiteral("[Service]\nServerDomain=localhost\nScrambleKey=pintarohubk\n"
                       "SocketPort=%1\nHttpBindPort=%2\nHttpBindUrl=http://127.0.0.1:%2/JHB/\n")
            .arg(socketPort)
            .arg(httpPort)
            .toUtf8());
}

class QuitSignal : public ::testing::TestWithParam<int>
{
};

TEST_P(QuitSignal, SignedInProgramSavesItsCacheAndEnds)
{
    if (!QFileInfo::exists(ClientProgram()))
        GTEST_SKIP() << "the program is not built";
    QTemporaryDir home;
    testsupport::DevserverProcess server;
    // The log is kept so the wait below can find the server's sign-in line.
    server.SetCaptureLog(true);
    // The user alice:wonder matches the remembered credentials, so the program signs in by itself.
    ASSERT_TRUE(server.Start({ QStringLiteral("--hash-cost"), QStringLiteral("min"),
        QStringLiteral("--user"), QStringLiteral("alice:wonder") }));
    RememberAlice(home.path());
    const QString config = home.filePath(QStringLiteral("pintaro.conf"));
    WriteConfig(config, server.SocketPort, server.HttpPort);

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PINTARO_HOME"), home.path());
    env.insert(QStringLiteral("PINTARO_SECRET_BACKEND"), QStringLiteral("file"));
    env.insert(QStringLiteral("PINTARO_CONFIG"), config);
    // Lets the program run its windows without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(ClientProgram(), {});
    ASSERT_TRUE(client.waitForStarted(5000));

    // Signed in once the account folder exists and the server saw the sign-in.
    const QString account = home.filePath(QStringLiteral("data/Pintaro/alice"));
    // Both must hold: the program made its account folder and the server logged the sign-in; on
    // timeout the log and folder state are printed.
    ASSERT_TRUE(WaitFor(
        [&] {
            return QFileInfo::exists(account)
                && server.ReadLog(20).contains("signed in as alice@localhost");
        },
        20000))
        << server.ReadLog().constData() << " account folder: " << QFileInfo::exists(account);
    QThread::msleep(300); // let the session's first replies arrive

    ::kill(static_cast<pid_t>(client.processId()), GetParam());
    // Ending by itself within four seconds, with a normal exit and code 0, shows the program
    // handled the signal and ran its own exit sequence.
    ASSERT_TRUE(client.waitForFinished(4000)) << "the program did not end by itself";
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
    // These cache files appear in the account folder only once the exit sequence has written them.
    for (const char *name : { "BriefUserGroup.dat", "wwwUserGroup.dat", "newsGroup.dat",
             "rosterGroup.dat", "roster.dat" })
        EXPECT_TRUE(QFileInfo::exists(QDir(account).filePath(QString::fromLatin1(name)))) << name;
}

// Runs the test once with SIGTERM and once with SIGINT, named Terminate and Interrupt.
INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGTERM, SIGINT),
    [](const ::testing::TestParamInfo<int> &info) {
        return info.param == SIGTERM ? std::string("Terminate") : std::string("Interrupt");
    });

} // namespace
