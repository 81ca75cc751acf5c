/*
 * Shows, in a modal read-only table, how the chosen links will be grouped. Fill puts each group's
 * name in column 0 and that group's link names in columns 1 to 4, with each link's URL as its
 * tooltip, and opens a further row after every fourth link. Fill consumes the links it places from
 * the items it is given, so what stays there belongs to no listed group. FitColumns keeps column 0
 * at a fixed width and shares the rest among the link columns, both on construction and on every
 * resize.
 */
#include "favorites/U_WWWPreview.h"

#include "favorites/FavoritesTexts.h"
#include "favorites/UploadTree.h"
#include "foundation/StanzaText.h"
#include "session/U_Texts.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

namespace {

    constexpr int LinkColumns = 4;
    constexpr int GroupColumnWidth = 100;
    constexpr int RowHeight = 21;

} // namespace

Tfrm_WWWPreview::Tfrm_WWWPreview(QWidget *parent)
    : QDialog(parent)
{
    setFont(WindowFont());
    setWindowTitle(Caption(favtext::PreviewCaption));
    setModal(true);
    resize(640, 420);
    auto *layout = new QVBoxLayout(this);
    Grid = new QTableWidget(0, LinkColumns + 1, this);
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(RowHeight);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionMode(QAbstractItemView::NoSelection);
    Grid->setFocusPolicy(Qt::NoFocus);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(Grid, 1);
    auto *buttons = new QHBoxLayout;
    btn_Close = new QPushButton(Caption(favtext::Close), this);
    btn_Close->setObjectName(QStringLiteral("BitBtn1"));
    buttons->addStretch(1);
    buttons->addWidget(btn_Close);
    layout->addLayout(buttons);
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::accept);
    FitColumns();
}

void Tfrm_WWWPreview::FitColumns()
{
    Grid->setColumnWidth(0, GroupColumnWidth);
    // The link columns share what is left after 130 pixels for the group column and margins, and
    // never go below 40 each: at the initial width of 640, (640 - 130) / 4 = 127.
    const int width = std::max(40, (this->width() - 130) / LinkColumns);
    for (int column = 1; column <= LinkColumns; ++column)
        Grid->setColumnWidth(column, width);
}

void Tfrm_WWWPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FitColumns();
}

void Tfrm_WWWPreview::Fill(const TGroupList &groups, TUploadItems &items)
{
    Grid->setRowCount(0);
    const QBrush fixedColumn = palette().button();
    for (int g = 0; g < groups.Count(); ++g) {
        const TGroup &group = *groups.At(g);
        int row = Grid->rowCount();
        Grid->insertRow(row);
        auto *name = new QTableWidgetItem(ServiceText(group.Name));
        name->setTextAlignment(Qt::AlignCenter);
        name->setBackground(fixedColumn);
        name->setToolTip(name->text());
        Grid->setItem(row, 0, name);
        int column = 1;
        // Walks backwards so that erasing index i leaves the indices still to visit unchanged; as
        // a result the links of a group appear last first.
        for (int i = items.Count() - 1; i >= 0; --i) {
            if (items.Items[size_t(i)].GroupId != group.GroupId)
                continue;
            // A fifth link of a group opens a row below, with its group cell left blank but shaded
            // like the others.
            if (column > LinkColumns) {
                Grid->insertRow(++row);
                auto *filler = new QTableWidgetItem;
                filler->setBackground(fixedColumn);
                Grid->setItem(row, 0, filler);
                column = 1;
            }
            auto *link = new QTableWidgetItem(ServiceText(items.Items[size_t(i)].Name));
            link->setToolTip(ServiceText(items.Items[size_t(i)].Url));
            Grid->setItem(row, column++, link);
            items.Items.erase(items.Items.begin() + i);
        }
    }
}

} // namespace pintaro
