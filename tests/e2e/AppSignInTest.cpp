// The program's windows against the real devserver: signing in through the
// login window, a refused password, and the update download with its
// signature.

#include "DevserverProcess.h"
#include "EndToEnd.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "app/U_AppWindows.h"
#include "app/U_Login.h"
#include "app/U_Message.h"
#include "app/UpdateDownload.h"
#include "foundation/ServiceConfig.h"
#include "link/CommunicateThread.h"
#include "link/LinkTimings.h"
#include "platform/Folders.h"
#include "platform/SecretStore.h"
#include "session/U_Main.h"
#include "session/U_TrayMenu.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sodium.h>

using namespace pintaro;

namespace {

using e2e::App;

using e2e::Await;

// A devserver on free ports with the given data folder.
class Devserver
{
public:
    // Starts the service with the cheapest password hashing plus any extra arguments; the ports
    // are copied only after a successful start, so they stay 0 otherwise.
    bool Start(const QString &dataDir, const QStringList &extra)
    {
        process_.SetDataFolder(dataDir);
        if (!process_.Start(
                QStringList { QStringLiteral("--hash-cost"), QStringLiteral("min") } + extra)) {
            // Tells a build without the service apart from a real start failure; the fixture skips
            // the test in that case.
            NotBuilt = testsupport::DevserverProcess::Placeholder();
            return false;
        }
        SocketPort = process_.SocketPort;
        HttpPort = process_.HttpPort;
        return true;
    }
    // Client configuration that points at both of this service's ports.
    ServiceConfig Config() const { return e2e::LocalService(SocketPort, HttpPort); }
    int SocketPort = 0;
    int HttpPort = 0;
    bool NotBuilt = false; // the placeholder program of a tree without the service

private:
    testsupport::DevserverProcess process_;
};

class AppSignIn : public ::testing::Test
{
protected:
    // App() comes first, then the environment and the home folder, before the secret backend
    // choice is reset. The update key is written into the service's data folder before the service
    // starts, and alice with password "wonder" is the only account created.
    void SetUp() override
    {
        App();
        qputenv("PINTARO_SECRET_BACKEND", "file");
        qputenv("LC_ALL", "en_US.UTF-8");
        SetPintaroHome(home.path());
        ResetSecretBackendChoice();
        ASSERT_TRUE(WriteUpdateKey(home.filePath(QStringLiteral("server"))));
        const bool started = server.Start(home.filePath(QStringLiteral("server")),
            QStringList { QStringLiteral("--user"), QStringLiteral("alice:wonder"),
                QStringLiteral("--update-file"), UpdateFile() }
                + ExtraServerArguments());
        // Only the placeholder program skips; any other failed start fails the test.
        if (!started && server.NotBuilt)
            GTEST_SKIP() << "the devserver is not part of this tree yet";
        ASSERT_TRUE(started) << "the devserver did not report its ports";
        ServiceConfig config = server.Config();
        // The client is given the public half of the key written above, so the signed update can
        // be checked.
        config.UpdatePublicKey = updatePublicKey;
        SetService(config);
    }
    void TearDown() override { SetPintaroHome(QString()); }
    // Subclasses override this to pass options such as the offered version.
    virtual QStringList ExtraServerArguments() const { return {}; }

    // The service signs the update file with the key in its data folder;
    // the client trusts the public half.
    bool WriteUpdateKey(const QString &dataFolder)
    {
        // Fails when libsodium cannot be initialised or the folder cannot be made.
        if (sodium_init() < 0 || !QDir().mkpath(dataFolder))
            return false;
        // crypto_sign_keypair fills both buffers; the secret half goes to the service's file and
        // the public half stays in updatePublicKey.
        QByteArray secret(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
        updatePublicKey.resize(crypto_sign_PUBLICKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(updatePublicKey.data()),
            reinterpret_cast<unsigned char *>(secret.data()));
        QFile file(QDir(dataFolder).filePath(QStringLiteral("update-key")));
        // Permissions are limited to the owner before the key is written; the file holds the
        // secret key in Base64 followed by a newline.
        return file.open(QIODevice::WriteOnly)
            && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            && file.write(secret.toBase64() + '\n') > 0 && file.flush();
    }

    // Writes the update bytes to a file in the home folder and returns its path for the service's
    // --update-file option.
    QString UpdateFile()
    {
        const QString path = home.filePath(QStringLiteral("Pintaro_update"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(UpdateBytes());
        return path;
    }
    // 70000 filler bytes followed by a version marker; the download tests compare the stored file
    // with exactly these bytes.
    static QByteArray UpdateBytes()
    {
        return QByteArray(70000, 'u') + "PINTARO-FILE-VERSION:v1.1.3.0";
    }

    // SecondInit runs before the login window is shown; the name and password are typed into the
    // window and its login image clicked, the way a user signs in.
    Tfrm_Login *SignInWith(Tfrm_Main &main, const QString &name, const QString &password)
    {
        main.SecondInit();
        main.ShowLoginWindow(true);
        auto *login = static_cast<Tfrm_Login *>(main.LoginWindow());
        login->cmbx_Name->setEditText(name);
        login->edt_Pwd->setText(password);
        login->img_Login->click();
        return login;
    }

    QTemporaryDir home;
    Devserver server;
    QByteArray updatePublicKey;
    testsupport::TestUiServices ui; // notices go to its list
    // Declared after ui, so the reference is bound to an already constructed object.
    QStringList &notices = ui.notices;
};

} // namespace

TEST_F(AppSignIn, LoginWindowSignsInAndGoesAway)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    // The name is typed as "Alice", yet the tray hint reads "alice".
    SignInWith(main, QStringLiteral("Alice"), QStringLiteral("wonder"));
    ASSERT_TRUE(Await([&] { return program.SignedIn(); }));
    EXPECT_EQ(main.LoginWindow(), nullptr);
    EXPECT_TRUE(main.IsSignedIn());
    EXPECT_FALSE(program.context.Worker->UseHttp.load()) << "a reachable socket is used first";
    EXPECT_EQ(main.TrayHint(), QStringLiteral("alice of Pintaro Bookmarks"));
    EXPECT_EQ(main.TrayMenu().Entry(u"N_Logout")->text(), QStringLiteral("Logout"));
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(AppSignIn, LoginWindowSignsInOverHttpBindingWhenTheSocketIsClosed)
{
    // A port that was free a moment ago: nothing listens there.
    QTcpServer closed;
    // Listening and closing at once leaves a port that was free and now has nothing listening on
    // it.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int closedPort = closed.serverPort();
    closed.close();
    ServiceConfig config = server.Config();
    config.SocketPort = closedPort;
    SetService(config);
    // Short pauses and timeouts let the socket attempts fail and the HTTP fallback sign in well
    // within the 20-second wait.
    ScopedLinkTimings timings;
    LinkTimings().SendRetryPause = 20;
    LinkTimings().FailedAttemptPause = 50;
    LinkTimings().ProbeTimeout = 200;
    LinkTimings().BrowserProxyLookup = false;

    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    SignInWith(main, QStringLiteral("alice"), QStringLiteral("wonder"));
    ASSERT_TRUE(Await([&] { return program.SignedIn(); }, 20000));
    EXPECT_TRUE(main.IsSignedIn());
    EXPECT_TRUE(program.context.Worker->UseHttp.load());
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(AppSignIn, WrongPasswordShowsTheNoticeAndTheLoginPageAgain)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    Tfrm_Login *login = SignInWith(main, QStringLiteral("alice"), QStringLiteral("wrong"));
    ASSERT_TRUE(Await([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices.first(), QStringLiteral("The user name or password is not true"));
    // After the refusal the program has not started, the login page is shown again and the worker
    // is paused.
    EXPECT_EQ(program.Outcome(), TStartOutcome::Waiting);
    EXPECT_EQ(login->TopPages->currentWidget(), login->Page_Login);
    EXPECT_EQ(program.context.Worker->State.load(), Paused);
}

namespace {

// The service offers a version chosen by the test.
class AppUpdateOffer : public AppSignIn,
                       public ::testing::WithParamInterface<std::pair<const char *, bool>>
{
protected:
    QStringList ExtraServerArguments() const override
    {
        // The version text from the test parameter is what the service offers as the latest
        // version.
        return { QStringLiteral("--latest-version"), QString::fromLatin1(GetParam().first) };
    }
};

} // namespace

TEST_P(AppUpdateOffer, NewerVersionTextOffersTheUpdate)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    SignInWith(main, QStringLiteral("alice"), QStringLiteral("wonder"));
    ASSERT_TRUE(Await([&] { return program.SignedIn(); }));
    // An offer that should come gets up to 15 seconds; its absence is only confirmed by waiting,
    // so that wait is kept short.
    const bool offered
        = Await([&] { return !notices.isEmpty(); }, GetParam().second ? 15000 : 1500);
    EXPECT_EQ(offered, GetParam().second) << GetParam().first;
    if (offered) {
        EXPECT_EQ(notices.first(), QStringLiteral("Have new version, Update?"));
    }
}

// "v1.1.10.0" sorts before "v1.1.2.6" as text, so it is not offered.
INSTANTIATE_TEST_SUITE_P(Versions, AppUpdateOffer,
    ::testing::Values(std::make_pair("v1.1.3.0", true), std::make_pair("v1.1.10.0", false),
        std::make_pair("v1.1.2.6", false)));

namespace {

class AppUpdateFlow : public AppSignIn
{
protected:
    QStringList ExtraServerArguments() const override
    {
        return { QStringLiteral("--latest-version"), QStringLiteral("v1.1.3.0") };
    }
};

} // namespace

TEST_F(AppUpdateFlow, UpdateFromTheServiceIsVerifiedAndStored)
{
    QTemporaryDir target;
    UpdateDownload download;
    bool done = false, ok = false;
    // The slot records that the download ended and whether it succeeded; the message argument is
    // ignored.
    QObject::connect(&download, &UpdateDownload::Finished, [&](bool success, const QString &) {
        done = true;
        ok = success;
    });
    const QString stored = target.filePath(QStringLiteral("Pintaro_update"));
    // The file is fetched straight from the service's update address, without a proxy, and stored
    // under the given path.
    download.Start(
        QUrl(QStringLiteral("http://127.0.0.1:%1/update/Pintaro_update").arg(server.HttpPort)),
        QStringLiteral("v1.1.3.0"), stored, QNetworkProxy(QNetworkProxy::NoProxy));
    ASSERT_TRUE(Await([&] { return done; }));
    EXPECT_TRUE(ok);
    QFile file(stored);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The stored file matches the bytes given to the service.
    EXPECT_EQ(file.readAll(), UpdateBytes());
}

TEST_F(AppUpdateFlow, AcceptedOfferDownloadsTheVerifiedCopyBesideTheProgram)
{
    testsupport::TestProgram program;
    Tfrm_Main &main = program.main;
    // Real notice windows this time; the restart is only recorded.
    struct Desktop : TDesktopUiServices
    {
        using TDesktopUiServices::TDesktopUiServices;
        // Only records the restart so the test can see the flow reach it.
        void RestartIntoUpdate() override { restarted = true; }
        void Quit() override { }
        bool restarted = false;
    } desktop(program.context);
    // Installs these services for the program in place of the fixture's list of notices.
    ScopedUiServices installed(desktop);
    SignInWith(main, QStringLiteral("alice"), QStringLiteral("wonder"));
    // The update offer is the only notice window expected after signing in.
    ASSERT_TRUE(Await([&] { return desktop.Notices.Count() == 1; }));
    auto *offer = static_cast<Tfrm_Message *>(desktop.Notices.Windows().first());
    EXPECT_TRUE(offer->cmd_Yes->isVisible());
    QTemporaryDir programFolder;
    // Points the offer at a program path inside a temporary folder, so the download is stored
    // beside that path.
    offer->ProgramPath = programFolder.filePath(QStringLiteral("pintaro"));
    offer->cmd_Yes->click();
    ASSERT_TRUE(Await([&] { return desktop.restarted; }));
    // The verified update is stored next to the program path under the update file name.
    QFile stored(programFolder.filePath(QStringLiteral("Pintaro_update")));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), UpdateBytes());
}
