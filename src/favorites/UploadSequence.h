#pragma once

// The upload of the favorites, once the lists are built: the pending groups
// go one at a time (a child names its parent by the id the service gave,
// which is only known when the parent's reply is back), then every item at
// once, each in a request of its own. A group the service refuses takes its
// subgroups along and its items go ungrouped. Every reply is one step of
// the progress; the upload is done when all expected replies are in.
//
// With a FileAhead, every request of the upload is filed at the start, a
// child or item of a pending group with its place left for the group's id,
// so a quit halfway loses none: the next start sends what is left, each
// once its group's id has come.

#include "favorites/UploadTree.h"
#include "foundation/StanzaText.h"
#include "session/Group.h"
#include "session/Request.h"

#include <QtCore/QObject>
#include <functional>
#include <memory>

namespace pintaro {

class TUploadSequence
{
public:
    explicit TUploadSequence(TRequestSender &sender);

    // The pending upload; BuildUploadLists fills them (set Groups.Kind to
    // the upload's kind first).
    TGroupList Groups { GroupKindBrief };
    TUploadItems Items;
    // The account's groups of the upload's kind: each group the service
    // creates is added here, so later uploads and windows know it.
    TGroupList *AccountGroups = nullptr;

    // Files a request ahead (the session hub's Reserve): the stanza, the key
    // of the request whose answer makes the id it leaves open, and the owner
    // that sends it later. Returns its key, 0 when nothing was filed.
    std::function<qint64(const QString &stanza, qint64 provider, QObject *owner)> FileAhead;

    std::function<void(int percent)> OnProgress;
    std::function<void()> OnFinished;

    // Builds the lists from the chosen nodes of the upload tree.
    void Build(const TFavNode &top, int kind, const QString &privateFlag);
    // Replies the upload waits for: one per pending group and item.
    int Expected() const { return m_expected; }
    int Completed() const { return m_progress.Count(); }
    bool Running() const { return m_running; }

    // Sends the first group, or every item when there is no group. Nothing
    // happens with empty lists.
    void Start();
    // Gives up waiting: replies still to come are dropped.
    void Abandon();

private:
    void FileEverything();
    void SendGroup();
    void GroupReplied(const TIqReply &reply);
    void SendItems();
    void ItemReplied();
    void Step();

    TRequestSender &m_sender;
    // The owner of the upload's requests: replies reach the sequence only
    // while it exists and has not given up.
    std::unique_ptr<QObject> m_lifetime;
    TProgressAttemper m_progress;
    int m_expected = 0;
    bool m_running = false;
};

} // namespace pintaro
