/*
 * Checks where secrets are kept. Under a moved home the file backend is active, and one file holds
 * several named secrets that only its owner may read or write. Deleting a secret that is gone
 * still succeeds. Two tests clear or redirect environment variables, force a fresh choice with
 * ResetSecretBackendChoice, and put the variables back afterwards.
 */
#include "platform/SecretStore.h"

#include "MovedHome.h"
#include "platform/Folders.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

class SecretStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    testsupport::MovedHome home;
};

} // namespace

TEST_F(SecretStoreTest, FileKeepsSecretsForTheUserAlone)
{
    ASSERT_EQ(ActiveSecretBackend(), SecretBackend::File);
    EXPECT_TRUE(ReadSecret(u"ProxyPassword"_s).isEmpty());
    // Quotes, braces, a space and CJK text must survive the round trip through the file.
    EXPECT_TRUE(StoreSecret(u"ProxyPassword"_s, u"p@ss 密码\"}"_s));
    EXPECT_TRUE(StoreSecret(u"Password"_s, u"other"_s));
    EXPECT_EQ(ReadSecret(u"ProxyPassword"_s), u"p@ss 密码\"}"_s);
    EXPECT_EQ(ReadSecret(u"Password"_s), u"other"_s);

    QFile file(SecretFilePath());
    ASSERT_TRUE(file.exists());
    // The current user's bits are masked off; the rest must be exactly owner read and write.
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        << "group and others get nothing";
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    EXPECT_TRUE(DeleteSecret(u"ProxyPassword"_s));
    EXPECT_TRUE(ReadSecret(u"ProxyPassword"_s).isEmpty());
    EXPECT_EQ(ReadSecret(u"Password"_s), u"other"_s);
    EXPECT_TRUE(DeleteSecret(u"ProxyPassword"_s)) << "deleting what is gone succeeds";
}

TEST_F(SecretStoreTest, WithoutSessionBusTheFileIsChosenQuickly)
{
    qunsetenv("PINTARO_SECRET_BACKEND");
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS"),
                     runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    const QByteArray movedHome = qgetenv("PINTARO_HOME");
    qunsetenv("PINTARO_HOME");
    // With no session bus address and no moved home the keyring would be asked, yet the choice
    // must fall to the file without waiting on the bus.
    SetPintaroHome(QString()); // no moved home: the keyring would be asked
    ResetSecretBackendChoice();
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(ActiveSecretBackend(), SecretBackend::File);
    EXPECT_LT(timer.elapsed(), 10000); // no waiting out a call on a missing bus (25 s)
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("PINTARO_HOME", movedHome);
}

TEST_F(SecretStoreTest, MovedHomeKeepsSecretsAwayFromTheUsersKeyring)
{
    qunsetenv("PINTARO_SECRET_BACKEND");
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The bus address leads nowhere; the secret must still land in a file under the moved home.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    ResetSecretBackendChoice();
    EXPECT_EQ(ActiveSecretBackend(), SecretBackend::File);
    EXPECT_TRUE(StoreSecret(u"Password"_s, u"x"_s));
    EXPECT_TRUE(SecretFilePath().startsWith(home.path()));
    EXPECT_TRUE(QFile::exists(SecretFilePath()));
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}
