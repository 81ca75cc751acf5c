/*
 * Owns one SQLite connection under a unique name and the service's tables: users, per-owner list
 * stamps, groups, roster, roster groups, url history, kept offline messages and a meta table.
 * Every change runs through write, which opens a transaction only at the outermost call; nested
 * calls join it, and a nested failure makes the outer call roll back. Each change to a
 * synchronised list first calls bumpStamp and stores that stamp on the changed rows, so readers
 * passing a since stamp get only later rows, deleted ones included. open must succeed before any
 * other call, and nowSeconds reads one replaceable clock shared by all stores.
 */
#include "store/Store.h"

#include <QDateTime>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QUuid>
#include <mutex>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    // Prepares sql and binds values by position; the query comes back unexecuted, so every caller
    // runs exec and checks it.
    QSqlQuery prepared(QSqlDatabase &db, const QString &sql, const QVariantList &values)
    {
        QSqlQuery q(db);
        q.prepare(sql);
        for (const auto &v : values) {
            // An empty owner (the service's own lists) is stored as "", not NULL.
            if (v.typeId() == QMetaType::QString && v.toString().isNull())
                q.addBindValue(QStringLiteral(""));
            else
                q.addBindValue(v);
        }
        return q;
    }

    void logError(const QSqlQuery &q)
    {
        QTextStream(stderr) << "store error: " << q.lastError().text() << '\n';
    }

    void logError(const QString &what, const QSqlDatabase &db)
    {
        QTextStream(stderr) << "store error: " << what << ": " << db.lastError().text() << '\n';
    }

    // The clock override is shared by every Store and guarded by the mutex, so setClock may run
    // while other threads read the time.
    std::mutex clockMutex;
    std::function<qint64()> testClock;

} // namespace

// A random connection name lets several stores be open at once, each with its own Qt connection.
Store::Store()
    : connectionName_(u"devserver-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

Store::~Store()
{
    if (db_.isValid()) {
        db_.close();
        // The handle is dropped before removeDatabase, so no copy of the connection is still held
        // when it is removed.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

qint64 Store::nowSeconds()
{
    std::lock_guard lock(clockMutex);
    // A clock set through setClock wins over the system time; setting an empty function brings the
    // system clock back.
    return testClock ? testClock() : QDateTime::currentSecsSinceEpoch();
}

void Store::setClock(std::function<qint64()> clock)
{
    std::lock_guard lock(clockMutex);
    testClock = std::move(clock);
}

QString Store::kindList(int kind)
{
    // Group kinds 1, 2 and 6 map to their lists; any other kind gives an empty name, which
    // addGroup rejects.
    switch (kind) {
    case 1:
        return Lists::Brief;
    case 2:
        return Lists::Www;
    case 6:
        return Lists::News;
    default:
        return {};
    }
}

// True means the statement ran, even when it matched no rows; errors are logged before false is
// returned.
bool Store::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = prepared(db_, sql, values);
    if (!q.exec()) {
        logError(q);
        return false;
    }
    return true;
}

bool Store::write(const std::function<bool()> &change)
{
    // A nested call runs inside the outer transaction and records its failure in writeFailed_, so
    // the outer call rolls back even when its own lambda ignores the nested result.
    if (writeDepth_ > 0) {
        const bool ok = change();
        writeFailed_ = writeFailed_ || !ok;
        return ok;
    }
    if (!db_.transaction()) {
        logError(u"cannot begin a transaction"_s, db_);
        return false;
    }
    // Only the outermost call sets and clears the depth; nested calls leave it at 1.
    writeDepth_ = 1;
    writeFailed_ = false;
    const bool ok = change() && !writeFailed_;
    writeDepth_ = 0;
    if (ok && db_.commit())
        return true;
    if (ok)
        logError(u"cannot commit"_s, db_);
    // After a failed commit the transaction may be gone already; a failing
    // rollback then changes nothing.
    db_.rollback();
    return false;
}

// Creates the folder, opens devserver.sqlite in it and applies the schema; every statement uses IF
// NOT EXISTS, so reopening an existing database keeps its data. error must not be null, as
// failures are written through it.
bool Store::open(const QString &folder, QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = u"cannot create the data folder "_s + folder;
        return false;
    }
    db_ = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName_);
    db_.setDatabaseName(QDir(folder).filePath(u"devserver.sqlite"_s));
    if (!db_.open()) {
        *error = db_.lastError().text();
        return false;
    }
    // The stamp and deleted columns let rows be marked deleted instead of removed, so a listing
    // since a stamp can still report the deletion.
    const char *schema[] = {
        "PRAGMA journal_mode=WAL",
        "PRAGMA synchronous=NORMAL",
        "CREATE TABLE IF NOT EXISTS users(name TEXT PRIMARY KEY, pwhash TEXT NOT NULL,"
        " nick TEXT NOT NULL DEFAULT '', fullname TEXT NOT NULL DEFAULT '')",
        "CREATE TABLE IF NOT EXISTS list_stamps(owner TEXT NOT NULL, list TEXT NOT NULL,"
        " stamp INTEGER NOT NULL, PRIMARY KEY(owner, list))",
        "CREATE TABLE IF NOT EXISTS groups(id INTEGER PRIMARY KEY AUTOINCREMENT, owner TEXT NOT "
        "NULL,"
        " kind INTEGER NOT NULL, parent TEXT NOT NULL, name TEXT NOT NULL, en_name TEXT NOT NULL,"
        " created INTEGER NOT NULL, stamp INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)",
        "CREATE INDEX IF NOT EXISTS groups_owner ON groups(owner, kind)",
        "CREATE TABLE IF NOT EXISTS roster(owner TEXT NOT NULL, member TEXT NOT NULL, name TEXT "
        "NOT NULL,"
        " created INTEGER NOT NULL, stamp INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0,"
        " PRIMARY KEY(owner, member))",
        "CREATE TABLE IF NOT EXISTS roster_groups(owner TEXT NOT NULL, grp TEXT NOT NULL, member "
        "TEXT NOT NULL,"
        " created INTEGER NOT NULL, stamp INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0,"
        " PRIMARY KEY(owner, grp, member))",
        "CREATE TABLE IF NOT EXISTS url_history(id INTEGER PRIMARY KEY AUTOINCREMENT, owner TEXT "
        "NOT NULL,"
        " url TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS offline(id INTEGER PRIMARY KEY AUTOINCREMENT, owner TEXT NOT "
        "NULL,"
        " stanza TEXT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS offline_owner ON offline(owner)",
        "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    };
    for (const char *sql : schema) {
        QSqlQuery q(db_);
        if (!q.exec(QString::fromLatin1(sql))) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

std::optional<UserRow> Store::user(const QString &name)
{
    QSqlQuery q = prepared(
        db_, u"SELECT name, pwhash, nick, fullname FROM users WHERE name = ?"_s, { name });
    // nullopt when the user is missing or the query fails; the hash is stored as Latin-1 text and
    // handed back as bytes.
    if (!q.exec() || !q.next())
        return std::nullopt;
    return UserRow { q.value(0).toString(), q.value(1).toString().toLatin1(), q.value(2).toString(),
        q.value(3).toString() };
}

bool Store::userExists(const QString &name)
{
    return user(name).has_value();
}

bool Store::putUser(const QString &name, const QByteArray &passwordHash)
{
    // A new user gets a nick equal to the name; for an existing name only the password hash is
    // replaced, keeping nick and full name.
    return write([&] {
        return exec(u"INSERT INTO users(name, pwhash, nick) VALUES(?, ?, ?)"
                    " ON CONFLICT(name) DO UPDATE SET pwhash = excluded.pwhash"_s,
            { name, QString::fromLatin1(passwordHash), name });
    });
}

bool Store::setProfile(const QString &name, const QString &nickName, const QString &fullName)
{
    // An unknown name changes no row but still reports success.
    return write([&] {
        return exec(u"UPDATE users SET nick = ?, fullname = ? WHERE name = ?"_s,
            { nickName, fullName, name });
    });
}

qint64 Store::listStamp(const QString &owner, const QString &list)
{
    QSqlQuery q = prepared(
        db_, u"SELECT stamp FROM list_stamps WHERE owner = ? AND list = ?"_s, { owner, list });
    // 0 when the list has no stamp yet or the query fails.
    if (q.exec() && q.next())
        return q.value(0).toLongLong();
    return 0;
}

std::optional<qint64> Store::bumpStamp(const QString &owner, const QString &list)
{
    // The new stamp is the current second, but at least one above the last stamp and never below
    // FirstStamp, so stamps rise strictly even with several changes in one second or a clock that
    // steps back: last stamp 1000 and now 995 give 1001. Past LastStamp nothing is written and
    // nullopt is returned.
    const qint64 stamp = std::max({ nowSeconds(), listStamp(owner, list) + 1, FirstStamp });
    if (stamp > LastStamp) {
        QTextStream(stderr) << "store error: the stamps of " << list << " are used up\n";
        return std::nullopt;
    }
    if (!exec(u"INSERT INTO list_stamps(owner, list, stamp) VALUES(?, ?, ?)"
              " ON CONFLICT(owner, list) DO UPDATE SET stamp = excluded.stamp"_s,
            { owner, list, stamp }))
        return std::nullopt;
    return stamp;
}

QList<GroupRow> Store::groups(const QString &owner, int kind, qint64 since)
{
    // A negative since lists the live groups by id; otherwise every group changed after that
    // stamp, deleted ones included, oldest change first.
    const QString sql = since < 0
        ? u"SELECT id, parent, name, en_name, created, stamp, deleted FROM groups"
          " WHERE owner = ? AND kind = ? AND deleted = 0 ORDER BY id"_s
        : u"SELECT id, parent, name, en_name, created, stamp, deleted FROM groups"
          " WHERE owner = ? AND kind = ? AND stamp > ? ORDER BY stamp, id"_s;
    QVariantList values { owner, kind };
    if (since >= 0)
        values.append(since);
    QSqlQuery q = prepared(db_, sql, values);
    QList<GroupRow> rows;
    if (!q.exec()) {
        logError(q);
        return rows;
    }
    while (q.next())
        rows.append({ q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toString(), q.value(4).toLongLong(), q.value(5).toLongLong(),
            q.value(6).toBool() });
    return rows;
}

std::optional<GroupRow> Store::addGroup(const QString &owner, int kind, const QString &parentId,
    const QString &name, const QString &enName)
{
    const QString list = kindList(kind);
    // An unknown kind is rejected before any write.
    if (list.isEmpty())
        return std::nullopt;
    GroupRow row { 0, parentId, name, enName, 0, 0, false };
    const bool stored = write([&] {
        const auto stamp = bumpStamp(owner, list);
        if (!stamp)
            return false;
        // created and stamp both take the new list stamp rather than nowSeconds().
        row.created = row.stamp = *stamp;
        QSqlQuery q = prepared(db_,
            u"INSERT INTO groups(owner, kind, parent, name, en_name, created, stamp)"
            " VALUES(?, ?, ?, ?, ?, ?, ?)"_s,
            { owner, kind, parentId, name, enName, *stamp, *stamp });
        if (!q.exec()) {
            logError(q);
            return false;
        }
        row.id = q.lastInsertId().toLongLong();
        return true;
    });
    return stored ? std::optional<GroupRow>(row) : std::nullopt;
}

std::optional<GroupRow> Store::renameGroup(
    const QString &owner, int kind, qint64 id, const QString &name)
{
    qint64 stamp = 0;
    const bool stored = write([&] {
        const auto next = bumpStamp(owner, kindList(kind));
        if (!next)
            return false;
        stamp = *next;
        QSqlQuery q = prepared(db_,
            u"UPDATE groups SET name = ?, stamp = ? WHERE owner = ? AND kind = ? AND id = ?"
            " AND deleted = 0"_s,
            { name, stamp, owner, kind, id });
        if (!q.exec()) {
            logError(q);
            return false;
        }
        // Zero changed rows make the write fail, which also rolls back the stamp bump above.
        return q.numRowsAffected() == 1; // no such live group: nothing to change
    });
    if (!stored)
        return std::nullopt;
    // Reads the changed group back: since = stamp - 1 selects exactly the rows carrying the new
    // stamp, this group among them.
    for (const auto &g : groups(owner, kind, stamp - 1))
        if (g.id == id)
            return g;
    return std::nullopt;
}

bool Store::deleteGroup(const QString &owner, int kind, qint64 id)
{
    // The group is only marked deleted with a new stamp, so listings since an older stamp still
    // report it.
    return write([&] {
        const auto stamp = bumpStamp(owner, kindList(kind));
        if (!stamp)
            return false;
        QSqlQuery q = prepared(db_,
            u"UPDATE groups SET deleted = 1, stamp = ? WHERE owner = ? AND kind = ? AND id = ?"
            " AND deleted = 0"_s,
            { *stamp, owner, kind, id });
        if (!q.exec()) {
            logError(q);
            return false;
        }
        return q.numRowsAffected() == 1; // no such live group: nothing to change
    });
}

bool Store::newsSeeded()
{
    QSqlQuery q = prepared(db_, u"SELECT value FROM meta WHERE key = 'news-seeded'"_s, {});
    // Any row under the 'news-seeded' key counts, whatever its value.
    return q.exec() && q.next();
}

bool Store::markNewsSeeded()
{
    return write([&] {
        return exec(u"INSERT OR REPLACE INTO meta(key, value) VALUES('news-seeded', '1')"_s);
    });
}

bool Store::areFriends(const QString &a, const QString &b)
{
    // Only a's roster is checked, so friendship here is one-sided.
    QSqlQuery q = prepared(
        db_, u"SELECT 1 FROM roster WHERE owner = ? AND member = ? AND deleted = 0"_s, { a, b });
    return q.exec() && q.next();
}

QStringList Store::friendsOf(const QString &user)
{
    QStringList out;
    QSqlQuery q = prepared(db_,
        u"SELECT member FROM roster WHERE owner = ? AND deleted = 0 ORDER BY member"_s, { user });
    if (q.exec())
        while (q.next())
            out.append(q.value(0).toString());
    return out;
}

QList<FriendRow> Store::roster(const QString &owner, qint64 since)
{
    // A negative since lists the live friends in the order they were added; otherwise every entry
    // changed after that stamp, removed ones included.
    const QString sql = since < 0
        ? u"SELECT member, name, created, stamp, deleted FROM roster WHERE owner = ? AND deleted = "
          u"0"
          " ORDER BY created, member"_s
        : u"SELECT member, name, created, stamp, deleted FROM roster WHERE owner = ? AND stamp > ?"
          " ORDER BY stamp, member"_s;
    QVariantList values { owner };
    if (since >= 0)
        values.append(since);
    QSqlQuery q = prepared(db_, sql, values);
    QList<FriendRow> rows;
    if (q.exec())
        while (q.next())
            rows.append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(),
                q.value(3).toLongLong(), q.value(4).toBool() });
    return rows;
}

std::optional<qint64> Store::addFriend(const QString &owner, const QString &friendUser)
{
    // Refuses adding oneself and a live friend; a friend removed earlier is revived by ON CONFLICT
    // with a new created time and stamp, and the entry's name starts as the friend's user name.
    if (owner == friendUser || areFriends(owner, friendUser))
        return std::nullopt;
    std::optional<qint64> stamp;
    const bool stored = write([&] {
        stamp = bumpStamp(owner, Lists::Roster);
        return stamp
            && exec(u"INSERT INTO roster(owner, member, name, created, stamp) VALUES(?, ?, ?, ?, ?)"
                    " ON CONFLICT(owner, member) DO UPDATE SET deleted = 0,"
                    " created = excluded.created, stamp = excluded.stamp"_s,
                { owner, friendUser, friendUser, *stamp, *stamp });
    });
    return stored ? stamp : std::nullopt;
}

std::optional<qint64> Store::removeFriend(const QString &owner, const QString &friendUser)
{
    if (!areFriends(owner, friendUser))
        return std::nullopt;
    std::optional<qint64> stamp;
    const bool stored = write([&] {
        stamp = bumpStamp(owner, Lists::Roster);
        return stamp
            && exec(u"UPDATE roster SET deleted = 1, stamp = ? WHERE owner = ? AND member = ?"_s,
                { *stamp, owner, friendUser });
    });
    return stored ? stamp : std::nullopt;
}

// Only gives the entry a new stamp, so clients asking since an older stamp receive it again.
std::optional<qint64> Store::touchFriend(const QString &owner, const QString &friendUser)
{
    if (!areFriends(owner, friendUser))
        return std::nullopt;
    std::optional<qint64> stamp;
    const bool stored = write([&] {
        stamp = bumpStamp(owner, Lists::Roster);
        return stamp
            && exec(u"UPDATE roster SET stamp = ? WHERE owner = ? AND member = ?"_s,
                { *stamp, owner, friendUser });
    });
    return stored ? stamp : std::nullopt;
}

QList<RosterGroupRow> Store::rosterGroups(const QString &owner, qint64 since)
{
    const QString sql = since < 0 ? u"SELECT grp, member, created, stamp, deleted FROM "
                                    u"roster_groups WHERE owner = ? AND deleted = 0"
                                    " ORDER BY grp, created"_s
                                  : u"SELECT grp, member, created, stamp, deleted FROM "
                                    u"roster_groups WHERE owner = ? AND stamp > ?"
                                    " ORDER BY stamp"_s;
    QVariantList values { owner };
    if (since >= 0)
        values.append(since);
    QSqlQuery q = prepared(db_, sql, values);
    QList<RosterGroupRow> rows;
    if (q.exec())
        while (q.next())
            rows.append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(),
                q.value(3).toLongLong(), q.value(4).toBool() });
    return rows;
}

bool Store::addToRosterGroup(const QString &owner, const QString &group, const QString &member)
{
    QSqlQuery existing = prepared(db_,
        u"SELECT 1 FROM roster_groups WHERE owner = ? AND grp = ? AND member = ?"
        " AND deleted = 0"_s,
        { owner, group, member });
    // An existing live membership returns false without writing.
    if (existing.exec() && existing.next())
        return false;
    // Finishing the read releases its statement before the write transaction begins.
    existing.finish();
    return write([&] {
        const auto stamp = bumpStamp(owner, Lists::RosterGroup);
        return stamp
            && exec(u"INSERT INTO roster_groups(owner, grp, member, created, stamp)"
                    " VALUES(?, ?, ?, ?, ?) ON CONFLICT(owner, grp, member) DO UPDATE SET"
                    " deleted = 0, created = excluded.created, stamp = excluded.stamp"_s,
                { owner, group, member, *stamp, *stamp });
    });
}

QList<RosterGroupRow> Store::removeFromRosterGroups(const QString &owner, const QString &member)
{
    QList<RosterGroupRow> removed;
    // The member's live entries are collected first, so the caller gets them back marked deleted
    // with the shared new stamp; the result is empty when the member was in no group or the write
    // failed.
    for (const auto &row : rosterGroups(owner, -1))
        if (row.user == member)
            removed.append(row);
    if (removed.isEmpty())
        return removed;
    qint64 stamp = 0;
    const bool stored = write([&] {
        const auto next = bumpStamp(owner, Lists::RosterGroup);
        // value_or(0) only fills the variable; a missing stamp still makes the lambda return
        // false.
        stamp = next.value_or(0);
        return next
            && exec(u"UPDATE roster_groups SET deleted = 1, stamp = ? WHERE owner = ?"
                    " AND member = ? AND deleted = 0"_s,
                { stamp, owner, member });
    });
    if (!stored)
        return {};
    for (auto &row : removed) {
        row.stamp = stamp;
        row.deleted = true;
    }
    return removed;
}

std::optional<qint64> Store::addUrl(const QString &owner, const QString &url)
{
    // Each call adds a row, even for a url already listed.
    return insertReturningId(u"INSERT INTO url_history(owner, url) VALUES(?, ?)"_s, { owner, url });
}

QList<UrlRow> Store::urls(const QString &owner)
{
    QList<UrlRow> rows;
    QSqlQuery q = prepared(
        db_, u"SELECT id, url FROM url_history WHERE owner = ? ORDER BY id"_s, { owner });
    if (q.exec())
        while (q.next())
            rows.append({ q.value(0).toLongLong(), q.value(1).toString() });
    return rows;
}

bool Store::removeUrl(const QString &owner, qint64 id)
{
    return write([&] {
        return exec(u"DELETE FROM url_history WHERE owner = ? AND id = ?"_s, { owner, id });
    });
}

std::optional<qint64> Store::queueOffline(const QString &owner, const QString &stanza)
{
    // Returns the new message id; the message stays until removeKept deletes it.
    return insertReturningId(
        u"INSERT INTO offline(owner, stanza) VALUES(?, ?)"_s, { owner, stanza });
}

QList<KeptMessage> Store::keptMessages(const QString &owner)
{
    QList<KeptMessage> kept;
    QSqlQuery q
        = prepared(db_, u"SELECT id, stanza FROM offline WHERE owner = ? ORDER BY id"_s, { owner });
    // A failed query is logged, and next() then finds no rows, so the list comes back empty.
    if (!q.exec())
        logError(q);
    while (q.next())
        kept.append({ q.value(0).toLongLong(), owner, q.value(1).toString() });
    return kept;
}

std::optional<KeptMessage> Store::keptMessage(qint64 id)
{
    QSqlQuery q = prepared(db_, u"SELECT owner, stanza FROM offline WHERE id = ?"_s, { id });
    if (!q.exec() || !q.next())
        return std::nullopt;
    return KeptMessage { id, q.value(0).toString(), q.value(1).toString() };
}

bool Store::removeKept(qint64 id)
{
    // An unknown id deletes nothing and still reports success.
    return write([&] { return exec(u"DELETE FROM offline WHERE id = ?"_s, { id }); });
}

// Runs one insert through write and returns its row id; inside an outer write the id is returned
// before that outer transaction commits or rolls back.
std::optional<qint64> Store::insertReturningId(const QString &sql, const QVariantList &values)
{
    qint64 id = 0;
    const bool stored = write([&] {
        QSqlQuery q = prepared(db_, sql, values);
        if (!q.exec()) {
            logError(q);
            return false;
        }
        id = q.lastInsertId().toLongLong();
        return true;
    });
    return stored ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace devserver
