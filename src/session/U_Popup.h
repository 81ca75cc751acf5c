#pragma once

// Transient message windows of the main window (notices, received notes and
// replies) and the list that owns them.
//
// A popup with an owner (the object whose list holds it) says Closed when it
// closes, and the owner takes it out of the list and frees it; a popup whose
// owner has gone frees itself. The list is changed under its lock only.

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace pintaro {

class TPopupWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TPopupWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Frees the popup once it closed (it follows Closed); null or gone: the
    // popup frees itself.
    QPointer<QObject> Owner;
    int StackIndex = 0; // place in the stack of popups, 1 = lowest

    // Shows the popup at its place; overridden by popups that lay out first.
    virtual void ShowPopup() { show(); }

signals:
    // The popup closed; emitted once, and only while its owner exists.
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool closedTold_ = false;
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
    // Looks the window up from the end, frees it and removes it; false
    // when the list does not hold it.
    bool Remove(const TPopupWindow *window);
    int Count();
    QList<TPopupWindow *> Windows();
    void Clear();

private:
    QMutex lock_;
    QList<TPopupWindow *> windows_;
};

} // namespace pintaro
