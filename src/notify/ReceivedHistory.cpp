/*
 * Keeps items received from friends in a table of the account store. Each row holds a kind, a
 * sender, a send time in epoch seconds, the remaining fields as a JSON object and an unread flag.
 * One TReceivedHistory hangs off the session hub as a named direct child, which Of finds for
 * RecordReceived. Every query first calls Ready, which sets up the table for the store's current
 * path. Record adds a row and trims the oldest; reads return the newest rows first.
 */
#include "notify/ReceivedHistory.h"

#include "session/AccountStore.h"
#include "session/SessionHub.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    const QString Feature = u"history"_s;
    const QString ObjectName = u"notify.received-history"_s;

    // Given to the store's EnsureSchema under the feature name. AUTOINCREMENT keeps ids rising
    // even after rows are deleted, which the trim in Record relies on.
    const QList<QStringList> Schema {
        { u"CREATE TABLE history_received (id INTEGER PRIMARY KEY AUTOINCREMENT,"
          " kind TEXT NOT NULL, sender TEXT NOT NULL, sent_at INTEGER NOT NULL,"
          " fields TEXT NOT NULL, unread INTEGER NOT NULL DEFAULT 1)"_s },
    };

    QString FieldsText(const QMap<QString, QString> &fields)
    {
        QJsonObject object;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            object.insert(it.key(), it.value());
        // Compact JSON of string values. FieldsOf reads it back, and text that is not a JSON
        // object gives an empty map.
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

    QMap<QString, QString> FieldsOf(const QString &text)
    {
        QMap<QString, QString> fields;
        const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
        for (auto it = object.begin(); it != object.end(); ++it)
            fields.insert(it.key(), it.value().toString());
        return fields;
    }

    bool Run(QSqlQuery &query)
    {
        if (query.exec())
            return true;
        qWarning("received history: %s", qPrintable(query.lastError().text()));
        return false;
    }

} // namespace

TReceivedHistory::TReceivedHistory(TAccountStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    setObjectName(ObjectName);
}

void TReceivedHistory::InstallOn(TSessionHub &hub)
{
    setParent(&hub);
}

TReceivedHistory *TReceivedHistory::Of(const TSessionHub &hub)
{
    // Searches direct children only, by the object name the constructor sets, so InstallOn must
    // have run first; otherwise the result is null.
    return hub.findChild<TReceivedHistory *>(ObjectName, Qt::FindDirectChildrenOnly);
}

bool TReceivedHistory::Ready() const
{
    if (!m_store.IsOpen())
        return false;
    // Another account may have signed in since the tables were made.
    if (m_readyPath == m_store.Path())
        return true;
    // A failure leaves m_readyPath unchanged, so the next call tries again.
    if (!m_store.EnsureSchema(Feature, Schema))
        return false;
    m_readyPath = m_store.Path();
    return true;
}

qint64 TReceivedHistory::Record(const QString &kind, const QString &sender, const QDateTime &time,
    const QMap<QString, QString> &fields)
{
    if (!Ready())
        return 0;
    QSqlQuery insert(m_store.Database());
    insert.prepare(u"INSERT INTO history_received (kind, sender, sent_at, fields, unread)"
                   " VALUES (?, ?, ?, ?, 1)"_s);
    insert.addBindValue(kind);
    insert.addBindValue(sender);
    // An invalid time is stored as the moment of recording.
    insert.addBindValue((time.isValid() ? time : QDateTime::currentDateTime()).toSecsSinceEpoch());
    insert.addBindValue(FieldsText(fields));
    if (!Run(insert))
        return 0;
    const qint64 id = insert.lastInsertId().toLongLong();
    QSqlQuery trim(m_store.Database());
    // Keeps the newest Kept ids: with a new id of 1050, every row with an id of 1050 minus Kept or
    // lower is deleted. A failed trim is only logged, and the insert stands.
    trim.prepare(u"DELETE FROM history_received WHERE id <= ? - ?"_s);
    trim.addBindValue(id);
    trim.addBindValue(Kept);
    Run(trim);
    emit Changed();
    // Zero means nothing was recorded; real ids start at 1.
    return id;
}

QList<TReceivedRecord> TReceivedHistory::Select(const QString &where, qint64 id) const
{
    QList<TReceivedRecord> records;
    if (!Ready())
        return records;
    QSqlQuery query(m_store.Database());
    // where is pasted into the statement, and id is bound to its single placeholder only when
    // positive; both callers here pass fixed clauses.
    query.prepare(u"SELECT id, kind, sender, sent_at, fields, unread FROM history_received "_s
        + where + u" ORDER BY id DESC"_s);
    if (id > 0)
        query.addBindValue(id);
    if (!Run(query))
        return records;
    while (query.next()) {
        TReceivedRecord record;
        record.Id = query.value(0).toLongLong();
        record.Kind = query.value(1).toString();
        record.Sender = query.value(2).toString();
        record.Time = QDateTime::fromSecsSinceEpoch(query.value(3).toLongLong());
        record.Fields = FieldsOf(query.value(4).toString());
        record.Unread = query.value(5).toInt() != 0;
        records << record;
    }
    return records;
}

QList<TReceivedRecord> TReceivedHistory::Recent() const
{
    return Select(QString(), 0);
}

std::optional<TReceivedRecord> TReceivedHistory::Find(qint64 id) const
{
    const QList<TReceivedRecord> found = Select(u"WHERE id = ?"_s, id);
    if (id <= 0 || found.isEmpty())
        return std::nullopt;
    return found.first();
}

int TReceivedHistory::UnreadCount() const
{
    if (!Ready())
        return 0;
    QSqlQuery query(m_store.Database());
    query.prepare(u"SELECT COUNT(*) FROM history_received WHERE unread = 1"_s);
    return Run(query) && query.next() ? query.value(0).toInt() : 0;
}

void TReceivedHistory::MarkRead(qint64 id)
{
    if (id <= 0 || !Ready())
        return;
    QSqlQuery query(m_store.Database());
    query.prepare(u"UPDATE history_received SET unread = 0 WHERE id = ? AND unread = 1"_s);
    query.addBindValue(id);
    // The unread = 1 condition makes a repeated mark affect no row, so Changed is not emitted
    // again.
    if (Run(query) && query.numRowsAffected() > 0)
        emit Changed();
}

void TReceivedHistory::MarkAllRead()
{
    if (!Ready())
        return;
    QSqlQuery query(m_store.Database());
    query.prepare(u"UPDATE history_received SET unread = 0 WHERE unread = 1"_s);
    if (Run(query) && query.numRowsAffected() > 0)
        emit Changed();
}

qint64 RecordReceived(const TSessionHub &hub, const QString &kind, const QString &sender,
    const QDateTime &time, const QMap<QString, QString> &fields)
{
    TReceivedHistory *history = TReceivedHistory::Of(hub);
    // Zero when no history is installed on the hub, the same as a failed record.
    return history ? history->Record(kind, sender, time, fields) : 0;
}

} // namespace pintaro
