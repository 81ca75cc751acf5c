#pragma once

// The requests that change the account (saves, shares, notes, reminders,
// completions, comments, replies, uploads, new groups) from the moment the
// user files them until the service has answered. They are written to the
// account's database before they go out, so neither a connection that
// dies under them nor a quit loses them: at the next sign-in, also on a
// later start, whatever is still here goes out again, in the order it was
// filed.
//
// A request may need an id that only an earlier one's answer makes (an item
// inside a group the same upload creates). It is filed at once all the
// same, with ProvidedId where that id goes and the earlier request as its
// provider; it cannot go out before the provider's answer has put the id
// in (Resolve), also when that answer only comes in a later run.
//
// The outbox only keeps the list; the session hub sends, matches the
// replies and removes what was answered.

#include <QList>
#include <QString>

namespace pintaro {

class TAccountStore;

struct TOutboxEntry
{
    qint64 Key = 0; // filing order; unique within the run
    qint64 Row = 0; // the database row; 0: kept in memory only (no store, or a failed write)
    QString Stanza; // as filed, with "%s" for the id the send fills in
    QString Label; // the item's name as the user knows it, for the notices
    qint64 Provider = 0; // the key of the entry whose answer makes the id; 0: none
};

// What became of the requests waiting for a provider's id (Resolve).
struct TResolved
{
    QList<qint64> Ready; // the id is in: they can go, in filing order
    QList<TOutboxEntry> Dropped; // groups that were to be made inside a refused one
};

class TOutbox
{
public:
    TOutbox() = default;
    TOutbox(const TOutbox &) = delete;
    TOutbox &operator=(const TOutbox &) = delete;

    // Whether a request goes through the outbox: a message to someone, or
    // an iq that adds, sets or removes something of the account. Queries
    // and the SMS binding's code exchange (which is only worth anything
    // while the user waits for it) go straight out.
    static bool Keeps(const QString &stanza);
    static bool IsMessage(const QString &stanza);
    // The name the user gave the item (or the start of its text), for
    // notices about a request whose window is long gone.
    static QString LabelOf(const QString &stanza);

    // Uses the account's database from now on: the entries it holds become
    // the list, in filing order. The same store as before keeps the list as
    // it is (a reconnect) and false is returned. Null: in memory only.
    bool Attach(TAccountStore *store);
    TAccountStore *Store() const { return m_store; }

    // Where a request names the id its provider's answer makes. An escaped
    // text never holds it: every "&" of one starts a known entity.
    static const QString ProvidedId;
    // Whether the request still waits for its provider's id.
    static bool Waits(const TOutboxEntry &entry);
    // The id a request's answer makes (a new group's), or empty.
    static QString MadeId(const QString &reply);

    // Writes the request and returns its entry. A provider (an entry's key)
    // is only kept for a stanza that holds ProvidedId.
    TOutboxEntry File(const QString &stanza, qint64 provider = 0);
    // The service answered: the entry goes.
    void Remove(qint64 key);
    // Replaces the text of an entry that waits (a new group's id tied in).
    void Rewrite(qint64 key, const QString &stanza);
    // The provider was answered: its id goes into every request that waits
    // for it. An empty id: it was refused, and its requests do as the upload
    // does without the group: a group that was to be made inside it is not
    // made (Dropped, removed, and what waited for that one in turn goes the
    // same way), anything else goes without a group ("0").
    TResolved Resolve(qint64 provider, const QString &id);

    QList<TOutboxEntry> Entries() const { return m_entries; }
    const TOutboxEntry *Find(qint64 key) const;
    int Count() const { return int(m_entries.size()); }

private:
    bool Prepare();
    void ResolveInto(qint64 provider, const QString &id, TResolved &resolved);

    TAccountStore *m_store = nullptr;
    QString m_storePath;
    QList<TOutboxEntry> m_entries;
    qint64 m_nextKey = 1;
};

// The service's answer to an add says the thing is already there: as good
// as saved.
bool ReplySaysExists(const QString &reply);

} // namespace pintaro
