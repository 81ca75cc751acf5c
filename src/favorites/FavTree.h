#pragma once

// The tree every favorites reader fills and every favorites window shows:
// store roots, browser profiles, folders and links. One node type serves the
// hidden staging tree the readers fill (caption, image, URL index), the
// upload tree (an Rrd_Node record and a check state per node) and the
// download tree (groups and items of the account), so the windows can show
// and change it without a tree of their own.

#include <QtCore/QString>
#include <memory>
#include <utility>
#include <vector>

namespace pintaro {

// What one node of the upload or download tree stands for.
constexpr int RrdKindRoot = -1;
constexpr int RrdKindFolder = 0;
constexpr int RrdKindLink = 1;
constexpr int RrdKindProfile = 2;

struct Rrd_Node
{
    QString Id; // decimal, unique within the upload tree
    QString ParentId; // "0" at the top
    QString Title;
    QString Url; // empty for folders
    QString Tags;
    QString Spare; // the download tree keeps an item's private flag here
    int Kind = RrdKindFolder;
};

enum class TCheckState { Unchecked, PartlyChecked, Checked };

// What a node of the staging tree is; the upload tree keeps it in Record.Kind.
enum class TFavNodeKind { Top, Root, Profile, Folder, Link };

class TFavNode
{
public:
    explicit TFavNode(
        TFavNodeKind kind = TFavNodeKind::Top, QString caption = {}, int imageIndex = -1);
    ~TFavNode(); // takes the subtree apart without recursion: stores can be deep
    TFavNode(const TFavNode &) = delete;
    TFavNode &operator=(const TFavNode &) = delete;

    TFavNodeKind NodeKind;
    QString Caption;
    int ImageIndex = -1;
    int Data = 0; // links of the staging tree: index of the URL in the URL list
    QString Tags; // links of stores that keep tags
    unsigned Store = 0; // store roots: the store's flag (TBrowserBookmarks)
    Rrd_Node Record; // upload and download trees
    TCheckState State = TCheckState::Unchecked;

    TFavNode *Parent() const { return m_parent; }
    int Count() const { return int(m_children.size()); }
    TFavNode *Child(int index) const { return m_children[size_t(index)].get(); }
    TFavNode *LastChild() const { return m_children.empty() ? nullptr : m_children.back().get(); }
    int IndexInParent() const;
    bool IsAncestorOf(const TFavNode *node) const;

    TFavNode *Add(TFavNodeKind kind, const QString &caption, int imageIndex = -1);
    TFavNode *Insert(int index, std::unique_ptr<TFavNode> node);
    std::unique_ptr<TFavNode> TakeChild(int index);
    void RemoveChild(int index);
    void Clear();

    // Every node below this one, this one not included.
    int CountBelow() const;
    // The node after this one in tree order (parent before children), not
    // leaving the subtree of top; nullptr after the last one.
    TFavNode *NextInTree(const TFavNode *top) const;

    // Checked or partly checked.
    bool Chosen() const { return State != TCheckState::Unchecked; }
    // Checks or unchecks this node and everything below it, and shows the
    // nodes above it as partly checked where their children differ.
    void SetChecked(bool checked);
    // Recomputes the state of this node's ancestors from their children (after
    // a move or a delete).
    void UpdateAncestorStates();

private:
    TFavNode *m_parent = nullptr;
    std::vector<std::unique_ptr<TFavNode>> m_children;
};

// Calls visit for every node below top in tree order; visit must not add or
// remove nodes.
template <typename Visit> void ForEachBelow(const TFavNode &top, Visit visit)
{
    std::vector<std::pair<const TFavNode *, int>> stack { { &top, 0 } };
    while (!stack.empty()) {
        const TFavNode *node = stack.back().first;
        const int index = stack.back().second++;
        if (index >= node->Count()) {
            stack.pop_back();
            continue;
        }
        TFavNode *child = node->Child(index);
        visit(*child);
        stack.emplace_back(child, 0);
    }
}

// The titles of the unbroken chain of folders above node, outermost first,
// each written as separator, title, separator; empty when node's parent is
// not a folder.
QString TreePath(const TFavNode &node, const QString &separator);

} // namespace pintaro
