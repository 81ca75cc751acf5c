/*
 * Holds the widget-free steps of the favorites upload. CopyStagingTree copies a reader-built tree
 * into the upload tree and gives each node an Rrd_Node record. CanDropOn, DropOn and DeleteNode
 * edit that tree and refresh the check states of the ancestors they touch. BuildUploadLists then
 * walks the chosen nodes into pending groups and items, linked by local ids that the upload later
 * swaps for the service's ids.
 */
#include "favorites/UploadTree.h"

#include "foundation/StanzaText.h"

#include <QtCore/QHash>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    int RecordKind(TFavNodeKind kind)
    {
        switch (kind) {
        case TFavNodeKind::Root:
            return RrdKindRoot;
        case TFavNodeKind::Profile:
            return RrdKindProfile;
        case TFavNodeKind::Link:
            return RrdKindLink;
        default:
            return RrdKindFolder;
        }
    }

    int ImageOf(int recordKind)
    {
        switch (recordKind) {
        case RrdKindRoot:
            return UploadImageRoot;
        case RrdKindProfile:
            return UploadImageProfile;
        case RrdKindLink:
            return UploadImageLink;
        default:
            return UploadImageFolder;
        }
    }

} // namespace

void CopyStagingTree(
    const TFavNode &staging, const QStringList &urls, TFavNode &top, int &nodeCounter)
{
    struct TLevel
    {
        const TFavNode *Source;
        int Next;
        TFavNode *Copy;
    };
    // An explicit stack replaces recursion. Each level pairs a source node, the index of its next
    // child and that node's copy, and a level is popped once all its children are done.
    std::vector<TLevel> stack { { &staging, 0, &top } };
    while (!stack.empty()) {
        TLevel &level = stack.back();
        if (level.Next >= level.Source->Count()) {
            stack.pop_back();
            continue;
        }
        const TFavNode *source = level.Source->Child(level.Next++);
        TFavNode *copyParent = level.Copy;
        const bool isLink = source->NodeKind == TFavNodeKind::Link;
        const QString url = isLink ? urls.value(source->Data) : QString();
        // A skipped node is never pushed, so nothing below it is copied.
        if (source->Caption == u"-"_s || (isLink && source->Caption.isEmpty() && url.isEmpty()))
            continue;

        Rrd_Node record;
        record.Kind = RecordKind(source->NodeKind);
        // Profiles get neither an id nor a parent id. Every other node takes the next counter
        // value, and its parent id is the parent copy's id only when the source parent is a
        // folder, otherwise "0".
        if (record.Kind != RrdKindProfile) {
            record.Id = QString::number(nodeCounter++);
            record.ParentId
                = level.Source->NodeKind == TFavNodeKind::Folder ? copyParent->Record.Id : u"0"_s;
        }
        record.Title = source->Caption;
        record.Url = url;
        record.Tags = source->Tags;
        TFavNode *copy = copyParent->Add(source->NodeKind, source->Caption, ImageOf(record.Kind));
        copy->Record = record;
        copy->Store = source->Store;
        copy->Tags = source->Tags;
        // Direct children of the top show the root image whatever their kind.
        if (copyParent == &top)
            copy->ImageIndex = UploadImageRoot;
        stack.push_back({ source, 0, copy });
    }
}

bool CanDropOn(const TFavNode &node, const TFavNode &folder)
{
    const bool movable = node.Record.Kind == RrdKindFolder || node.Record.Kind == RrdKindLink;
    // The final Parent check keeps the top, which has no parent, from being moved.
    return movable && folder.Record.Kind == RrdKindFolder && folder.NodeKind == TFavNodeKind::Folder
        && node.Record.ParentId != folder.Record.Id && &node != &folder
        && !node.IsAncestorOf(&folder) && node.Parent();
}

bool DropOn(TFavNode &node, TFavNode &folder)
{
    if (!CanDropOn(node, folder))
        return false;
    TFavNode *oldParent = node.Parent();
    std::unique_ptr<TFavNode> moved = oldParent->TakeChild(node.IndexInParent());
    moved->Record.ParentId = folder.Record.Id;
    TFavNode *placed = folder.Insert(0, std::move(moved));
    // Check states are refreshed from the old parent's first remaining child and from the moved
    // node, so both ancestor chains reflect the move. An emptied old parent has no child to start
    // from.
    if (oldParent->Count())
        oldParent->Child(0)->UpdateAncestorStates();
    placed->UpdateAncestorStates();
    return true;
}

void DeleteNode(TFavNode &node)
{
    TFavNode *parent = node.Parent();
    // The top has no parent and is never deleted.
    if (!parent)
        return;
    parent->RemoveChild(node.IndexInParent());
    if (parent->Count())
        parent->Child(0)->UpdateAncestorStates();
}

void TUploadItems::ReplaceGroupId(const QString &oldId, const QString &newId)
{
    for (TUploadItem &item : Items) {
        if (item.GroupId == oldId)
            item.GroupId = newId;
    }
}

QString UploadUrl(const QString &url)
{
    // The stanza needs the escaped text; the "%" of an address stays as it
    // is, so percent-escapes and "+" reach the service unchanged.
    QString text = EscapeText(url.trimmed()).replace(u"%25"_s, u"%"_s);
    static const QStringList schemes = { u"http://"_s, u"ftp://"_s, u"file://"_s, u"https://"_s };
    for (const QString &scheme : schemes) {
        // The scheme counts wherever it appears in the text, not only at its start.
        if (text.contains(scheme))
            return text;
    }
    return u"http://"_s + text;
}

void BuildUploadLists(const TFavNode &top, int kind, const QString &privateFlag,
    const TGroupList *accountGroups, TGroupList &groups, TUploadItems &items)
{
    groups.Clear();
    items.Clear();
    // The group of a node is its parent folder's pending group; the tree,
    // not the parent id text, decides, so a node id "0" cannot be taken for
    // the top.
    QHash<const TFavNode *, QString> localIds;
    QSet<QString> urls;
    // Resolved through the tree: a node whose parent gave no pending group, the top included,
    // falls back to "0".
    const auto pendingId
        = [&localIds](const TFavNode &node) { return localIds.value(node.Parent(), u"0"_s); };
    ForEachBelow(top, [&](const TFavNode &node) {
        if (!node.Chosen())
            return;
        const Rrd_Node &record = node.Record;
        if (record.Kind == RrdKindFolder && node.NodeKind == TFavNodeKind::Folder) {
            auto group = std::make_unique<TGroup>();
            group->Kind = kind;
            group->GroupId = u"L"_s + record.Id;
            group->ParentId = pendingId(node);
            group->Name = EscapeText(record.Title);
            localIds.insert(&node, group->GroupId);
            groups.Add(std::move(group));
        } else if (record.Kind == RrdKindLink) {
            const QString url = UploadUrl(record.Url);
            if (urls.contains(url))
                return;
            urls.insert(url);
            TUploadItem item;
            item.Kind = kind;
            item.Name = EscapeText(record.Title);
            item.Url = url;
            item.GroupId = pendingId(node);
            item.Private = privateFlag;
            item.Desc = EscapeText(TreePath(node, u" "_s));
            items.Items.push_back(std::move(item));
        }
    });
    // Merging runs after the walk, and the items are passed along so that the items of a merged
    // group are moved to the group that remains.
    groups.MergeDuplicates(&items);
    if (accountGroups)
        groups.MergeInto(*accountGroups, &items);
    if (!items.Items.empty())
        items.Items.back().IsSingle = true;
}

} // namespace pintaro
