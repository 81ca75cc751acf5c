#pragma once

// What friends sent, kept per account: the last few hundred shared items,
// pictures, notes, replies and reminders with their unread state, in the
// account's database, so that closing a popup or restarting the program
// loses nothing. The history window lists it; every window that receives
// such a thing adds it through RecordReceived.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <optional>

namespace pintaro {

class TAccountStore;
class TSessionHub;

// The kinds of records.
namespace received {
    inline const QString Brief = QStringLiteral("brief");
    inline const QString Www = QStringLiteral("www");
    inline const QString Picture = QStringLiteral("picture");
    inline const QString Note = QStringLiteral("note");
    inline const QString Reply = QStringLiteral("reply");
    inline const QString Reminder = QStringLiteral("reminder");
} // namespace received

struct TReceivedRecord
{
    qint64 Id = 0;
    QString Kind; // one of received::*
    QString Sender; // bare JID
    QDateTime Time; // when it was sent (or arrived, when the sender gave no time)
    // The texts as the user reads them, by kind: "title", "url",
    // "sourceJid" (items, pictures); "content", "styleContent" (notes);
    // "content" (replies); "content", "keywords", "alarmTime",
    // "expireTime", "alarmType" (reminders, times as the service's seconds).
    QMap<QString, QString> Fields;
    bool Unread = true;
};

class TReceivedHistory : public QObject
{
    Q_OBJECT
public:
    // Older records beyond this many go when a new one comes.
    static constexpr int Kept = 500;

    explicit TReceivedHistory(TAccountStore &store, QObject *parent = nullptr);

    // The new record's id; 0 when no account database is open.
    qint64 Record(const QString &kind, const QString &sender, const QDateTime &time,
        const QMap<QString, QString> &fields);
    // Newest first.
    QList<TReceivedRecord> Recent() const;
    std::optional<TReceivedRecord> Find(qint64 id) const;
    int UnreadCount() const;
    void MarkRead(qint64 id);
    void MarkAllRead();

    // The session's history, found through the hub it was installed on.
    static TReceivedHistory *Of(const TSessionHub &hub);
    void InstallOn(TSessionHub &hub);

signals:
    void Changed();

private:
    bool Ready() const;
    QList<TReceivedRecord> Select(const QString &where, qint64 id) const;

    TAccountStore &m_store;
    mutable QString m_readyPath; // the database whose tables are known to exist
};

// Adds a record to the signed-in account's history (nothing when the
// history or the database is not there); the new record's id or 0.
qint64 RecordReceived(const TSessionHub &hub, const QString &kind, const QString &sender,
    const QDateTime &time, const QMap<QString, QString> &fields);

} // namespace pintaro
