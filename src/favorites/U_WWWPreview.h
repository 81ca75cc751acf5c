#pragma once

// How the chosen links will be grouped as navigation sites: each group's
// name in the first column, the names of its links four to a row beside it.

#include <QtWidgets/QDialog>

class QPushButton;
class QTableWidget;

namespace pintaro {

class TGroupList;
class TUploadItems;

class Tfrm_WWWPreview : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_WWWPreview(QWidget *parent = nullptr);

    QTableWidget *Grid = nullptr;
    QPushButton *btn_Close = nullptr;

    // One row per group (more when it holds more than four links); the
    // links are taken from items, last first, and removed from it.
    void Fill(const TGroupList &groups, TUploadItems &items);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void FitColumns();
};

} // namespace pintaro
