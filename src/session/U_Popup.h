#pragma once

// Transient message windows of the main window (notices, received notes and
// replies) and the list that owns them.
//
// Each popup knows the window to tell when it closes (its Owner, always the
// main window) and posts WM_POPUP_CLOSED with its own handle there; the owner
// then takes it out of the list and frees it. The list is changed under its
// lock only.

#include "platform/WindowMessages.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtWidgets/QWidget>

namespace pintaro {

class TPopupWindow : public QWidget, public MessageTarget
{
    Q_OBJECT
public:
    explicit TPopupWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    WindowHandle Owner = 0;
    int StackIndex = 0; // place in the stack of popups, 1 = lowest

    // Shows the popup at its place; overridden by popups that lay out first.
    virtual void ShowPopup() { show(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void HandleMessage(const WindowMessage &) override { }

private:
    bool closedPosted_ = false;
};

class TMessageFrmList
{
public:
    TMessageFrmList() = default;
    ~TMessageFrmList();
    TMessageFrmList(const TMessageFrmList &) = delete;
    TMessageFrmList &operator=(const TMessageFrmList &) = delete;

    QMutex &Lock() { return lock_; }

    // Takes ownership; returns the number of windows now in the list.
    int Add(TPopupWindow *window);
    // Looks the handle up from the end, frees that window and removes it.
    bool Remove(WindowHandle handle);
    int Count();
    QList<TPopupWindow *> Windows();
    void Clear();

private:
    QMutex lock_;
    QList<TPopupWindow *> windows_;
};

} // namespace pintaro
