#pragma once

// The frame every notification list window shares: the title strip with
// its mark (an unread counter, or a title), the scrolled column of rows
// below it, and what the window does when its last row goes. A window
// derived from it makes its rows and calls RowsChanged() after every change
// to them, so the counter and the closing follow at once.

#include <QtCore/QSize>
#include <QtWidgets/QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pintaro {

class TAppContext;
struct TBiText;

class TNotifyListWindow : public QWidget
{
    Q_OBJECT
public:
    // What the window does when it has no row left.
    enum class WhenEmpty {
        Stay, // nothing
        HideAfterRemoval, // hides when a change took the last row away
        Hide, // hides, also when it was shown without a row
        Close, // closes (the close event runs), also when shown without a row
    };

    struct Setup
    {
        QString Name; // object name of the window
        QSize Size;
        bool Topmost = true; // above other windows, and the floating window back on top after
        int StripHeight = 35;
        QLabel *Mark = nullptr; // the strip's label; null: a plain one
        const TBiText *CounterSuffix = nullptr; // null: the mark is no counter
        WhenEmpty Empty = WhenEmpty::Stay;
    };

    TNotifyListWindow(TAppContext &context, const Setup &setup);

    // The title strip's label: the unread counter, or what the window
    // titles it with.
    QLabel *lbl_Mark;

    // Rows the window lists; the counter shows UnreadRows().
    virtual int RowTotal() const = 0;
    virtual int UnreadRows() const { return RowTotal(); }

protected:
    // After every change to the rows: the counter follows, and the window
    // goes as its rule says when no row is left.
    void RowsChanged();
    // The counter alone, in the current language.
    void ShowCounter();

    // Newest last, above the stretch that keeps the rows at the top.
    void InsertRow(QWidget *row);
    QWidget *RowsWidget() const { return m_rowsWidget; }
    QScrollArea *RowScroll() const { return m_scroll; }
    // The window's layout: the strip, then the rows; a window adds what it
    // has below them.
    QVBoxLayout *WindowLayout() const { return m_layout; }
    QWidget *TitleStripWidget() const { return m_strip; }

    void showEvent(QShowEvent *event) override;

    TAppContext &m_context;

private:
    void GoIfEmpty();

    Setup m_setup;
    QWidget *m_strip;
    QWidget *m_rowsWidget;
    QVBoxLayout *m_rowLayout;
    QScrollArea *m_scroll;
    QVBoxLayout *m_layout;
};

} // namespace pintaro
