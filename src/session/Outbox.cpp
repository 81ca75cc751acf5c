#include "session/Outbox.h"

#include "foundation/StanzaText.h"
#include "session/AccountStore.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    const QString Feature = u"outbox"_s;

    const QList<QStringList> Schema {
        { u"CREATE TABLE outbox_requests ("
          "id INTEGER PRIMARY KEY AUTOINCREMENT, "
          "stanza TEXT NOT NULL, "
          "label TEXT NOT NULL DEFAULT '', "
          "filed_at INTEGER NOT NULL)"_s },
    };

    // A notice quotes at most this much of a long text.
    constexpr int LabelLength = 60;

    QString IqQueryNamespace(const QString &stanza)
    {
        return AttributeIn(stanza, u"query", u"xmlns");
    }

} // namespace

bool TOutbox::IsMessage(const QString &stanza)
{
    return StanzaKind(stanza) == StanzaMessage;
}

bool TOutbox::Keeps(const QString &stanza)
{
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
    for (const char16_t *name : names) {
        const QString text = ServiceText(ChildTextIn(stanza, QStringView(name))).simplified();
        if (!text.isEmpty())
            return text.left(LabelLength);
    }
    return {};
}

bool TOutbox::Prepare()
{
    if (!m_store || !m_store->IsOpen())
        return false;
    if (m_store->EnsureSchema(Feature, Schema))
        return true;
    qWarning("outbox tables not ready: %s", qPrintable(m_store->LastError()));
    return false;
}

bool TOutbox::Attach(TAccountStore *store)
{
    const QString path = store && store->IsOpen() ? store->Path() : QString();
    if (store == m_store && path == m_storePath)
        return false;
    m_store = store;
    m_storePath = path;
    m_entries.clear();
    if (!Prepare())
        return true;
    QSqlQuery query(m_store->Database());
    query.setForwardOnly(true);
    if (!query.exec(u"SELECT id, stanza, label FROM outbox_requests ORDER BY id"_s)) {
        qWarning("outbox not read: %s", qPrintable(query.lastError().text()));
        return true;
    }
    while (query.next())
        m_entries.append({ m_nextKey++, query.value(0).toLongLong(), query.value(1).toString(),
            query.value(2).toString() });
    return true;
}

TOutboxEntry TOutbox::File(const QString &stanza)
{
    TOutboxEntry entry { m_nextKey++, 0, stanza, LabelOf(stanza) };
    if (Prepare()) {
        QSqlQuery query(m_store->Database());
        query.prepare(u"INSERT INTO outbox_requests (stanza, label, filed_at) VALUES (?, ?, ?)"_s);
        query.addBindValue(entry.Stanza);
        query.addBindValue(entry.Label.isNull() ? u""_s : entry.Label); // a null one binds as NULL
        query.addBindValue(QDateTime::currentSecsSinceEpoch());
        if (query.exec())
            entry.Row = query.lastInsertId().toLongLong();
        else
            // Still sent from memory; only a quit before the answer loses it.
            qWarning("outbox entry not written: %s", qPrintable(query.lastError().text()));
    }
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
    m_entries.erase(found);
}

void TOutbox::Rewrite(qint64 key, const QString &stanza)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
        [key](const TOutboxEntry &entry) { return entry.Key == key; });
    if (found == m_entries.end())
        return;
    found->Stanza = stanza;
    if (found->Row != 0 && Prepare()) {
        QSqlQuery query(m_store->Database());
        query.prepare(u"UPDATE outbox_requests SET stanza = ? WHERE id = ?"_s);
        query.addBindValue(stanza);
        query.addBindValue(found->Row);
        if (!query.exec())
            qWarning("outbox entry not rewritten: %s", qPrintable(query.lastError().text()));
    }
}

const TOutboxEntry *TOutbox::Find(qint64 key) const
{
    for (const TOutboxEntry &entry : m_entries)
        if (entry.Key == key)
            return &entry;
    return nullptr;
}

bool ReplySaysExists(const QString &reply)
{
    return ChildTextIn(reply, u"error").toLower() == u"have exists.";
}

} // namespace pintaro
