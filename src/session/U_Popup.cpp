/*
 * Closes message popups and owns the list of them. A closing popup whose owner still exists emits
 * Closed once and leaves the freeing to that owner; a popup with no owner schedules its own
 * deletion. TMessageFrmList keeps raw pointers under a mutex. Remove and Clear take windows out
 * under the lock but free them only after it is released.
 */
#include "session/U_Popup.h"

#include <QtGui/QCloseEvent>

namespace pintaro {

TPopupWindow::TPopupWindow(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
}

void TPopupWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // A close the base handler refused, or any close after the first, stops here, so Closed is
    // emitted at most once.
    if (!event->isAccepted() || closedTold_)
        return;
    closedTold_ = true;
    if (Owner)
        emit Closed();
    else
        deleteLater(); // nobody left to free it
}

TMessageFrmList::~TMessageFrmList()
{
    Clear();
}

int TMessageFrmList::Add(TPopupWindow *window)
{
    QMutexLocker lock(&lock_);
    windows_.append(window);
    return static_cast<int>(windows_.size());
}

bool TMessageFrmList::Remove(const TPopupWindow *window)
{
    TPopupWindow *found = nullptr;
    {
        QMutexLocker lock(&lock_);
        for (qsizetype i = windows_.size() - 1; i >= 0; --i) {
            if (windows_.at(i) == window) {
                found = windows_.takeAt(i);
                break;
            }
        }
    }
    if (!found)
        return false;
    found->hide();
    found->deleteLater();
    return true;
}

int TMessageFrmList::Count()
{
    QMutexLocker lock(&lock_);
    return static_cast<int>(windows_.size());
}

QList<TPopupWindow *> TMessageFrmList::Windows()
{
    QMutexLocker lock(&lock_);
    return windows_;
}

void TMessageFrmList::Clear()
{
    QList<TPopupWindow *> all;
    {
        QMutexLocker lock(&lock_);
        all.swap(windows_);
    }
    qDeleteAll(all);
}

} // namespace pintaro
