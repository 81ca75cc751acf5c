/*
 * Exercises the registry-style settings calls against a file store under a temporary home,
 * installed by SetUp and cleared by TearDown so every test starts with no settings. Absent keys
 * and values read as std::nullopt, and writes report success as a bool. Reads go back to the file,
 * so a change made by another writer shows at once. Further tests cover separate roots, values
 * computed rather than stored, a store folder that cannot be made, and a write too large for the
 * disk.
 */
#include "platform/Registry.h"

#include "FileSizeLimit.h"
#include "platform/Folders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a folder there is no home to point the store at, so the ASSERT stops before
        // SetPintaroHome.
        ASSERT_TRUE(home.isValid());
        SetPintaroHome(home.path());
    }
    // An empty home undoes the override, so no later test keeps a store inside the deleted
    // temporary folder.
    void TearDown() override { SetPintaroHome(QString()); }

    QTemporaryDir home;
    // Written without outer backslashes; the first test reads the same key with them added, so
    // outer separators must not matter.
    const QString key = u"Software\\Pintaro"_s;
};

} // namespace

TEST_F(RegistryTest, MissingValuesReadAsNothingAndWritesAreSeenAtOnce)
{
    EXPECT_FALSE(RegKeyExists(RegCurrentUser, key));
    EXPECT_EQ(RegReadText(RegCurrentUser, key, u"Skins"_s), std::nullopt);
    EXPECT_EQ(RegReadBool(RegCurrentUser, key, u"AutoRun"_s), std::nullopt);

    EXPECT_TRUE(RegWriteText(RegCurrentUser, key, u"Skins"_s, u"2"_s));
    EXPECT_TRUE(RegWriteBool(RegCurrentUser, key, u"AutoRun"_s, true));
    EXPECT_TRUE(RegWriteBool(RegCurrentUser, key, u"Remember"_s, false));
    EXPECT_TRUE(RegWriteText(RegCurrentUser, key, u"GenerallyBrowser"_s, u"/opt/a, b/浏览器"_s));
    EXPECT_TRUE(RegKeyExists(RegCurrentUser, u"\\Software\\Pintaro\\"_s));
    EXPECT_EQ(RegReadText(RegCurrentUser, u"\\Software\\Pintaro\\"_s, u"Skins"_s), u"2"_s);
    EXPECT_EQ(RegReadBool(RegCurrentUser, key, u"AutoRun"_s), true);
    EXPECT_EQ(RegReadBool(RegCurrentUser, key, u"Remember"_s), false);
    // A bool written as true reads back as the text "1", so both read calls see one stored form.
    EXPECT_EQ(RegReadText(RegCurrentUser, key, u"AutoRun"_s), u"1"_s);
    EXPECT_EQ(RegReadText(RegCurrentUser, key, u"GenerallyBrowser"_s), u"/opt/a, b/浏览器"_s);

    // The store is a file under the home; a change made there by another
    // writer is what the next read returns.
    const QString file = home.path() + u"/config/user.ini"_s;
    EXPECT_EQ(RegistryFile(RegCurrentUser), file);
    ASSERT_TRUE(QFileInfo::exists(file));
    {
        // The key appears here as the slash-separated INI group path; the scope ends before the
        // read so QSettings has saved the file by then.
        QSettings other(file, QSettings::IniFormat);
        other.setValue(u"Software/Pintaro/Skins"_s, u"3"_s);
    }
    EXPECT_EQ(RegReadText(RegCurrentUser, key, u"Skins"_s), u"3"_s);
}

TEST_F(RegistryTest, DeleteValueAndRootsKeptApart)
{
    const QString typed = u"\\Software\\Microsoft\\Internet Explorer\\TypedUrls\\"_s;
    RegWriteText(RegCurrentUser, typed, u"url1"_s, u"http://a/"_s);
    RegWriteText(RegCurrentUser, typed, u"url2"_s, u"http://b/"_s);
    // Deleting returns true only when the value was there, so the second call gives false.
    EXPECT_TRUE(RegDeleteValue(RegCurrentUser, typed, u"url1"_s));
    EXPECT_FALSE(RegDeleteValue(RegCurrentUser, typed, u"url1"_s)) << "already gone";
    EXPECT_EQ(RegReadText(RegCurrentUser, typed, u"url1"_s), std::nullopt);
    EXPECT_EQ(RegReadText(RegCurrentUser, typed, u"url2"_s), u"http://b/"_s);

    // The same key and name under RegLocalMachine is a separate value and leaves the current-user
    // read empty.
    EXPECT_TRUE(RegWriteText(RegLocalMachine, key, u"Skins"_s, u"3"_s));
    EXPECT_EQ(RegReadText(RegCurrentUser, key, u"Skins"_s), std::nullopt);
    EXPECT_EQ(RegReadText(RegLocalMachine, key, u"Skins"_s), u"3"_s);

    EXPECT_FALSE(RegWriteText(7, key, u"Skins"_s, u"1"_s));
    EXPECT_EQ(RegReadText(7, key, u"Skins"_s), std::nullopt);
    // '/' separates INI groups, as the path in the first test shows, so such a name is refused.
    EXPECT_FALSE(RegWriteText(RegCurrentUser, key, u"a/b"_s, u"1"_s)) << "a name is one value";
}

TEST_F(RegistryTest, ShellFoldersAndCountryAreAnsweredByThePlatform)
{
    const QString shell
        = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"_s;
    EXPECT_EQ(RegReadText(RegCurrentUser, shell, u"AppData"_s), home.path() + u"/data"_s);
    EXPECT_EQ(RegReadText(RegCurrentUser, shell, u"DESKTOP"_s), home.path() + u"/Desktop"_s);
    const auto favorites = RegReadText(RegCurrentUser, shell, u"Favorites"_s);
    ASSERT_TRUE(favorites.has_value());
    EXPECT_EQ(*favorites, home.path() + u"/data/Pintaro/Favorites"_s);
    EXPECT_TRUE(QFileInfo(*favorites).isDir());
    EXPECT_EQ(RegReadText(RegLocalMachine, shell, u"AppData"_s), std::nullopt);
    // Reading a folder does not write anything into the store.
    EXPECT_FALSE(QFileInfo::exists(RegistryFile(RegCurrentUser)));

    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", "zh_TW.UTF-8");
    const QString international = u"\\Control Panel\\International"_s;
    EXPECT_EQ(RegReadText(RegCurrentUser, international, u"iCountry"_s), u"886"_s);
    RegWriteText(RegCurrentUser, international, u"iCountry"_s, u"86"_s);
    EXPECT_EQ(RegReadText(RegCurrentUser, international, u"iCountry"_s), u"86"_s)
        << "a stored value wins over the computed one";
    qputenv("LC_ALL", saved);
}

TEST_F(RegistryTest, UnwritableStoreReportsFailureAndReadsNothing)
{
    // A plain file named config takes the place of the store's folder, so user.ini cannot be made.
    QFile blocker(home.path() + u"/config"_s); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(RegWriteText(RegCurrentUser, key, u"Skins"_s, u"2"_s));
    EXPECT_EQ(RegReadText(RegCurrentUser, key, u"Skins"_s), std::nullopt);
}

TEST_F(RegistryTest, AFullDiskKeepsTheSettingsFileAsItWas)
{
    for (const auto &[name, value] :
        { std::pair { u"Remember"_s, u"1"_s }, { u"Name"_s, u"ann"_s }, { u"AutoRun"_s, u"1"_s },
            { u"ProxyAddress"_s, u"proxy.lan"_s }, { u"TypedUrl1"_s, u"http://a.test/"_s } })
        ASSERT_TRUE(RegWriteText(RegCurrentUser, key, name, value));
    const QString file = RegistryFile(RegCurrentUser);
    const auto contents = [&] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    ASSERT_FALSE(before.isEmpty());
    {
        // The disk has room for the file as it is, not a byte more.
        testsupport::FileSizeLimit full(rlim_t(before.size()));
        ASSERT_TRUE(full.Active());
        EXPECT_FALSE(RegWriteText(RegCurrentUser, key, u"Name"_s, u"a much longer name"_s));
    }
    // Byte for byte: a partly rewritten user.ini would fail this as surely as a lost one.
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(RegReadText(RegCurrentUser, key, u"Name"_s), u"ann"_s);
    EXPECT_EQ(RegReadText(RegCurrentUser, key, u"ProxyAddress"_s), u"proxy.lan"_s);
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList { u"user.ini"_s })
        << "no staging copy is left behind";
    // With room again the same write goes through.
    EXPECT_TRUE(RegWriteText(RegCurrentUser, key, u"Name"_s, u"a much longer name"_s));
    EXPECT_EQ(RegReadText(RegCurrentUser, key, u"Remember"_s), u"1"_s);
}
