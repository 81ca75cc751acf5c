/*
 * Shows the history of texts friends sent as a four-column list, with the whole text of the
 * selected row in a pane below. Reload rebuilds every row from the history's recent records and
 * keeps each record's id in the row, so selection, opening and collecting all find the record
 * again through that id. Selecting a row marks its record read and un-bolds the row in place. The
 * history's Changed signal triggers a reload only while the window is visible, and m_reloading
 * stops the rebuild's own selection changes and repeated Changed signals from acting mid-reload.
 */
#include "notify/U_ReceivedHistory.h"

#include "collect/Pending.h"
#include "foundation/LocalTime.h"
#include "foundation/StanzaText.h"
#include "notify/CollectFill.h"
#include "notify/HistoryTexts.h"
#include "notify/ReceivedHistory.h"
#include "notify/ReceivedRows.h"
#include "notify/U_NotifyCommon.h"
#include "session/AppContext.h"
#include "session/UiServices.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QTextDocument>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // Item data role under which column 0 of each row holds the record id; SelectedId and Select
    // read it back.
    constexpr int IdRole = Qt::UserRole + 1;
    // A row shows the beginning of a long text; the pane below shows it all
    // (up to the limit every received text has on screen).
    constexpr int SummaryLength = 120;

    // Only these kinds carry a title and url, so only they can be opened.
    bool HasAddress(const TReceivedRecord &record)
    {
        return record.Kind == received::Brief || record.Kind == received::Www
            || record.Kind == received::Picture;
    }

    // Reply is the one listed kind that is neither an address nor collectable.
    bool Collectable(const TReceivedRecord &record)
    {
        return HasAddress(record) || record.Kind == received::Note
            || record.Kind == received::Reminder;
    }

} // namespace

Tfrm_ReceivedHistory::Tfrm_ReceivedHistory(TAppContext &context, TReceivedHistory &history)
    : m_context(context)
    , m_history(history)
{
    setObjectName(u"frm_ReceivedHistory"_s);
    setWindowFlag(Qt::Window);
    resize(640, 480);

    lbl_Mark = new QLabel;
    lbl_Mark->setObjectName(u"lbl_Mark"_s);
    tv_Rows = new QTreeWidget;
    tv_Rows->setObjectName(u"tv_Rows"_s);
    tv_Rows->setRootIsDecorated(false);
    tv_Rows->setUniformRowHeights(true);
    tv_Rows->setColumnCount(4);
    tv_Rows->header()->setStretchLastSection(true);
    mmo_Detail = new QTextBrowser;
    mmo_Detail->setObjectName(u"mmo_Detail"_s);
    // Friends' texts are shown as plain text: nothing in them is loaded.
    mmo_Detail->setOpenLinks(false);
    mmo_Detail->setOpenExternalLinks(false);
    btn_Open = new QPushButton;
    btn_Collect = new QPushButton;
    btn_AllRead = new QPushButton;
    btn_Close = new QPushButton;

    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(tv_Rows);
    split->addWidget(mmo_Detail);
    // The list takes three parts of the extra height to the detail pane's one.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : { btn_Open, btn_Collect, btn_AllRead })
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btn_Close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(TitleStrip(lbl_Mark, 35));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(split, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    connect(
        tv_Rows, &QTreeWidget::itemSelectionChanged, this, &Tfrm_ReceivedHistory::SelectionChanged);
    // itemActivated fires on Enter or double-click, so both open the selected address as the Open
    // button does.
    connect(tv_Rows, &QTreeWidget::itemActivated, this, [this] { OpenSelected(); });
    connect(btn_Open, &QPushButton::clicked, this, &Tfrm_ReceivedHistory::OpenSelected);
    connect(btn_Collect, &QPushButton::clicked, this, &Tfrm_ReceivedHistory::CollectSelected);
    connect(btn_AllRead, &QPushButton::clicked, this, [this] { m_history.MarkAllRead(); });
    connect(btn_Close, &QPushButton::clicked, this, &QWidget::close);
    // A hidden window ignores changes, and the flag stops Changed signals that arrive while rows
    // are being rebuilt from starting a second rebuild.
    connect(&m_history, &TReceivedHistory::Changed, this, [this] {
        if (isVisible() && !m_reloading)
            Reload();
    });
    AssignTexts();
}

void Tfrm_ReceivedHistory::AssignTexts()
{
    setWindowTitle(m_context.Text(HistoryCaption));
    tv_Rows->setHeaderLabels({ m_context.Text(HistoryTimeColumn), m_context.Text(HistoryKindColumn),
        m_context.Text(HistoryFromColumn), m_context.Text(HistoryContentColumn) });
    btn_Open->setText(m_context.Text(HistoryOpenButton));
    btn_Collect->setText(m_context.Text(HistoryCollectButton));
    btn_AllRead->setText(m_context.Text(HistoryAllReadButton));
    btn_Close->setText(m_context.Text(HistoryCloseButton));
    lbl_Mark->setText(CounterText(m_history.UnreadCount(), m_context.Text(HistoryUnreadSuffix)));
}

// Maps a record kind to its shown word; a kind missing from the table is shown as its raw string.
QString Tfrm_ReceivedHistory::KindText(const QString &kind) const
{
    static const std::pair<const QString *, TBiText> kinds[] = {
        { &received::Brief, KindBriefText },
        { &received::Www, KindWwwText },
        { &received::Picture, KindPictureText },
        { &received::Note, KindNoteText },
        { &received::Reply, KindReplyText },
        { &received::Reminder, KindReminderText },
    };
    for (const auto &[name, text] : kinds)
        if (*name == kind)
            return m_context.Text(text);
    return kind;
}

QString Tfrm_ReceivedHistory::Summary(const TReceivedRecord &record) const
{
    // Address kinds prefer the title and fall back to the url; other kinds use the content. For
    // example, a Www record with an empty title shows its url.
    QString text = HasAddress(record) ? record.Fields.value(u"title"_s) : QString();
    if (text.isEmpty())
        text = HasAddress(record) ? record.Fields.value(u"url"_s)
                                  : record.Fields.value(u"content"_s);
    // simplified() turns newlines and runs of spaces into single spaces, so a multi-line note
    // stays on one row before ShownPart limits it to SummaryLength.
    return ShownPart(text.simplified(), SummaryLength);
}

QString Tfrm_ReceivedHistory::Detail(const TReceivedRecord &record) const
{
    QStringList lines;
    // Address records show title then url on separate lines; a Reminder adds its keywords only
    // when there are any, then its alarm time converted to local time.
    if (HasAddress(record)) {
        lines << record.Fields.value(u"title"_s) << record.Fields.value(u"url"_s);
    } else {
        lines << record.Fields.value(u"content"_s);
        if (record.Kind == received::Reminder) {
            const QString keywords = record.Fields.value(u"keywords"_s);
            if (!keywords.isEmpty())
                lines << keywords;
            lines << ServerTimeToLocalText(record.Fields.value(u"alarmTime"_s));
        }
    }
    return ShownPart(lines.join(u'\n'), MaxBoxShown);
}

void Tfrm_ReceivedHistory::Reload()
{
    // Set before clear() so the selection signals fired while rows are removed and added are
    // ignored by SelectionChanged.
    m_reloading = true;
    // Read before the rows are cleared, since clearing loses the selection.
    const qint64 selected = SelectedId();
    tv_Rows->clear();
    const QList<TReceivedRecord> records = m_history.Recent();
    QList<QTreeWidgetItem *> items;
    items.reserve(records.size());
    for (const TReceivedRecord &record : records) {
        auto *item = new QTreeWidgetItem({ record.Time.toLocalTime().toString(ServerTimeFormat),
            KindText(record.Kind), FriendName(m_context, record.Sender), Summary(record) });
        item->setData(0, IdRole, record.Id);
        // Unread rows are bold in every column; SelectionChanged resets them to the tree's font
        // once read.
        if (record.Unread) {
            QFont bold = item->font(0);
            bold.setBold(true);
            for (int c = 0; c < 4; ++c)
                item->setFont(c, bold);
        }
        items << item;
    }
    tv_Rows->addTopLevelItems(items);
    // Otherwise the pane is left as it is, and restoring the selection below refills it.
    if (records.isEmpty())
        mmo_Detail->setPlainText(m_context.Text(HistoryEmptyText));
    // The last column stretches to the width, so only the first three are fitted to their
    // contents.
    for (int c = 0; c < 3; ++c)
        tv_Rows->resizeColumnToContents(c);
    lbl_Mark->setText(CounterText(m_history.UnreadCount(), m_context.Text(HistoryUnreadSuffix)));
    // Cleared before Select so that restoring the row runs SelectionChanged and refills the detail
    // pane. An id no longer listed leaves no row selected.
    m_reloading = false;
    Select(selected);
}

qint64 Tfrm_ReceivedHistory::SelectedId() const
{
    const QList<QTreeWidgetItem *> selected = tv_Rows->selectedItems();
    // Returns 0 when no row is selected; Find is then given 0.
    return selected.isEmpty() ? 0 : selected.first()->data(0, IdRole).toLongLong();
}

void Tfrm_ReceivedHistory::Select(qint64 id)
{
    for (int i = 0; i < tv_Rows->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tv_Rows->topLevelItem(i);
        if (item->data(0, IdRole).toLongLong() == id) {
            tv_Rows->setCurrentItem(item);
            return;
        }
    }
}

void Tfrm_ReceivedHistory::SelectionChanged()
{
    if (m_reloading)
        return;
    // With no matching record both buttons are disabled and the pane keeps its text.
    const std::optional<TReceivedRecord> record = m_history.Find(SelectedId());
    btn_Open->setEnabled(record && HasAddress(*record));
    btn_Collect->setEnabled(record && Collectable(*record));
    if (!record)
        return;
    mmo_Detail->setPlainText(Detail(*record));
    if (record->Unread) {
        // Only this row is updated in place; its font goes back to the tree's font instead of a
        // full reload.
        m_history.MarkRead(record->Id);
        if (QTreeWidgetItem *item = tv_Rows->currentItem())
            for (int c = 0; c < 4; ++c)
                item->setFont(c, tv_Rows->font());
    }
}

void Tfrm_ReceivedHistory::OpenSelected()
{
    const std::optional<TReceivedRecord> record = m_history.Find(SelectedId());
    if (record && HasAddress(*record))
        Ui().OpenUrl(record->Fields.value(u"url"_s));
}

void Tfrm_ReceivedHistory::CollectSelected()
{
    // Builds the fill as the record's popup would, then hands it to the collect dialog.
    const std::optional<TReceivedRecord> record = m_history.Find(SelectedId());
    if (!record || !Collectable(*record))
        return;
    TCollectFill fill;
    if (HasAddress(*record)) {
        // Brief and Picture records both go to the Brief page; only Www has its own page.
        fill.Target
            = record->Kind == received::Www ? TCollectFill::Page::Www : TCollectFill::Page::Brief;
        fill.Title = record->Fields.value(u"title"_s);
        fill.Url = record->Fields.value(u"url"_s);
        fill.SourceJid = record->Fields.value(u"sourceJid"_s);
    } else if (record->Kind == received::Note) {
        // As the note window hands it: the text as text, the style as HTML.
        fill.Target = TCollectFill::Page::Note;
        fill.NoteText = record->Fields.value(u"content"_s);
        fill.NoteStyle = record->Fields.value(u"styleContent"_s);
    } else {
        TPending pending;
        pending.Content = record->Fields.value(u"content"_s);
        pending.SDesc = record->Fields.value(u"keywords"_s);
        pending.AlarmTime = record->Fields.value(u"alarmTime"_s);
        pending.ExpireTime = record->Fields.value(u"expireTime"_s);
        pending.AlarmType = record->Fields.value(u"alarmType"_s);
        fill.Target = TCollectFill::Page::Reminder;
        fill.Reminder = ReminderPageFillFor(pending);
    }
    OpenCollectDialog(m_context.Hub, fill);
}

void Tfrm_ReceivedHistory::showEvent(QShowEvent *event)
{
    // Texts are set again on every showing, and focus goes to the list so arrow keys and Enter
    // work at once.
    AssignTexts();
    QWidget::showEvent(event);
    tv_Rows->setFocus();
}

void Tfrm_ReceivedHistory::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window; every other key goes to the base handler.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace pintaro
