// Notes and reminders ("events"): adding them and completing a reminder.
#include "core/Services.h"
#include "core/Xml.h"
#include "handlers/Dispatcher.h"
#include "handlers/ItemFields.h"
#include "handlers/ReminderScheduler.h"
#include "store/ContentStore.h"
#include "stream/ClientSession.h"

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    // Privacy is exactly "0" or "1"; empty or any other text is refused.
    bool isPrivacy(const QString &text)
    {
        return text == u"0"_s || text == u"1"_s;
    }

    // A moment in seconds as the client writes it; empty and "0" mean none.
    bool isMomentText(const QString &text)
    {
        // A leading minus is refused and the length is capped at 12 characters, which keeps the
        // later toLongLong well inside qint64.
        return text.isEmpty()
            || (isNumberText(text) && !text.startsWith(u'-') && text.size() <= 12);
    }

    // Stores a note owned by the requester and replies with its id, giving the stored timestamp in
    // both timestamp pairs.
    void addNote(IqRequest &request)
    {
        QString why;
        const auto fields = ItemFields::read(request.query,
            { { u"noteId"_s, 20 }, { u"private"_s, 1 }, { u"groupId"_s, 20 },
                { u"alarmDate"_s, 20 }, { u"alarmType"_s, 20 }, { u"content"_s, 100000, true },
                { u"styleContent"_s, 400000 }, { u"abstract"_s, 4000 }, { u"music"_s, 1024 },
                { u"sDesc"_s, 1024 } },
            &why);
        if (!fields)
            return request.error(u"bad-request"_s, why);
        NoteRow note;
        note.owner = request.user();
        // Without a private field the note is private ("1"). A value that is given is validated
        // below.
        note.isPrivate = fields->has(u"private"_s) ? fields->text(u"private"_s) : u"1"_s;
        note.groupId = fields->text(u"groupId"_s).trimmed();
        note.content = fields->userText(u"content"_s);
        note.styleContent = fields->text(u"styleContent"_s);
        note.abstract = fields->userText(u"abstract"_s);
        note.keywords = fields->text(u"sDesc"_s);
        // An empty group becomes "0" before the number check.
        if (note.groupId.isEmpty())
            note.groupId = u"0"_s;
        if (!isPrivacy(note.isPrivate) || !isNumberText(note.groupId))
            return request.error(u"bad-request"_s, u"private or groupId is not readable"_s);
        // Only the test trims, so whitespace-only content is refused while the stored content
        // keeps its spacing.
        if (note.content.trimmed().isEmpty())
            return request.error(u"bad-request"_s, u"the note is empty"_s);
        const WriteResult stored = request.services.content.addNote(note);
        if (!stored.stored())
            return request.error(u"internal-server-error"_s, u"the note was not stored"_s);
        const QString stamp = QString::number(stored.stamp);
        request.result(
            u"<item>"_s + textElement(u"noteId"_s, QString::number(stored.id)) + u"</item>"_s,
            { u"timestamp"_s, stamp }, { u"timestamp"_s, stamp });
    }

    // Stores a reminder and replies with its id. The scheduler check is run only after the reply
    // has been given.
    void addEvent(IqRequest &request)
    {
        QString why;
        const auto fields = ItemFields::read(request.query,
            { { u"eventId"_s, 20 }, { u"private"_s, 1 }, { u"subject"_s, 256 },
                { u"groupId"_s, 20 }, { u"prioity"_s, 20 }, { u"expireTime"_s, 20 },
                { u"content"_s, 2000, true }, { u"sDesc"_s, 1024 }, { u"isCompleted"_s, 1 },
                { u"isExpired"_s, 1 }, { u"alarmCount"_s, 20 }, { u"alarmTime"_s, 20 },
                { u"alarmType"_s, 20 }, { u"imageId"_s, 20 } },
            &why);
        if (!fields)
            return request.error(u"bad-request"_s, why);
        EventRow event;
        event.owner = request.user();
        event.isPrivate = fields->has(u"private"_s) ? fields->text(u"private"_s) : u"1"_s;
        event.subject = fields->text(u"subject"_s);
        event.groupId = fields->text(u"groupId"_s).trimmed();
        event.priority = fields->text(u"prioity"_s);
        event.expireTime = fields->text(u"expireTime"_s).trimmed();
        event.content = fields->text(u"content"_s).trimmed();
        event.keywords = fields->text(u"sDesc"_s).trimmed();
        event.alarmType = fields->text(u"alarmType"_s).trimmed();
        // Only "1" marks the reminder complete; empty or any other value stores it as open.
        event.completed = fields->text(u"isCompleted"_s) == u"1"_s;
        const QString alarm = fields->text(u"alarmTime"_s).trimmed();
        // Both moments may be empty. An empty alarm later turns into 0 through toLongLong, which
        // counts as no alarm.
        if (!isPrivacy(event.isPrivate) || !isMomentText(event.expireTime) || !isMomentText(alarm))
            return request.error(
                u"bad-request"_s, u"private, expireTime or alarmTime is not readable"_s);
        // An empty group id is stored empty here; notes replace it with "0" instead.
        if (!event.groupId.isEmpty() && !isNumberText(event.groupId))
            return request.error(u"bad-request"_s, u"the group id is not a number"_s);
        // alarmType is a comma-separated list of digits, for example "1,2"; the scheduler looks
        // for '1' (chat) and '2' (SMS) in it. Empty passes, and any other character refuses the
        // request.
        for (const QChar c : event.alarmType)
            if (c != u',' && (c < u'0' || c > u'9'))
                return request.error(u"bad-request"_s, u"alarmType lists channel digits"_s);
        if (event.content.isEmpty())
            return request.error(u"bad-request"_s, u"the reminder is empty"_s);
        // Safe to convert now, because isMomentText has limited the text to at most 12 characters
        // with no minus sign.
        event.alarmTime = alarm.toLongLong();
        const WriteResult stored = request.services.content.addEvent(event);
        if (!stored.stored())
            return request.error(u"internal-server-error"_s, u"the reminder was not stored"_s);
        const QString stamp = QString::number(stored.stamp);
        request.result(
            u"<item>"_s + textElement(u"eventId"_s, QString::number(stored.id)) + u"</item>"_s,
            { u"timestamp"_s, stamp }, { u"timestamp"_s, stamp });
        // An alarm that is already due is announced now rather than at the next tick.
        request.services.reminders.check();
    }

    // Marks one reminder complete for the requester. The client must send isCompleted "1", since
    // only completion is accepted.
    void completeEvent(IqRequest &request)
    {
        QString why;
        const auto fields = ItemFields::read(
            request.query, { { u"eventId"_s, 20, true }, { u"isCompleted"_s, 1, true } }, &why);
        if (!fields)
            return request.error(u"bad-request"_s, why);
        const QString id = fields->text(u"eventId"_s).trimmed();
        // The id is checked as a number before toLongLong, so unreadable text never reaches the
        // store as 0.
        if (!isNumberText(id) || fields->text(u"isCompleted"_s) != u"1"_s)
            return request.error(
                u"bad-request"_s, u"completion needs an eventId and isCompleted 1"_s);
        const WriteResult done
            = request.services.content.completeEvent(request.user(), id.toLongLong());
        // NotFound becomes item-not-found before the general failure test.
        if (done.outcome == WriteResult::NotFound)
            return request.error(u"item-not-found"_s, u"no such reminder"_s);
        if (!done.stored())
            return request.error(u"internal-server-error"_s, u"the completion was not stored"_s);
        const QString stamp = QString::number(done.stamp);
        request.result(u"<item>"_s + textElement(u"eventId"_s, id)
                + textElement(u"isCompleted"_s, u"1"_s) + u"</item>"_s,
            { u"timestamp"_s, stamp }, { u"timestamp"_s, stamp });
    }

} // namespace

// On the event namespace, add creates a reminder and set completes one; other types get no answer.
void registerNoteHandlers(Dispatcher &dispatcher)
{
    dispatcher.registerHandler(u"jabber:iq:note"_s, [](IqRequest &request) {
        if (request.type() == u"add"_s)
            addNote(request);
    });
    dispatcher.registerHandler(u"jabber:iq:event"_s, [](IqRequest &request) {
        if (request.type() == u"add"_s)
            addEvent(request);
        else if (request.type() == u"set"_s)
            completeEvent(request);
    });
}

} // namespace devserver
