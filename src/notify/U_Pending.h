#pragma once

// Reminders friends sent: one row per reminder with the friend, the time of
// arrival and an accept link that opens the collect dialog's reminder page
// filled from it. Closing only hides the window; its rows stay.

#include "foundation/Stanza.h"
#include "notify/ReceivedStanzas.h"
#include "notify/U_NotifyListWindow.h"

class QLabel;
class QPlainTextEdit;

namespace pintaro {

class TAppContext;
class TRowLink;

class TFrame_Pending : public QWidget
{
    Q_OBJECT
public:
    TFrame_Pending(const QString &name, TReceivedReminder reminder, const QString &friendName,
        int languageType, QWidget *parent = nullptr);

    TReceivedReminder Reminder;
    QLabel *lbl_ComeFrom;
    TRowLink *lbl_JId;
    QLabel *lbl_TimeStamp;
    TRowLink *lbl_Collect;
    QPlainTextEdit *Memo_Content;

signals:
    void Accept(const QString &name);
};

class Tfrm_Pending : public TNotifyListWindow
{
    Q_OBJECT
public:
    explicit Tfrm_Pending(TAppContext &context);

    // A pushed reminder; a new row. The window hides when it gave none and
    // no other row is there.
    void Receive(const TStanza &stanza);
    void AcceptRow(const QString &name);
    int RowCount() const { return m_rowCount; }
    int RowTotal() const override { return m_rowCount; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_counter = 0;
    int m_rowCount = 0;
};

} // namespace pintaro
