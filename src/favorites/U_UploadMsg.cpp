/*
 * Builds the fixed-size modal advice dialog: wrapped text above Yes and No. Yes is the default
 * button and accepts, while No and the close button reject, so exec() returns Accepted only for
 * Yes or Enter.
 */
#include "favorites/U_UploadMsg.h"

#include "favorites/FavoritesTexts.h"
#include "session/U_Texts.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

Tfrm_UploadMsg::Tfrm_UploadMsg(QWidget *parent)
    : QDialog(parent)
{
    setFont(WindowFont());
    setWindowTitle(Caption(favtext::AdviceCaption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint
        | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    lbl_Info = new QLabel(Caption(favtext::AdviceText), this);
    lbl_Info->setWordWrap(true);
    // The minimum width keeps the wrapped text from shrinking to a narrow column under the fixed
    // size.
    lbl_Info->setMinimumWidth(340);
    layout->addWidget(lbl_Info);
    auto *buttons = new QHBoxLayout;
    btn_Yes = new QPushButton(Caption(favtext::AdviceYes), this);
    btn_No = new QPushButton(Caption(favtext::AdviceNo), this);
    buttons->addStretch(1);
    buttons->addWidget(btn_Yes);
    buttons->addWidget(btn_No);
    layout->addLayout(buttons);
    btn_Yes->setDefault(true);
    connect(btn_Yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_No, &QPushButton::clicked, this, &QDialog::reject);
    // SetFixedSize fixes the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace pintaro
