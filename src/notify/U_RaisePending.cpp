/*
 * Lists the user's own reminders that fell due and lets the user complete or discard them. Receive
 * reads a due reminder from a stanza and inserts a TFrame_RaisePending row holding its body and
 * event id. The rows are the only state: Rows finds them as children and RowTotal counts them, so
 * deleting a row is all it takes to drop it. OK sends one completion per checked row and deletes
 * those rows; Cancel deletes them all without telling the service. Each path ends in RowsChanged,
 * so the base window hides under WhenEmpty::HideAfterRemoval once none is left.
 */
#include "notify/U_RaisePending.h"

#include "collect/Pending.h"
#include "notify/NotifyTexts.h"
#include "notify/ReceivedRows.h"
#include "notify/ReceivedStanzas.h"
#include "notify/U_NotifyCommon.h"
#include "session/AppContext.h"
#include "session/UiServices.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace pintaro {

using namespace Qt::StringLiterals;

TFrame_RaisePending::TFrame_RaisePending(
    const QString &name, const QString &body, const QString &eventId, QWidget *parent)
    : QWidget(parent)
    , EventId(eventId)
{
    setObjectName(name);
    setAutoFillBackground(true);
    chk_Done = new QCheckBox;
    chk_Done->setObjectName(u"CheckBox"_s);
    // The body is cut to MaxLabelShown characters. Word wrap lets a long body make its row taller,
    // and the text can be selected but not edited.
    lbl_Body = new QLabel(ShownPart(body, MaxLabelShown));
    lbl_Body->setObjectName(u"Memo"_s);
    lbl_Body->setWordWrap(true);
    lbl_Body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont memoFont = lbl_Body->font();
    memoFont.setPixelSize(15);
    lbl_Body->setFont(memoFont);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 10, 8, 4);
    layout->addWidget(chk_Done, 0, Qt::AlignVCenter);
    layout->addWidget(lbl_Body, 1);
}

bool TFrame_RaisePending::Selected() const
{
    // The check box is the only selection state; OK reads it through this method.
    return chk_Done->isChecked();
}

Tfrm_RaisePending::Tfrm_RaisePending(TAppContext &context)
    : TNotifyListWindow(context,
        { u"frm_RaisePending"_s, { 462, 301 }, true, 35, nullptr, &DueSuffixText,
            WhenEmpty::HideAfterRemoval })
{
    btn_OK = new QPushButton;
    btn_Cancel = new QPushButton;
    for (QPushButton *button : { btn_OK, btn_Cancel })
        button->setMinimumSize(75, 25);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->addStretch(1);
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    // The buttons go into the window's own layout, after what the base class put there.
    WindowLayout()->addLayout(buttons);
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_RaisePending::btn_OKClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_RaisePending::btn_CancelClick);
}

void Tfrm_RaisePending::showEvent(QShowEvent *event)
{
    // The button texts are set on every show rather than in the constructor, so they follow the
    // current language.
    setWindowTitle(m_context.Text(BookmarksCaption));
    btn_OK->setText(m_context.Text(DueCompleteText));
    btn_Cancel->setText(m_context.Text(DueCancelText));
    TNotifyListWindow::showEvent(event);
}

QList<TFrame_RaisePending *> Tfrm_RaisePending::Rows() const
{
    // findChildren searches at every depth, so rows count wherever the list container holds them.
    return findChildren<TFrame_RaisePending *>();
}

void Tfrm_RaisePending::Receive(const TStanza &stanza)
{
    const std::optional<TDueReminder> due = ReadDueReminder(stanza);
    if (!due)
        return;
    // Names only grow, so a new row never shares a name with an older one.
    const QString name = u"Frame_RaisePending"_s + QString::number(++m_counter);
    InsertRow(new TFrame_RaisePending(name, due->Body, due->EventId));
    RowsChanged();
}

void Tfrm_RaisePending::btn_OKClick()
{
    QList<TFrame_RaisePending *> selected;
    for (TFrame_RaisePending *row : Rows())
        if (row->Selected())
            selected << row;
    // Nothing is sent when nothing is checked; the notice explains why the click did nothing.
    if (selected.isEmpty()) {
        Ui().ShowNotice(m_context.Text(NothingCheckedText));
        return;
    }
    TPending completion;
    // The completed flag is the string "1", as the service request carries it.
    completion.IsCompleted = u"1"_s;
    // One TPending is reused; only EventId changes from row to row.
    for (TFrame_RaisePending *row : std::as_const(selected)) {
        completion.EventId = row->EventId;
        completion.SendComplete(m_context.Hub); // its reply is not waited for
        // The row goes at once, whatever the service later answers.
        delete row;
    }
    RowsChanged(); // hides when none is left
}

void Tfrm_RaisePending::btn_CancelClick()
{
    // Every row is deleted, checked or not, and no request is sent for any of them.
    qDeleteAll(Rows());
    RowsChanged(); // none left: hides
}

} // namespace pintaro
