#pragma once

// A page that saves into one of the account's groups: the groups stand in
// a grid, and a click on one (or Enter or Space on the current one) saves
// the page's fields into it.

#include "collect/U_CollectPage.h"

class QLineEdit;
class QTableWidget;

namespace pintaro {

class TGroupList;

class TGroupGridPage : public TCollectPage
{
    Q_OBJECT
public:
    using TCollectPage::TCollectPage;

    // The group's id travels in its cell.
    static constexpr int GroupIdRole = Qt::UserRole + 1;

    void FillGrid(const TGroupList &groups);
    // The page the user is on in the browser (or the item received).
    void ShowFound(const QString &title, const QString &address);
    // On the first group when the page holds a name and an address, else
    // on the name.
    void FocusFirstField() override;
    // Into the current group, else the first.
    void SaveFromKeyboard() override;
    // The save of a click on the group in that cell; nothing for an empty
    // cell.
    virtual void SaveFromGrid(int row, int column) = 0;

protected:
    virtual QTableWidget *GroupGrid() const = 0;
    virtual QLineEdit *NameField() const = 0;
    virtual QLineEdit *AddressField() const = 0;
    QTableWidget *BuildGrid();
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace pintaro
