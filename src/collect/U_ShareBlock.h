#pragma once

// A page's recipients field with its friend list: the field takes the
// ticked friends, the list opens under it on "共享".

#include <QtWidgets/QWidget>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace pintaro {

class TAppContext;

class TShareBlock : public QWidget
{
public:
    TShareBlock(TAppContext &context, bool withCopyOnly, QWidget *parent);

    QPushButton *Toggle = nullptr; // "共享"
    QLineEdit *SendTo = nullptr;
    QWidget *Panel = nullptr;
    QTreeWidget *Tree = nullptr;
    QPushButton *CopyOnly = nullptr; // "只抄送不保存"; none on some pages

    void SetCaptions();
    // The list rebuilt from the roster each time it opens.
    void SetFriendListShown(bool shown);
    void RebuildFriendTree();
    // Closed, nobody ticked.
    void StartOver();

private:
    void UpdateRecipients();

    TAppContext &m_context;
};

} // namespace pintaro
