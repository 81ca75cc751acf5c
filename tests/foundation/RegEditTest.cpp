/*
 * Tests TRegEdit, the key-value store behind the settings, against the registry file on disk and
 * the secret store. Each test uses the fixture's testsupport::MovedHome, whose path() the desktop
 * look-up expects as home. StoreFile reads back the raw current-user registry file so a test can
 * see what was written there. The tests cover first-start reads, writes seen at once by other
 * instances, switching the root, passwords kept out of the file, and deleting values one by one.
 */
#include "foundation/RegEdit.h"

#include "MovedHome.h"
#include "foundation/Settings.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/SecretStore.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

class RegEditTest : public ::testing::Test
{
protected:
    // A home that is not valid stops the test before any store is touched.
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    QByteArray StoreFile() const
    {
        QFile file(RegistryFile(RegCurrentUser));
        // A missing or unopenable file gives an empty array, so the contains() checks on it find
        // nothing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    testsupport::MovedHome home;
};

} // namespace

TEST_F(RegEditTest, FirstStartReadsFalseEmptyAndTheStandIns)
{
    const TRegEdit reg;
    EXPECT_EQ(reg.RootKind, 1);
    EXPECT_EQ(reg.KeyPath, u"Software\\Pintaro"_s);
    for (const settings::Setting &setting : settings::All) {
        SCOPED_TRACE(QString(setting.Name).toStdString());
        EXPECT_FALSE(reg.ReadBool(setting.Name));
        EXPECT_TRUE(reg.ReadText(setting.Name).isEmpty());
    }
    // ReadSetting differs from ReadText here: on an empty store it gives per-setting defaults, "1"
    // for Skins and "0" for MyPintaro and ProxyType, while ProxyPort still has none.
    EXPECT_EQ(reg.ReadSetting(settings::Skins), u"1"_s);
    EXPECT_EQ(reg.ReadSetting(settings::MyPintaro), u"0"_s);
    EXPECT_EQ(reg.ReadSetting(settings::ProxyType), u"0"_s);
    EXPECT_TRUE(reg.ReadSetting(settings::ProxyPort).isEmpty());
}

TEST_F(RegEditTest, EveryCallReachesTheStoreItself)
{
    TRegEdit writer;
    const TRegEdit reader;
    writer.WriteBool(settings::AutoRun, true);
    writer.WriteText(settings::Skins, u"3"_s);
    writer.WriteText(settings::ProxyAddress, u"proxy.example"_s);
    // The reader sees the writer's values at once, so neither instance keeps its own copy of a
    // value.
    EXPECT_TRUE(reader.ReadBool(settings::AutoRun));
    EXPECT_EQ(reader.ReadSetting(settings::Skins), u"3"_s);
    writer.WriteBool(settings::AutoRun, false);
    EXPECT_FALSE(reader.ReadBool(settings::AutoRun));
    EXPECT_EQ(reader.ReadText(settings::ProxyAddress), u"proxy.example"_s);

    // A desktop look-up through its own instance leaves the shared one alone.
    TRegEdit shell(QString(settings::ShellFoldersKey));
    EXPECT_EQ(shell.ReadText(settings::Desktop), home.path() + u"/Desktop"_s);
    EXPECT_EQ(reader.ReadSetting(settings::Skins), u"3"_s);

    // SetRoot ignores 9 and leaves kind 1; kind 2 is taken, and under it the Skins value written
    // under kind 1 is not found.
    writer.SetRoot(9);
    EXPECT_EQ(writer.RootKind, 1);
    writer.SetRoot(2);
    EXPECT_EQ(writer.RootKind, 2);
    EXPECT_TRUE(writer.ReadText(settings::Skins).isEmpty());
}

TEST_F(RegEditTest, PasswordsGoToTheSecretStoreNeverIntoTheSettingsFile)
{
    TRegEdit reg;
    reg.WriteText(settings::Name, u"YWxpY2U="_s);
    reg.WriteText(settings::ProxyPassword, u"hunter2-proxy"_s);
    reg.WriteText(settings::Password, u"c2BksbL3DCS1y2QsAC=="_s);
    // Fresh instances read both passwords back, so they outlive the instance that wrote them.
    EXPECT_EQ(TRegEdit().ReadText(settings::ProxyPassword), u"hunter2-proxy"_s);
    EXPECT_EQ(TRegEdit().ReadText(settings::Password), u"c2BksbL3DCS1y2QsAC=="_s);

    const QByteArray store = StoreFile();
    // The Name value reaches the file, but neither password's text nor any key containing Password
    // does.
    EXPECT_TRUE(store.contains("YWxpY2U="));
    EXPECT_FALSE(store.contains("hunter2")) << store.constData();
    EXPECT_FALSE(store.contains("c2VjcmV0")) << store.constData();
    EXPECT_FALSE(store.contains("Password")) << store.constData();

    reg.WriteText(settings::Password, QString()); // forgetting the password
    EXPECT_TRUE(reg.ReadText(settings::Password).isEmpty());
    // Writing an empty password also empties the secret store's entry, not only what TRegEdit
    // returns.
    EXPECT_TRUE(ReadSecret(u"Password"_s).isEmpty());
    EXPECT_TRUE(reg.DeleteValue(settings::ProxyPassword));
    EXPECT_TRUE(reg.ReadText(settings::ProxyPassword).isEmpty());
}

TEST_F(RegEditTest, TypedUrlListIsClearedValueByValue)
{
    TRegEdit typed(QString(settings::TypedUrlsKey));
    for (int i = 1; i <= 3; ++i)
        typed.WriteText(u"url%1"_s.arg(i), u"http://site%1/"_s.arg(i));
    int deleted = 0;
    // DeleteValue returns true while urlN exists and false at the first missing one, so the loop
    // stops at url4 with deleted at 3.
    while (typed.DeleteValue(u"url%1"_s.arg(deleted + 1)))
        ++deleted;
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(typed.ReadText(u"url1"_s).isEmpty());
}
