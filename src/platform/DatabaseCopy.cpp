/*
 * Makes a private copy of an SQLite database, with its -wal and -journal files, inside a
 * QTemporaryDir, and opens that copy so SQLite replays the log there. CopyDatabase compares the
 * size and modification stamps of all three files before and after copying, and copies again up to
 * three times when the source changed. A progress handler reads m_deadline, which LimitTime sets,
 * and interrupts statements once it has passed. TDatabaseQuery prepares a statement on the copy's
 * handle, binds text, steps through rows and reads columns. Each object releases its SQLite
 * resources in its destructor.
 */
#include "platform/DatabaseCopy.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <sqlite3.h>

namespace pintaro {

namespace {

    const char *const CompanionSuffixes[] = { "-wal", "-journal" };

    struct TFileStamp
    {
        // -1 marks a missing file, so a companion that appears or vanishes during a copy changes
        // the stamps.
        qint64 Size = -1;
        qint64 Modified = 0;
        bool operator==(const TFileStamp &) const = default;
    };

    TFileStamp StampOf(const QString &path)
    {
        const QFileInfo info(path);
        if (!info.exists())
            return {};
        return { info.size(), info.lastModified().toMSecsSinceEpoch() };
    }

    QList<TFileStamp> StampsOf(const QString &dbPath)
    {
        // Element 0 is the database itself, then one stamp per suffix in CompanionSuffixes order.
        QList<TFileStamp> stamps { StampOf(dbPath) };
        for (const char *suffix : CompanionSuffixes)
            stamps.append(StampOf(dbPath + QLatin1StringView(suffix)));
        return stamps;
    }

    // The copy must be writable for SQLite to replay the log into it,
    // whatever the permissions of the original.
    bool CopyFile(const QString &from, const QString &to)
    {
        QFile::remove(to);
        return QFile::copy(from, to)
            && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }

    // The log first, then the file: a log copied after the file could hold
    // pages of transactions the copied file has not seen the start of. The
    // copy is taken again when the browser wrote in between.
    bool CopyDatabase(const QString &dbPath, const QString &copyPath)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QList<TFileStamp> before = StampsOf(dbPath);
            if (before[0].Size < 0)
                return false;
            bool copied = true;
            for (const char *suffix : CompanionSuffixes) {
                const QString companion = dbPath + QLatin1StringView(suffix);
                // A companion copied on an earlier attempt is removed first, so the copy never
                // pairs an old log with a newer file.
                QFile::remove(copyPath + QLatin1StringView(suffix));
                if (QFile::exists(companion))
                    copied = CopyFile(companion, copyPath + QLatin1StringView(suffix)) && copied;
            }
            copied = CopyFile(dbPath, copyPath) && copied;
            // For example, a database of 4096 bytes that grows to 8192 while it is copied fails
            // this test and starts another attempt.
            if (copied && StampsOf(dbPath) == before)
                return true;
        }
        // After three attempts that each saw a change, the last copy is used when its main file is
        // there.
        return QFile::exists(copyPath);
    }

    int PastDeadline(void *deadline)
    {
        const qint64 limit = *static_cast<qint64 *>(deadline);
        // Returning 1 interrupts the running statement; a deadline of 0, before any LimitTime
        // call, means no limit.
        return limit > 0 && QDateTime::currentMSecsSinceEpoch() > limit ? 1 : 0;
    }

} // namespace

void TDatabaseCopy::TCloser::operator()(sqlite3 *db) const
{
    sqlite3_close_v2(db);
}

TDatabaseCopy::TDatabaseCopy(const QString &dbPath)
{
    if (!m_folder.isValid() || !QFileInfo(dbPath).isFile())
        return;
    // The copy keeps the original file name, so the companions copied beside it carry the names
    // SQLite looks for.
    const QString copyPath = m_folder.filePath(QFileInfo(dbPath).fileName());
    if (!CopyDatabase(dbPath, copyPath))
        return;
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(copyPath).constData(), &raw,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned even when the open fails, because SQLite can return a handle together with an error
    // code, and that handle must be closed.
    std::unique_ptr<sqlite3, TCloser> db(raw);
    if (opened != SQLITE_OK)
        return;
    // The copy is thrown away: nothing is synced to disk and nothing is
    // folded back into the file on closing.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(db.get(), "PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    // The handler keeps a pointer to m_deadline; the object cannot be copied, so the pointer stays
    // valid for the life of the handle.
    sqlite3_progress_handler(db.get(), 1000, PastDeadline, &m_deadline);
    m_db = std::move(db);
}

TDatabaseCopy::~TDatabaseCopy() = default;

void TDatabaseCopy::LimitTime(int ms)
{
    // LimitTime(500) at time t sets the deadline to t + 500 ms; it covers every later statement,
    // not only the next one.
    m_deadline = QDateTime::currentMSecsSinceEpoch() + ms;
}

TDatabaseQuery::TDatabaseQuery(const TDatabaseCopy &database, const char *sql)
{
    // On a closed copy nothing is prepared; m_statement stays null and every later call on the
    // query does nothing.
    if (database.IsOpen()
        && sqlite3_prepare_v2(database.Handle(), sql, -1, &m_statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

TDatabaseQuery::~TDatabaseQuery()
{
    sqlite3_finalize(m_statement);
}

void TDatabaseQuery::BindText(int index, const QString &text)
{
    if (!m_statement)
        return;
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // this function returns.
    sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

bool TDatabaseQuery::Next()
{
    if (!m_statement || m_finished)
        return false;
    const int step = sqlite3_step(m_statement);
    // An error leaves m_finished false, so Finished() tells a complete run from an interrupted
    // one; once done, Next() does not step the statement again.
    m_finished = step == SQLITE_DONE;
    return step == SQLITE_ROW;
}

QString TDatabaseQuery::Text(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // The byte count keeps any embedded NUL characters; a NULL column gives an empty string.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column)) : QString();
}

qint64 TDatabaseQuery::Int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

} // namespace pintaro
