/*
 * Turns the roster groups into the collect dialog's friend tree, and turns the ticked friends back
 * into a recipients text. BuildFriendTree walks the groups in list order, looks each member up in
 * the roster for its display name and presence, and counts the online ones for the group caption.
 * RecipientsText only joins JIDs.
 */
#include "collect/FriendTree.h"

#include "session/Roster.h"

namespace pintaro {

using namespace Qt::StringLiterals;

std::vector<TFriendGroupNode> BuildFriendTree(
    const TRosterGroupList &groups, const TRosterList &roster, int languageType)
{
    std::vector<TFriendGroupNode> tree;
    for (int g = 0; g < groups.Count(); ++g) {
        const TRosterGroup &group = *groups.At(g);
        TFriendGroupNode node;
        node.Name = group.Name;
        int online = 0;
        for (const QString &jid : group.Members) {
            // Members missing from the roster are dropped here, so they count in neither number of
            // the group caption.
            if (!roster.Contains(jid))
                continue;
            TFriendNode friendNode;
            friendNode.Jid = jid;
            friendNode.Name = roster.DisplayName(jid);
            friendNode.Online = roster.OnLine.IsOnline(jid);
            if (friendNode.Online) {
                friendNode.Caption = friendNode.Name + OnlineMark.For(languageType);
                // Inserting at the front reverses the online friends: members A then B, both
                // online, end up as B, A, ahead of every offline friend.
                node.Friends.insert(node.Friends.begin(), friendNode);
                ++online;
            } else {
                friendNode.Caption = friendNode.Name + OfflineMark.For(languageType);
                node.Friends.push_back(friendNode);
            }
        }
        if (node.Friends.empty())
            continue;
        // Example: three shown friends, one online, give "Family(1/3)". The total is taken after
        // filtering, so members left out for not being in the roster are not counted.
        node.Caption = node.Name + u'(' + QString::number(online) + u'/'
            + QString::number(node.Friends.size()) + u')';
        tree.push_back(std::move(node));
    }
    return tree;
}

QString RecipientsText(const std::vector<TTickedFriend> &friendsInTreeOrder)
{
    QString text;
    for (const TTickedFriend &f : friendsInTreeOrder)
        if (f.Ticked)
            text += f.Jid + u';';
    return text;
}

} // namespace pintaro
