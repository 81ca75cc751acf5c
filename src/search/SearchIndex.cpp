#include "search/SearchIndex.h"

#include "session/AccountStore.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <sqlite3.h>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // The folded words of an item live in the full-text table under the
    // item's row id. The texts arrive folded and split already (SearchText:
    // every separator a blank, every CJK character apart), so the plain
    // ASCII splitter reads them as intended, faster than the Unicode one.
    // Words are also indexed by their first letter, so that the first
    // letter typed (which matches the most words) answers as fast as a
    // whole word.
    const QList<QStringList> Schema {
        {
            // An item is looked up by its key (KeyOf) through a 64-bit hash
            // of it: an index of the addresses themselves would cost a fill
            // of 100,000 items several times its time and a third of its
            // size.
            u"CREATE TABLE search_items ("
            "id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, key_hash INTEGER NOT NULL, "
            "name TEXT NOT NULL, address TEXT NOT NULL, keywords TEXT NOT NULL, "
            "group_name TEXT NOT NULL, source TEXT NOT NULL, added INTEGER NOT NULL)"_s,
            u"CREATE INDEX search_items_key ON search_items (key_hash)"_s,
            u"CREATE VIRTUAL TABLE search_text USING fts5("
            "name, keywords, address, grp, "
            "tokenize = 'ascii', prefix = '1')"_s,
            u"CREATE TABLE search_lists ("
            "kind INTEGER PRIMARY KEY, stamp TEXT NOT NULL, current_at INTEGER NOT NULL)"_s,
        },
    };

    // A title weighs most, then the keywords, the address, the group.
    constexpr auto RankOrder = u"bm25(search_text, 8.0, 4.0, 2.0, 1.0)";

    // Notes have no address: the same text is the same note.
    QString KeyOf(const TSearchItem &item)
    {
        return item.Kind == TSearchItem::Note ? item.Name.trimmed() : item.Url.trimmed();
    }

    // The same on every run and computer (unlike qHash): 64-bit FNV-1a.
    qint64 KeyHash(const QString &key)
    {
        quint64 hash = 14695981039346656037ull;
        for (const QChar c : key) {
            hash ^= c.unicode();
            hash *= 1099511628211ull;
        }
        return qint64(hash);
    }

    QString FeatureName()
    {
        return QString::fromUtf16(TSearchIndex::Feature);
    }

    QDateTime FromSeconds(qint64 seconds)
    {
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    }

    // Runs fn inside one transaction of db; rolled back when it fails.
    template <typename Fn> bool InTransaction(QSqlDatabase db, Fn fn)
    {
        if (!db.transaction())
            return false;
        if (!fn()) {
            db.rollback();
            return false;
        }
        return db.commit();
    }

    bool Warned(const QSqlQuery &query)
    {
        qWarning("search index: %s", qPrintable(query.lastError().text()));
        return false;
    }

    bool Warned(sqlite3 *handle)
    {
        qWarning("search index: %s", sqlite3_errmsg(handle));
        return false;
    }

    // The connection's own handle, for the loops that write thousands of
    // rows: through it a row costs a fraction of what a query object adds.
    sqlite3 *Handle(const QSqlDatabase &db)
    {
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return nullptr;
        return *static_cast<sqlite3 *const *>(handle.constData());
    }

    // One prepared statement with bound values (never text spliced in).
    class TStatement
    {
    public:
        TStatement(sqlite3 *db, const char *sql)
        {
            m_ok = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) == SQLITE_OK;
        }
        ~TStatement() { sqlite3_finalize(m_statement); }
        TStatement(const TStatement &) = delete;
        TStatement &operator=(const TStatement &) = delete;

        TStatement &Bind(int index, qint64 value)
        {
            sqlite3_bind_int64(m_statement, index, value);
            return *this;
        }
        TStatement &Bind(int index, const QString &text)
        {
            // utf16() of a null text is an empty one: the columns never get NULL.
            sqlite3_bind_text16(
                m_statement, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
            return *this;
        }
        // Runs a statement that returns no rows, ready to be bound again.
        bool Run()
        {
            const int result = m_ok ? sqlite3_step(m_statement) : SQLITE_ERROR;
            sqlite3_reset(m_statement);
            return result == SQLITE_DONE;
        }
        // The next row; false at the end or on an error (Ok tells).
        bool Next()
        {
            if (!m_ok)
                return false;
            const int result = sqlite3_step(m_statement);
            m_ok = result == SQLITE_ROW || result == SQLITE_DONE;
            return result == SQLITE_ROW;
        }
        bool Ok() const { return m_ok; }
        qint64 Int(int column) const { return sqlite3_column_int64(m_statement, column); }
        QString Text(int column) const
        {
            const auto *text
                = static_cast<const char16_t *>(sqlite3_column_text16(m_statement, column));
            return QString::fromUtf16(text, sqlite3_column_bytes16(m_statement, column) / 2);
        }

    private:
        sqlite3_stmt *m_statement = nullptr;
        bool m_ok = false;
    };

    constexpr int FillCacheKiB = 64 * 1024;

    // The connection's page cache grown for one fill, and back after it.
    class TCacheRoom
    {
    public:
        TCacheRoom(sqlite3 *db, int kib)
            : m_db(db)
        {
            TStatement size(db, "PRAGMA cache_size");
            m_before = size.Next() ? size.Int(0) : -2000;
            Set(-qint64(kib));
        }
        ~TCacheRoom() { Set(m_before); }

    private:
        void Set(qint64 size)
        {
            // A pragma takes no bound value; the number is ours, not data.
            sqlite3_exec(m_db,
                QByteArray("PRAGMA cache_size = " + QByteArray::number(size)).constData(), nullptr,
                nullptr, nullptr);
        }
        sqlite3 *m_db;
        qint64 m_before = -2000;
    };

    // Writes and removes items in both tables.
    class TRowWriter
    {
    public:
        explicit TRowWriter(sqlite3 *db)
            : m_db(db)
            , m_item(db,
                  "INSERT INTO search_items "
                  "(kind, key_hash, name, address, keywords, group_name, source, added) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
            , m_text(db,
                  "INSERT INTO search_text (rowid, name, keywords, address, grp) "
                  "VALUES (?, ?, ?, ?, ?)")
            , m_removeItem(db, "DELETE FROM search_items WHERE id = ?")
            , m_removeText(db, "DELETE FROM search_text WHERE rowid = ?")
        {
        }

        bool Insert(const TSearchItem &item, const QString &key, qint64 added)
        {
            if (!m_item.Bind(1, item.Kind)
                     .Bind(2, KeyHash(key))
                     .Bind(3, item.Name)
                     .Bind(4, item.Url)
                     .Bind(5, item.Keywords)
                     .Bind(6, item.GroupName)
                     .Bind(7, item.SourceJid)
                     .Bind(8, added)
                     .Run())
                return false;
            return m_text.Bind(1, sqlite3_last_insert_rowid(m_db))
                .Bind(2, search::IndexText(item.Name))
                .Bind(3, search::IndexText(item.Keywords))
                .Bind(4, search::IndexAddress(item.Url))
                .Bind(5, search::IndexText(item.GroupName))
                .Run();
        }

        bool Remove(qint64 id)
        {
            return m_removeText.Bind(1, id).Run() && m_removeItem.Bind(1, id).Run();
        }

    private:
        sqlite3 *m_db;
        TStatement m_item, m_text, m_removeItem, m_removeText;
    };

} // namespace

TSearchIndex::TSearchIndex(TAccountStore &store)
    : m_store(store)
{
}

bool TSearchIndex::Ready()
{
    if (!m_store.IsOpen())
        return false;
    if (m_store.SchemaVersion(FeatureName()) == Schema.size())
        return true;
    if (!m_store.EnsureSchema(FeatureName(), Schema)) {
        qWarning("search index: %s", qPrintable(m_store.LastError()));
        return false;
    }
    return true;
}

bool TSearchIndex::ReplaceKind(
    int kind, const QList<TSearchItem> &items, const QString &stamp, const QDateTime &now)
{
    if (!Ready())
        return false;
    QSqlDatabase db = m_store.Database();
    sqlite3 *handle = Handle(db);
    if (!handle)
        return false;
    // A whole list touches far more pages than the connection keeps at
    // hand (2 MB): without room for them the full-text index writes and
    // reads the same pages over and over while it merges.
    const TCacheRoom room(handle, FillCacheKiB);
    return InTransaction(db, [&] {
        // What the index holds of the kind: an item that comes again as it
        // was stays untouched (a list fetched again after a few saves
        // rewrites only those), a changed one is written anew with its date.
        struct THeld
        {
            qint64 Id;
            qint64 Added;
            TSearchItem Item;
        };
        QHash<QString, THeld> held;
        TStatement select(handle,
            "SELECT id, added, name, address, keywords, group_name, source "
            "FROM search_items WHERE kind = ?");
        select.Bind(1, kind);
        while (select.Next()) {
            TSearchItem item;
            item.Kind = kind;
            item.Name = select.Text(2);
            item.Url = select.Text(3);
            item.Keywords = select.Text(4);
            item.GroupName = select.Text(5);
            item.SourceJid = select.Text(6);
            const QString key = KeyOf(item);
            held.insert(key, { select.Int(0), select.Int(1), std::move(item) });
        }
        if (!select.Ok())
            return Warned(handle);

        TRowWriter writer(handle);
        const qint64 nowSeconds = now.toSecsSinceEpoch();
        QSet<QString> seen;
        seen.reserve(items.size());
        for (const TSearchItem &one : items) {
            const QString key = KeyOf(one);
            // The service keeps one item per address; a list that names
            // one twice adds nothing by it.
            if (key.isEmpty() || seen.contains(key))
                continue;
            seen.insert(key);
            qint64 added = nowSeconds;
            const auto was = held.constFind(key);
            if (was != held.constEnd()) {
                const TSearchItem &old = was->Item;
                if (old.Name == one.Name && old.Url == one.Url && old.Keywords == one.Keywords
                    && old.GroupName == one.GroupName && old.SourceJid == one.SourceJid) {
                    held.erase(was);
                    continue;
                }
                added = was->Added;
                if (!writer.Remove(was->Id))
                    return Warned(handle);
                held.erase(was);
            }
            TSearchItem item = one;
            item.Kind = kind;
            if (!writer.Insert(item, key, added))
                return Warned(handle);
        }
        // What the list no longer names was removed on the service.
        for (const THeld &gone : std::as_const(held))
            if (!writer.Remove(gone.Id))
                return Warned(handle);

        TStatement list(handle,
            "INSERT INTO search_lists (kind, stamp, current_at) VALUES (?, ?, ?) "
            "ON CONFLICT(kind) DO UPDATE SET stamp = excluded.stamp, "
            "current_at = excluded.current_at");
        return list.Bind(1, kind).Bind(2, stamp).Bind(3, nowSeconds).Run() || Warned(handle);
    });
}

bool TSearchIndex::Add(const TSearchItem &item)
{
    const QString key = KeyOf(item);
    if (key.isEmpty() || !Ready())
        return false;
    QSqlDatabase db = m_store.Database();
    sqlite3 *handle = Handle(db);
    if (!handle)
        return false;
    return InTransaction(db, [&] {
        qint64 added = (item.Added.isValid() ? item.Added : QDateTime::currentDateTimeUtc())
                           .toSecsSinceEpoch();
        TStatement select(handle,
            "SELECT id, added, name, address FROM search_items WHERE key_hash = ? AND kind = ?");
        select.Bind(1, KeyHash(key)).Bind(2, item.Kind);
        TRowWriter writer(handle);
        while (select.Next()) {
            TSearchItem held;
            held.Kind = item.Kind;
            held.Name = select.Text(2);
            held.Url = select.Text(3);
            if (KeyOf(held) != key)
                continue; // another key with the same hash
            added = select.Int(1);
            if (!writer.Remove(select.Int(0)))
                return Warned(handle);
            break;
        }
        return writer.Insert(item, key, added) || Warned(handle);
    });
}

QList<TSearchHit> TSearchIndex::Find(const QString &text, int limit)
{
    QList<TSearchHit> hits;
    if (!Ready())
        return hits;
    const QList<search::TQueryTerm> terms = search::QueryTerms(text);
    const QString match = search::MatchExpression(terms);
    const QString columns = u"i.id, i.kind, i.name, i.address, i.keywords, i.group_name, "
                            "i.source, i.added"_s;
    QSqlQuery query(m_store.Database());
    if (match.isEmpty()) {
        if (!text.trimmed().isEmpty())
            return hits; // only punctuation: nothing can match it
        query.prepare(u"SELECT "_s + columns
            + u" FROM search_items i ORDER BY i.added DESC, i.id DESC LIMIT ?"_s);
    } else {
        // Ranking weighs every match, and one or two letters typed match
        // most of a large account: only the newest RankWindow matches are
        // ranked then, found by walking the matches newest first, which
        // the index does without weighing them. A few more letters and all
        // matches fit the window again.
        qint64 oldest = 0;
        query.prepare(u"SELECT rowid FROM search_text WHERE search_text MATCH ? "
                      "ORDER BY rowid DESC LIMIT 1 OFFSET ?"_s);
        query.addBindValue(match);
        query.addBindValue(RankWindow - 1);
        if (query.exec() && query.next())
            oldest = query.value(0).toLongLong();
        query.finish();
        query.prepare(u"SELECT "_s + columns
            + u" FROM search_text JOIN search_items i ON i.id = search_text.rowid "
              "WHERE search_text MATCH ? AND search_text.rowid >= ? ORDER BY "_s
            + QString::fromUtf16(RankOrder) + u", i.added DESC, i.id DESC LIMIT ?"_s);
        query.addBindValue(match);
        query.addBindValue(oldest);
    }
    query.addBindValue(limit);
    if (!query.exec()) {
        Warned(query);
        return hits;
    }
    while (query.next()) {
        TSearchHit hit;
        TSearchItem &item = hit.Item;
        item.Id = query.value(0).toLongLong();
        item.Kind = query.value(1).toInt();
        item.Name = query.value(2).toString();
        item.Url = query.value(3).toString();
        item.Keywords = query.value(4).toString();
        item.GroupName = query.value(5).toString();
        item.SourceJid = query.value(6).toString();
        item.Added = FromSeconds(query.value(7).toLongLong());
        hit.NameMarks = search::MatchMarks(item.Name, terms);
        hit.UrlMarks = search::MatchMarks(item.Url, terms);
        hit.KeywordMarks = search::MatchMarks(item.Keywords, terms);
        hit.GroupMarks = search::MatchMarks(item.GroupName, terms);
        hits.append(std::move(hit));
    }
    return hits;
}

int TSearchIndex::Count()
{
    if (!Ready())
        return 0;
    QSqlQuery query(m_store.Database());
    return query.exec(u"SELECT count(*) FROM search_items"_s) && query.next()
        ? query.value(0).toInt()
        : 0;
}

QString TSearchIndex::ListStamp(int kind)
{
    if (!Ready())
        return {};
    QSqlQuery query(m_store.Database());
    query.prepare(u"SELECT stamp FROM search_lists WHERE kind = ?"_s);
    query.addBindValue(kind);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

void TSearchIndex::MarkCurrent(int kind, const QDateTime &now)
{
    if (!Ready())
        return;
    QSqlQuery query(m_store.Database());
    query.prepare(u"UPDATE search_lists SET current_at = ? WHERE kind = ?"_s);
    query.addBindValue(now.toSecsSinceEpoch());
    query.addBindValue(kind);
    if (!query.exec())
        Warned(query);
}

QDateTime TSearchIndex::UpToDateAt()
{
    if (!Ready())
        return {};
    QSqlQuery query(m_store.Database());
    query.prepare(u"SELECT count(*), min(current_at) FROM search_lists WHERE kind IN (?, ?)"_s);
    query.addBindValue(int(TSearchItem::Page));
    query.addBindValue(int(TSearchItem::Site));
    if (!query.exec() || !query.next() || query.value(0).toInt() < 2)
        return {};
    return FromSeconds(query.value(1).toLongLong());
}

} // namespace pintaro
