#pragma once

// The upload tree and the lists built from it: the widget-free half of the
// favorites upload. The window shows the upload tree, lets the user check,
// move and delete nodes, and uploads the lists these functions build.

#include "favorites/FavTree.h"
#include "session/Group.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <vector>

namespace pintaro {

// Images of the upload tree, by kind.
constexpr int UploadImageFolder = 0;
constexpr int UploadImageLink = 1;
constexpr int UploadImageProfile = 2;
constexpr int UploadImageRoot = 3;

// Copies the staging tree the readers filled under the upload tree's top
// node, giving each node its Rrd_Node: ids from nodeCounter (profiles get
// none), parent id "0" below anything but a folder, the link's URL from
// urls. A node captioned "-", or a link without caption and URL, is left out
// with everything below it.
void CopyStagingTree(
    const TFavNode &staging, const QStringList &urls, TFavNode &top, int &nodeCounter);

// Dragging: a folder or link may be dropped on a folder that is not already
// its parent and not the node itself or below it.
bool CanDropOn(const TFavNode &node, const TFavNode &folder);
// Moves node to be the first child of folder; false when not allowed.
bool DropOn(TFavNode &node, TFavNode &folder);
// Deletes node with everything below it.
void DeleteNode(TFavNode &node);

// One item of the pending upload, as the item add request sends it.
struct TUploadItem
{
    int Kind = 0; // 1 brief, 2 www
    QString Name; // escaped
    QString Url; // escaped, with a scheme
    QString GroupId;
    QString Private; // "0" public, "1" private
    QString Desc; // escaped folder path; empty when the link is not in a folder
    bool IsSingle = false;
};

class TUploadItems : public ItemGroupMover
{
public:
    std::vector<TUploadItem> Items;

    void MoveItems(const QString &fromGroupId, const QString &toGroupId) override
    {
        ReplaceGroupId(fromGroupId, toGroupId);
    }
    void ReplaceGroupId(const QString &oldId, const QString &newId);
    int Count() const { return int(Items.size()); }
    void Clear() { Items.clear(); }
};

// The address as the upload sends it: trimmed, escaped for the stanza, with
// "http://" in front when it names none of the known schemes.
QString UploadUrl(const QString &url);

// Builds the pending groups and items from the chosen (checked or partly
// checked) nodes of the upload tree, in tree order: a folder gives a group,
// a link an item (each address once). Groups of the same name become one,
// and a group named like one of accountGroups (may be null) is not created
// again: its content goes into the account's group. The last item is the
// single one.
//
// Pending groups carry local ids ("L" and the node's id) that cannot be
// taken for the service's ids; the upload replaces each by the service's id
// once the group is created, before any child or item that names it is
// sent. Parent id "0" and group id "0" stand for the top and for no group.
void BuildUploadLists(const TFavNode &top, int kind, const QString &privateFlag,
    const TGroupList *accountGroups, TGroupList &groups, TUploadItems &items);

} // namespace pintaro
