#pragma once

// The page that recommends a page to the readers of one of the account's
// news groups, with a comment.

#include "collect/U_GroupGridPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace pintaro {

class TRecommendPage : public TGroupGridPage
{
    Q_OBJECT
public:
    TRecommendPage(TAppContext &context, TCollectActions &actions, QWidget *parent);

    QLineEdit *Edt_Up_Name = nullptr, *Edt_Up_Url = nullptr;
    QPlainTextEdit *Mmo_Up_Comment = nullptr;
    QCheckBox *chk_SendMsgToMe = nullptr;
    QLabel *lbl_GridCaption = nullptr; // "Label16"
    QTableWidget *grid_Up = nullptr;

    void SetCaptions() override;
    void SaveFromGrid(int row, int column) override;
    // Empty, for the next time the dialog opens.
    void Clear();
    // What was typed when saving: name, address, comment.
    void Refill(const QStringList &fields);

signals:
    // The user typed in the name.
    void NameEdited();

protected:
    QTableWidget *GroupGrid() const override { return grid_Up; }
    QLineEdit *NameField() const override { return Edt_Up_Name; }
    QLineEdit *AddressField() const override { return Edt_Up_Url; }
};

} // namespace pintaro
