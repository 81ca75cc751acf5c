#pragma once

// The user's group trees: brief (collected pages), www (navigation sites)
// and news groups. Each tree is one TGroupList, cached between sessions and
// kept up to date with the server by full and sync requests.

#include "session/MirvexList.h"
#include "session/Request.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace pintaro {

// Kinds of groups (and of the items they hold).
enum TGroupKind : int {
    GroupKindScratch = 0,
    GroupKindBrief = 1,
    GroupKindWww = 2,
    GroupKindNews = 6,
};

// The service address and namespace of a group kind (empty for others).
QString GroupServiceAddress(int kind);
QString GroupNamespace(int kind);

// Moves items from one group to another in the item list. Implemented by the
// item list; the group lists call it when they fold groups together.
class ItemGroupMover
{
public:
    virtual ~ItemGroupMover() = default;
    virtual void MoveItems(const QString &fromGroupId, const QString &toGroupId) = 0;
};

class TGroup
{
public:
    int Kind = 0;
    int Language = 0; // news groups: 0 Chinese, 5 English
    QString GroupId; // "-1" for the unclassified group, "0" before the server knows it
    QString ParentId = QStringLiteral("0");
    QString Name;
    QString EnName; // news groups only
    QString Order = QStringLiteral("0");
    QString Timestamp = QStringLiteral("0");

    // What the lists and trees show.
    QString DisplayName() const;

    // Kinds 1 and 2. Both return the stanza they sent.
    QString SendAdd(TRequestSender &sender, TReplyHandler onReply = {}) const;
    QString SendGet(TRequestSender &sender, TReplyHandler onReply = {}) const;
};

class TGroupList : public TMirvexList
{
public:
    explicit TGroupList(int kind, int language = 0)
        : Kind(kind)
        , Language(language)
    {
    }

    int Kind;
    int Language; // language type of the user interface
    int GroupCursor = 0; // next group to send; used by the favorites upload

    int Count() const { return int(m_groups.size()); }
    TGroup *At(int index) const { return m_groups[size_t(index)].get(); }
    TGroup *Add(std::unique_ptr<TGroup> group);

    // Compares ids as integers ("007" finds "7").
    TGroup *FindById(int id) const;
    // Compares ids as texts.
    void DeleteById(const QString &id);
    // which: 0 compares Name, 1 EnName.
    bool HasName(const QString &text, int which) const { return FindByName(text, which); }
    TGroup *FindByName(const QString &text, int which) const;

    // Collects id and the ids of all its descendants into ids (depth first,
    // in list order), deletes them all and returns how many ids ids holds.
    int DeleteSubtree(const QString &id, QStringList &ids);
    void Reparent(const QString &oldParentId, const QString &newParentId);
    // By ParentId as case-insensitive text ("10" before "9").
    void SortByParent();
    // Folds every group of this list whose unescaped name exists in other
    // into that group, moving its items along.
    void MergeInto(const TGroupList &other, ItemGroupMover *items);
    // Folds later groups of the same name into the first one.
    void MergeDuplicates(ItemGroupMover *items);

    void Clear();

    // The whole list, or the changes since the list's timestamp. The reply
    // goes to onReply; merging it is the caller's rule.
    QString FullStanza() const;
    QString ChangesStanza(const QString &fullJid) const;
    QString SendGetAll(TRequestSender &sender, TReplyHandler onReply = {}) const;
    QString SendSync(
        TRequestSender &sender, const QString &fullJid, TReplyHandler onReply = {}) const;

    // A full reply (sync false) or the changes since a timestamp (sync true).
    void Merge(const QString &reply, bool sync);

    QString CacheDocument() const override;

protected:
    void MergeCachedDocument(const QString &document) override;

private:
    void MergeDocument(const QString &reply, bool sync, bool fromCache);
    void MergeFullBriefOrWww(const QString &reply, bool fromCache);
    void MergeSyncBriefOrWww(const QString &reply);
    void MergeFullNews(const QString &reply, bool fromCache);
    void MergeSyncNews(const QString &reply);
    std::unique_ptr<TGroup> GroupFromItem(const QString &item, bool fromCache) const;
    void Remove(const TGroup *group);

    std::vector<std::unique_ptr<TGroup>> m_groups;
};

} // namespace pintaro
