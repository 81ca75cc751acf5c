/*
 * Builds the common frame of a notification list window: the popup flags, the title strip with its
 * mark, and the scrolled rows. RowsChanged and showEvent keep the counter current, and GoIfEmpty
 * hides or closes the window by its WhenEmpty rule.
 */
#include "notify/U_NotifyListWindow.h"

#include "notify/ReceivedRows.h"
#include "notify/U_NotifyCommon.h"
#include "session/AppContext.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

TNotifyListWindow::TNotifyListWindow(TAppContext &context, const Setup &setup)
    : m_context(context)
    , m_setup(setup)
{
    setObjectName(setup.Name);
    MakePopup(this, setup.Topmost);
    if (setup.Topmost)
        KeepFloatingWindowOnTopAfter(this, context.Hub);
    resize(setup.Size);
    lbl_Mark = setup.Mark ? setup.Mark : new QLabel;
    lbl_Mark->setObjectName(QStringLiteral("lbl_Mark"));
    // The copy drops its pointer, since the strip now owns the label.
    m_setup.Mark = nullptr; // owned by the strip from here on

    m_rowsWidget = new QWidget;
    m_scroll = RowStack(m_rowsWidget, m_rowLayout);
    m_strip = TitleStrip(lbl_Mark, setup.StripHeight);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_strip);
    m_layout->addWidget(m_scroll, 1);
}

void TNotifyListWindow::InsertRow(QWidget *row)
{
    // count() - 1 is the stretch's index. With two rows, count is 3 and the new row goes to index
    // 2, below them and above the stretch.
    m_rowLayout->insertWidget(m_rowLayout->count() - 1, row);
}

void TNotifyListWindow::ShowCounter()
{
    if (m_setup.CounterSuffix)
        lbl_Mark->setText(CounterText(UnreadRows(), m_context.Text(*m_setup.CounterSuffix)));
}

void TNotifyListWindow::RowsChanged()
{
    ShowCounter();
    // HideAfterRemoval, Hide and Close go on to GoIfEmpty, while Stay keeps an empty window where
    // it is.
    if (m_setup.Empty != WhenEmpty::Stay)
        GoIfEmpty();
}

void TNotifyListWindow::GoIfEmpty()
{
    // Does nothing while rows remain or once the window is already hidden.
    if (RowTotal() > 0 || !isVisible())
        return;
    if (m_setup.Empty == WhenEmpty::Close)
        close();
    else
        hide();
}

void TNotifyListWindow::showEvent(QShowEvent *event)
{
    ShowCounter();
    // Shown with no row (an item that gave none): the window goes again
    // once what showed it is done, unless a row came meanwhile.
    if (m_setup.Empty == WhenEmpty::Hide || m_setup.Empty == WhenEmpty::Close)
        QMetaObject::invokeMethod(this, &TNotifyListWindow::GoIfEmpty, Qt::QueuedConnection);
    QWidget::showEvent(event);
}

} // namespace pintaro
