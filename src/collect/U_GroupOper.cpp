/*
 * Asks for the names of new groups in a small always-on-top dialog and accepts only once
 * CheckNewGroupNames passes them against the existing groups. A failed check keeps the dialog
 * open, shows the notice and, when the failure says so, empties the field. GroupKind is only
 * stored here.
 */
#include "collect/U_GroupOper.h"

#include "collect/CollectChecks.h"
#include "collect/CollectTexts.h"
#include "session/U_Texts.h"
#include "session/UiServices.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace pintaro {

namespace ct = collecttext;

// The group list is held by reference, so it must outlive the dialog.
Tfrm_GroupOper::Tfrm_GroupOper(
    int groupKind, const TGroupList &groups, int languageType, QWidget *parent)
    : QDialog(parent)
    , GroupKind(groupKind)
    , m_groups(groups)
    , m_language(languageType)
{
    setFont(WindowFont());
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(ct::GroupCaption.For(languageType));
    auto *grid = new QGridLayout(this);
    lbl_GroupName = new QLabel(ct::GroupName.For(languageType), this);
    edt_GroupName = new QLineEdit(this);
    lbl_SplitHint = new QLabel(ct::GroupSplitHint.For(languageType), this);
    lbl_Example = new QLabel(ct::GroupExample.For(languageType), this);
    lbl_GroupName->setObjectName(QStringLiteral("Label1"));
    lbl_SplitHint->setObjectName(QStringLiteral("Label2"));
    lbl_Example->setObjectName(QStringLiteral("Label3"));
    lbl_SplitHint->setWordWrap(true);
    btn_OK = new QPushButton(ct::GroupCreate.For(languageType), this);
    btn_Cancel = new QPushButton(ct::Cancel.For(languageType), this);
    grid->addWidget(lbl_GroupName, 0, 0);
    grid->addWidget(edt_GroupName, 0, 1);
    grid->addWidget(lbl_SplitHint, 1, 0, 1, 2);
    grid->addWidget(lbl_Example, 2, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    setMinimumWidth(272);
    btn_OK->setDefault(true);
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_GroupOper::btn_OKClick);
    // Enter in the field presses the default button; a returnPressed
    // connection besides would run the checks a second time.
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    edt_GroupName->setFocus();
}

void Tfrm_GroupOper::btn_OKClick()
{
    // An empty result means the names pass; otherwise it carries the notice to show and whether
    // the field should be cleared.
    const auto failure = CheckNewGroupNames(edt_GroupName->text(), m_groups, m_language);
    if (!failure) {
        accept();
        return;
    }
    Ui().ShowNotice(failure->Notice);
    if (failure->ClearField)
        edt_GroupName->clear();
    // The focus goes back to the field so the user can correct the names at once.
    edt_GroupName->setFocus();
}

} // namespace pintaro
