#pragma once

// Reading an SQLite database that another program holds open. Browsers keep
// their stores open, often with an exclusive lock, and keep the newest pages
// in a write-ahead log beside the file. A private copy of the file and its
// log, opened by SQLite (which replays the log there), shows what the
// browser shows and leaves the browser's files alone.

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace pintaro {

class TDatabaseCopy
{
public:
    // Copies the database with its log and journal into a private folder
    // and opens the copy; IsOpen() is false when the file is missing or
    // cannot be copied or opened. The copy goes with the object.
    explicit TDatabaseCopy(const QString &dbPath);
    ~TDatabaseCopy();
    TDatabaseCopy(const TDatabaseCopy &) = delete;
    TDatabaseCopy &operator=(const TDatabaseCopy &) = delete;

    bool IsOpen() const { return m_db != nullptr; }
    sqlite3 *Handle() const { return m_db.get(); }

    // A damaged or huge database must not hold the caller up: statements
    // on the copy give up once this many milliseconds have passed.
    void LimitTime(int ms);

private:
    struct TCloser
    {
        void operator()(sqlite3 *db) const;
    };
    QTemporaryDir m_folder;
    std::unique_ptr<sqlite3, TCloser> m_db;
    qint64 m_deadline = 0;
};

// One statement on a database copy, finalized with the object.
class TDatabaseQuery
{
public:
    TDatabaseQuery(const TDatabaseCopy &database, const char *sql);
    ~TDatabaseQuery();
    TDatabaseQuery(const TDatabaseQuery &) = delete;
    TDatabaseQuery &operator=(const TDatabaseQuery &) = delete;

    bool IsValid() const { return m_statement != nullptr; }
    // Binds a text to the parameter ?index (1-based).
    void BindText(int index, const QString &text);
    // Steps to the next row; false at the end or on an error.
    bool Next();
    // True once Next() has run past the last row without an error.
    bool Finished() const { return m_finished; }

    QString Text(int column) const;
    qint64 Int64(int column) const;

private:
    sqlite3_stmt *m_statement = nullptr;
    bool m_finished = false;
};

} // namespace pintaro
