/*
 * Manages one account's SQLite database under a connection name that belongs to this store alone.
 * Open makes the folder and a file readable by its owner only, adds a QSQLITE connection under
 * that name and runs Prepare; Close drops the connection and forgets the path. SchemaVersion,
 * EnsureSchema and RunInTransaction all work on that same named connection, so they need a
 * successful Open first; the first two answer 0 or false while it is closed. Every failure leaves
 * its reason in m_error.
 */
#include "session/AccountStore.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace pintaro {

namespace {

    QString NextConnectionName()
    {
        // Qt registers connections by name for the whole process, so each store takes the next
        // number ("pintaro-account-1", "-2", …); the counter is atomic so stores built on
        // different threads never get the same name.
        static std::atomic<int> counter { 0 };
        return QStringLiteral("pintaro-account-%1").arg(++counter);
    }

    // Creates the file with owner-only rights before SQLite opens it: SQLite
    // gives its journal and shared-memory files the rights of the database.
    bool CreatePrivateFile(const QString &path, QString &error)
    {
        QFile file(path);
        // An existing file is kept as it is; only a new one is created, empty.
        if (!file.exists()) {
            if (!file.open(QIODevice::WriteOnly)) {
                error = file.errorString();
                return false;
            }
            file.close();
        }
        // Runs for an existing file too, so its rights are narrowed to the owner on every open.
        if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            error = file.errorString();
            return false;
        }
        return true;
    }

} // namespace

TAccountStore::TAccountStore()
    : m_connection(NextConnectionName())
{
}

TAccountStore::~TAccountStore()
{
    Close();
}

bool TAccountStore::Open(const QString &accountFolder)
{
    const QString path = QDir(accountFolder).filePath(QString::fromUtf16(FileName));
    // Reopening the same folder leaves the live connection alone and returns at once, keeping any
    // earlier m_error.
    if (IsOpen() && path == m_path)
        return true;
    // Closing first frees the connection name, so addDatabase below does not replace a connection
    // that is still registered.
    Close();
    m_error.clear();
    if (accountFolder.isEmpty() || !QDir().mkpath(accountFolder)) {
        m_error = QStringLiteral("no account folder");
        return false;
    }
    if (!CreatePrivateFile(path, m_error))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    if (!db.open()) {
        m_error = db.lastError().text();
        // The local handle is released before removeDatabase, so Qt does not find the connection
        // still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        return false;
    }
    m_path = path;
    // Close after a failed Prepare, so IsOpen turns false and the path is forgotten.
    if (!Prepare()) {
        Close();
        return false;
    }
    return true;
}

bool TAccountStore::Prepare()
{
    QSqlQuery query(Database());
    const QStringList setup {
        QStringLiteral("PRAGMA journal_mode=WAL"),
        QStringLiteral("PRAGMA synchronous=NORMAL"),
        QStringLiteral("PRAGMA foreign_keys=ON"),
        QStringLiteral("PRAGMA busy_timeout=2000"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS schema_versions ("
                       "feature TEXT PRIMARY KEY, version INTEGER NOT NULL)"),
    };
    for (const QString &statement : setup) {
        if (!query.exec(statement)) {
            m_error = query.lastError().text();
            return false;
        }
    }
    return true;
}

void TAccountStore::Close()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            // The inner block ends this handle before removeDatabase runs.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_path.clear();
}

bool TAccountStore::IsOpen() const
{
    return QSqlDatabase::contains(m_connection)
        && QSqlDatabase::database(m_connection, false).isOpen();
}

QSqlDatabase TAccountStore::Database() const
{
    return QSqlDatabase::database(m_connection, false);
}

int TAccountStore::SchemaVersion(const QString &feature) const
{
    if (!IsOpen())
        return 0;
    QSqlQuery query(Database());
    query.prepare(QStringLiteral("SELECT version FROM schema_versions WHERE feature = ?"));
    query.addBindValue(feature);
    // A missing row and a failed query both give 0, as for a feature that has no tables yet.
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}

bool TAccountStore::RunInTransaction(const QStringList &statements)
{
    QSqlDatabase db = Database();
    if (!db.isOpen() || !db.transaction()) {
        m_error = db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            m_error = query.lastError().text();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        m_error = db.lastError().text();
        // A commit that fails leaves the transaction open; the rollback ends it.
        db.rollback();
        return false;
    }
    return true;
}

bool TAccountStore::EnsureSchema(const QString &feature, const QList<QStringList> &steps)
{
    if (!IsOpen())
        return false;
    QSqlDatabase db = Database();
    // Example: stored version 1 with three steps runs steps[1] and then steps[2], recording 2 and
    // then 3. A stored version at or above steps.size() runs nothing and returns true.
    for (int version = SchemaVersion(feature); version < steps.size(); ++version) {
        if (!db.transaction()) {
            m_error = db.lastError().text();
            return false;
        }
        QSqlQuery query(db);
        bool ok = true;
        for (const QString &statement : steps[version]) {
            // The first failing statement stops the step; the rest are not tried.
            if (!(ok = query.exec(statement)))
                break;
        }
        // The version is recorded inside the step's own transaction.
        if (ok) {
            query.prepare(
                QStringLiteral("INSERT INTO schema_versions (feature, version) VALUES (?, ?) "
                               "ON CONFLICT(feature) DO UPDATE SET version = excluded.version"));
            query.addBindValue(feature);
            query.addBindValue(version + 1);
            ok = query.exec();
        }
        if (!ok || !db.commit()) {
            // The query's error is preferred; without one, the failure came from the commit.
            m_error
                = query.lastError().isValid() ? query.lastError().text() : db.lastError().text();
            db.rollback();
            return false;
        }
    }
    return true;
}

} // namespace pintaro
