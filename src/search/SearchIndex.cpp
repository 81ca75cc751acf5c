#include "search/SearchIndex.h"

#include "session/AccountStore.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // The folded words of an item live in the full-text table under the
    // item's row id. Word prefixes of one to three characters are indexed
    // ahead, so the first letters typed answer as fast as whole words.
    const QList<QStringList> Schema {
        {
            u"CREATE TABLE search_items ("
            "id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, item_key TEXT NOT NULL, "
            "name TEXT NOT NULL, address TEXT NOT NULL, keywords TEXT NOT NULL, "
            "group_name TEXT NOT NULL, source TEXT NOT NULL, added INTEGER NOT NULL, "
            "UNIQUE (kind, item_key))"_s,
            u"CREATE VIRTUAL TABLE search_text USING fts5("
            "name, keywords, address, grp, "
            "tokenize = 'unicode61 remove_diacritics 2', prefix = '1 2 3')"_s,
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

    // A null text would be bound as NULL; the columns hold texts.
    QString NotNull(const QString &text)
    {
        return text.isNull() ? QString(u""_s) : text;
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

} // namespace

TSearchIndex::TSearchIndex(TAccountStore &store) : m_store(store) { }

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
    return InTransaction(db, [&] {
        QSqlQuery query(db);
        QHash<QString, qint64> added;
        query.prepare(u"SELECT item_key, added FROM search_items WHERE kind = ?"_s);
        query.addBindValue(kind);
        if (!query.exec())
            return Warned(query);
        while (query.next())
            added.insert(query.value(0).toString(), query.value(1).toLongLong());

        query.prepare(u"DELETE FROM search_text WHERE rowid IN "
                      "(SELECT id FROM search_items WHERE kind = ?)"_s);
        query.addBindValue(kind);
        if (!query.exec())
            return Warned(query);
        query.prepare(u"DELETE FROM search_items WHERE kind = ?"_s);
        query.addBindValue(kind);
        if (!query.exec())
            return Warned(query);

        QSqlQuery item(db);
        QSqlQuery text(db);
        item.prepare(u"INSERT INTO search_items "
                     "(kind, item_key, name, address, keywords, group_name, source, added) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s);
        text.prepare(u"INSERT INTO search_text (rowid, name, keywords, address, grp) "
                     "VALUES (?, ?, ?, ?, ?)"_s);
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
            item.bindValue(0, kind);
            item.bindValue(1, key);
            item.bindValue(2, NotNull(one.Name));
            item.bindValue(3, NotNull(one.Url));
            item.bindValue(4, NotNull(one.Keywords));
            item.bindValue(5, NotNull(one.GroupName));
            item.bindValue(6, NotNull(one.SourceJid));
            item.bindValue(7, added.value(key, nowSeconds));
            if (!item.exec())
                return Warned(item);
            text.bindValue(0, item.lastInsertId());
            text.bindValue(1, search::IndexText(one.Name));
            text.bindValue(2, search::IndexText(one.Keywords));
            text.bindValue(3, search::IndexAddress(one.Url));
            text.bindValue(4, search::IndexText(one.GroupName));
            if (!text.exec())
                return Warned(text);
        }

        query.prepare(u"INSERT INTO search_lists (kind, stamp, current_at) VALUES (?, ?, ?) "
                      "ON CONFLICT(kind) DO UPDATE SET stamp = excluded.stamp, "
                      "current_at = excluded.current_at"_s);
        query.addBindValue(kind);
        query.addBindValue(stamp);
        query.addBindValue(nowSeconds);
        return query.exec() || Warned(query);
    });
}

bool TSearchIndex::Add(const TSearchItem &item)
{
    const QString key = KeyOf(item);
    if (key.isEmpty() || !Ready())
        return false;
    return InTransaction(m_store.Database(), [&] { return Store(item, key); });
}

bool TSearchIndex::Store(const TSearchItem &item, const QString &key)
{
    QSqlQuery query(m_store.Database());
    query.prepare(u"SELECT id, added FROM search_items WHERE kind = ? AND item_key = ?"_s);
    query.addBindValue(item.Kind);
    query.addBindValue(key);
    if (!query.exec())
        return Warned(query);
    qint64 added = (item.Added.isValid() ? item.Added : QDateTime::currentDateTimeUtc())
                       .toSecsSinceEpoch();
    if (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        added = query.value(1).toLongLong();
        query.finish();
        query.prepare(u"DELETE FROM search_text WHERE rowid = ?"_s);
        query.addBindValue(id);
        if (!query.exec())
            return Warned(query);
        query.prepare(u"DELETE FROM search_items WHERE id = ?"_s);
        query.addBindValue(id);
        if (!query.exec())
            return Warned(query);
    }
    query.prepare(u"INSERT INTO search_items "
                  "(kind, item_key, name, address, keywords, group_name, source, added) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s);
    for (const QVariant &value : { QVariant(item.Kind), QVariant(key), QVariant(NotNull(item.Name)),
             QVariant(NotNull(item.Url)), QVariant(NotNull(item.Keywords)),
             QVariant(NotNull(item.GroupName)), QVariant(NotNull(item.SourceJid)),
             QVariant(added) })
        query.addBindValue(value);
    if (!query.exec())
        return Warned(query);
    const QVariant id = query.lastInsertId();
    query.prepare(u"INSERT INTO search_text (rowid, name, keywords, address, grp) "
                  "VALUES (?, ?, ?, ?, ?)"_s);
    query.addBindValue(id);
    query.addBindValue(search::IndexText(item.Name));
    query.addBindValue(search::IndexText(item.Keywords));
    query.addBindValue(search::IndexAddress(item.Url));
    query.addBindValue(search::IndexText(item.GroupName));
    return query.exec() || Warned(query);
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
        query.prepare(u"SELECT "_s + columns
            + u" FROM search_text JOIN search_items i ON i.id = search_text.rowid "
              "WHERE search_text MATCH ? ORDER BY "_s
            + QString::fromUtf16(RankOrder) + u", i.added DESC, i.id DESC LIMIT ?"_s);
        query.addBindValue(match);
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
