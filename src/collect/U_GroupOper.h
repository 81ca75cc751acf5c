#pragma once

// The small modal dialog that asks for the names of new groups, one or
// several separated by commas or semicolons.

#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pintaro {

class TGroupList;

class Tfrm_GroupOper : public QDialog
{
    Q_OBJECT
public:
    Tfrm_GroupOper(
        int groupKind, const TGroupList &groups, int languageType, QWidget *parent = nullptr);

    const int GroupKind;
    QLabel *lbl_GroupName = nullptr, *lbl_SplitHint = nullptr, *lbl_Example = nullptr;
    QLineEdit *edt_GroupName = nullptr;
    QPushButton *btn_OK = nullptr, *btn_Cancel = nullptr;

    void btn_OKClick();

private:
    const TGroupList &m_groups;
    int m_language;
};

} // namespace pintaro
