#pragma once

// The roster: the user's friends with their profiles, the roster groups
// that file them, and the pacing of profile requests.

#include "session/MirvexList.h"
#include "session/Presence.h"
#include "session/Request.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace pintaro {

class TPostDataList;

class TRoster
{
public:
    QString Jid; // bare JID
    QString Name;
    QString NickName;
    QString Timestamp;
    QString Subscription;
    QString ActionTime;
    QString Action;
    // The profile, named after the elements that carry it.
    QString selfIntro, loveType, city, prov, country, background, handset, headDatetime, headURL,
        headSubject, webadvHost, spNumber, imageId, plant, mobileType, homeURL, homepage, last,
        count, sessions, sessionTime, points, age, sex, isWebdav, isBlog, isEmail, isSMS, isVideo,
        isMember, memo, email, postCode, address, mobile, phone, isSubPaper, isSubSite, sitePriv;

    struct ProfileField
    {
        const char16_t *Element;
        QString TRoster::*Member;
        bool Escaped; // travels escaped: unescaped when read, escaped when cached
    };
    // The 39 profile fields in their fixed order.
    static std::span<const ProfileField> ProfileFields();
};

// Sends profile requests no faster than one per interval, in the order they
// were asked for, so a merge that adds many friends returns at once and the
// requests still go out spread over time.
class TUserInfoPacer
{
public:
    explicit TUserInfoPacer(TRequestSender &sender, int intervalMs = 100);

    // Where the profile replies go.
    TReplyHandler OnReply;

    void Request(const QString &jid);
    void Clear();
    int Pending() const { return int(m_pending.size()); }

    static QString ProfileRequest(const QString &jid);

private:
    void SendNext();

    TRequestSender &m_sender;
    QTimer m_timer;
    std::deque<QString> m_pending;
};

enum class RosterMerge { Full, Sync, Cache };

class TRosterList : public TMirvexList
{
public:
    TRosterOnLineSet OnLine;
    bool CacheLoaded = false; // some cache file of the account was found this run

    // Profile requests go through the pacer; without a pacer none are sent.
    TUserInfoPacer *Pacer = nullptr;

    int Count() const { return int(m_friends.size()); }
    TRoster *At(int index) const { return m_friends[size_t(index)].get(); }
    TRoster *Add(std::unique_ptr<TRoster> entry);
    bool Contains(const QString &jid) const;
    // Compares trimmed JIDs.
    TRoster *FindByJid(const QString &jid) const;
    // Removes the last friend of that JID.
    void DeleteByJid(const QString &jid);
    QString DisplayName(const QString &jid) const;
    // Empties the list, its online set and its timestamp; CacheLoaded stays.
    void Clear();

    QString FullStanza() const;
    QString ChangesStanza(const QString &fullJid) const;
    QString SendGetAll(TRequestSender &sender, TReplyHandler onReply = {}) const;
    QString SendSync(
        TRequestSender &sender, const QString &fullJid, TReplyHandler onReply = {}) const;
    void RequestUserInfo(const QString &jid);

    void Merge(const QString &reply, RosterMerge mode);
    void MergeUserInfo(const QString &reply);
    void MergeProfilePush(const QString &stanza);
    // A pushed roster change; true when the number of friends changed.
    bool ApplyRosterPush(const QString &stanza);

    QString CacheDocument() const override;

protected:
    void MergeCachedDocument(const QString &document) override;

private:
    void RequestProfile(const QString &jid);

    std::vector<std::unique_ptr<TRoster>> m_friends;
};

class TRosterGroup
{
public:
    QString Name; // unescaped
    QStringList Members;

    void AddMember(const QString &jid) { Members.append(jid); }
    void RemoveMember(const QString &jid) { Members.removeOne(jid); }
    bool HasMember(const QString &jid) const { return Members.contains(jid); }
};

class TRosterGroupList : public TMirvexList
{
public:
    explicit TRosterGroupList(int language = 0)
        : Language(language)
    {
    }

    int Language; // language type of the user interface

    int Count() const { return int(m_groups.size()); }
    TRosterGroup *At(int index) const { return m_groups[size_t(index)].get(); }
    TRosterGroup *Add(std::unique_ptr<TRosterGroup> group);
    TRosterGroup *FindGroup(const QString &name) const;
    bool HasGroup(const QString &name) const { return FindGroup(name); }
    void DeleteGroup(const QString &name);
    bool InAnyGroup(const QString &jid) const;
    // Files the JID in the unclassified group, creating that group if needed.
    void FileUnclassified(const QString &jid);
    // Files every friend that is in no group.
    void FileUngrouped(const TRosterList &roster);
    void Clear();

    QString FullStanza() const;
    QString ChangesStanza(const QString &fullJid) const;
    QString SendGetAll(TRequestSender &sender, TReplyHandler onReply = {}) const;
    QString SendSync(
        TRequestSender &sender, const QString &fullJid, TReplyHandler onReply = {}) const;

    void Merge(const QString &reply, bool sync);

    QString UnclassifiedName() const;
    QString CacheDocument() const override;

protected:
    void MergeCachedDocument(const QString &document) override;

private:
    void MergeDocument(const QString &reply, bool sync, bool fromCache);
    void AddMemberOnce(const QString &groupName, const QString &jid);

    std::vector<std::unique_ptr<TRosterGroup>> m_groups;
};

} // namespace pintaro
