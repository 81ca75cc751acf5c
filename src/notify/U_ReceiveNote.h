#pragma once

// A note a friend sent: sender, time and text, a link that collects it into
// the user's own notes, and a box to leave the sender a message. One window
// per note; it frees itself when closed.

#include "platform/WindowMessages.h"

#include <QtWidgets/QWidget>

class QLabel;
class QPlainTextEdit;
class QTextEdit;

namespace pintaro {

class TAppContext;
class TRowLink;

class Tfrm_ReceiveNote : public QWidget, public MessageTarget
{
    Q_OBJECT
public:
    explicit Tfrm_ReceiveNote(TAppContext &context);

    void Receive(const QString &stanza);
    // Sends the answer and closes; refused with a notice when too long.
    void Answer();
    void Collect();

    QLabel *lbl_Mark;
    TRowLink *lbl_JId;
    QLabel *lbl_TimeStamp;
    TRowLink *lbl_Collect;
    QTextEdit *RichEdit_Content;
    QString lbl_destJid;
    QLabel *Label1;
    QPlainTextEdit *mmo_Message;
    TRowLink *Label2;

protected:
    void HandleMessage(const WindowMessage &) override { }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TAppContext &m_context;
    QString m_content; // whole, as received
};

// Sends the two requests of an answer; one notice tells how the friend's
// copy fared, even when the window has gone by then.
void SendAnswer(
    TAppContext &context, const QString &destJid, const QString &parentId, const QString &content);

// Enter (without Shift) in an answer box runs the answer.
bool IsAnswerKey(QEvent *event);

} // namespace pintaro
