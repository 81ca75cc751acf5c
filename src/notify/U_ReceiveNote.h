#pragma once

// The notes friends sent: one window for all of them, showing one note at a
// time (sender, time, the note with its style, a link that collects it into
// the user's own notes, and a box to leave the sender a message) and how
// many there are and how many are unread. Closing hides it: the notes read
// go, the unread ones wait for the next showing.

#include "foundation/Stanza.h"
#include "notify/ReceivedStanzas.h"
#include "notify/WaitingList.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

class QLabel;
class QPlainTextEdit;
class QTextEdit;

namespace pintaro {

class TAppContext;
class TRowLink;
class TWaitingBar;

class Tfrm_ReceiveNote : public QWidget
{
    Q_OBJECT
public:
    // Notes kept, and characters of them, however many arrive.
    static constexpr int MaxNotes = 200;
    static constexpr qsizetype MaxNoteChars = 4'000'000;

    explicit Tfrm_ReceiveNote(TAppContext &context);

    // A pushed note joins the list; the note on show stays on show.
    void Receive(const TStanza &stanza);
    // Sends the answer to the sender of the note on show, which is then done
    // with; refused with a notice when too long. The window hides when no
    // note is left.
    void Answer();
    void Collect();
    void ShowNext();
    void ShowPrevious();

    const TWaitingList<TReceivedNote> &Notes() const { return m_notes; }

    QLabel *lbl_Mark;
    TRowLink *lbl_JId;
    QLabel *lbl_TimeStamp;
    TRowLink *lbl_Collect;
    QTextEdit *RichEdit_Content;
    QString lbl_destJid;
    TWaitingBar *Waiting;
    QLabel *lbl_AnswerCaption;
    QPlainTextEdit *mmo_Message;
    TRowLink *lbl_AnswerButton;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void AssignTexts();
    void ShowCurrent();
    void ShowCounts();
    void AskNickname(const QString &jid);

    TAppContext &m_context;
    TWaitingList<TReceivedNote> m_notes { MaxNotes, MaxNoteChars };
    QHash<QString, QString> m_nicknames; // asked once per sender: "" while asked
};

// Sends the two requests of an answer; one notice tells how the friend's
// copy fared, even when the window has gone by then.
void SendAnswer(
    TAppContext &context, const QString &destJid, const QString &parentId, const QString &content);

// Enter (without Shift) in an answer box runs the answer.
bool IsAnswerKey(QEvent *event);

} // namespace pintaro
