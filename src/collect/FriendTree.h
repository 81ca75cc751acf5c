#pragma once

// The friend lists of the collect dialog's pages, as data: one entry per
// roster group with its friends below, online friends first, and the
// recipients text that the ticked friends make.

#include "foundation/BiText.h"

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
    QString Caption; // name + OnlineMark or OfflineMark, in the window's language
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
    const TRosterGroupList &groups, const TRosterList &roster, int languageType = 0);

inline constexpr TBiText OnlineMark { u"(在线)", u" (online)" };
inline constexpr TBiText OfflineMark { u"(离线)", u" (offline)" };

// JID + ";" for every ticked friend, in tree order; a friend ticked in two
// groups is named twice.
struct TTickedFriend
{
    QString Jid;
    bool Ticked = false;
};
QString RecipientsText(const std::vector<TTickedFriend> &friendsInTreeOrder);

} // namespace pintaro
