#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QSqlQuery;

namespace devserver {

class Store;

// The module-list names of the content lists; each has a timestamp that
// every change of that list raises.
namespace ContentLists {
    inline const QString BriefItems = QStringLiteral("iq-briefUser");
    inline const QString WwwItems = QStringLiteral("iq-wwwUser");
    inline const QString NewsItems = QStringLiteral("iq-newsUser");
    inline const QString Notes = QStringLiteral("iq-note");
    inline const QString Events = QStringLiteral("iq-event");
    inline const QString SmsRegister = QStringLiteral("iq-smsRegister");
} // namespace ContentLists

// A brief (kind 1), www (kind 2) or news (kind 6) item of one user.
struct ItemRow
{
    qint64 id = 0;
    QString owner;
    int kind = 0;
    QString groupId;
    QString groupName;
    QString name;
    QString url;
    QString desc;
    QString isPrivate = QStringLiteral("1");
    QString srcJid;
    qint64 created = 0;
};

// One recommended address on the news list, however many users recommended it.
struct NewsSummary
{
    QString url;
    QString name; // as the first recommender named it
    QString firstBy;
    int recommenders = 0;
    int comments = 0;
    qint64 latest = 0;
};

struct CommentRow
{
    qint64 id = 0;
    QString url;
    QString author;
    QString content;
    qint64 created = 0;
};

struct NoteRow
{
    qint64 id = 0;
    QString owner;
    QString isPrivate = QStringLiteral("1");
    QString groupId;
    QString content;
    QString styleContent;
    QString abstract;
    QString keywords;
    qint64 created = 0;
};

struct EventRow
{
    qint64 id = 0;
    QString owner;
    QString isPrivate = QStringLiteral("1");
    QString subject;
    QString groupId;
    QString priority;
    QString expireTime; // seconds as text; "4000000000" for no due date
    QString content;
    QString keywords;
    qint64 alarmTime = 0; // 0: no alarm
    QString alarmType; // channel digits: "1" chat, "2" SMS
    bool completed = false;
    bool announced = false;
    qint64 created = 0;
};

struct SmsBinding
{
    QString owner;
    QString mobile;
    QString code;
    QString status; // "0" or "9" pending, "1" bound
};

struct OutboxRow
{
    qint64 id = 0;
    QString owner;
    QString mobile;
    QString text;
    qint64 created = 0;
};

struct ReviewRow
{
    qint64 id = 0;
    QString author;
    QString recipient;
    QString parentId;
    QString content;
    qint64 created = 0;
};

// What a write did: stored (with its id and the list's new timestamp), or
// refused because the thing exists already, or failed in the database.
struct WriteResult
{
    enum Outcome { Stored, Exists, NotFound, Failed } outcome = Failed;
    qint64 id = 0;
    qint64 stamp = 0;

    bool stored() const { return outcome == Stored; }
};

// Items, news comments, notes, reminders, SMS bindings and messages, in the
// service's SQLite file beside the accounts and lists of `Store`. Every
// change goes through the store's write(), and list timestamps come from
// its stamp rule: a failure changes nothing and is reported to the caller.
class ContentStore
{
public:
    explicit ContentStore(Store &store);

    bool open(QString *error);

    // Gives every list of the account a timestamp, so that a list that never
    // changed does not read as "never fetched" to a client.
    bool initialiseListStamps(const QString &user);

    // Items
    WriteResult addItem(const ItemRow &item);
    QList<ItemRow> items(const QString &owner, int kind);
    QList<ItemRow> publicItems(const QString &owner, int kind);
    int itemCount(const QString &owner, int kind);
    static QString itemList(int kind);

    // News: the recommended addresses, their comments and who wants to hear of them.
    QList<NewsSummary> newsList(int limit);
    std::optional<NewsSummary> news(const QString &url);
    QStringList newsUrls();
    WriteResult addComment(const QString &url, const QString &author, const QString &content);
    QList<CommentRow> comments(const QString &url);
    bool subscribe(const QString &owner, const QString &url, const QString &name);
    bool unsubscribe(const QString &owner, const QString &url);
    QStringList subscribers(const QString &url);

    // Notes
    WriteResult addNote(const NoteRow &note);
    QList<NoteRow> notes(const QString &owner);

    // Reminders
    WriteResult addEvent(const EventRow &event);
    WriteResult completeEvent(const QString &owner, qint64 id);
    QList<EventRow> events(const QString &owner);
    // Reminders whose alarm time has come and that were neither announced nor completed.
    QList<EventRow> dueEvents(qint64 now);
    // Marks the reminder announced and, in the same transaction, keeps the
    // chat announcement for an owner who is away and queues the SMS.
    // Returns false when nothing was marked (stored: the kept message's id
    // in `keptId`, 0 when there is none).
    bool markAnnounced(qint64 id, const QString &owner, const QString &keptStanza,
        const QString &smsMobile, const QString &smsText, qint64 *keptId);

    // SMS binding
    std::optional<SmsBinding> binding(const QString &owner);
    WriteResult askBinding(
        const QString &owner, const QString &mobile, const QString &code, const QString &status);
    WriteResult removeBinding(const QString &owner, const QString &mobile);
    // The phone's SMS with its code: binds the pending request with that
    // number and code; returns the account that is bound now.
    std::optional<QString> confirmBinding(const QString &mobile, const QString &code);
    QList<OutboxRow> outbox();

    // Messages left for users
    WriteResult addReview(const QString &author, const QString &recipient, const QString &parentId,
        const QString &content);
    QList<ReviewRow> reviewsFor(const QString &recipient, int limit);

    qint64 listStamp(const QString &owner, const QString &list);

private:
    // Runs `body` as one write of the store: its statements, the transaction
    // and the commit are checked, and a failure leaves nothing behind. The
    // body sets Exists or NotFound (and returns false) for a change that
    // must not happen; any other false is a failure.
    WriteResult change(const std::function<bool(WriteResult &)> &body);
    bool run(QSqlQuery &query);

    Store &store_;
    QSqlDatabase &db_;
};

} // namespace devserver
