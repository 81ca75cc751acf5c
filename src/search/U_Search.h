#pragma once

// The search window: a line to type into and the account's saved items
// that match it, asked again at each keystroke. Everything by keyboard:
// arrows choose, Enter opens the address in the browser, Ctrl+C copies it,
// Ctrl+Enter opens the collect dialog on it (to file or share it again),
// Esc closes. It reads only the local index, so it answers offline too,
// and says when the index was last known to match the service.

#include "foundation/BiText.h"
#include "search/SearchIndex.h"

#include <QtCore/QAbstractListModel>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListView;

namespace pintaro {

class TAppContext;

// The hits of the last query, one row each.
class TSearchResults : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void SetHits(QList<TSearchHit> hits);
    const QList<TSearchHit> &Hits() const { return m_hits; }

    int rowCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the title; the delegate paints the rest from Hit().
    QVariant data(const QModelIndex &index, int role) const override;
    const TSearchHit *Hit(const QModelIndex &index) const;

private:
    QList<TSearchHit> m_hits;
};

// Paints a hit on three lines: the title, the address, then kind, group,
// keywords and date; the matched words marked. The texts are painted as
// plain text with the marks laid over them: a title is whatever the page
// or a friend called it, never markup.
class TSearchResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TSearchResultDelegate(int languageType, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The third line of a hit, as painted, and where its group and keyword
    // marks fall in it.
    static QString DetailLine(const TSearchHit &hit, int languageType, QList<search::TMark> *marks);

private:
    int m_language;
};

class TSearchWindow : public QWidget
{
    Q_OBJECT
public:
    TSearchWindow(TAppContext &context, TSearchIndex &index, QWidget *parent = nullptr);

    // Whether the index is being filled from the service (for the status).
    std::function<bool()> Updating;

    // Shows the window with the line selected, on top, with the focus.
    void Present();
    // Asks the index again for what the line holds.
    void Refresh();

    const QList<TSearchHit> &Hits() const { return m_results->Hits(); }
    int ChosenRow() const;
    // The chosen hit's actions; false when there is no chosen hit (or it
    // has no address).
    bool OpenChosen();
    bool CopyChosen();
    bool ShareChosen();

    QLineEdit *edt_Search;
    QListView *lst_Results;
    QLabel *lbl_Status;
    QLabel *lbl_Keys;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString Text(const TBiText &text) const;
    const TSearchHit *Chosen() const;
    void Choose(int row);
    void ShowStatus(const QString &extra = {});

    TAppContext &m_context;
    TSearchIndex &m_index;
    TSearchResults *m_results;
};

} // namespace pintaro
