#pragma once

// The account's saved items in a full-text index of its own database, so
// that they are found without the service (offline too) and at each
// keystroke. The pages and sites come from the service's full lists; what
// the user saves meanwhile is added as soon as the service confirms it.
// Notes are kept as they are saved on this computer (the service has no
// list of them to fetch).
//
// Two tables: search_items holds each item as it is shown; search_text,
// the full-text table with the same row ids, holds the folded words
// (SearchText.h) of its name, keywords, address and group. The time each
// list was last confirmed current is kept beside them.

#include "search/SearchText.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace pintaro {

class TAccountStore;

struct TSearchItem
{
    enum Kind : int { Page = 1, Site = 2, Note = 4 };
    qint64 Id = 0; // the index's own; 0 before it is stored
    int Kind = Page;
    QString Name;
    QString Url; // empty for a note
    QString Keywords;
    QString GroupName;
    QString SourceJid;
    QDateTime Added; // when this computer first saw it
};

struct TSearchHit
{
    TSearchItem Item;
    QList<search::TMark> NameMarks;
    QList<search::TMark> UrlMarks;
    QList<search::TMark> KeywordMarks;
    QList<search::TMark> GroupMarks;
};

class TSearchIndex
{
public:
    explicit TSearchIndex(TAccountStore &store);

    static constexpr const char16_t *Feature = u"search";

    // The tables exist (made on first use) and the store is open.
    bool Ready();

    // Puts the items of one kind as the service listed them in place of
    // those the index had: gone ones leave, items seen before keep their
    // date, new ones are dated now. stamp is the list's timestamp on the
    // service; the list counts as current from now on. One transaction.
    bool ReplaceKind(int kind, const QList<TSearchItem> &items, const QString &stamp,
        const QDateTime &now = QDateTime::currentDateTimeUtc());
    // Adds one item, or updates the item of the same kind and address
    // (notes: the same text), which keeps its date.
    bool Add(const TSearchItem &item);

    // The best matches of the query, best first: the title counts most,
    // then keywords, address, group; a match in a short item beats the same
    // match in a long one; newer first among equals. An empty query lists
    // the newest items.
    QList<TSearchHit> Find(const QString &query, int limit = 100);
    int Count();

    // The service's timestamp of the list the index holds; empty when the
    // list was never fetched.
    QString ListStamp(int kind);
    // The service said the list has not changed since it was fetched.
    void MarkCurrent(int kind, const QDateTime &now = QDateTime::currentDateTimeUtc());
    // When both lists were last known to match the service (the older of
    // the two); invalid when one was never fetched.
    QDateTime UpToDateAt();

    // How many of the newest matches a query ranks when it matches more.
    int RankWindow = 2000;

private:
    TAccountStore &m_store;
};

} // namespace pintaro
