// The content store's tables, its checked writes and its list timestamps.
#include "store/ContentStore.h"

#include "store/ContentStoreSql.h"
#include "store/Store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace devserver {

namespace sql {

    // Values are bound by position in list order, so their count and order must follow the '?'
    // placeholders in the text. The query is forward-only, which makes a single pass over its rows
    // possible.
    QSqlQuery prepare(QSqlDatabase &db, const QString &text, const QVariantList &values)
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(text);
        for (const QVariant &v : values) {
            // A null text would be stored as NULL; every text column holds "" instead.
            if (v.typeId() == QMetaType::QString && v.toString().isNull())
                q.addBindValue(u""_s);
            else
                q.addBindValue(v);
        }
        return q;
    }

    void logError(const QString &what, const QSqlError &error)
    {
        QTextStream(stderr) << "store error (" << what << "): " << error.text() << '\n';
    }

} // namespace sql

ContentStore::ContentStore(Store &store)
    : store_(store)
    , db_(store.database())
{
}

// On failure, the first 60 characters of the statement are logged with the error, and false is
// returned, so a change() body can stop and roll back.
bool ContentStore::run(QSqlQuery &query)
{
    if (query.exec())
        return true;
    sql::logError(query.lastQuery().left(60), query.lastError());
    return false;
}

// The statements run in order, each table before its indexes. IF NOT EXISTS lets an existing file
// open unchanged. The first failure stops the loop and puts its text into *error, which must
// therefore not be null. The unique index items_address lets each owner have one item per kind and
// address.
bool ContentStore::open(QString *error)
{
    const char *schema[] = {
        "CREATE TABLE IF NOT EXISTS items(id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " owner TEXT NOT NULL, kind INTEGER NOT NULL, group_id TEXT NOT NULL,"
        " group_name TEXT NOT NULL, name TEXT NOT NULL, url TEXT NOT NULL, descr TEXT NOT NULL,"
        " private TEXT NOT NULL, src_jid TEXT NOT NULL, created INTEGER NOT NULL)",
        "CREATE UNIQUE INDEX IF NOT EXISTS items_address ON items(owner, kind, url)",
        "CREATE INDEX IF NOT EXISTS items_by_kind ON items(kind, url)",
        "CREATE TABLE IF NOT EXISTS news_comments(id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " url TEXT NOT NULL, author TEXT NOT NULL, content TEXT NOT NULL, created INTEGER NOT "
        "NULL)",
        "CREATE INDEX IF NOT EXISTS news_comments_url ON news_comments(url)",
        "CREATE TABLE IF NOT EXISTS news_views(owner TEXT NOT NULL, url TEXT NOT NULL,"
        " name TEXT NOT NULL, PRIMARY KEY(owner, url))",
        "CREATE INDEX IF NOT EXISTS news_views_url ON news_views(url)",
        "CREATE TABLE IF NOT EXISTS notes(id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " owner TEXT NOT NULL, private TEXT NOT NULL, group_id TEXT NOT NULL,"
        " content TEXT NOT NULL, style_content TEXT NOT NULL, abstract TEXT NOT NULL,"
        " keywords TEXT NOT NULL, created INTEGER NOT NULL)",
        "CREATE INDEX IF NOT EXISTS notes_owner ON notes(owner)",
        "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " owner TEXT NOT NULL, private TEXT NOT NULL, subject TEXT NOT NULL,"
        " group_id TEXT NOT NULL, priority TEXT NOT NULL, expire_time TEXT NOT NULL,"
        " content TEXT NOT NULL, keywords TEXT NOT NULL, alarm_time INTEGER NOT NULL,"
        " alarm_type TEXT NOT NULL, completed INTEGER NOT NULL DEFAULT 0,"
        " announced INTEGER NOT NULL DEFAULT 0, created INTEGER NOT NULL)",
        "CREATE INDEX IF NOT EXISTS events_owner ON events(owner)",
        "CREATE INDEX IF NOT EXISTS events_due ON events(announced, completed, alarm_time)",
        "CREATE TABLE IF NOT EXISTS sms_bindings(owner TEXT PRIMARY KEY, mobile TEXT NOT NULL,"
        " code TEXT NOT NULL, status TEXT NOT NULL, changed INTEGER NOT NULL)",
        "CREATE TABLE IF NOT EXISTS sms_outbox(id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " owner TEXT NOT NULL, mobile TEXT NOT NULL, text TEXT NOT NULL, created INTEGER NOT NULL)",
        "CREATE TABLE IF NOT EXISTS reviews(id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " author TEXT NOT NULL, recipient TEXT NOT NULL, parent_id TEXT NOT NULL,"
        " content TEXT NOT NULL, created INTEGER NOT NULL)",
        "CREATE INDEX IF NOT EXISTS reviews_recipient ON reviews(recipient)",
    };
    for (const char *statement : schema) {
        QSqlQuery q(db_);
        if (!q.exec(QString::fromLatin1(statement))) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

qint64 ContentStore::listStamp(const QString &owner, const QString &list)
{
    return store_.listStamp(owner, list);
}

// The result starts as Stored, and the body fills in id and stamp or sets Exists or NotFound. If
// the write fails while the result still reads Stored, it becomes Failed. An Exists or NotFound
// set by the body is kept, so a body that sets Exists and returns false gives back Exists.
WriteResult ContentStore::change(const std::function<bool(WriteResult &)> &body)
{
    WriteResult result { WriteResult::Stored, 0, 0 };
    const bool stored = store_.write([&] { return body(result); });
    if (stored)
        return result;
    if (result.outcome == WriteResult::Stored)
        result.outcome = WriteResult::Failed;
    return result;
}

// Only lists whose stamp reads 0 are collected. When none reads 0, the function returns true
// without a write.
bool ContentStore::initialiseListStamps(const QString &user)
{
    const QString lists[] = { Lists::Brief, Lists::Www, Lists::RosterGroup, Lists::Roster,
        ContentLists::BriefItems, ContentLists::WwwItems, ContentLists::NewsItems,
        ContentLists::Notes, ContentLists::Events, ContentLists::SmsRegister };
    QStringList missing;
    for (const QString &list : lists)
        if (store_.listStamp(user, list) == 0)
            missing.append(list);
    if (missing.isEmpty())
        return true;
    // All the missing stamps are set in one write, and the first stamp that cannot be raised makes
    // the whole write fail and return false.
    return store_.write([&] {
        for (const QString &list : missing)
            if (!store_.nextListStamp(user, list))
                return false;
        return true;
    });
}

} // namespace devserver
