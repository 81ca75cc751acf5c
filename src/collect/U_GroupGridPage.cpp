/*
 * Builds and drives the grid of groups that a page saves into. BuildGrid makes a table of four
 * columns with hidden headers that follows the mouse. FillGrid lays the groups out row by row, and
 * each cell carries its group's id under GroupIdRole. A click, or Enter or Space on the current
 * cell, goes to the subclass's SaveFromGrid. The key filter hands printable keys typed on the grid
 * over to the name field, so typing never gets lost among the groups.
 */
#include "collect/U_GroupGridPage.h"

#include "session/Group.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    constexpr int GridColumns = 4; // group names; their ids travel in the cells

} // namespace

QTableWidget *TGroupGridPage::BuildGrid()
{
    auto *grid = new QTableWidget(1, GridColumns, this);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // Stretch makes the four columns share the grid's width equally, and no horizontal scroll bar
    // is needed.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setShowGrid(false);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setMouseTracking(true);
    grid->setCursor(Qt::PointingHandCursor);
    grid->setMinimumHeight(80);
    grid->setStyleSheet(u"QTableWidget { background: white; color: #003366; }"
                        " QTableWidget::item:selected { background: #6699CC; color: white; }"
                        " QTableWidget:focus { border: 1px solid #0066CC; }"
                        " QTableWidget::item:focus { border: 1px dotted #003366; }"_s);
    // Tab leaves the grid for the next control; the arrows move between
    // groups, Enter or Space saves into the current one (eventFilter).
    grid->setTabKeyNavigation(false);
    grid->setFocusPolicy(Qt::StrongFocus);
    grid->installEventFilter(this);
    // Hovering makes the cell under the pointer current, so the highlight follows the mouse and a
    // later Enter saves into the hovered group.
    connect(grid, &QTableWidget::cellEntered, grid,
        [grid](int row, int column) { grid->setCurrentCell(row, column); });
    connect(grid, &QTableWidget::cellClicked, this,
        [this](int row, int column) { SaveFromGrid(row, column); });
    return grid;
}

void TGroupGridPage::FillGrid(const TGroupList &groups)
{
    QTableWidget *grid = GroupGrid();
    // clearContents deletes the old items but keeps the rows, so the count is cut back to one; an
    // empty list leaves a single empty row.
    grid->clearContents();
    grid->setRowCount(1);
    for (int k = 0; k < groups.Count(); ++k) {
        const TGroup &group = *groups.At(k);
        // A row is added only when k crosses into it: with 9 groups, k = 4 and k = 8 each add one,
        // giving three rows.
        if (k / GridColumns >= grid->rowCount())
            grid->setRowCount(grid->rowCount() + 1);
        auto *cell = new QTableWidgetItem(group.DisplayName());
        cell->setData(GroupIdRole, group.GroupId);
        grid->setItem(k / GridColumns, k % GridColumns, cell);
    }
}

void TGroupGridPage::ShowFound(const QString &title, const QString &address)
{
    NameField()->setText(title);
    AddressField()->setText(address);
}

void TGroupGridPage::FocusFirstField()
{
    QTableWidget *grid = GroupGrid();
    // item(0, 0) is null when there are no groups, so the focus then falls to the name even if
    // both fields are filled.
    const bool detected = !NameField()->text().trimmed().isEmpty()
        && !AddressField()->text().trimmed().isEmpty() && grid->item(0, 0);
    if (detected) {
        grid->setCurrentCell(0, 0);
        grid->setFocus(Qt::OtherFocusReason);
    } else {
        NameField()->setFocus(Qt::OtherFocusReason);
    }
}

void TGroupGridPage::SaveFromKeyboard()
{
    const QTableWidget *grid = GroupGrid();
    // With no current cell the save is aimed at the first cell.
    if (grid->currentItem())
        SaveFromGrid(grid->currentRow(), grid->currentColumn());
    else
        SaveFromGrid(0, 0);
}

bool TGroupGridPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return TCollectPage::eventFilter(watched, event);
    QTableWidget *grid = GroupGrid();
    if (watched != grid)
        return TCollectPage::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Shift still counts as plain, so capitals go to the name; keys held with Ctrl, Alt or Meta
    // are left to the base class filter.
    const bool plain
        = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!plain)
            break;
        if (grid->currentItem())
            SaveFromGrid(grid->currentRow(), grid->currentColumn());
        // The key is consumed even without a current cell, so Enter on an empty grid does nothing.
        return true;
    default:
        // Letters typed while a group has the focus are the user's text,
        // not a search among the groups: they go on into the name.
        if (plain && !key->text().isEmpty() && key->text().at(0).isPrint()) {
            QLineEdit *name = NameField();
            name->setFocus(Qt::OtherFocusReason);
            // The cursor goes to the end of the name without selecting, so the letter is appended
            // rather than replacing text.
            name->end(false);
            // A copy of the key, with its text, modifiers and repeat count, is delivered at once
            // to the name field; returning true keeps the grid from also handling it.
            QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), key->text(),
                key->isAutoRepeat(), ushort(key->count()));
            QApplication::sendEvent(name, &typed);
            return true;
        }
        break;
    }
    return TCollectPage::eventFilter(watched, event);
}

} // namespace pintaro
