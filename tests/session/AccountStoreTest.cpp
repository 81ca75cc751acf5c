/*
 * Tests TAccountStore against a real SQLite file in a temporary folder for each test. Open picks
 * an account folder, EnsureSchema brings a named schema up to the number of steps in a list, and
 * SchemaVersion reports how many of that name's steps have run. The tests cover file permissions,
 * reopening, rollback of a failed step, and separate databases for each folder and each store
 * object.
 */
#include "session/AccountStore.h"

#include "SessionTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

class AccountStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::EnsureCoreApp(); }
    QTemporaryDir dir;
    QString Folder(const char *account) const { return dir.filePath(QString::fromLatin1(account)); }

    // Reads the first column of every row as text through the store's own connection. A query that
    // fails to run gives an empty list, because next() is then false.
    static QStringList Column(TAccountStore &store, const QString &select)
    {
        QStringList values;
        QSqlQuery query(store.Database());
        query.exec(select);
        while (query.next())
            values << query.value(0).toString();
        return values;
    }
};

// Each inner list is one step, so both steps give version 2. The second step inserts a row, so
// running it twice would leave two 'bob' rows.
const QList<QStringList> NotesSchema {
    { u"CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"_s },
    { u"ALTER TABLE notes ADD COLUMN sender TEXT"_s,
        u"INSERT INTO notes (text, sender) VALUES ('migrated', 'bob')"_s },
};

TEST_F(AccountStoreTest, FileIsTheOwnersAloneAndSurvivesReopening)
{
    {
        // The store lives in its own block so that it is closed before the file is inspected.
        TAccountStore store;
        ASSERT_TRUE(store.Open(Folder("ann"))) << qPrintable(store.LastError());
        ASSERT_TRUE(store.EnsureSchema(u"notes"_s, NotesSchema));
        EXPECT_EQ(store.SchemaVersion(u"notes"_s), 2);
    }
    const QFileInfo file(QDir(Folder("ann")).filePath(u"account.sqlite"_s));
    ASSERT_TRUE(file.exists());
    // Only the owner may read or write the file, so every group and other bit must be clear.
    EXPECT_EQ(file.permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                | QFileDevice::WriteOther),
        QFileDevice::Permissions {});

    TAccountStore again;
    ASSERT_TRUE(again.Open(Folder("ann")));
    // Steps already taken are not run again: one migrated row, not two.
    ASSERT_TRUE(again.EnsureSchema(u"notes"_s, NotesSchema));
    EXPECT_EQ(Column(again, u"SELECT sender FROM notes"_s), QStringList { u"bob"_s });
}

TEST_F(AccountStoreTest, AFailedStepIsUndoneWholeAndKeepsItsVersion)
{
    TAccountStore store;
    ASSERT_TRUE(store.Open(Folder("ann")));
    const QList<QStringList> broken {
        { u"CREATE TABLE a (x)"_s },
        { u"CREATE TABLE b (y)"_s, u"THIS IS NOT SQL"_s },
    };
    // Step 1 commits and step 2 fails on its second statement. Table a stays, table b is rolled
    // back and the version stops at 1.
    EXPECT_FALSE(store.EnsureSchema(u"f"_s, broken));
    EXPECT_FALSE(store.LastError().isEmpty());
    EXPECT_EQ(store.SchemaVersion(u"f"_s), 1);
    EXPECT_EQ(Column(store, u"SELECT name FROM sqlite_master WHERE name IN ('a','b')"_s),
        QStringList { u"a"_s });
}

TEST_F(AccountStoreTest, EachAccountHasItsOwnDatabase)
{
    TAccountStore store;
    ASSERT_TRUE(store.Open(Folder("ann")));
    ASSERT_TRUE(store.EnsureSchema(u"notes"_s, NotesSchema));
    // Reopening the same object on another folder switches to that folder's file, where no notes
    // steps have run yet.
    ASSERT_TRUE(store.Open(Folder("bob")));
    EXPECT_EQ(store.SchemaVersion(u"notes"_s), 0);
    EXPECT_TRUE(store.Path().endsWith(u"/bob/account.sqlite"));
    // Two stores of the program (two sessions in one test) do not share a connection.
    TAccountStore other;
    ASSERT_TRUE(other.Open(Folder("ann")));
    EXPECT_EQ(other.SchemaVersion(u"notes"_s), 2);
}

TEST_F(AccountStoreTest, AFolderThatCannotBeMadeIsReported)
{
    // A plain file named "file" stands where a folder is needed, so the folder "file/ann" can't be
    // created.
    QFile blocker(dir.filePath(u"file"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TAccountStore store;
    EXPECT_FALSE(store.Open(dir.filePath(u"file/ann"_s)));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_FALSE(store.LastError().isEmpty());
}

} // namespace
