// Notes, reminders, SMS bindings with their outbox, and messages left for users.
#include "store/ContentStore.h"
#include "store/ContentStoreSql.h"
#include "store/Store.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    // Column order matches the positions eventFrom reads; completed and announced come back as
    // booleans.
    const QString EventColumns
        = u"id, owner, private, subject, group_id, priority, expire_time, content, keywords,"
          " alarm_time, alarm_type, completed, announced, created"_s;

    EventRow eventFrom(const QSqlQuery &q)
    {
        EventRow row;
        row.id = q.value(0).toLongLong();
        row.owner = q.value(1).toString();
        row.isPrivate = q.value(2).toString();
        row.subject = q.value(3).toString();
        row.groupId = q.value(4).toString();
        row.priority = q.value(5).toString();
        row.expireTime = q.value(6).toString();
        row.content = q.value(7).toString();
        row.keywords = q.value(8).toString();
        row.alarmTime = q.value(9).toLongLong();
        row.alarmType = q.value(10).toString();
        row.completed = q.value(11).toBool();
        row.announced = q.value(12).toBool();
        row.created = q.value(13).toLongLong();
        return row;
    }

} // namespace

WriteResult ContentStore::addNote(const NoteRow &note)
{
    // A note advances the owner's Notes stamp; the stamp is taken before the insert, and the
    // change fails if either step fails.
    return change([&](WriteResult &result) {
        const auto stamp = store_.nextListStamp(note.owner, ContentLists::Notes);
        QSqlQuery insert = sql::prepare(db_,
            u"INSERT INTO notes(owner, private, group_id, content, style_content, abstract,"
            " keywords, created) VALUES(?, ?, ?, ?, ?, ?, ?, ?)"_s,
            { note.owner, note.isPrivate, note.groupId, note.content, note.styleContent,
                note.abstract, note.keywords, Store::nowSeconds() });
        if (!stamp || !run(insert))
            return false;
        result.id = insert.lastInsertId().toLongLong();
        result.stamp = *stamp;
        return true;
    });
}

QList<NoteRow> ContentStore::notes(const QString &owner)
{
    QList<NoteRow> rows;
    // Newest notes first, by descending id.
    QSqlQuery q = sql::prepare(db_,
        u"SELECT id, owner, private, group_id, content, style_content, abstract, keywords, created"
        " FROM notes WHERE owner = ? ORDER BY id DESC"_s,
        { owner });
    if (run(q))
        while (q.next())
            rows.append({ q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                q.value(6).toString(), q.value(7).toString(), q.value(8).toLongLong() });
    return rows;
}

WriteResult ContentStore::addEvent(const EventRow &event)
{
    return change([&](WriteResult &result) {
        // Same order as addNote: stamp first, then the insert, with completed stored as 1 or 0;
        // announced is not written here and is set later by markAnnounced.
        const auto stamp = store_.nextListStamp(event.owner, ContentLists::Events);
        QSqlQuery insert = sql::prepare(db_,
            u"INSERT INTO events(owner, private, subject, group_id, priority, expire_time, content,"
            " keywords, alarm_time, alarm_type, completed, created)"
            " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            { event.owner, event.isPrivate, event.subject, event.groupId, event.priority,
                event.expireTime, event.content, event.keywords, event.alarmTime, event.alarmType,
                event.completed ? 1 : 0, Store::nowSeconds() });
        if (!stamp || !run(insert))
            return false;
        result.id = insert.lastInsertId().toLongLong();
        result.stamp = *stamp;
        return true;
    });
}

WriteResult ContentStore::completeEvent(const QString &owner, qint64 id)
{
    return change([&](WriteResult &result) {
        // The id is set before any check, so a NotFound answer still names the event asked for.
        // Only the owner's events match, so another user's id is NotFound.
        result.id = id;
        QSqlQuery existing = sql::prepare(
            db_, u"SELECT completed FROM events WHERE owner = ? AND id = ?"_s, { owner, id });
        if (!run(existing))
            return false;
        if (!existing.next()) {
            result.outcome = WriteResult::NotFound;
            return false;
        }
        // The selected completed value is not inspected, so completing an event that is already
        // completed succeeds again with a new stamp.
        const auto stamp = store_.nextListStamp(owner, ContentLists::Events);
        if (!stamp
            || !store_.exec(
                u"UPDATE events SET completed = 1 WHERE owner = ? AND id = ?"_s, { owner, id }))
            return false;
        result.stamp = *stamp;
        return true;
    });
}

QList<EventRow> ContentStore::events(const QString &owner)
{
    QList<EventRow> rows;
    // Open events first, then completed ones, newest first within each group.
    QSqlQuery q = sql::prepare(db_,
        u"SELECT "_s + EventColumns + u" FROM events WHERE owner = ? ORDER BY completed, id DESC"_s,
        { owner });
    if (run(q))
        while (q.next())
            rows.append(eventFrom(q));
    return rows;
}

QList<EventRow> ContentStore::dueEvents(qint64 now)
{
    QList<EventRow> rows;
    // An alarm_time of 0 or less means no alarm; an event is due once its alarm time is at or
    // before now and it is neither announced nor completed, earliest alarm first.
    QSqlQuery q = sql::prepare(db_,
        u"SELECT "_s + EventColumns
            + u" FROM events WHERE announced = 0 AND completed = 0 AND alarm_time > 0"
              " AND alarm_time <= ? ORDER BY alarm_time, id"_s,
        { now });
    if (run(q))
        while (q.next())
            rows.append(eventFrom(q));
    return rows;
}

bool ContentStore::markAnnounced(qint64 id, const QString &owner, const QString &keptStanza,
    const QString &smsMobile, const QString &smsText, qint64 *keptId)
{
    *keptId = 0;
    // Marks one event announced and, in the same write, keeps the reminder stanza for the owner
    // and queues an SMS; *keptId stays 0 unless a stanza was queued.
    return store_.write([&] {
        QSqlQuery update = sql::prepare(db_,
            u"UPDATE events SET announced = 1 WHERE id = ? AND announced = 0 AND completed = 0"_s,
            { id });
        // The conditions guard against announcing twice: when the event is already announced or
        // completed no row changes, and the call returns false before anything is queued.
        if (!run(update) || update.numRowsAffected() != 1)
            return false;
        if (!keptStanza.isEmpty()) {
            // Kept like every message, so it waits for the owner and survives a
            // connection that breaks while it is on its way.
            const auto kept = store_.queueOffline(owner, keptStanza);
            if (!kept)
                return false;
            *keptId = *kept;
        }
        // An empty mobile means no SMS; otherwise the text is stored in sms_outbox, which outbox()
        // lists.
        return smsMobile.isEmpty()
            || store_.exec(
                u"INSERT INTO sms_outbox(owner, mobile, text, created) VALUES(?, ?, ?, ?)"_s,
                { owner, smsMobile, smsText, Store::nowSeconds() });
    });
}

std::optional<SmsBinding> ContentStore::binding(const QString &owner)
{
    // One row per owner at most, since askBinding inserts with ON CONFLICT(owner).
    QSqlQuery q = sql::prepare(
        db_, u"SELECT owner, mobile, code, status FROM sms_bindings WHERE owner = ?"_s, { owner });
    if (run(q) && q.next())
        return SmsBinding { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toString() };
    return std::nullopt;
}

WriteResult ContentStore::askBinding(
    const QString &owner, const QString &mobile, const QString &code, const QString &status)
{
    return change([&](WriteResult &result) {
        // A number bound to an account, this one or another, stays bound until it is removed.
        QSqlQuery bound = sql::prepare(db_,
            u"SELECT 1 FROM sms_bindings WHERE status = '1' AND (owner = ? OR mobile = ?)"_s,
            { owner, mobile });
        if (!run(bound))
            return false;
        if (bound.next()) {
            result.outcome = WriteResult::Exists;
            return false;
        }
        // Any earlier row of this owner that is not bound is overwritten through ON
        // CONFLICT(owner), so a new request replaces the old number, code and status.
        const auto stamp = store_.nextListStamp(owner, ContentLists::SmsRegister);
        if (!stamp
            || !store_.exec(u"INSERT INTO sms_bindings(owner, mobile, code, status, changed)"
                            " VALUES(?, ?, ?, ?, ?) ON CONFLICT(owner) DO UPDATE SET"
                            " mobile = excluded.mobile, code = excluded.code,"
                            " status = excluded.status, changed = excluded.changed"_s,
                { owner, mobile, code, status, Store::nowSeconds() }))
            return false;
        result.stamp = *stamp;
        return true;
    });
}

WriteResult ContentStore::removeBinding(const QString &owner, const QString &mobile)
{
    // An empty mobile removes the owner's row whatever its number; a non-empty one must equal the
    // stored number or the result is NotFound. Rows of any status are removed, not only bound
    // ones.
    return change([&](WriteResult &result) {
        QSqlQuery existing
            = sql::prepare(db_, u"SELECT mobile FROM sms_bindings WHERE owner = ?"_s, { owner });
        if (!run(existing))
            return false;
        if (!existing.next() || (!mobile.isEmpty() && existing.value(0).toString() != mobile)) {
            result.outcome = WriteResult::NotFound;
            return false;
        }
        const auto stamp = store_.nextListStamp(owner, ContentLists::SmsRegister);
        if (!stamp || !store_.exec(u"DELETE FROM sms_bindings WHERE owner = ?"_s, { owner }))
            return false;
        result.stamp = *stamp;
        return true;
    });
}

std::optional<QString> ContentStore::confirmBinding(const QString &mobile, const QString &code)
{
    QString owner;
    const bool bound = store_.write([&] {
        // Compares codes without regard to case, among rows of this number with status '0' or '9';
        // when several owners wait on the same number, the most recently changed request wins.
        QSqlQuery pending = sql::prepare(db_,
            u"SELECT owner FROM sms_bindings WHERE mobile = ? AND status IN ('0', '9')"
            " AND upper(code) = upper(?) ORDER BY changed DESC LIMIT 1"_s,
            { mobile, code });
        // No matching request makes the write fail, so nothing changes and nullopt is returned.
        if (!run(pending) || !pending.next())
            return false;
        owner = pending.value(0).toString();
        // Other pending requests for the same number lose it: one number, one account.
        return store_.nextListStamp(owner, ContentLists::SmsRegister)
            && store_.exec(u"UPDATE sms_bindings SET status = '1', changed = ? WHERE owner = ?"_s,
                { Store::nowSeconds(), owner })
            && store_.exec(
                u"DELETE FROM sms_bindings WHERE mobile = ? AND owner <> ? AND status <> '1'"_s,
                { mobile, owner });
    });
    // The owner is returned only when the stamp, the status update and the cleanup all succeeded.
    return bound ? std::optional<QString>(owner) : std::nullopt;
}

QList<OutboxRow> ContentStore::outbox()
{
    QList<OutboxRow> rows;
    // Every queued SMS of all owners, oldest first; nothing is removed here.
    QSqlQuery q = sql::prepare(
        db_, u"SELECT id, owner, mobile, text, created FROM sms_outbox ORDER BY id"_s);
    if (run(q))
        while (q.next())
            rows.append({ q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                q.value(3).toString(), q.value(4).toLongLong() });
    return rows;
}

WriteResult ContentStore::addReview(const QString &author, const QString &recipient,
    const QString &parentId, const QString &content)
{
    return change([&](WriteResult &result) {
        // Messages left for users advance no list stamp, and parentId is stored as given without
        // checking that such a message exists.
        QSqlQuery insert = sql::prepare(db_,
            u"INSERT INTO reviews(author, recipient, parent_id, content, created)"
            " VALUES(?, ?, ?, ?, ?)"_s,
            { author, recipient, parentId, content, Store::nowSeconds() });
        if (!run(insert))
            return false;
        result.id = insert.lastInsertId().toLongLong();
        return true;
    });
}

QList<ReviewRow> ContentStore::reviewsFor(const QString &recipient, int limit)
{
    QList<ReviewRow> rows;
    // At most limit messages, newest first; messages a user left for themselves are left out.
    QSqlQuery q = sql::prepare(db_,
        u"SELECT id, author, recipient, parent_id, content, created FROM reviews"
        " WHERE recipient = ? AND author <> recipient ORDER BY id DESC LIMIT ?"_s,
        { recipient, limit });
    if (run(q))
        while (q.next())
            rows.append({ q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                q.value(3).toString(), q.value(4).toString(), q.value(5).toLongLong() });
    return rows;
}

} // namespace devserver
