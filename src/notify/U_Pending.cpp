/*
 * Lists reminders friends pushed, one row each. Receive reads a stanza into a TReceivedReminder,
 * wraps it in a TFrame_Pending row named from a running counter, and inserts the row. A row's
 * accept link emits Accept with the row's name, queued to AcceptRow. AcceptRow finds the row by
 * that name, opens the collect dialog's reminder page filled from it, then deletes it. m_rowCount
 * counts rows added minus rows accepted and is what RowTotal reports, so each RowsChanged lets the
 * base window update its counter and hide under WhenEmpty::Hide.
 */
#include "notify/U_Pending.h"

#include "foundation/StanzaText.h"
#include "notify/NotifyTexts.h"
#include "notify/ReceivedRows.h"
#include "notify/U_NotifyCommon.h"
#include "session/AppContext.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;

TFrame_Pending::TFrame_Pending(const QString &name, TReceivedReminder reminder,
    const QString &friendName, int languageType, QWidget *parent)
    : QWidget(parent)
    , Reminder(std::move(reminder))
{
    setObjectName(name);
    setAutoFillBackground(true);
    // ShownPart cuts the content to MaxBoxShown characters, and the fixed height of 40 keeps every
    // row the same size however long the text is.
    Memo_Content = new QPlainTextEdit(ShownPart(Reminder.Pending.Content, MaxBoxShown));
    Memo_Content->setReadOnly(true);
    Memo_Content->setFrameShape(QFrame::NoFrame);
    QFont memoFont = Memo_Content->font();
    memoFont.setPointSize(11);
    Memo_Content->setFont(memoFont);
    Memo_Content->setFixedHeight(40);
    lbl_ComeFrom = ColouredLabel(ReminderFromText.For(languageType), u"#999999"_s);
    lbl_JId = new TRowLink(friendName, { u"#9999CC"_s, u"#9999CC"_s, {}, false, false });
    // The time shown is when the row was made on this machine, formatted with ServerTimeFormat,
    // not a time taken from the stanza.
    lbl_TimeStamp = ColouredLabel(
        QDateTime::currentDateTime().toString(ServerTimeFormat.toString()), u"#999999"_s);
    lbl_Collect = new TRowLink(ReminderAcceptText.For(languageType),
        { u"#339966"_s, u"#669933"_s, u"#669933"_s, true, false });

    auto *line = new QHBoxLayout;
    line->setContentsMargins(11, 0, 0, 0);
    line->setSpacing(5);
    line->addWidget(lbl_ComeFrom);
    line->addWidget(lbl_JId);
    line->addSpacing(5);
    line->addWidget(lbl_TimeStamp);
    line->addWidget(lbl_Collect);
    line->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 6, 6, 6);
    layout->addWidget(Memo_Content);
    layout->addLayout(line);
    // Only the name travels with the signal; the window finds the row again by it.
    connect(lbl_Collect, &TRowLink::clicked, this, [this] { emit Accept(objectName()); });
}

Tfrm_Pending::Tfrm_Pending(TAppContext &context)
    : TNotifyListWindow(context,
        { u"frm_Pending"_s, { 461, 295 }, true, 35, nullptr, &ReminderSuffixText, WhenEmpty::Hide })
{
}

void Tfrm_Pending::showEvent(QShowEvent *event)
{
    setWindowTitle(m_context.Text(BookmarksCaption));
    TNotifyListWindow::showEvent(event);
}

void Tfrm_Pending::Receive(const TStanza &stanza)
{
    std::optional<TReceivedReminder> reminder = ReadReceivedReminder(stanza, OwnJid(m_context));
    if (!reminder)
        return;
    // The counter only grows, so names stay unique for the window's life even after rows go:
    // FramePending1, FramePending2, and so on.
    const QString name = u"FramePending"_s + QString::number(++m_counter);
    const QString friendName = FriendName(m_context, reminder->SourceJid);
    auto *row = new TFrame_Pending(name, std::move(*reminder), friendName, m_context.Language.Type);
    // Posted: the row is deleted, which its own click cannot do.
    connect(row, &TFrame_Pending::Accept, this, &Tfrm_Pending::AcceptRow, Qt::QueuedConnection);
    InsertRow(row);
    ++m_rowCount;
    RowsChanged();
}

void Tfrm_Pending::AcceptRow(const QString &name)
{
    // An empty or blank name can match no row.
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return;
    TFrame_Pending *row = nullptr;
    const QList<TFrame_Pending *> rows = findChildren<TFrame_Pending *>();
    // The loop stops at the first row with that name. A name whose row is already gone, such as a
    // second queued click on the same link, finds nothing and leaves the count alone.
    for (auto it = rows.crbegin(); it != rows.crend() && !row; ++it)
        if ((*it)->objectName() == wanted)
            row = *it;
    if (!row)
        return;
    TCollectFill fill;
    fill.Target = TCollectFill::Page::Reminder;
    // The fill is built before the delete below, because Reminder lives inside the row.
    fill.Reminder = ReminderPageFillFor(row->Reminder.Pending);
    OpenCollectDialog(m_context.Hub, fill);
    // The delete happens here, in the queued call, rather than inside the row's own click handler.
    delete row;
    // The decrement keeps m_rowCount in step with the rows, so RowsChanged sees the new total.
    --m_rowCount;
    RowsChanged();
}

} // namespace pintaro
