/*
 * Implements the tree nodes: each node owns its children through unique_ptr and keeps a plain
 * pointer to its parent, which Insert and TakeChild keep in step. Teardown and counting run
 * without recursion, so deep trees are handled. Check states flow down through SetChecked and back
 * up through UpdateAncestorStates.
 */
#include "favorites/FavTree.h"

#include <algorithm>

namespace pintaro {

TFavNode::TFavNode(TFavNodeKind kind, QString caption, int imageIndex)
    : NodeKind(kind)
    , Caption(std::move(caption))
    , ImageIndex(imageIndex)
{
}

TFavNode::~TFavNode()
{
    Clear();
}

void TFavNode::Clear()
{
    // Move grandchildren up to a flat list before each node goes, so a
    // thousand nested folders never become a thousand nested destructors.
    std::vector<std::unique_ptr<TFavNode>> pending = std::move(m_children);
    // A moved-from vector is valid but not guaranteed empty, so it is cleared explicitly.
    m_children.clear();
    while (!pending.empty()) {
        std::unique_ptr<TFavNode> node = std::move(pending.back());
        pending.pop_back();
        // The children are moved out before node is destroyed, so its own destructor finds nothing
        // to clear.
        for (auto &child : node->m_children)
            pending.push_back(std::move(child));
        node->m_children.clear();
    }
}

int TFavNode::IndexInParent() const
{
    if (!m_parent)
        return -1;
    const auto &siblings = m_parent->m_children;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
        [this](const auto &child) { return child.get() == this; });
    return int(it - siblings.begin());
}

bool TFavNode::IsAncestorOf(const TFavNode *node) const
{
    // Starting at node's parent means a node is not its own ancestor, and a null node gives false.
    for (const TFavNode *up = node ? node->m_parent : nullptr; up; up = up->m_parent) {
        if (up == this)
            return true;
    }
    return false;
}

TFavNode *TFavNode::Add(TFavNodeKind kind, const QString &caption, int imageIndex)
{
    return Insert(Count(), std::make_unique<TFavNode>(kind, caption, imageIndex));
}

TFavNode *TFavNode::Insert(int index, std::unique_ptr<TFavNode> node)
{
    // The node is not detached from any former parent; it must be taken out with TakeChild first.
    node->m_parent = this;
    // Out-of-range indexes are clamped: Insert(99, ...) on three children appends at index 3.
    index = std::clamp(index, 0, Count());
    return m_children.insert(m_children.begin() + index, std::move(node))->get();
}

std::unique_ptr<TFavNode> TFavNode::TakeChild(int index)
{
    // index must be in range; it is not checked.
    std::unique_ptr<TFavNode> node = std::move(m_children[size_t(index)]);
    m_children.erase(m_children.begin() + index);
    node->m_parent = nullptr;
    return node;
}

void TFavNode::RemoveChild(int index)
{
    TakeChild(index); // the taken node's destructor flattens its subtree
}

int TFavNode::CountBelow() const
{
    int count = 0;
    ForEachBelow(*this, [&count](const TFavNode &) { ++count; });
    return count;
}

TFavNode *TFavNode::NextInTree(const TFavNode *top) const
{
    if (!m_children.empty())
        return m_children.front().get();
    // Climbs until some ancestor has a next sibling, but never past top, so top's own siblings are
    // never reached.
    for (const TFavNode *node = this; node && node != top; node = node->m_parent) {
        const TFavNode *parent = node->m_parent;
        if (!parent)
            break;
        const int index = node->IndexInParent();
        if (index + 1 < parent->Count())
            return parent->Child(index + 1);
    }
    return nullptr;
}

void TFavNode::SetChecked(bool checked)
{
    const TCheckState state = checked ? TCheckState::Checked : TCheckState::Unchecked;
    State = state;
    ForEachBelow(*this, [state](TFavNode &node) { node.State = state; });
    UpdateAncestorStates();
}

void TFavNode::UpdateAncestorStates()
{
    for (TFavNode *up = m_parent; up; up = up->m_parent) {
        if (up->m_children.empty())
            continue;
        bool allChecked = true;
        bool anyChosen = false;
        for (const auto &child : up->m_children) {
            allChecked = allChecked && child->State == TCheckState::Checked;
            anyChosen = anyChosen || child->Chosen();
        }
        // All Checked gives Checked. Checked beside Unchecked, or any partly checked child, gives
        // PartlyChecked.
        up->State = allChecked ? TCheckState::Checked
            : anyChosen        ? TCheckState::PartlyChecked
                               : TCheckState::Unchecked;
    }
}

QString TreePath(const TFavNode &node, const QString &separator)
{
    QString path;
    for (const TFavNode *parent = node.Parent(); parent && parent->NodeKind == TFavNodeKind::Folder;
         parent = parent->Parent())
        path.prepend(separator + parent->Record.Title + separator);
    return path;
}

} // namespace pintaro
