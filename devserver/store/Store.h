#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace devserver {

// The list names double as the module-list element names the client reads.
namespace Lists {
    inline const QString Brief = QStringLiteral("iq-briefUserGroup");
    inline const QString Www = QStringLiteral("iq-wwwUserGroup");
    inline const QString News = QStringLiteral("iq-newsGroup");
    inline const QString RosterGroup = QStringLiteral("iq-rosterGroup");
    inline const QString Roster = QStringLiteral("iq-roster");
} // namespace Lists

struct UserRow
{
    QString name;
    QByteArray passwordHash;
    QString nickName;
    QString fullName;
};

struct GroupRow
{
    qint64 id = 0;
    QString parentId;
    QString name;
    QString enName;
    qint64 created = 0;
    qint64 stamp = 0;
    bool deleted = false;
};

struct FriendRow
{
    QString user; // the friend's account name
    QString name; // display name chosen for him
    qint64 created = 0;
    qint64 stamp = 0;
    bool deleted = false;
};

struct RosterGroupRow
{
    QString group;
    QString user;
    qint64 created = 0;
    qint64 stamp = 0;
    bool deleted = false;
};

struct UrlRow
{
    qint64 id = 0;
    QString url;
};

struct KeptMessage
{
    qint64 id = 0;
    QString owner;
    QString stanza;
};

// Accounts and their lists in one SQLite file. Every list has a timestamp
// that each change raises strictly, so a sync asked for with the previous
// value finds the change even within the same second. Stamps follow the
// clock where they can but never go back with it, and always have ten
// digits: the client compares them as text. Deleted rows stay as tombstones
// so a sync can report them. Used from the network thread only; every
// statement binds its values.
//
// Every change goes through write(): a statement, the transaction or the
// commit that fails (a full disk) makes the whole change fail and leaves
// nothing of it behind, so no caller acknowledges what was not stored.
class Store
{
public:
    // The range of stamps; the lower bound keeps a clock set back to 1970
    // from handing out shorter texts.
    static constexpr qint64 FirstStamp = 1000000000;
    static constexpr qint64 LastStamp = 9999999999;

    Store();
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    bool open(const QString &folder, QString *error);

    // Runs `change` in one transaction and returns whether all of it was
    // stored. `change` returns false when a step failed or the change must
    // not happen; each statement inside should run through exec() or be
    // checked. A write() inside a change joins the outer transaction, and
    // its failure fails the outer one too.
    bool write(const std::function<bool()> &change);
    // One statement, checked and logged; for use inside write().
    bool exec(const QString &sql, const QVariantList &values = {});

    // Accounts
    std::optional<UserRow> user(const QString &name);
    bool userExists(const QString &name);
    bool putUser(const QString &name, const QByteArray &passwordHash);
    bool setProfile(const QString &name, const QString &nickName, const QString &fullName);

    // Timestamps: news groups belong to the service (owner ""), the rest to a user.
    qint64 listStamp(const QString &owner, const QString &list);

    // Groups of kind 1 (brief), 2 (www) and 6 (news). since < 0 lists the
    // live groups; otherwise every row changed after `since`, tombstones too.
    QList<GroupRow> groups(const QString &owner, int kind, qint64 since);
    std::optional<GroupRow> addGroup(const QString &owner, int kind, const QString &parentId,
        const QString &name, const QString &enName = {});
    std::optional<GroupRow> renameGroup(
        const QString &owner, int kind, qint64 id, const QString &name);
    bool deleteGroup(const QString &owner, int kind, qint64 id);
    bool newsSeeded();
    bool markNewsSeeded();

    // Friends (kept mutual by the callers that add and remove them)
    bool areFriends(const QString &a, const QString &b);
    QStringList friendsOf(const QString &user);
    QList<FriendRow> roster(const QString &owner, qint64 since);
    // Returns the owner's new roster timestamp, or nothing when unchanged.
    std::optional<qint64> addFriend(const QString &owner, const QString &friendUser);
    std::optional<qint64> removeFriend(const QString &owner, const QString &friendUser);
    // Marks the friend's entry as changed (his profile changed); returns the new roster timestamp.
    std::optional<qint64> touchFriend(const QString &owner, const QString &friendUser);

    QList<RosterGroupRow> rosterGroups(const QString &owner, qint64 since);
    bool addToRosterGroup(const QString &owner, const QString &group, const QString &member);
    // Removes the member from every group of the owner; returns the removed rows.
    QList<RosterGroupRow> removeFromRosterGroups(const QString &owner, const QString &member);

    // Typed-address history
    std::optional<qint64> addUrl(const QString &owner, const QString &url);
    QList<UrlRow> urls(const QString &owner);
    // True once the history no longer holds the entry, removed now or before.
    bool removeUrl(const QString &owner, qint64 id);

    // Messages for a user, kept until a connection of his took them: the
    // id of the kept message, or nothing when it could not be stored.
    std::optional<qint64> queueOffline(const QString &owner, const QString &stanza);
    QList<KeptMessage> keptMessages(const QString &owner);
    std::optional<KeptMessage> keptMessage(qint64 id);
    bool removeKept(qint64 id);

    static QString kindList(int kind);

    // The service's one clock, seconds since 1970. Tests set their own
    // (an empty function restores the system clock).
    static qint64 nowSeconds();
    static void setClock(std::function<qint64()> clock);

    // For the stores of the other kinds of data, which share the connection
    // and the one rule for list timestamps.
    QSqlDatabase &database() { return db_; }
    // The list's next stamp, stored; for use inside write().
    std::optional<qint64> nextListStamp(const QString &owner, const QString &list)
    {
        return bumpStamp(owner, list);
    }

private:
    // The list's next stamp, stored; nothing when it cannot be.
    std::optional<qint64> bumpStamp(const QString &owner, const QString &list);
    std::optional<qint64> insertReturningId(const QString &sql, const QVariantList &values);

    QString connectionName_;
    QSqlDatabase db_;
    int writeDepth_ = 0;
    bool writeFailed_ = false;
};

} // namespace devserver
