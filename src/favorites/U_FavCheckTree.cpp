/*
 * Shows a TFavNode tree as a checkable tree widget and keeps the two in step. Each item stores its
 * node's address in Qt::UserRole, and m_items maps each node back to its item; the top node passed
 * to ShowTree has no item, and its children are the top-level items. A user's tick goes to the
 * node through SetChecked, and RefreshStates copies the resulting states back to the items with
 * m_syncing set, so those changes do not re-enter ItemChanged. When the tree is editable, folder
 * and link nodes are dragged inside it with a marker-only drag, dropped URLs are reported as
 * paths, and Delete asks the owner to delete.
 */
#include "favorites/U_FavCheckTree.h"

#include "favorites/UploadTree.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDrag>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // The drag of a node inside the tree carries only this marker; the node
    // itself is the tree's.
    const QString NodeMime = u"application/x-pintaro-favorites-node"_s;
    // Movement before a press on a node becomes a drag.
    constexpr int DragDistance = 15;

    Qt::CheckState ViewState(TCheckState state)
    {
        // Every state other than checked or partly checked shows as unchecked.
        switch (state) {
        case TCheckState::Checked:
            return Qt::Checked;
        case TCheckState::PartlyChecked:
            return Qt::PartiallyChecked;
        default:
            return Qt::Unchecked;
        }
    }

    bool Movable(const TFavNode &node)
    {
        return node.Record.Kind == RrdKindFolder || node.Record.Kind == RrdKindLink;
    }

} // namespace

TFavCheckTree::TFavCheckTree(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    connect(this, &QTreeWidget::itemChanged, this, &TFavCheckTree::ItemChanged);
}

QIcon TFavCheckTree::ImageIcon(int imageIndex)
{
    QStyle *style = QApplication::style();
    // Indices 0 to 3 pick standard style icons; any other index gets a null icon.
    switch (imageIndex) {
    case 0:
        return style->standardIcon(QStyle::SP_DirClosedIcon);
    case 1:
        return style->standardIcon(QStyle::SP_FileLinkIcon);
    case 2:
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    case 3:
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    default:
        return {};
    }
}

QIcon TFavCheckTree::SharedIcon(int imageIndex)
{
    auto found = m_icons.constFind(imageIndex);
    // Each index's icon is made once and shared by every item; null icons are cached too.
    if (found == m_icons.constEnd())
        found = m_icons.insert(imageIndex, ImageIcon(imageIndex));
    return *found;
}

void TFavCheckTree::SetEditable(bool editable)
{
    m_editable = editable;
    setAcceptDrops(editable);
    viewport()->setAcceptDrops(editable);
    // Drops are accepted on both the widget and its viewport; the built-in drag stays off, so
    // mouseMoveEvent decides when a drag starts.
    setDragEnabled(false); // the tree starts its drags itself, after DragDistance
}

void TFavCheckTree::ShowTree(TFavNode &top)
{
    m_syncing = true;
    clear();
    m_items.clear();
    m_top = &top;
    // m_top itself gets no item; its children become the top-level items at their own indexes.
    for (int i = 0; i < top.Count(); ++i)
        AddItem(*top.Child(i), nullptr, i);
    m_syncing = false;
}

QTreeWidgetItem *TFavCheckTree::AddItem(TFavNode &node, QTreeWidgetItem *parent, int index)
{
    // Iterative: a store can be deeper than the stack allows.
    struct TPending
    {
        TFavNode *Node;
        QTreeWidgetItem *Parent;
        int Index;
    };
    QTreeWidgetItem *first = nullptr;
    // Children are pushed last to first, so they pop in order and each insertChild index is one
    // past the siblings already placed; a child's whole subtree is built before its next sibling.
    std::vector<TPending> pending { { &node, parent, index } };
    while (!pending.empty()) {
        const TPending next = pending.back();
        pending.pop_back();
        auto *item = new QTreeWidgetItem;
        item->setText(0, next.Node->Caption);
        item->setIcon(0, SharedIcon(next.Node->ImageIndex));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, ViewState(next.Node->State));
        item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(next.Node)));
        if (next.Parent)
            next.Parent->insertChild(next.Index, item);
        else
            insertTopLevelItem(next.Index, item);
        m_items.insert(next.Node, item);
        if (!first)
            first = item;
        for (int i = next.Node->Count() - 1; i >= 0; --i)
            pending.push_back({ next.Node->Child(i), item, i });
    }
    return first;
}

QTreeWidgetItem *TFavCheckTree::ShowAdded(TFavNode &node)
{
    // A node directly under m_top becomes a top-level item; otherwise its parent must already have
    // an item. The item lands at the node's own index in its parent.
    QTreeWidgetItem *parentItem = node.Parent() == m_top ? nullptr : ItemOf(node.Parent());
    m_syncing = true;
    QTreeWidgetItem *item = AddItem(node, parentItem, node.IndexInParent());
    m_syncing = false;
    return item;
}

TFavNode *TFavCheckTree::NodeOf(const QTreeWidgetItem *item) const
{
    // Turns the address stored by AddItem back into the node; a null item gives null.
    return item ? reinterpret_cast<TFavNode *>(item->data(0, Qt::UserRole).value<quintptr>())
                : nullptr;
}

void TFavCheckTree::ApplyState(const TFavNode &node)
{
    if (QTreeWidgetItem *item = ItemOf(&node))
        item->setCheckState(0, ViewState(node.State));
}

void TFavCheckTree::RefreshStates(const TFavNode &node)
{
    m_syncing = true;
    ApplyState(node);
    ForEachBelow(node, [this](const TFavNode &below) { ApplyState(below); });
    // Ancestors up to but not including m_top, which has no item, take their new partial or full
    // ticks.
    for (const TFavNode *above = node.Parent(); above && above != m_top; above = above->Parent())
        ApplyState(*above);
    m_syncing = false;
}

void TFavCheckTree::SetAllChecked(bool checked)
{
    // Does nothing before ShowTree has set a top node.
    if (!m_top)
        return;
    for (int i = 0; i < m_top->Count(); ++i) {
        m_top->Child(i)->SetChecked(checked);
        RefreshStates(*m_top->Child(i));
    }
}

void TFavCheckTree::ItemChanged(QTreeWidgetItem *item, int column)
{
    if (m_syncing || column != 0)
        return;
    TFavNode *node = NodeOf(item);
    if (!node)
        return;
    // Any tick but unchecked counts as checked. When the item already agrees with the node, as
    // after a refresh, nothing goes back to the model.
    const bool checked = item->checkState(0) != Qt::Unchecked;
    if (checked == (node->State == TCheckState::Checked))
        return;
    node->SetChecked(checked);
    RefreshStates(*node);
}

bool TFavCheckTree::MoveNode(TFavNode &node, TFavNode &folder)
{
    if (!CanDropOn(node, folder))
        return false;
    QTreeWidgetItem *item = ItemOf(&node);
    QTreeWidgetItem *folderItem = ItemOf(&folder);
    if (!item || !folderItem)
        return false;
    // The old parent is read before DropOn moves the node, so its ticks can be refreshed
    // afterwards.
    const TFavNode *oldParent = node.Parent();
    if (!DropOn(node, folder))
        return false;
    m_syncing = true;
    QTreeWidgetItem *from = item->parent();
    // The item comes out with its whole subtree and becomes the folder item's first child; a
    // folder needs an item, so m_top is never a target here.
    QTreeWidgetItem *taken = from ? from->takeChild(from->indexOfChild(item))
                                  : takeTopLevelItem(indexOfTopLevelItem(item));
    folderItem->insertChild(0, taken);
    m_syncing = false;
    // The ticks the model recomputed above the old and the new place.
    if (oldParent != m_top)
        RefreshStates(*oldParent);
    RefreshStates(node);
    emit NodeMoved(&node);
    return true;
}

void TFavCheckTree::Forget(const TFavNode &node)
{
    m_items.remove(&node);
    // Removes the node and every node below it from the map before they are deleted, so no freed
    // address stays a key.
    ForEachBelow(node, [this](const TFavNode &below) { m_items.remove(&below); });
}

void TFavCheckTree::RemoveNode(TFavNode &node)
{
    QTreeWidgetItem *item = ItemOf(&node);
    TFavNode *parent = node.Parent();
    if (!parent)
        return;
    Forget(node);
    m_syncing = true;
    // Deleting the item also deletes its child items; deleting a null item does nothing.
    delete item;
    m_syncing = false;
    // The parent was read first because the node is gone after DeleteNode; its ticks are then
    // shown anew.
    DeleteNode(node);
    if (parent != m_top)
        RefreshStates(*parent);
}

TFavNode *TFavCheckTree::DropTarget(const QPoint &position) const
{
    return NodeOf(itemAt(position));
}

void TFavCheckTree::mousePressEvent(QMouseEvent *event)
{
    // Only a left press on a node can start a drag; any other press clears it.
    m_pressed = nullptr;
    if (event->button() == Qt::LeftButton) {
        m_pressAt = event->position().toPoint();
        m_pressed = NodeOf(itemAt(m_pressAt));
    }
    QTreeWidget::mousePressEvent(event);
}

void TFavCheckTree::mouseMoveEvent(QMouseEvent *event)
{
    // With DragDistance 15, moving 10 right and 6 down (Manhattan length 16) starts a drag, while
    // 10 and 4 does not.
    const bool dragging = m_editable && m_pressed && (event->buttons() & Qt::LeftButton)
        && Movable(*m_pressed)
        && (event->position().toPoint() - m_pressAt).manhattanLength() >= DragDistance;
    if (!dragging) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    m_dragged = m_pressed;
    m_pressed = nullptr;
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setData(NodeMime, QByteArray());
    drag->setMimeData(data);
    // exec runs until the drop ends, so m_dragged names the node during this tree's dropEvent; a
    // marker from another tree finds m_dragged null here and is ignored.
    drag->exec(Qt::MoveAction);
    m_dragged = nullptr;
}

void TFavCheckTree::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_editable && (event->mimeData()->hasFormat(NodeMime) || event->mimeData()->hasUrls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFavCheckTree::dragMoveEvent(QDragMoveEvent *event)
{
    // Files and URLs from outside are accepted anywhere; a node drag is accepted only over a node
    // that CanDropOn allows.
    if (event->mimeData()->hasUrls() && !event->mimeData()->hasFormat(NodeMime)) {
        event->acceptProposedAction();
        return;
    }
    TFavNode *target = DropTarget(event->position().toPoint());
    if (m_dragged && target && CanDropOn(*m_dragged, *target))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFavCheckTree::dropEvent(QDropEvent *event)
{
    if (!m_editable) {
        event->ignore();
        return;
    }
    const QMimeData *data = event->mimeData();
    if (data->hasFormat(NodeMime)) {
        TFavNode *target = DropTarget(event->position().toPoint());
        if (m_dragged && target && MoveNode(*m_dragged, *target))
            event->acceptProposedAction();
        else
            event->ignore();
        return;
    }
    if (data->hasUrls()) {
        QStringList paths;
        for (const QUrl &url : data->urls())
            paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
        event->acceptProposedAction();
        emit FilesDropped(paths);
        return;
    }
    event->ignore();
}

void TFavCheckTree::keyPressEvent(QKeyEvent *event)
{
    if (m_editable && event->key() == Qt::Key_Delete) {
        // The tree only asks, and the owner decides whether to delete; Delete is consumed even
        // when there is no current item.
        if (TFavNode *node = NodeOf(currentItem()))
            emit DeleteRequested(node);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace pintaro
