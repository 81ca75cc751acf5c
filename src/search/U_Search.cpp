/*
 * Implements the search window. Each change of the typed line calls Refresh, which asks
 * TSearchIndex::Find for at most ResultLimit hits, hands them to the TSearchResults model and
 * chooses the first row. TSearchResultDelegate paints each hit as a title, an address and a detail
 * line, and lays the hit's marks over the plain text. The line edit keeps the focus, and its event
 * filter turns the arrow keys, Enter, Ctrl+Enter, Escape and Ctrl+C into choosing, opening,
 * sharing, closing and copying the chosen row. The status label joins the hit count with the
 * index's freshness, taken from the Updating callback or UpToDateAt.
 */
#include "search/U_Search.h"

#include "notify/CollectFill.h"
#include "notify/U_NotifyCommon.h"
#include "search/SearchTexts.h"
#include "session/AppContext.h"
#include "session/UiServices.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // This is the limit passed to Find on every keystroke, so the list never holds more rows than
    // this.
    constexpr int ResultLimit = 100;
    // This is the space above the title and below the last line. sizeHint counts it twice and adds
    // one pixel for the separator line that paint draws along the row's bottom edge.
    constexpr int RowPadding = 4;
    const QColor MarkBackground = QColor::fromRgb(0xFFE27A);
    const QColor AddressColour = QColor::fromRgb(0x1E6B35);
    const QColor DetailColour = QColor::fromRgb(0x6A6A6A);

    // Marks laid over plain text: the text itself is never read as markup.
    void DrawMarked(QPainter *painter, const QRect &rect, QString text,
        const QList<search::TMark> &marks, const QFont &font, const QColor &colour)
    {
        // One line: the breaks of a note become blanks, keeping the marks' places.
        for (QChar &c : text)
            if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator
                || c == QChar::ParagraphSeparator)
                c = u' ';
        // The blanked text has the same length as the shown text, so each mark's Start and Length
        // in UTF-16 units still name the same characters in the layout's format ranges.
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        QList<QTextLayout::FormatRange> formats;
        for (const search::TMark &mark : marks) {
            QTextLayout::FormatRange range;
            range.start = mark.Start;
            range.length = mark.Length;
            range.format.setBackground(MarkBackground);
            range.format.setForeground(QColor(Qt::black));
            range.format.setFontWeight(QFont::Bold);
            formats.append(range);
        }
        layout.setFormats(formats);
        layout.beginLayout();
        // A line width of 1 << 20 keeps the whole text on one unwrapped line, and anything wider
        // than rect is cut off by the clip set below.
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(1 << 20);
        layout.endLayout();
        // The save and restore keep this clip rect and pen from reaching the later draws that
        // paint makes with the same painter.
        painter->save();
        painter->setClipRect(rect);
        painter->setPen(colour);
        layout.draw(painter, rect.topLeft());
        painter->restore();
    }

    // Any kind other than Site or Note, including a value that matches none of the enum's members,
    // is shown as a page.
    QString KindText(int kind, int language)
    {
        switch (kind) {
        case TSearchItem::Site:
            return searchtext::KindSite.For(language);
        case TSearchItem::Note:
            return searchtext::KindNote.For(language);
        default:
            return searchtext::KindPage.For(language);
        }
    }

    // Both the items' dates and the index's up-to-date time are shown in local time, to the
    // minute.
    QString When(const QDateTime &time)
    {
        return time.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
    }

} // namespace

// ---------------------------------------------------------------------------
// TSearchResults

void TSearchResults::SetHits(QList<TSearchHit> hits)
{
    // The whole list is replaced at each keystroke, so a model reset is used rather than row
    // inserts. The reset drops the view's current index, which is why Refresh chooses a row again
    // afterwards.
    beginResetModel();
    m_hits = std::move(hits);
    endResetModel();
}

int TSearchResults::rowCount(const QModelIndex &parent) const
{
    // The model is a flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant TSearchResults::data(const QModelIndex &index, int role) const
{
    const TSearchHit *hit = Hit(index);
    if (!hit)
        return {};
    // The delegate does its own painting. data serves the name for display and accessibility, and
    // the address as a tooltip, which is empty for a note.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return hit->Item.Name;
    if (role == Qt::ToolTipRole)
        return hit->Item.Url;
    return {};
}

const TSearchHit *TSearchResults::Hit(const QModelIndex &index) const
{
    // Hit returns null for an invalid index or a row past the end, so the delegate and the window
    // cope with rows that a reset removed.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_hits.size())
        return nullptr;
    // This pointer into m_hits is good only until the next SetHits replaces the list.
    return &m_hits[index.row()];
}

// ---------------------------------------------------------------------------
// TSearchResultDelegate

TSearchResultDelegate::TSearchResultDelegate(int languageType, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_language(languageType)
{
}

// Builds "kind · group · keywords · date · from sender" and shifts each part's marks by where that
// part starts in the line. For example, with the English kind "BookMark" (8 units) followed by the
// 5-unit separator, the group starts at offset 13, so a group mark at 0 with length 3 becomes 13
// with length 3.
QString TSearchResultDelegate::DetailLine(
    const TSearchHit &hit, int languageType, QList<search::TMark> *marks)
{
    const TSearchItem &item = hit.Item;
    QString line = KindText(item.Kind, languageType);
    const auto add = [&](const QString &part, const QList<search::TMark> &partMarks) {
        // Blank parts are skipped together with their separator, so the line never shows an empty
        // "·" field. marks may be null when a caller wants only the text.
        if (part.trimmed().isEmpty())
            return;
        line += u"  ·  "_s;
        const int offset = int(line.size());
        line += part;
        if (marks)
            for (const search::TMark &mark : partMarks)
                marks->append({ offset + mark.Start, mark.Length });
    };
    add(item.GroupName, hit.GroupMarks);
    add(item.Keywords, hit.KeywordMarks);
    // The date and the sender are added with no marks, because the hit carries marks only for the
    // name, address, keywords and group.
    add(When(item.Added), {});
    if (!item.SourceJid.isEmpty())
        add(searchtext::FromFriend.For(languageType) + item.SourceJid, {});
    return line;
}

void TSearchResultDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // If the delegate is used on any other model, qobject_cast gives null and the row is left
    // unpainted.
    const auto *model = qobject_cast<const TSearchResults *>(index.model());
    const TSearchHit *hit = model ? model->Hit(index) : nullptr;
    if (!hit)
        return;
    // The chosen row gets a lightened highlight fill, while the text colours stay the same as for
    // rows that are not chosen.
    const bool chosen = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(option.rect,
        chosen ? option.palette.color(QPalette::Highlight).lighter(170)
               : option.palette.color(QPalette::Base));
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();

    // The title is drawn 1.1 times the item font's size. sizeHint uses the same factor, so
    // changing one without the other makes the rows' heights wrong.
    QFont titleFont = option.font;
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.1);
    QFont smallFont = option.font;
    const int titleHeight = QFontMetrics(titleFont).height();
    const int smallHeight = QFontMetrics(smallFont).height();
    // The text is inset 8 pixels on the left and right and RowPadding from the top.
    QRect line = option.rect.adjusted(8, RowPadding, -8, 0);
    line.setHeight(titleHeight);
    const QColor text = option.palette.color(QPalette::Text);

    const TSearchItem &item = hit->Item;
    DrawMarked(painter, line, item.Name, hit->NameMarks, titleFont, text);
    line.translate(0, titleHeight);
    line.setHeight(smallHeight);
    // A note has no address line, so its detail line moves up into that place, and sizeHint gives
    // a note row one small line less.
    if (!item.Url.isEmpty()) {
        DrawMarked(painter, line, item.Url, hit->UrlMarks, smallFont, AddressColour);
        line.translate(0, smallHeight);
    }
    QList<search::TMark> detailMarks;
    const QString detail = DetailLine(*hit, m_language, &detailMarks);
    DrawMarked(painter, line, detail, detailMarks, smallFont, DetailColour);
}

QSize TSearchResultDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QFont titleFont = option.font;
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.1);
    const int small = QFontMetrics(option.font).height();
    const auto *model = qobject_cast<const TSearchResults *>(index.model());
    const TSearchHit *hit = model ? model->Hit(index) : nullptr;
    // This counts the small lines: 2 for a row with an address (the address and the detail), 1 for
    // a note. For example, with a title height of 20 and a small height of 16, a page row is 20 +
    // 2·16 + 2·4 + 1 = 61 pixels.
    const int lines = hit && hit->Item.Url.isEmpty() ? 1 : 2;
    return { 200, QFontMetrics(titleFont).height() + lines * small + 2 * RowPadding + 1 };
}

// ---------------------------------------------------------------------------
// TSearchWindow

TSearchWindow::TSearchWindow(TAppContext &context, TSearchIndex &index, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_context(context)
    , m_index(index)
    , m_results(new TSearchResults(this))
{
    setObjectName(u"frm_Search"_s);
    setWindowTitle(Text(searchtext::Title));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(10, 10, 10, 8);
    page->setSpacing(6);

    edt_Search = new QLineEdit(this);
    edt_Search->setObjectName(u"edt_Search"_s);
    edt_Search->setPlaceholderText(Text(searchtext::Placeholder));
    edt_Search->setClearButtonEnabled(true);
    QFont bigger = edt_Search->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 1.25);
    edt_Search->setFont(bigger);
    // The filter sees the line's key presses before the line does, which lets the navigation keys
    // move the list while the text keeps the focus.
    edt_Search->installEventFilter(this);
    page->addWidget(edt_Search);

    lst_Results = new QListView(this);
    lst_Results->setObjectName(u"lst_Results"_s);
    lst_Results->setModel(m_results);
    // The delegate is given the language once, here, and uses it for the kind names and the "from"
    // text.
    lst_Results->setItemDelegate(new TSearchResultDelegate(context.Language.Type, lst_Results));
    lst_Results->setUniformItemSizes(false);
    lst_Results->setSelectionMode(QAbstractItemView::SingleSelection);
    lst_Results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lst_Results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The line keeps the focus: typing goes on while the arrows choose.
    lst_Results->setFocusPolicy(Qt::NoFocus);
    page->addWidget(lst_Results, 1);

    auto *footer = new QHBoxLayout;
    lbl_Keys = new QLabel(Text(searchtext::Keys), this);
    lbl_Keys->setObjectName(u"lbl_Keys"_s);
    lbl_Status = new QLabel(this);
    lbl_Status->setObjectName(u"lbl_Status"_s);
    lbl_Status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel *label : { lbl_Keys, lbl_Status }) {
        label->setTextFormat(Qt::PlainText);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, DetailColour);
        label->setPalette(palette);
    }
    footer->addWidget(lbl_Keys);
    footer->addStretch();
    footer->addWidget(lbl_Status);
    page->addLayout(footer);

    // Every text change searches again at once, without any delay between keystrokes.
    connect(edt_Search, &QLineEdit::textChanged, this, &TSearchWindow::Refresh);
    // When a row is activated from the list, it is chosen and opened, but unlike Enter in the
    // line, this path does not close the window.
    connect(lst_Results, &QListView::activated, this, [this](const QModelIndex &row) {
        Choose(row.row());
        OpenChosen();
    });
    resize(QSize(640, 460));
}

QString TSearchWindow::Text(const TBiText &text) const
{
    return m_context.Text(text);
}

void TSearchWindow::Present()
{
    // Refreshing before showing makes the results and the status current. Selecting all of the old
    // query lets the first key typed replace it.
    Refresh();
    show();
    raise();
    activateWindow();
    edt_Search->setFocus();
    edt_Search->selectAll();
}

void TSearchWindow::Refresh()
{
    // The raw text goes to Find, which folds it itself, and an empty query there lists the newest
    // items.
    m_results->SetHits(m_index.Find(edt_Search->text(), ResultLimit));
    // Choosing the first row means Enter opens the best hit straight away.
    if (!Hits().isEmpty())
        Choose(0);
    ShowStatus();
}

void TSearchWindow::ShowStatus(const QString &extra)
{
    QStringList parts;
    if (!extra.isEmpty())
        parts << extra;
    // A query made only of blanks counts as empty and is labelled as the newest items.
    if (edt_Search->text().trimmed().isEmpty())
        parts << Text(searchtext::Newest);
    else if (Hits().isEmpty())
        parts << Text(searchtext::NothingFound);
    else
        parts << Text(searchtext::ResultCount).arg(Hits().size());
    // Updating is a callable that may be unset, so it is checked before the call. While it returns
    // true, its note replaces the index date.
    if (Updating && Updating())
        parts << Text(searchtext::Updating);
    else if (const QDateTime at = m_index.UpToDateAt(); at.isValid())
        parts << Text(searchtext::UpToDate).arg(When(at));
    else
        parts << Text(searchtext::NoIndexYet);
    lbl_Status->setText(parts.join(u"   "_s));
}

int TSearchWindow::ChosenRow() const
{
    const QModelIndex current = lst_Results->currentIndex();
    return current.isValid() ? current.row() : -1;
}

const TSearchHit *TSearchWindow::Chosen() const
{
    return m_results->Hit(lst_Results->currentIndex());
}

void TSearchWindow::Choose(int row)
{
    if (Hits().isEmpty())
        return;
    // Clamping sends a move from "no row" (-1 + 1) to row 0, and stops page moves at the ends. For
    // example, with 5 hits, row 3 plus a page of 5 gives 8, which clamps to 4.
    row = std::clamp(row, 0, int(Hits().size()) - 1);
    const QModelIndex index = m_results->index(row);
    lst_Results->setCurrentIndex(index);
    lst_Results->scrollTo(index);
}

bool TSearchWindow::OpenChosen()
{
    const TSearchHit *hit = Chosen();
    // A note cannot be opened. The status says why, and the false result keeps the window open
    // after Enter.
    if (!hit || hit->Item.Url.isEmpty()) {
        if (hit)
            ShowStatus(Text(searchtext::NoAddress));
        return false;
    }
    Ui().OpenUrl(hit->Item.Url);
    return true;
}

bool TSearchWindow::CopyChosen()
{
    const TSearchHit *hit = Chosen();
    if (!hit)
        return false;
    // A note has no address: its text is what there is to take along.
    const bool note = hit->Item.Url.isEmpty();
    // For a note, Name holds its text, which ShareChosen also passes along as NoteText. An empty
    // extra leaves the status with only the count and the freshness.
    QGuiApplication::clipboard()->setText(note ? hit->Item.Name : hit->Item.Url);
    ShowStatus(note ? QString() : Text(searchtext::Copied));
    return true;
}

bool TSearchWindow::ShareChosen()
{
    const TSearchHit *hit = Chosen();
    if (!hit)
        return false;
    TCollectFill fill;
    // The item's kind picks the collect page: a note goes to Note with its text, a site to Www,
    // and any other kind to Brief with the title and address.
    if (hit->Item.Kind == TSearchItem::Note) {
        fill.Target = TCollectFill::Page::Note;
        fill.NoteText = hit->Item.Name;
    } else {
        fill.Target = hit->Item.Kind == TSearchItem::Site ? TCollectFill::Page::Www
                                                          : TCollectFill::Page::Brief;
        fill.Title = hit->Item.Name;
        fill.Url = hit->Item.Url;
    }
    // The dialog's result is returned, and a true result lets the Enter handler close this window.
    return OpenCollectDialog(m_context.Hub, fill);
}

bool TSearchWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edt_Search && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A page step is the viewport height divided by 60, and never less than 1. For example,
        // 400 pixels gives a step of 6 rows, and 50 pixels gives 1.
        const int page = std::max(1, lst_Results->viewport()->height() / 60);
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp: {
            const bool down = key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown;
            const int step = key->key() == Qt::Key_Down || key->key() == Qt::Key_Up ? 1 : page;
            Choose(ChosenRow() + (down ? step : -step));
            // Choosing ends the line's selection, so Ctrl+C then copies the
            // chosen address rather than the typed text.
            edt_Search->deselect();
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Done here once the page (or the collect dialog) is in front.
            if ((key->modifiers() & Qt::ControlModifier) ? ShareChosen() : OpenChosen())
                close();
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            break;
        }
        // Ctrl+C copies the chosen address, unless part of the line is
        // selected: then the line's own copy.
        if (key->matches(QKeySequence::Copy) && !edt_Search->hasSelectedText()) {
            CopyChosen();
            return true;
        }
    }
    // Every other key, typing included, goes on to the line edit as usual.
    return QWidget::eventFilter(watched, event);
}

void TSearchWindow::keyPressEvent(QKeyEvent *event)
{
    // An Escape that reaches the window itself, rather than passing through the line's filter,
    // closes the window too.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace pintaro
