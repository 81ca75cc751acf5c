/*
 * Lays out the bookmark form: the privacy choice, the name, address and keyword fields, the share
 * block, and a grid of groups under a caption with an add-group link. The brief flag picks the
 * item kind, the group list and the ready flag used throughout. SaveFromGrid saves into the group
 * of the given grid cell, and copy-only sends to the recipients without saving. Both emit
 * CloseRequested. When the item already exists, ReopenRequested carries the typed values back so
 * that Refill can restore them.
 */
#include "collect/U_BookmarkPage.h"

#include "collect/CollectActions.h"
#include "collect/CollectChecks.h"
#include "collect/CollectTexts.h"
#include "collect/ItemKind.h"
#include "collect/SiteInfo.h"
#include "collect/U_CollectWidgets.h"
#include "collect/U_GroupOper.h"
#include "collect/U_ShareBlock.h"
#include "session/AppContext.h"
#include "session/UiServices.h"

#include <QtCore/QPointer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

namespace pintaro {

using namespace Qt::StringLiterals;
namespace ct = collecttext;

TBookmarkPage::TBookmarkPage(
    TAppContext &context, TCollectActions &actions, bool brief, QWidget *parent)
    : TGroupGridPage(context, actions, parent)
    , m_brief(brief)
{
    auto *form = new QGridLayout(this);
    form->setContentsMargins(6, 6, 6, 6);
    form->setVerticalSpacing(4);
    BuildFields(form);
    Share = new TShareBlock(context, true, this);
    form->addWidget(Share, 4, 1);
    auto *gridHead = new QHBoxLayout;
    GridCaption = Caption(QString());
    AddGroup = new TLinkLabel(this);
    AddGroup->OnClick = [this] { AddGroupClick(); };
    gridHead->addWidget(GridCaption);
    gridHead->addStretch(1);
    gridHead->addWidget(AddGroup);
    form->addLayout(gridHead, 5, 0, 1, 2);
    Grid = BuildGrid();
    form->addWidget(Grid, 6, 0, 1, 2);
    // The share block's row takes more of the spare height than the group grid, three parts to
    // two.
    form->setRowStretch(4, 3);
    form->setRowStretch(6, 2);
    form->setColumnStretch(1, 1);

    connect(Share->CopyOnly, &QPushButton::clicked, this, &TBookmarkPage::CopyOnlyClick);
    connect(Name, &QLineEdit::textEdited, this,
        [](const QString &text) { SiteInfo().Title = text.trimmed(); });
    SetTabOrder();
}

void TBookmarkPage::BuildFields(QGridLayout *form)
{
    Pub = new QRadioButton(this);
    Pri = new QRadioButton(this);
    Pub->setChecked(true);
    auto *privacy = new QHBoxLayout;
    privacy->addWidget(Pub);
    privacy->addWidget(Pri);
    privacy->addStretch(1);
    form->addLayout(privacy, 0, 1);
    Name = new QLineEdit(this);
    Url = new QLineEdit(this);
    Tag = new QLineEdit(this);
    const struct
    {
        int Row;
        QWidget *Field;
    } rows[] = { { 1, Name }, { 2, Url }, { 3, Tag } };
    for (const auto &r : rows) {
        // SetCaptions finds these labels by the names built here, caption1 to caption3, so the row
        // numbers here and there must agree.
        auto *label = Caption(u"caption%1"_s.arg(r.Row));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form->addWidget(label, r.Row, 0);
        form->addWidget(r.Field, r.Row, 1);
    }
}

void TBookmarkPage::SetTabOrder()
{
    // From the name down the page to the groups, then the privacy choice;
    // the hidden friend list is passed over until it is shown.
    const QList<QWidget *> chain { Name, Url, Tag, Share->SendTo, Share->Toggle, Share->Tree,
        Share->CopyOnly, AddGroup, Grid, Pub, Pri };
    // Links each widget to the next one; the eleven widgets make ten links.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void TBookmarkPage::SetCaptions()
{
    Pub->setText(Text(ct::Public));
    Pri->setText(Text(ct::Private));
    findChild<QLabel *>(u"caption1"_s)->setText(Text(ct::Name));
    findChild<QLabel *>(u"caption2"_s)->setText(Text(ct::Address));
    findChild<QLabel *>(u"caption3"_s)->setText(Text(ct::Keywords).trimmed());
    Tag->setPlaceholderText(Text(ct::KeywordPlaceholder));
    GridCaption->setText(Text(ct::GridCaption));
    AddGroup->setText(Text(ct::AddGroupLink));
    Share->SetCaptions();
}

void TBookmarkPage::Entered(bool friendsShown)
{
    // The first cell is made current before the base class's own entry handling runs.
    Grid->setCurrentCell(0, 0);
    TGroupGridPage::Entered(friendsShown);
}

void TBookmarkPage::Clear()
{
    Name->clear();
    Url->clear();
    Tag->clear();
    Share->SendTo->clear();
    Pub->setChecked(true);
}

void TBookmarkPage::Refill(const QStringList &fields, bool isPublic)
{
    // Missing fields come back empty from value(), so a short list still fills the form.
    Name->setText(fields.value(0));
    Url->setText(fields.value(1));
    Tag->setText(fields.value(2));
    Share->SendTo->setText(fields.value(3));
    (isPublic ? Pub : Pri)->setChecked(true);
    Name->setFocus(Qt::OtherFocusReason);
}

void TBookmarkPage::SaveFromGrid(int row, int column)
{
    const TBookmarkFields fields { Name->text(), Url->text(), Tag->text() };
    // Checked with SchemeRule::Required here and Any in copy-only, so saving is the stricter of
    // the two.
    if (const auto failure = CheckBookmarkFields(fields, KeywordLimit, SchemeRule::Required)) {
        Notice(*failure);
        return;
    }
    Tag->setText(KeywordsWithoutPlaceholder(Tag->text()));
    const QTableWidgetItem *cell = Grid->item(row, column);
    // A cell without text or without a group id is not a group, so nothing is saved.
    if (!cell || cell->text().isEmpty() || cell->data(GroupIdRole).toString().isEmpty())
        return;
    if (!RecipientsAccepted(Share->SendTo->text()))
        return;
    TItemSave save;
    save.Kind = m_brief ? ItemBrief : ItemWww;
    save.GroupId = cell->data(GroupIdRole).toString();
    save.GroupName = cell->text();
    // In the brief list, the unclassified group is sent with an empty name.
    if (m_brief && save.GroupName == Text(UnclassifiedGroupName))
        save.GroupName.clear();
    save.Name = Name->text();
    save.Address = Url->text();
    save.Keywords = Tag->text();
    save.Public = Pub->isChecked();
    save.Recipients = Share->SendTo->text();
    // Captures copies of the typed values and a guarded pointer, so the callback emits
    // ReopenRequested only if the page still exists when it runs.
    save.AlreadyExists
        = [self = QPointer<TBookmarkPage>(this),
              typed = QStringList { save.Name, save.Address, save.Keywords, save.Recipients },
              isPublic = save.Public] {
              if (self)
                  emit self->ReopenRequested(typed, isPublic);
          };
    Actions.SaveItem(save);
    // The close is requested as soon as SaveItem returns.
    emit CloseRequested();
}

void TBookmarkPage::CopyOnlyClick()
{
    const TBookmarkFields fields { Name->text(), Url->text(), Tag->text() };
    if (const auto failure = CheckBookmarkFields(fields, KeywordLimit, SchemeRule::Any)) {
        Notice(*failure);
        return;
    }
    // Copy-only has no other target, so an empty recipient list stops it with a notice.
    if (Share->SendTo->text().trimmed().isEmpty()) {
        Notice(ct::NoRecipient);
        return;
    }
    if (!RecipientsAccepted(Share->SendTo->text()))
        return;
    Tag->setText(KeywordsWithoutPlaceholder(Tag->text()));
    Actions.CopyItemOnly(
        m_brief ? ItemBrief : ItemWww, Name->text(), Url->text(), Share->SendTo->text());
    emit CloseRequested();
}

void TBookmarkPage::AddGroupClick()
{
    // Without a session there are no groups to add to.
    if (!Context.Session)
        return;
    const bool ready
        = m_brief ? Context.Session->Services.BriefReady : Context.Session->Services.WwwReady;
    // Until the group service of this kind is ready, only a notice is shown.
    if (!ready) {
        Ui().ShowNotice(Text(InitializingText));
        return;
    }
    TGroupList &list = m_brief ? Context.Session->Brief : Context.Session->Www;
    const int kind = m_brief ? GroupKindBrief : GroupKindWww;
    Tfrm_GroupOper dialog(kind, list, Context.Language.Type, window());
    // Only an accepted dialog adds a group to this page's list, named from the dialog's name
    // field.
    if (dialog.exec() == QDialog::Accepted)
        Actions.AddGroups(kind, dialog.edt_GroupName->text(), list);
}

} // namespace pintaro
