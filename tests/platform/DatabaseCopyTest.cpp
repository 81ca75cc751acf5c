// Reading a database another program holds open and writes through its log.

#include "platform/DatabaseCopy.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Returns the SHA-1 of the file's whole contents, or an empty array when the file cannot be
// opened; the test concatenates the digests of the database and its log to show the copy changed
// neither file.
QByteArray Digest(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
        ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
        : QByteArray();
}

} // namespace

// The writer's connection stays open, so its last rows exist only in the
// log; both files are read-only to us, as another user's or a snap's may be.
TEST(DatabaseCopy, ReadsRowsStillInTheLogOfAReadOnlyDatabaseAndLeavesItAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"store.sqlite"_s);
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
    // WAL mode with automatic checkpoints off keeps later commits in the -wal file instead of
    // folding them into the main file.
    const char *writes = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                         "CREATE TABLE t(name TEXT);"
                         "INSERT INTO t VALUES('in the file');";
    ASSERT_EQ(sqlite3_exec(writer, writes, nullptr, nullptr, nullptr), SQLITE_OK);
    // This insert is committed while the writer stays open, so its row exists only in the log; the
    // non-ASCII text also checks that text comes back intact.
    ASSERT_EQ(
        sqlite3_exec(writer, "INSERT INTO t VALUES('名字 in the log');", nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Guards the premise: with an empty log the test could pass without ever reading the log.
    ASSERT_GT(QFileInfo(path + u"-wal"_s).size(), 0);
    // With only the owner's read bit set, neither file can be opened for writing, so the copy has
    // to read them as they are.
    for (const QString &file : { path, path + u"-wal"_s })
        QFile::setPermissions(file, QFile::ReadOwner);
    const QByteArray before = Digest(path) + Digest(path + u"-wal"_s);

    QStringList names;
    {
        const TDatabaseCopy copy(path);
        ASSERT_TRUE(copy.IsOpen());
        // The filter matches both rows and only exercises binding of ?1; ORDER BY rowid fixes the
        // expected order.
        TDatabaseQuery query(copy, "SELECT name FROM t WHERE name <> ?1 ORDER BY rowid");
        query.BindText(1, u"nothing"_s);
        while (query.Next())
            names << query.Text(0);
        EXPECT_TRUE(query.Finished());
    }
    EXPECT_EQ(Digest(path) + Digest(path + u"-wal"_s), before);
    // The writer is closed only after the check, so the log rows could not have been checkpointed
    // into the file before the copy read them.
    sqlite3_close(writer);

    EXPECT_EQ(names, (QStringList { u"in the file"_s, u"名字 in the log"_s }));
}

TEST(DatabaseCopy, AMissingFileOrOneThatIsNoDatabaseGivesNoRows)
{
    QTemporaryDir dir;
    EXPECT_FALSE(TDatabaseCopy(dir.filePath(u"missing.sqlite"_s)).IsOpen());

    const QString junk = dir.filePath(u"junk.sqlite"_s);
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const TDatabaseCopy copy(junk);
    TDatabaseQuery query(copy, "SELECT 1 FROM sqlite_master");
    query.BindText(1, u"unused"_s);
    // 4096 'x' bytes are not a database: Next yields no row, and Finished stays false, so a failed
    // read is not mistaken for an empty result.
    EXPECT_FALSE(query.Next());
    EXPECT_FALSE(query.Finished());
}
