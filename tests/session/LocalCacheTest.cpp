/*
 * Tests TLocalCache, which maps an account name to a folder under the product folder and saves and
 * reloads five lists there: the brief, www and news group lists, the roster groups and the roster.
 * Each test gets a fresh fixture whose cache points into its own temporary application-data
 * folder, so files made by one test never reach another. LoadCache must run before SaveCache,
 * because it sets AccountFolder, the folder SaveCache writes into. The component services table
 * records which lists came back from disk.
 */
#include "SessionTestSupport.h"
#include "session/Cache.h"
#include "session/Group.h"
#include "session/Roster.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

class LocalCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { test::UseTestService(); }

    CachedLists Lists() { return { brief, www, news, rosterGroups, roster }; }

    // Gives each list its own timestamp, 30 through 34, so a reload shows that every file went
    // back to its own list. The roster is merged with RosterMerge::Cache, so it queues no profile
    // requests.
    void FillLists()
    {
        // The group name is escaped in the XML, so the reload check for "100% & more" shows that
        // both the decoded ampersand and the percent sign survive the file.
        brief.Merge(u"<iq><query timestamp=\"30\"><item timestamp=\"3\"><groupId>3</groupId>"
                    u"<groupName>100% &amp; more</groupName><groupParentId>0</groupParentId>"
                    u"</item></query></iq>"_s,
            false);
        www.Merge(u"<iq><query timestamp=\"31\"></query></iq>"_s, false);
        news.Merge(
            u"<iq><query timestamp=\"32\"><item timestamp=\"3\"><groupId>1</groupId>"
            u"<groupName>体育</groupName><groupEnName>Sport</groupEnName></item></query></iq>"_s,
            false);
        rosterGroups.Merge(u"<iq timestamp=\"33\"><query timestamp=\"33\"><item><group>W</group>"
                           u"<jid>b@p</jid></item></query></iq>"_s,
            false);
        roster.Merge(u"<iq><query timestamp=\"34\"><item jid=\"b@p\" name=\"B\" timestamp=\"34\">"
                     u"</item></query></iq>"_s,
            RosterMerge::Cache);
    }

    void ClearLists()
    {
        brief.Clear();
        www.Clear();
        news.Clear();
        rosterGroups.Clear();
        roster.Clear();
    }

    QTemporaryDir appData;
    TLocalCache cache { appData.path() };
    TComponentServiceTable services;
    TGroupList brief { GroupKindBrief }, www { GroupKindWww }, news { GroupKindNews };
    TRosterGroupList rosterGroups;
    TRosterList roster;
};

TEST_F(LocalCacheTest, FirstSignInCreatesFoldersAndLoadsNothing)
{
    QString emptyHistory;
    // Captures the path that LoadCache hands to the news history when no history file exists yet.
    cache.NewsHistory.StartEmpty = [&](const QString &path) { emptyHistory = path; };
    ASSERT_TRUE(cache.LoadCache(u"ann"_s, Lists(), services));
    const QString folder = appData.filePath(u"Pintaro/ann"_s);
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(cache.AccountFolder, folder);
    EXPECT_EQ(emptyHistory, folder + u"/NewsCommentHistroy.xml"_s);
    // With no cache files present, no list is marked as loaded and brief stays empty.
    EXPECT_FALSE(roster.CacheLoaded);
    EXPECT_FALSE(services.BriefReady);
    EXPECT_EQ(brief.Count(), 0);
}

TEST_F(LocalCacheTest, SaveThenLoadRestoresEveryList)
{
    ASSERT_TRUE(cache.LoadCache(u"ann"_s, Lists(), services));
    FillLists();
    ASSERT_TRUE(cache.SaveCache(Lists()));
    // Exactly one file per list is written, under these five names.
    EXPECT_EQ(QDir(cache.AccountFolder).entryList(QDir::Files),
        (QStringList { u"BriefUserGroup.dat"_s, u"newsGroup.dat"_s, u"roster.dat"_s,
            u"rosterGroup.dat"_s, u"wwwUserGroup.dat"_s }));

    ClearLists();
    bool historyLoaded = false;
    cache.NewsHistory.Load = [&](const QString &) { return historyLoaded = true; };
    ASSERT_TRUE(cache.LoadCache(u"ann"_s, Lists(), services));
    EXPECT_FALSE(historyLoaded); // no history file was written
    EXPECT_TRUE(services.BriefReady);
    EXPECT_TRUE(services.WwwReady);
    EXPECT_TRUE(roster.CacheLoaded);
    // After the reload, the merged item with group id 3 is expected at index 1 of two entries.
    ASSERT_EQ(brief.Count(), 2);
    EXPECT_EQ(brief.At(1)->Name, u"100% & more");
    EXPECT_EQ(brief.Timestamp, u"30");
    EXPECT_EQ(www.Timestamp, u"31");
    EXPECT_EQ(news.Timestamp, u"32");
    EXPECT_EQ(news.At(0)->EnName, u"Sport");
    EXPECT_EQ(rosterGroups.Timestamp, u"33");
    EXPECT_TRUE(rosterGroups.FindGroup(u"W"_s)->HasMember(u"b@p"_s));
    EXPECT_EQ(roster.Timestamp, u"34");
    EXPECT_EQ(roster.At(0)->Name, u"B");
}

TEST_F(LocalCacheTest, DamagedFileCountsAsFoundButLoadsNothing)
{
    ASSERT_TRUE(cache.LoadCache(u"ann"_s, Lists(), services));
    QFile file(QDir(cache.AccountFolder).filePath(u"BriefUserGroup.dat"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Overwrites the brief file with bytes that can't be read back as a saved list.
    file.write("\x05\0\0\0xx");
    file.close();

    // The second load still succeeds. The unreadable file leaves brief empty with timestamp "0"
    // and BriefReady false, yet the file having been found is enough for roster.CacheLoaded to be
    // true.
    ASSERT_TRUE(cache.LoadCache(u"ann"_s, Lists(), services));
    EXPECT_FALSE(services.BriefReady);
    EXPECT_EQ(brief.Count(), 0);
    EXPECT_EQ(brief.Timestamp, u"0");
    EXPECT_TRUE(roster.CacheLoaded);
}

TEST_F(LocalCacheTest, AccountNamesThatLeaveTheProductFolderAreRefused)
{
    // Each of these names is empty, a dot name, or holds a path separator of either kind.
    for (const QString &name : { u""_s, u"."_s, u".."_s, u"../x"_s, u"a/b"_s, u"a\\b"_s }) {
        EXPECT_FALSE(cache.LoadCache(name, Lists(), services)) << name.toStdString();
        EXPECT_TRUE(cache.AccountFolder.isEmpty());
    }
    // Every load above was refused, so AccountFolder is empty and SaveCache has nowhere to write.
    EXPECT_FALSE(cache.SaveCache(Lists()));
    EXPECT_FALSE(QDir(appData.filePath(u"Pintaro"_s)).exists());
    // A dot inside a name is allowed; only names like those above are refused.
    EXPECT_TRUE(TLocalCache::IsSafeAccountName(u"ann.lee"_s));
}

} // namespace

#include "platform/Folders.h"

namespace {

TEST(ApplicationDataFolderTest, ComesFromTheShellFoldersSetting)
{
    QTemporaryDir home;
    // Points the data home at a temporary folder. The empty value at the end resets it for later
    // tests.
    SetPintaroHome(home.path());
    EXPECT_EQ(ApplicationDataFolder(), DataHomeFolder());
    EXPECT_EQ(TLocalCache().ProductFolder(), DataHomeFolder() + u"/Pintaro"_s);
    SetPintaroHome({});
}

} // namespace
