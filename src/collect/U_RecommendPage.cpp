/*
 * Builds a form with name, address and comment fields above the group grid supplied by
 * TGroupGridPage. Choosing a grid cell calls SaveFromGrid, which checks the fields, builds a
 * recommendation for that cell's group, passes it to the actions and closes the page. If the
 * actions later report that the item already exists, the page asks to be reopened with the typed
 * values, which Refill puts back. The caption labels are created by name in the constructor and
 * looked up by the same names in SetCaptions, so the names must match.
 */
#include "collect/U_RecommendPage.h"

#include "collect/CollectActions.h"
#include "collect/CollectChecks.h"
#include "collect/CollectTexts.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTableWidget>

namespace pintaro {

using namespace Qt::StringLiterals;
namespace ct = collecttext;

TRecommendPage::TRecommendPage(TAppContext &context, TCollectActions &actions, QWidget *parent)
    : TGroupGridPage(context, actions, parent)
{
    auto *form = new QGridLayout(this);
    form->setContentsMargins(6, 6, 6, 6);
    Edt_Up_Name = new QLineEdit(this);
    Edt_Up_Url = new QLineEdit(this);
    Mmo_Up_Comment = new QPlainTextEdit(this);
    Mmo_Up_Comment->setMaximumHeight(70);
    Mmo_Up_Comment->setTabChangesFocus(true);
    chk_SendMsgToMe = new QCheckBox(this);
    // The notify box starts checked, and Clear does not reset it, so it keeps the user's last
    // choice.
    chk_SendMsgToMe->setChecked(true);
    // Each label's object name is the row name plus "Caption", for example "upName" becomes
    // "upNameCaption", which SetCaptions finds with findChild.
    const struct
    {
        int Row;
        QWidget *Field;
        const char *Name;
    } rows[] = { { 0, Edt_Up_Name, "upName" }, { 1, Edt_Up_Url, "upUrl" },
        { 2, Mmo_Up_Comment, "upComment" } };
    for (const auto &r : rows) {
        auto *label = Caption(QString::fromLatin1(r.Name) + u"Caption"_s);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        form->addWidget(label, r.Row, 0);
        form->addWidget(r.Field, r.Row, 1);
    }
    form->addWidget(chk_SendMsgToMe, 3, 1);
    lbl_GridCaption = Caption(u"Label16"_s);
    form->addWidget(lbl_GridCaption, 4, 0, 1, 2);
    grid_Up = BuildGrid();
    form->addWidget(grid_Up, 5, 0, 1, 2);
    // The grid row takes the spare height and the field column takes the spare width.
    form->setRowStretch(5, 1);
    form->setColumnStretch(1, 1);
    // textEdited fires only for typing, not for setText, so Refill does not raise NameEdited.
    connect(Edt_Up_Name, &QLineEdit::textEdited, this, &TRecommendPage::NameEdited);
}

void TRecommendPage::SetCaptions()
{
    // findChild would return null if these names differed from the constructor's.
    findChild<QLabel *>(u"upNameCaption"_s)->setText(Text(ct::Name));
    findChild<QLabel *>(u"upUrlCaption"_s)->setText(Text(ct::Address));
    findChild<QLabel *>(u"upCommentCaption"_s)->setText(Text(ct::Summary));
    chk_SendMsgToMe->setText(Text(ct::NotifyComments));
    lbl_GridCaption->setText(Text(ct::GridCaption));
}

void TRecommendPage::Clear()
{
    Edt_Up_Name->clear();
    Edt_Up_Url->clear();
    Mmo_Up_Comment->clear();
}

void TRecommendPage::Refill(const QStringList &fields)
{
    // value() gives an empty string past the end of the list, so a short list clears the remaining
    // fields.
    Edt_Up_Name->setText(fields.value(0));
    Edt_Up_Url->setText(fields.value(1));
    Mmo_Up_Comment->setPlainText(fields.value(2));
    Edt_Up_Name->setFocus(Qt::OtherFocusReason);
}

void TRecommendPage::SaveFromGrid(int row, int column)
{
    const TBookmarkFields fields { Edt_Up_Name->text(), Edt_Up_Url->text(),
        Mmo_Up_Comment->toPlainText() };
    // A failed check is reported and nothing is saved, before the clicked cell is even looked at.
    if (const auto failure = CheckBookmarkFields(fields, CommentLimit, SchemeRule::Any)) {
        Notice(*failure);
        return;
    }
    const QTableWidgetItem *cell = grid_Up->item(row, column);
    // Blank cells and cells without a group id are ignored without a notice.
    if (!cell || cell->text().isEmpty() || cell->data(GroupIdRole).toString().isEmpty())
        return;
    TRecommendation recommendation;
    recommendation.GroupId = cell->data(GroupIdRole).toString();
    recommendation.GroupName = cell->text();
    recommendation.Name = fields.Name;
    recommendation.Address = fields.Address;
    // The comment text travels in the field named Keywords.
    recommendation.Comment = fields.Keywords;
    recommendation.NotifyComments = chk_SendMsgToMe->isChecked();
    // The QPointer stops the emit if the page is gone when the callback runs. The typed values are
    // copied now, so later edits do not change what gets restored.
    recommendation.AlreadyExists
        = [self = QPointer<TRecommendPage>(this),
              typed = QStringList { fields.Name, fields.Address, fields.Keywords }] {
              if (self)
                  emit self->ReopenRequested(typed, true);
          };
    Actions.SaveRecommendation(recommendation);
    // The page closes without waiting for the outcome, so AlreadyExists may reopen it later.
    emit CloseRequested();
}

} // namespace pintaro
