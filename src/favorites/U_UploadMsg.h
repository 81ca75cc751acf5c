#pragma once

// The advice shown before an upload to the navigation sites when the
// account already holds more than 300 of them: collect the links as
// bookmarks instead (Yes) or upload to the navigation sites all the same
// (No).

#include <QtWidgets/QDialog>

class QLabel;
class QPushButton;

namespace pintaro {

class Tfrm_UploadMsg : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_UploadMsg(QWidget *parent = nullptr);

    QLabel *lbl_Info = nullptr;
    QPushButton *btn_Yes = nullptr, *btn_No = nullptr;
};

} // namespace pintaro
