// Items of the users (briefs, www sites, recommended news) and the news
// comments with their subscribers.
#include "store/ContentStore.h"
#include "store/ContentStoreSql.h"
#include "store/Store.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    // Column order here fixes the positions itemFrom reads, 0 through 10, so adding or moving a
    // column means changing both together.
    const QString ItemColumns
        = u"id, owner, kind, group_id, group_name, name, url, descr, private, src_jid, created"_s;

    // Reads one row selected with ItemColumns by position; the private flag stays as stored text,
    // so callers compare it with strings such as "0".
    ItemRow itemFrom(const QSqlQuery &q)
    {
        ItemRow row;
        row.id = q.value(0).toLongLong();
        row.owner = q.value(1).toString();
        row.kind = q.value(2).toInt();
        row.groupId = q.value(3).toString();
        row.groupName = q.value(4).toString();
        row.name = q.value(5).toString();
        row.url = q.value(6).toString();
        row.desc = q.value(7).toString();
        row.isPrivate = q.value(8).toString();
        row.srcJid = q.value(9).toString();
        row.created = q.value(10).toLongLong();
        return row;
    }

} // namespace

// Maps an item kind to the list whose stamp a new item advances: kinds 1, 2 and 6 have lists, and
// any other kind gives an empty string, which addItem treats as unsupported.
QString ContentStore::itemList(int kind)
{
    switch (kind) {
    case 1:
        return ContentLists::BriefItems;
    case 2:
        return ContentLists::WwwItems;
    case 6:
        return ContentLists::NewsItems;
    default:
        return {};
    }
}

WriteResult ContentStore::addItem(const ItemRow &item)
{
    const QString list = itemList(item.kind);
    // An unknown kind returns a default WriteResult without touching the database.
    if (list.isEmpty())
        return {};
    return change([&](WriteResult &result) {
        // Owner, kind and url together identify one item, so adding the same link again reports
        // Exists with the id already stored instead of inserting a second row.
        QSqlQuery existing
            = sql::prepare(db_, u"SELECT id FROM items WHERE owner = ? AND kind = ? AND url = ?"_s,
                { item.owner, item.kind, item.url });
        if (!run(existing))
            return false;
        if (existing.next()) {
            result = { WriteResult::Exists, existing.value(0).toLongLong(), 0 };
            return false;
        }
        // The list stamp is taken before the insert is built; a missing stamp or a failed insert
        // both make the change report failure.
        const auto stamp = store_.nextListStamp(item.owner, list);
        QSqlQuery insert = sql::prepare(db_,
            u"INSERT INTO items(owner, kind, group_id, group_name, name, url, descr, private,"
            " src_jid, created) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            { item.owner, item.kind, item.groupId, item.groupName, item.name, item.url, item.desc,
                item.isPrivate, item.srcJid, Store::nowSeconds() });
        if (!stamp || !run(insert))
            return false;
        // On success the result carries the new row id and the list stamp that was just issued.
        result.id = insert.lastInsertId().toLongLong();
        result.stamp = *stamp;
        return true;
    });
}

// Returns every item of this owner and kind in insertion order, private ones included; a failed
// query gives an empty list.
QList<ItemRow> ContentStore::items(const QString &owner, int kind)
{
    QList<ItemRow> rows;
    QSqlQuery q = sql::prepare(db_,
        u"SELECT "_s + ItemColumns + u" FROM items WHERE owner = ? AND kind = ? ORDER BY id"_s,
        { owner, kind });
    if (run(q))
        while (q.next())
            rows.append(itemFrom(q));
    return rows;
}

QList<ItemRow> ContentStore::publicItems(const QString &owner, int kind)
{
    QList<ItemRow> rows;
    // Filters in memory: only rows whose private flag is exactly "0" are public, so any other
    // text, an empty one included, counts as private.
    for (ItemRow &row : items(owner, kind))
        if (row.isPrivate == u"0"_s)
            rows.append(std::move(row));
    return rows;
}

int ContentStore::itemCount(const QString &owner, int kind)
{
    QSqlQuery q = sql::prepare(
        db_, u"SELECT COUNT(*) FROM items WHERE owner = ? AND kind = ?"_s, { owner, kind });
    // A failed query and a missing row both read as zero.
    return run(q) && q.next() ? q.value(0).toInt() : 0;
}

namespace {

    // Groups kind-6 items by url: the row with the lowest id gives the name and owner, COUNT(*)
    // counts the rows sharing that url, MAX(created) is the latest one, and the last column counts
    // the comments on the url. Callers append their own filter and GROUP BY.
    const QString NewsSummarySql
        = u"SELECT i.url,"
          " (SELECT name FROM items f WHERE f.kind = 6 AND f.url = i.url ORDER BY f.id LIMIT 1),"
          " (SELECT owner FROM items f WHERE f.kind = 6 AND f.url = i.url ORDER BY f.id LIMIT 1),"
          " COUNT(*), MAX(i.created),"
          " (SELECT COUNT(*) FROM news_comments c WHERE c.url = i.url)"
          " FROM items i WHERE i.kind = 6"_s;

    // Columns 5 and 4 are read out of order so the comment count and the latest time land in
    // NewsSummary's field order.
    NewsSummary summaryFrom(const QSqlQuery &q)
    {
        return { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toInt(), q.value(5).toInt(), q.value(4).toLongLong() };
    }

} // namespace

QList<NewsSummary> ContentStore::newsList(int limit)
{
    QList<NewsSummary> rows;
    // Newest recommendations first; rows with the same latest time fall back to the larger id, so
    // the order is stable, and limit is bound as a parameter.
    QSqlQuery q = sql::prepare(db_,
        NewsSummarySql + u" GROUP BY i.url ORDER BY MAX(i.created) DESC, MAX(i.id) DESC LIMIT ?"_s,
        { limit });
    if (run(q))
        while (q.next())
            rows.append(summaryFrom(q));
    return rows;
}

std::optional<NewsSummary> ContentStore::news(const QString &url)
{
    // Returns nullopt when no kind-6 item has this url or the query fails.
    QSqlQuery q = sql::prepare(db_, NewsSummarySql + u" AND i.url = ? GROUP BY i.url"_s, { url });
    if (run(q) && q.next())
        return summaryFrom(q);
    return std::nullopt;
}

QStringList ContentStore::newsUrls()
{
    QStringList urls;
    // Each recommended url once, in no set order, since the query has no ORDER BY.
    QSqlQuery q = sql::prepare(db_, u"SELECT DISTINCT url FROM items WHERE kind = 6"_s);
    if (run(q))
        while (q.next())
            urls.append(q.value(0).toString());
    return urls;
}

WriteResult ContentStore::addComment(
    const QString &url, const QString &author, const QString &content)
{
    // Comments advance no list stamp; the result carries only the new comment id.
    return change([&](WriteResult &result) {
        QSqlQuery insert = sql::prepare(db_,
            u"INSERT INTO news_comments(url, author, content, created) VALUES(?, ?, ?, ?)"_s,
            { url, author, content, Store::nowSeconds() });
        if (!run(insert))
            return false;
        result.id = insert.lastInsertId().toLongLong();
        return true;
    });
}

QList<CommentRow> ContentStore::comments(const QString &url)
{
    QList<CommentRow> rows;
    // Ordered by id, which is the order the comments were added.
    QSqlQuery q = sql::prepare(db_,
        u"SELECT id, url, author, content, created FROM news_comments WHERE url = ?"
        " ORDER BY id"_s,
        { url });
    if (run(q))
        while (q.next())
            rows.append({ q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                q.value(3).toString(), q.value(4).toLongLong() });
    return rows;
}

bool ContentStore::subscribe(const QString &owner, const QString &url, const QString &name)
{
    return store_.write([&] {
        // Subscribing again to the same url only replaces the stored name, so an owner has one row
        // per url.
        return store_.exec(u"INSERT INTO news_views(owner, url, name) VALUES(?, ?, ?)"
                           " ON CONFLICT(owner, url) DO UPDATE SET name = excluded.name"_s,
            { owner, url, name });
    });
}

bool ContentStore::unsubscribe(const QString &owner, const QString &url)
{
    return store_.write([&] {
        // Removing a subscription that does not exist deletes nothing and still succeeds, since
        // exec reports only whether the statement ran.
        return store_.exec(u"DELETE FROM news_views WHERE owner = ? AND url = ?"_s, { owner, url });
    });
}

QStringList ContentStore::subscribers(const QString &url)
{
    QStringList owners;
    // Sorted by owner so the caller gets a stable order.
    QSqlQuery q = sql::prepare(
        db_, u"SELECT owner FROM news_views WHERE url = ? ORDER BY owner"_s, { url });
    if (run(q))
        while (q.next())
            owners.append(q.value(0).toString());
    return owners;
}

} // namespace devserver
