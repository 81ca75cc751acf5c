#pragma once

// The friend lists of the collect dialog's pages, as data: one entry per
// roster group with its friends below, online friends first, and the
// recipients text that the ticked friends make.

#include <QString>
#include <QStringList>
#include <vector>

namespace pintaro {

class TRosterGroupList;
class TRosterList;

struct TFriendNode
{
    QString Jid;
    QString Name; // display name
    bool Online = false;
    QString Caption; // name + "(在线)" or "(离线)"
};

struct TFriendGroupNode
{
    QString Name;
    QString Caption; // name + "(" online + "/" all + ")"
    std::vector<TFriendNode> Friends;
};

// Groups in list order; members that are not in the roster are left out,
// and so is a group left without members. Online friends come first, in
// the reverse of their order in the group, then the offline ones in order.
std::vector<TFriendGroupNode> BuildFriendTree(
    const TRosterGroupList &groups, const TRosterList &roster);

// JID + ";" for every ticked friend, in tree order; a friend ticked in two
// groups is named twice.
struct TTickedFriend
{
    QString Jid;
    bool Ticked = false;
};
QString RecipientsText(const std::vector<TTickedFriend> &friendsInTreeOrder);

} // namespace pintaro
