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
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;

TFrame_RaisePending::TFrame_RaisePending(
    const QString &name, const QString &body, const QString &eventId, QWidget *parent)
    : QWidget(parent)
    , EventId(eventId)
{
    setObjectName(name);
    setAutoFillBackground(true);
    CheckBox = new QCheckBox;
    Memo = new QLabel(ShownPart(body, MaxLabelShown));
    Memo->setWordWrap(true);
    Memo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont memoFont = Memo->font();
    memoFont.setPixelSize(15);
    Memo->setFont(memoFont);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 10, 8, 4);
    layout->addWidget(CheckBox, 0, Qt::AlignVCenter);
    layout->addWidget(Memo, 1);
}

bool TFrame_RaisePending::Selected() const
{
    return CheckBox->isChecked();
}

Tfrm_RaisePending::Tfrm_RaisePending(TAppContext &context)
    : m_context(context)
{
    setObjectName(u"frm_RaisePending"_s);
    MakePopup(this, true);
    KeepFloatingWindowOnTopAfter(this, context.Hub);
    resize(462, 301);
    lbl_Mark = new QLabel;
    btn_OK = new QPushButton;
    btn_Cancel = new QPushButton;
    for (QPushButton *button : { btn_OK, btn_Cancel })
        button->setMinimumSize(75, 25);
    auto *rows = new QWidget;
    auto *scroll = RowStack(rows, m_rowLayout);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->addStretch(1);
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TitleStrip(lbl_Mark, 35));
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_RaisePending::btn_OKClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_RaisePending::btn_CancelClick);
    TimerDataCount.setInterval(500);
    connect(&TimerDataCount, &QTimer::timeout, this, &Tfrm_RaisePending::TimerDataCountTimer);
}

void Tfrm_RaisePending::showEvent(QShowEvent *event)
{
    setWindowTitle(m_context.Text(BookmarksCaption));
    btn_OK->setText(m_context.Text(DueCompleteText));
    btn_Cancel->setText(m_context.Text(DueCancelText));
    TimerDataCountTimer();
    TimerDataCount.start();
    QWidget::showEvent(event);
}

QList<TFrame_RaisePending *> Tfrm_RaisePending::Rows() const
{
    return findChildren<TFrame_RaisePending *>();
}

void Tfrm_RaisePending::Receive(const QString &stanza)
{
    const std::optional<TDueReminder> due = ReadDueReminder(stanza);
    if (!due)
        return;
    const QString name = u"Frame_RaisePending"_s + QString::number(++m_counter);
    m_rowLayout->insertWidget(
        m_rowLayout->count() - 1, new TFrame_RaisePending(name, due->Body, due->EventId));
}

void Tfrm_RaisePending::btn_OKClick()
{
    QList<TFrame_RaisePending *> selected;
    for (TFrame_RaisePending *row : Rows())
        if (row->Selected())
            selected << row;
    if (selected.isEmpty()) {
        Ui().ShowNotice(m_context.Text(NothingCheckedText));
        return;
    }
    TPending completion;
    completion.IsCompleted = u"1"_s;
    for (TFrame_RaisePending *row : std::as_const(selected)) {
        completion.EventId = row->EventId;
        completion.SendComplete(m_context.Hub); // its reply is not waited for
        delete row;
    }
    if (Rows().isEmpty())
        hide();
    TimerDataCountTimer();
}

void Tfrm_RaisePending::btn_CancelClick()
{
    qDeleteAll(Rows());
    hide();
}

void Tfrm_RaisePending::TimerDataCountTimer()
{
    lbl_Mark->setText(CounterText(int(Rows().size()), m_context.Text(DueSuffixText)));
}

} // namespace pintaro
