// Admin commands that put content into accounts, for tests and the demo.
#include "admin/AdminCommand.h"
#include "core/Config.h"
#include "core/Services.h"
#include "handlers/ContentActions.h"
#include "handlers/ItemFields.h"
#include "handlers/ReminderScheduler.h"
#include "store/ContentStore.h"
#include "store/Store.h"

#include <QDateTime>
#include <atomic>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    using admin::bad;
    using admin::ok;
    using admin::param;

    // Stored answers "ok <id>", Exists 409 and NotFound 404; Failed, and any value the switch does
    // not name, falls through to 500.
    HttpResponse written(const WriteResult &result)
    {
        switch (result.outcome) {
        case WriteResult::Stored:
            return ok(QString::number(result.id));
        case WriteResult::Exists:
            return HttpResponse::text(409, "have exists.");
        case WriteResult::NotFound:
            return HttpResponse::text(404, "not found");
        case WriteResult::Failed:
            break;
        }
        return HttpResponse::text(500, "not stored");
    }

    std::optional<QString> existingUser(Services &s, const QUrlQuery &params, const QString &key)
    {
        // One nullopt covers both an invalid name and an unknown account.
        const QString name = normalisedUser(param(params, key));
        if (!isValidUserName(name) || !s.store.userExists(name))
            return std::nullopt;
        return name;
    }

    HttpResponse addItem(const QUrlQuery &params, Services &s, int kind)
    {
        const auto user = existingUser(s, params, u"user"_s);
        ItemRow row;
        row.kind = kind;
        // The address is normalised before its emptiness is checked, so an address that normalises
        // to nothing is refused.
        row.url = normalisedAddress(param(params, u"url"_s));
        row.name = param(params, u"name"_s).trimmed();
        row.desc = param(params, u"desc"_s);
        row.groupId = param(params, u"group"_s).trimmed();
        // News items (kind 6) are always public; the "private" parameter counts only for kinds 1
        // and 2.
        row.isPrivate = kind == 6 ? u"0"_s : param(params, u"private"_s);
        if (row.groupId.isEmpty())
            row.groupId = u"0"_s;
        if (row.isPrivate.isEmpty())
            row.isPrivate = u"0"_s;
        // The defaults above come first, so a missing group or private flag passes as "0"; a given
        // group must pass isNumberText, and the flag must be exactly "0" or "1".
        if (!user || row.url.isEmpty() || row.name.isEmpty() || !isNumberText(row.groupId)
            || (row.isPrivate != u"0"_s && row.isPrivate != u"1"_s))
            return bad(
                u"need an existing user, a name, an address, a numeric group, private 0|1"_s);
        row.owner = *user;
        return written(s.content.addItem(row));
    }

    HttpResponse addEvent(const QUrlQuery &params, Services &s)
    {
        const auto user = existingUser(s, params, u"user"_s);
        EventRow event;
        event.content = param(params, u"content"_s).trimmed();
        // A missing alarm type, expiry or alarm takes its default. alarmOk starts true, so an
        // absent alarm passes as 0 while a non-numeric one is refused.
        event.alarmType
            = params.hasQueryItem(u"alarmType"_s) ? param(params, u"alarmType"_s) : u"1"_s;
        event.expireTime
            = params.hasQueryItem(u"expire"_s) ? param(params, u"expire"_s) : u"4000000000"_s;
        bool alarmOk = true;
        event.alarmTime
            = params.hasQueryItem(u"alarm"_s) ? param(params, u"alarm"_s).toLongLong(&alarmOk) : 0;
        if (!user || event.content.isEmpty() || !alarmOk || event.alarmTime < 0)
            return bad(u"need an existing user, content and a numeric alarm"_s);
        event.owner = *user;
        const WriteResult result = s.content.addEvent(event);
        // The reminder check runs after every add attempt, stored or not.
        s.reminders.check();
        return written(result);
    }

    HttpResponse smsOutbox(const QUrlQuery &, Services &s)
    {
        QString lines;
        // One tab-separated line per outbox row (id, mobile, owner, creation time, text). The text
        // is copied before its newlines become spaces, so each message stays on one line and the
        // row itself is left unchanged.
        for (const OutboxRow &row : s.content.outbox())
            lines += QString::number(row.id) + u'\t' + row.mobile + u'\t' + row.owner + u'\t'
                + QString::number(row.created) + u'\t' + QString(row.text).replace(u'\n', u' ')
                + u'\n';
        // An empty outbox gives 200 with an empty body.
        return { 200, "text/plain; charset=utf-8", lines.toUtf8(), {} };
    }

    // How far the admin interface moved the service's clock from the system's.
    std::atomic<qint64> clockOffset { 0 };

    HttpResponse moveClock(const QUrlQuery &params, Services &s)
    {
        bool valid = false;
        // "advance" adds to the offset; "set" stores target minus the system time, e.g. system
        // time 1000 and set=1600 give an offset of 600, and a later advance=60 makes it 660. With
        // neither parameter, valid stays false.
        if (params.hasQueryItem(u"advance"_s))
            clockOffset += param(params, u"advance"_s).toLongLong(&valid);
        else if (params.hasQueryItem(u"set"_s))
            clockOffset
                = param(params, u"set"_s).toLongLong(&valid) - QDateTime::currentSecsSinceEpoch();
        if (!valid)
            return bad(u"need advance=SECONDS or set=SECONDS-SINCE-1970"_s);
        // The installed clock reads the offset at each call, adding it to the system time.
        // Reminders are then checked against the moved time.
        Store::setClock([] { return QDateTime::currentSecsSinceEpoch() + clockOffset.load(); });
        s.reminders.check();
        // Answers with the service's new time, e.g. "ok 1600".
        return ok(QString::number(Store::nowSeconds()));
    }

    HttpResponse addItemOfKind(const QUrlQuery &params, Services &s)
    {
        // toInt gives 0 for a missing or non-numeric kind, which the check below refuses.
        const int kind = param(params, u"kind"_s).toInt();
        if (kind != 1 && kind != 2)
            return bad(u"need kind 1 (brief) or 2 (www)"_s);
        return addItem(params, s, kind);
    }

    HttpResponse addNews(const QUrlQuery &params, Services &s)
    {
        return addItem(params, s, 6);
    }

    HttpResponse addComment(const QUrlQuery &params, Services &s)
    {
        const auto user = existingUser(s, params, u"user"_s);
        const QString content = param(params, u"content"_s).trimmed();
        // The length limit applies to the trimmed content.
        if (!user || content.isEmpty() || content.size() > MaxCommentChars)
            return bad(u"need an existing user and content"_s);
        return written(
            postNewsComment(s, *user, normalisedAddress(param(params, u"url"_s)), content));
    }

    HttpResponse subscribe(const QUrlQuery &params, Services &s)
    {
        const auto user = existingUser(s, params, u"user"_s);
        const QString url = normalisedAddress(param(params, u"url"_s));
        if (!user || url.isEmpty())
            return bad(u"need an existing user and an address"_s);
        return s.content.subscribe(*user, url, param(params, u"name"_s))
            ? ok()
            : HttpResponse::text(500, "not stored");
    }

    HttpResponse addMessage(const QUrlQuery &params, Services &s)
    {
        const auto from = existingUser(s, params, u"from"_s);
        const auto to = existingUser(s, params, u"to"_s);
        const QString content = param(params, u"content"_s);
        // Emptiness is tested on the trimmed text, but the length limit and the stored message use
        // the text as given.
        if (!from || !to || content.trimmed().isEmpty() || content.size() > MaxMessageChars)
            return bad(u"need two existing users from and to, and content"_s);
        return written(leaveMessage(s, *from, *to, u"0"_s, content, true));
    }

    HttpResponse addNote(const QUrlQuery &params, Services &s)
    {
        const auto user = existingUser(s, params, u"user"_s);
        NoteRow note;
        note.content = param(params, u"content"_s);
        // A note's abstract is its first 400 characters; admin notes are always private and
        // ungrouped.
        note.abstract = note.content.left(400);
        note.isPrivate = u"1"_s;
        note.groupId = u"0"_s;
        if (!user || note.content.trimmed().isEmpty())
            return bad(u"need an existing user and content"_s);
        note.owner = *user;
        return written(s.content.addNote(note));
    }

    // A text message the simulated gateway received: a binding code it confirms.
    HttpResponse smsIn(const QUrlQuery &params, Services &s)
    {
        const QString number = param(params, u"number"_s).trimmed();
        const QString code = param(params, u"code"_s).trimmed();
        if (number.isEmpty() || code.isEmpty())
            return bad(u"need number and code"_s);
        const auto bound = s.content.confirmBinding(number, code);
        // Both outcomes answer 200; "bound <value>" or "unmatched" tells them apart.
        return bound ? ok(u"bound "_s + *bound) : ok(u"unmatched"_s);
    }

    // Like the account table, this table is constexpr, so the span returned below stays valid for
    // the whole program.
    constexpr AdminCommand commands[] = {
        { u"item", addItemOfKind },
        { u"news", addNews },
        { u"comment", addComment },
        { u"subscribe", subscribe },
        { u"message", addMessage },
        { u"note", addNote },
        { u"event", addEvent },
        { u"sms-in", smsIn },
        { u"sms-outbox", smsOutbox },
        { u"clock", moveClock },
    };

} // namespace

std::span<const AdminCommand> contentAdminCommands()
{
    return commands;
}

} // namespace devserver
