/*
 * Pairs a recipients line edit with a friend tree in a panel that can be shown or hidden. Ticking
 * friends in the tree rewrites the line edit through UpdateRecipients. The tree is rebuilt from
 * the session's roster each time it is shown, so ticks do not survive a reopen. Groups are
 * auto-tristate parents, and only their child items are read as recipients. Signal blockers around
 * the rebuild and StartOver keep itemChanged from rewriting the field during those bulk changes.
 */
#include "collect/U_ShareBlock.h"

#include "collect/CollectTexts.h"
#include "collect/FriendTree.h"
#include "session/AppContext.h"
#include "session/Roster.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // Each item carries a jid, with "0" on groups. FriendRole is set only on friend items.
    constexpr int JidRole = Qt::UserRole + 2;
    constexpr int FriendRole = Qt::UserRole + 3;

} // namespace

TShareBlock::TShareBlock(TAppContext &context, bool withCopyOnly, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    SendTo = new QLineEdit(this);
    Toggle = new QPushButton(this);
    row->addWidget(SendTo, 1);
    row->addWidget(Toggle);
    column->addLayout(row);
    Panel = new QWidget(this);
    auto *panelRow = new QHBoxLayout(Panel);
    panelRow->setContentsMargins(0, 0, 0, 0);
    Tree = new QTreeWidget(Panel);
    Tree->setHeaderHidden(true);
    Tree->setMinimumHeight(120);
    panelRow->addWidget(Tree, 1);
    // Without this option CopyOnly stays null, which SetCaptions checks for.
    if (withCopyOnly) {
        CopyOnly = new QPushButton(Panel);
        panelRow->addWidget(CopyOnly, 0, Qt::AlignBottom);
    }
    Panel->hide();
    column->addWidget(Panel, 1);
    // Any item change, including a check-state change, recomputes the whole recipients text.
    connect(Tree, &QTreeWidget::itemChanged, this, [this] { UpdateRecipients(); });
}

void TShareBlock::SetCaptions()
{
    Toggle->setText(m_context.Text(collecttext::Share));
    if (CopyOnly)
        CopyOnly->setText(m_context.Text(collecttext::CopyOnly));
}

void TShareBlock::RebuildFriendTree()
{
    const QSignalBlocker quiet(Tree);
    Tree->clear();
    // Without a session the tree stays empty.
    if (!m_context.Session)
        return;
    const TSessionCore &session = *m_context.Session;
    for (const TFriendGroupNode &group :
        BuildFriendTree(session.RosterGroups, session.Roster, m_context.Language.Type)) {
        auto *top = new QTreeWidgetItem(Tree, { group.Caption });
        top->setData(0, JidRole, u"0"_s);
        // Auto-tristate makes ticking a group tick all its friends, and shows the group as partly
        // checked when only some are ticked.
        top->setFlags(top->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        top->setCheckState(0, Qt::Unchecked);
        for (const TFriendNode &f : group.Friends) {
            auto *child = new QTreeWidgetItem(top, { f.Caption });
            child->setData(0, JidRole, f.Jid);
            child->setData(0, FriendRole, 1);
            child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
            child->setCheckState(0, Qt::Unchecked);
        }
        top->setExpanded(true);
    }
}

void TShareBlock::SetFriendListShown(bool shown)
{
    // The tree is rebuilt only when shown; hiding keeps it as it was.
    if (shown)
        RebuildFriendTree();
    Panel->setVisible(shown);
}

void TShareBlock::StartOver()
{
    Panel->hide();
    const QSignalBlocker quiet(Tree);
    for (int g = 0; g < Tree->topLevelItemCount(); ++g)
        Tree->topLevelItem(g)->setCheckState(0, Qt::Unchecked);
}

void TShareBlock::UpdateRecipients()
{
    std::vector<TTickedFriend> friends;
    // Every friend is collected in tree order with its jid and ticked flag, including unticked
    // ones, before RecipientsText turns the list into text.
    for (int g = 0; g < Tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem *top = Tree->topLevelItem(g);
        for (int c = 0; c < top->childCount(); ++c)
            friends.push_back({ top->child(c)->data(0, JidRole).toString(),
                top->child(c)->checkState(0) == Qt::Checked });
    }
    SendTo->setText(RecipientsText(friends));
}

} // namespace pintaro
