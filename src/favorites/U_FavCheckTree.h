#pragma once

// The check tree of both favorites windows: a view of a TFavNode tree, which
// stays the model. A tick goes to the node (SetChecked ticks everything
// below and shows the nodes above as partly ticked) and the view follows.
// The upload window also lets the user drag nodes onto folders, delete them
// and drop bookmark files from the file manager.

#include "favorites/FavTree.h"

#include <QtCore/QHash>
#include <QtCore/QPoint>
#include <QtWidgets/QTreeWidget>

namespace pintaro {

class TFavCheckTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TFavCheckTree(QWidget *parent = nullptr);

    // Shows the tree below top, replacing what was shown.
    void ShowTree(TFavNode &top);
    // Shows node (added to the model under a shown parent or the top) and
    // everything below it.
    QTreeWidgetItem *ShowAdded(TFavNode &node);
    // Ticks or unticks every node.
    void SetAllChecked(bool checked);
    // The view of one node's tick, and of everything above and below it.
    void RefreshStates(const TFavNode &node);

    TFavNode *NodeOf(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *ItemOf(const TFavNode *node) const { return m_items.value(node); }
    TFavNode *Top() const { return m_top; }

    // Moves node to be folder's first child when the rule allows it.
    bool MoveNode(TFavNode &node, TFavNode &folder);
    // Deletes node with everything below it, in the model and the view.
    void RemoveNode(TFavNode &node);

    // Nodes may be dragged onto folders; files from outside may be dropped.
    void SetEditable(bool editable);

    // The icon of an image index of the windows' image list.
    static QIcon ImageIcon(int imageIndex);
    // The same, made once per tree: every row shares it (the style makes a
    // new set of pictures on each call, 64 KB a row).
    QIcon SharedIcon(int imageIndex);

signals:
    void NodeMoved(TFavNode *node);
    void FilesDropped(const QStringList &paths);
    void DeleteRequested(TFavNode *node);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTreeWidgetItem *AddItem(TFavNode &node, QTreeWidgetItem *parent, int index);
    void Forget(const TFavNode &node);
    void ItemChanged(QTreeWidgetItem *item, int column);
    void ApplyState(const TFavNode &node);
    TFavNode *DropTarget(const QPoint &position) const;

    TFavNode *m_top = nullptr;
    QHash<const TFavNode *, QTreeWidgetItem *> m_items;
    QHash<int, QIcon> m_icons;
    bool m_syncing = false;
    bool m_editable = false;
    QPoint m_pressAt;
    TFavNode *m_pressed = nullptr;
    TFavNode *m_dragged = nullptr;
};

} // namespace pintaro
