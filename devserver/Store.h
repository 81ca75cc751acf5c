#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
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

// Accounts and their lists in one SQLite file. Every list has a timestamp
// (seconds since 1970) that each change raises strictly, so a sync asked
// for with the previous value finds the change even within the same second.
// Deleted rows stay as tombstones so a sync can report them. Used from the
// network thread only; every statement binds its values.
class Store
{
public:
    Store();
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    bool open(const QString &folder, QString *error);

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
    void markNewsSeeded();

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
    bool removeUrl(const QString &owner, qint64 id);

    // Messages kept for users who are not signed in
    bool queueOffline(const QString &owner, const QString &stanza);
    QStringList takeOffline(const QString &owner);

    static QString kindList(int kind);
    static qint64 nowSeconds();

    // For the stores of the other kinds of data, which share the connection
    // and the one rule for list timestamps.
    QSqlDatabase &database() { return db_; }
    qint64 nextListStamp(const QString &owner, const QString &list)
    {
        return bumpStamp(owner, list);
    }

private:
    bool exec(const QString &sql, const QVariantList &values = {});
    qint64 bumpStamp(const QString &owner, const QString &list);

    QString connectionName_;
    QSqlDatabase db_;
};

} // namespace devserver
