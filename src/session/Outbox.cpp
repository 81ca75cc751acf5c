/*
 * Mirrors the outbox_requests table in m_entries, whose Keys rise in filing order. Attach rebuilds
 * the list from the table, File inserts, Rewrite and Remove update or delete by Row, and every
 * database step passes through Prepare, so without an open store the list lives in memory only. A
 * dependent request holds the ProvidedId placeholder and a Provider key. Resolve puts the
 * provider's id in, or on refusal drops subgroups recursively and lets the rest go with "0". Keys
 * are renumbered on each Attach, while the table links entries by row id.
 */
#include "session/Outbox.h"

#include "foundation/StanzaText.h"
#include "session/AccountStore.h"

#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // The name under which the store keeps track of this table's schema steps.
    const QString Feature = u"outbox"_s;

    // Each inner list is one schema step. The provider column holds a database row id, never a
    // Key, because Keys are renumbered on every Attach; 0 means no provider.
    const QList<QStringList> Schema {
        { u"CREATE TABLE outbox_requests ("
          "id INTEGER PRIMARY KEY AUTOINCREMENT, "
          "stanza TEXT NOT NULL, "
          "label TEXT NOT NULL DEFAULT '', "
          "filed_at INTEGER NOT NULL)"_s },
        // The row of the request whose answer makes the id this one needs.
        { u"ALTER TABLE outbox_requests ADD COLUMN provider INTEGER NOT NULL DEFAULT 0"_s },
    };

    // A notice quotes at most this much of a long text.
    constexpr int LabelLength = 60;

    QString IqQueryNamespace(const QString &stanza)
    {
        return AttributeIn(stanza, u"query", u"xmlns");
    }

    // Only a non-empty run of ASCII digits other than exactly "0" counts. "42" and "007" pass;
    // "0", "-5" and "12a" do not.
    bool IsServiceId(const QString &text)
    {
        if (text.isEmpty() || text == u"0")
            return false;
        return std::all_of(text.begin(), text.end(),
            [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; });
    }

    // A group to be made inside the provider's group, rather than something
    // to put in it.
    bool MakesSubgroup(const QString &stanza)
    {
        // A plain substring test on the exact element text, so whitespace inside the tags or an
        // attribute on groupParentId would not match.
        return stanza.contains(u"<groupParentId>"_s + TOutbox::ProvidedId + u"</groupParentId>"_s);
    }

} // namespace

const QString TOutbox::ProvidedId = u"&providedId;"_s;

bool TOutbox::Waits(const TOutboxEntry &entry)
{
    // Purely textual: once the placeholder is replaced the entry no longer waits, whatever
    // Provider still holds.
    return entry.Stanza.contains(ProvidedId);
}

QString TOutbox::MadeId(const QString &reply)
{
    // Only a result reply yields an id. An error gives empty, which is what Resolve takes as a
    // refusal.
    if (AttributeIn(reply, u"iq", u"type") != u"result")
        return {};
    const QString id = ChildTextIn(reply, u"groupId").trimmed();
    // "<groupId> 42 </groupId>" gives "42"; "0", or any text with a non-digit, gives empty.
    return IsServiceId(id) ? id : QString();
}

bool TOutbox::IsMessage(const QString &stanza)
{
    return StanzaKind(stanza) == StanzaMessage;
}

bool TOutbox::Keeps(const QString &stanza)
{
    // Worked example: an iq of type "get" returns false, and so does a "set" whose query namespace
    // is jabber:iq:auth.
    switch (StanzaKind(stanza)) {
    case StanzaMessage:
        return true;
    case StanzaIq: {
        const QString type = AttributeIn(stanza, u"iq", u"type");
        if (type != u"add" && type != u"set" && type != u"remove")
            return false;
        const QString ns = IqQueryNamespace(stanza);
        return ns != u"jabber:iq:auth" && ns != u"jabber:iq:msgBind";
    }
    default:
        return false;
    }
}

QString TOutbox::LabelOf(const QString &stanza)
{
    // The first of these the request carries names it best: an item's or
    // a group's name before any text, a note's abstract before its body.
    static const char16_t *const names[] = { u"briefName", u"wwwName", u"newsName", u"groupName",
        u"subject", u"abstract", u"content", u"body", u"eventId" };
    // The first non-blank candidate in array order wins. Its whitespace is collapsed, then it is
    // cut to LabelLength characters.
    for (const char16_t *name : names) {
        const QString text = ServiceText(ChildTextIn(stanza, QStringView(name))).simplified();
        if (!text.isEmpty())
            return text.left(LabelLength);
    }
    return {};
}

bool TOutbox::Prepare()
{
    // False when there is no store or it is closed, so callers skip the SQL and the entry lives in
    // memory only.
    if (!m_store || !m_store->IsOpen())
        return false;
    if (m_store->EnsureSchema(Feature, Schema))
        return true;
    qWarning("outbox tables not ready: %s", qPrintable(m_store->LastError()));
    return false;
}

bool TOutbox::Attach(TAccountStore *store)
{
    // The path is compared too, so the same store object opened on another file counts as a new
    // store.
    const QString path = store && store->IsOpen() ? store->Path() : QString();
    if (store == m_store && path == m_storePath)
        return false;
    m_store = store;
    m_storePath = path;
    // Whatever was held in memory is discarded; from here on the table is the whole list.
    m_entries.clear();
    // True even when the store cannot be used: the store did change, and the list is now empty.
    if (!Prepare())
        return true;
    QSqlQuery query(m_store->Database());
    query.setForwardOnly(true);
    // Ordering by the AUTOINCREMENT id gives filing order. Keys come from m_nextKey, which keeps
    // counting across Attach calls, so a key is never reused within the run.
    if (!query.exec(u"SELECT id, stanza, label, provider FROM outbox_requests ORDER BY id"_s)) {
        qWarning("outbox not read: %s", qPrintable(query.lastError().text()));
        return true;
    }
    QHash<qint64, qint64> keyOfRow;
    QList<qint64> providerRows;
    while (query.next()) {
        const qint64 row = query.value(0).toLongLong();
        // Translates stored provider rows into this run's keys.
        keyOfRow.insert(row, m_nextKey);
        providerRows.append(query.value(3).toLongLong());
        m_entries.append(
            { m_nextKey++, row, query.value(1).toString(), query.value(2).toString() });
    }
    // A request whose provider is no longer here (its answer came, but the
    // end came before the id was put in) can never have the id: it goes as
    // if its provider had been refused, never with the placeholder, never
    // lost.
    constexpr qint64 Gone = -1;
    bool orphans = false;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        TOutboxEntry &entry = m_entries[i];
        if (!Waits(entry))
            continue;
        // A provider row of 0, or one no longer in the table, is missing from keyOfRow and gives
        // Gone. Example: row 7 waited on row 5, and row 5 was removed after its answer, so entry 7
        // gets -1.
        entry.Provider = keyOfRow.value(providerRows[i], Gone);
        orphans = orphans || entry.Provider == Gone;
    }
    if (orphans) {
        // With an empty id the orphans are handled like the requests of a refused provider. The
        // Ready keys are not needed here: the rewritten stanzas stay in the list and go out with
        // the rest.
        const TResolved resolved = Resolve(Gone, QString());
        for (const TOutboxEntry &dropped : resolved.Dropped)
            qWarning("outbox: group \"%s\" not made, the group it was to go in is unknown",
                qPrintable(dropped.Label));
    }
    return true;
}

TOutboxEntry TOutbox::File(const QString &stanza, qint64 provider)
{
    // Row stays 0 unless the insert below succeeds.
    TOutboxEntry entry { m_nextKey++, 0, stanza, LabelOf(stanza) };
    // The provider is looked up only when the stanza holds the placeholder, and it must be an
    // entry still in the list.
    const TOutboxEntry *providing = Waits(entry) ? Find(provider) : nullptr;
    entry.Provider = providing ? provider : 0;
    // With no provider to make the id it goes at the top, ungrouped; it
    // never goes with the placeholder.
    if (Waits(entry) && !providing)
        entry.Stanza.replace(ProvidedId, u"0"_s);
    if (Prepare()) {
        QSqlQuery query(m_store->Database());
        query.prepare(u"INSERT INTO outbox_requests (stanza, label, filed_at, provider) "
                      "VALUES (?, ?, ?, ?)"_s);
        query.addBindValue(entry.Stanza);
        query.addBindValue(entry.Label.isNull() ? u""_s : entry.Label); // a null one binds as NULL
        // Seconds since the epoch; Attach does not read this column.
        query.addBindValue(QDateTime::currentSecsSinceEpoch());
        // The provider's Row is stored, not its Key. A provider kept in memory only stores 0,
        // which the next Attach reads as an orphan.
        query.addBindValue(providing ? providing->Row : 0);
        if (query.exec())
            entry.Row = query.lastInsertId().toLongLong();
        else
            // Still sent from memory; only a quit before the answer loses it.
            qWarning("outbox entry not written: %s", qPrintable(query.lastError().text()));
    }
    // Appended even when the write failed, so the entry still goes out from memory.
    m_entries.append(entry);
    return entry;
}

void TOutbox::Remove(qint64 key)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
        [key](const TOutboxEntry &entry) { return entry.Key == key; });
    if (found == m_entries.end())
        return;
    if (found->Row != 0 && Prepare()) {
        QSqlQuery query(m_store->Database());
        query.prepare(u"DELETE FROM outbox_requests WHERE id = ?"_s);
        query.addBindValue(found->Row);
        if (!query.exec())
            qWarning("outbox entry not removed: %s", qPrintable(query.lastError().text()));
    }
    // Erased only after the SQL step, which still needs found->Row.
    m_entries.erase(found);
}

void TOutbox::Rewrite(qint64 key, const QString &stanza)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
        [key](const TOutboxEntry &entry) { return entry.Key == key; });
    if (found == m_entries.end())
        return;
    found->Stanza = stanza;
    // Once the placeholder is gone, Provider is zeroed so that a later Resolve of the same
    // provider will not pick the entry up again.
    if (!Waits(*found))
        found->Provider = 0;
    if (found->Row != 0 && Prepare()) {
        QSqlQuery query(m_store->Database());
        // The CASE keeps the stored provider row while the entry still waits and sets it to 0
        // otherwise, matching the in-memory Provider.
        query.prepare(u"UPDATE outbox_requests SET stanza = ?, provider = CASE WHEN ? THEN "
                      "provider ELSE 0 END WHERE id = ?"_s);
        query.addBindValue(stanza);
        query.addBindValue(found->Provider != 0);
        query.addBindValue(found->Row);
        if (!query.exec())
            qWarning("outbox entry not rewritten: %s", qPrintable(query.lastError().text()));
    }
}

TResolved TOutbox::Resolve(qint64 provider, const QString &id)
{
    TResolved resolved;
    ResolveInto(provider, id, resolved);
    // The recursion appends in tree order. Example: subgroup 5 is dropped, its dependent 8 is
    // appended, then sibling 6; sorting gives 6, 8.
    std::sort(resolved.Ready.begin(), resolved.Ready.end()); // in filing order
    return resolved;
}

void TOutbox::ResolveInto(qint64 provider, const QString &id, TResolved &resolved)
{
    // Keys are collected first because Remove and Rewrite change m_entries inside the loop, which
    // would break a range-for over it.
    QList<qint64> waiting;
    for (const TOutboxEntry &entry : std::as_const(m_entries))
        if (entry.Provider == provider && Waits(entry))
            waiting.append(entry.Key);
    for (const qint64 key : std::as_const(waiting)) {
        // Looked up again by key, since the list changes as the loop goes; a key no longer present
        // is skipped.
        const TOutboxEntry *entry = Find(key);
        if (!entry)
            continue;
        // Only on refusal and only for a subgroup: it is dropped, and its own dependents are
        // resolved with the same empty id. A chain of subgroups goes entirely, while a plain item
        // under a dropped subgroup goes with "0".
        if (id.isEmpty() && MakesSubgroup(entry->Stanza)) {
            resolved.Dropped.append(*entry);
            Remove(key);
            ResolveInto(key, id, resolved);
            continue;
        }
        QString stanza = entry->Stanza;
        stanza.replace(ProvidedId, id.isEmpty() ? u"0"_s : id);
        Rewrite(key, stanza);
        resolved.Ready.append(key);
    }
}

const TOutboxEntry *TOutbox::Find(qint64 key) const
{
    // Linear search. The pointer stays valid only until m_entries next changes.
    for (const TOutboxEntry &entry : m_entries)
        if (entry.Key == key)
            return &entry;
    return nullptr;
}

bool ReplySaysExists(const QString &reply)
{
    // Lower-cased first, so only the case of the letters may differ from the exact text "have
    // exists.".
    return ChildTextIn(reply, u"error").toLower() == u"have exists.";
}

} // namespace pintaro
