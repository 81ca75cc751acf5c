/*
 * Shows the notes friends pushed, one at a time, in a single window that a waiting bar steps
 * through. The notes sit in a TWaitingList bounded by MaxNotes and MaxNoteChars. Receive adds a
 * note and redraws only when the list was empty. ShowCurrent fills the labels, marks the note read
 * if the window is visible, and asks the sender's nickname once. Answer sends a message back
 * through SendAnswer, drops the current note and hides the window when none is left; Collect opens
 * the collect dialog's note page. Showing marks the current note read and closing drops the read
 * notes, so those two events keep the read state.
 */
#include "notify/U_ReceiveNote.h"

#include "collect/BriefReview.h"
#include "collect/SentTexts.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "notify/CommentRules.h"
#include "notify/NotifyTexts.h"
#include "notify/ReceivedStanzas.h"
#include "notify/U_NotifyCommon.h"
#include "session/AppContext.h"
#include "session/U_PlainText.h"
#include "session/UiServices.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;

bool IsAnswerKey(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Return and the keypad's Enter both count; with Shift held, the key is left to the box.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && !(key->modifiers() & Qt::ShiftModifier);
}

void SendAnswer(
    TAppContext &context, const QString &destJid, const QString &parentId, const QString &content)
{
    // Escaped: the stanza builder would turn "<" and ">" into brackets, and
    // the service reads "%25" back as "%".
    TBriefReview answer { destJid, parentId, EscapeText(content) };
    // Only values are captured (destJid, language, content), so the reply callback needs neither
    // the context nor the window.
    const int language = context.Language.Type;
    answer.SendAnswer(
        context.Hub, OwnJid(context), [destJid, language, content](const TIqReply &reply) {
            // The user's own copy is not worth a second notice.
            if (ChildTextIn(reply.Request, u"destJid") != destJid)
                return;
            // A reply to this message will name it by the id the service gave.
            if (reply.Ok())
                SentTexts().MessageLeft(ChildTextIn(reply.Text, u"reviewId"), content);
            // A reply that is neither Ok nor Failed gives no notice.
            if (reply.Ok())
                Ui().ShowNotice(AnswerAcceptedText.For(language));
            else if (reply.Failed())
                Ui().ShowNotice(AnswerRefusedText.For(language));
        });
}

Tfrm_ReceiveNote::Tfrm_ReceiveNote(TAppContext &context)
    : m_context(context)
{
    setObjectName(u"frm_ReceiveNote"_s);
    MakePopup(this, true);
    KeepFloatingWindowOnTopAfter(this, context.Hub);
    resize(492, 378);
    const int language = context.Language.Type;
    setWindowTitle(NoteCaption.For(language));

    lbl_Mark = new QLabel(NewNoteText.For(language));
    // The sender and time labels stay empty until ShowCurrent fills them.
    lbl_JId = new TRowLink(QString(), { u"#9999CC"_s, u"#9999CC"_s, {}, false, false });
    lbl_TimeStamp = ColouredLabel(QString(), u"#999999"_s);
    lbl_Collect = new TRowLink(
        NoteCollectText.For(language), { u"#669933"_s, u"#669933"_s, {}, true, false });
    RichEdit_Content = new QTextEdit;
    RichEdit_Content->setReadOnly(true);
    RichEdit_Content->setFrameShape(QFrame::NoFrame);
    // The sender's style shows; his pictures and links to files do not.
    RefuseResources(RichEdit_Content);
    Waiting = new TWaitingBar;
    Waiting->SetTexts(language);
    lbl_AnswerCaption = ColouredLabel(NoteAnswerLabel.For(language), u"#787878"_s);
    lbl_AnswerCaption->setObjectName(u"Label1"_s);
    lbl_AnswerCaption->setStyleSheet(u"color:#787878;font-weight:bold;"_s);
    mmo_Message = new QPlainTextEdit;
    mmo_Message->setStyleSheet(u"color:#333333;"_s);
    // The filter lets Enter in the answer box send the answer; see eventFilter.
    mmo_Message->installEventFilter(this);
    lbl_AnswerButton = new TRowLink(
        NoteAnswerButton.For(language), { u"#336699"_s, u"#336699"_s, {}, false, false });
    lbl_AnswerButton->setAlignment(Qt::AlignCenter);
    lbl_AnswerButton->setObjectName(u"Label2"_s);
    // The drawn button: a light box inside a darker frame.
    lbl_AnswerButton->setStyleSheet(
        u"#Label2{color:#336699;background:#C5F0F9;border:2px solid #6FAABA;"
        "padding:3px 12px;}"_s);

    auto *head = new QHBoxLayout;
    head->addWidget(lbl_JId);
    head->addWidget(lbl_TimeStamp);
    head->addStretch(1);
    head->addWidget(lbl_Collect);
    auto *button = new QHBoxLayout;
    button->addStretch(1);
    button->addWidget(lbl_AnswerButton);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 8);
    body->addLayout(head);
    body->addWidget(RichEdit_Content, 1);
    body->addWidget(Waiting);
    body->addWidget(lbl_AnswerCaption);
    body->addWidget(mmo_Message);
    body->addLayout(button);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TitleStrip(lbl_Mark, 30));
    layout->addLayout(body, 1);

    connect(lbl_AnswerButton, &TRowLink::clicked, this, &Tfrm_ReceiveNote::Answer);
    connect(lbl_Collect, &TRowLink::clicked, this, &Tfrm_ReceiveNote::Collect);
    connect(lbl_JId, &TRowLink::clicked, this,
        [this] { Ui().OpenUrl(PersonPageUrl(Service().WebSiteUrl, lbl_destJid)); });
    connect(Waiting->btn_Previous, &QPushButton::clicked, this, &Tfrm_ReceiveNote::ShowPrevious);
    connect(Waiting->btn_Next, &QPushButton::clicked, this, &Tfrm_ReceiveNote::ShowNext);
}

void Tfrm_ReceiveNote::Receive(const TStanza &stanza)
{
    std::optional<TReceivedNote> note = ReadReceivedNote(stanza);
    if (!note)
        return;
    // The size counted against MaxNoteChars is the text plus its style.
    const qsizetype size = note->Content.size() + note->Style.size();
    // The check runs before Add. Only a note arriving to an empty list goes on show; with two
    // notes already waiting, a third only raises the counts.
    const bool first = m_notes.IsEmpty();
    m_notes.Add(std::move(*note), size);
    if (first)
        ShowCurrent();
    else
        ShowCounts();
}

void Tfrm_ReceiveNote::ShowCurrent()
{
    const TReceivedNote *note = m_notes.Current();
    // With no note, every field is cleared so no earlier sender or text stays on view.
    if (!note) {
        lbl_destJid.clear();
        lbl_JId->clear();
        lbl_TimeStamp->clear();
        RichEdit_Content->clear();
        ShowCounts();
        return;
    }
    lbl_destJid = note->Sender;
    const QString nickname = m_nicknames.value(note->Sender);
    // The nickname is "" while its query is out or after the query brought none, and the bare JID
    // shows in those cases.
    lbl_JId->setText(nickname.isEmpty() ? note->Sender : nickname + u":"_s);
    lbl_TimeStamp->setText(note->TimeText);
    // Very long styled text is shown as the plain text it holds, cut.
    if (!note->Style.trimmed().isEmpty() && note->Style.size() <= MaxBoxShown)
        RichEdit_Content->setHtml(note->Style);
    else
        RichEdit_Content->setPlainText(ShownPart(note->Content, MaxBoxShown));
    // A note shown while the window is hidden stays unread until showEvent marks it.
    if (isVisible())
        m_notes.MarkCurrentRead();
    ShowCounts();
    AskNickname(note->Sender);
}

void Tfrm_ReceiveNote::ShowCounts()
{
    const int language = m_context.Language.Type;
    const int count = m_notes.Count();
    // With two or more notes, the text's placeholders take the count first and then the unread
    // count.
    lbl_Mark->setText(count <= 1 ? NewNoteText.For(language)
                                 : NotesWaitingText.For(language).arg(count).arg(m_notes.Unread()));
    Waiting->ShowPlace(m_notes.CurrentIndex(), count);
}

void Tfrm_ReceiveNote::AskNickname(const QString &jid)
{
    // Any entry, even "", means the sender was asked already. A query that brought no nickname is
    // never sent again, because its "" stays.
    if (m_nicknames.contains(jid))
        return;
    m_nicknames.insert(jid, QString());
    SendNicknameQuery(
        m_context.Hub, jid,
        [this, jid](const TIqReply &reply) {
            const QString nickname = NicknameFromReply(reply);
            if (nickname.isEmpty())
                return;
            m_nicknames.insert(jid, nickname);
            // The label changes only when the note on show is still from that sender.
            if (lbl_destJid == jid)
                lbl_JId->setText(nickname + u":"_s);
        },
        this);
}

void Tfrm_ReceiveNote::ShowNext()
{
    // Next and Previous give false at either end, and nothing is redrawn then.
    if (m_notes.Next())
        ShowCurrent();
}

void Tfrm_ReceiveNote::ShowPrevious()
{
    if (m_notes.Previous())
        ShowCurrent();
}

void Tfrm_ReceiveNote::Answer()
{
    if (!m_notes.Current())
        return;
    const QString text = mmo_Message->toPlainText();
    // The limit is counted in QString units.
    if (text.size() > MaxAnswerLength) {
        Ui().ShowNotice(m_context.Text(AnswerTooLongText));
        return;
    }
    // The parent id "0" sends the answer as a new message, not as a reply to an earlier one.
    SendAnswer(m_context, lbl_destJid, u"0"_s, text);
    mmo_Message->clear();
    m_notes.RemoveCurrent();
    // close only hides, and closeEvent drops the read notes. The ShowCurrent after it then shows
    // what remains, or clears the fields.
    if (m_notes.IsEmpty())
        close();
    ShowCurrent();
}

void Tfrm_ReceiveNote::Collect()
{
    const TReceivedNote *note = m_notes.Current();
    if (!note)
        return;
    // Exactly what came: the text, and the style to show it with.
    TCollectFill fill;
    fill.Target = TCollectFill::Page::Note;
    fill.NoteText = note->Content;
    fill.NoteStyle = note->Style;
    OpenCollectDialog(m_context.Hub, fill);
}

void Tfrm_ReceiveNote::AssignTexts()
{
    const int language = m_context.Language.Type;
    setWindowTitle(NoteCaption.For(language));
    lbl_Collect->setText(NoteCollectText.For(language));
    lbl_AnswerCaption->setText(NoteAnswerLabel.For(language));
    lbl_AnswerButton->setText(NoteAnswerButton.For(language));
    Waiting->SetTexts(language);
}

void Tfrm_ReceiveNote::showEvent(QShowEvent *event)
{
    // The window lives for the run: the language may have changed.
    AssignTexts();
    // The note already on show counts as read once the window appears.
    m_notes.MarkCurrentRead();
    ShowCounts();
    QWidget::showEvent(event);
}

void Tfrm_ReceiveNote::closeEvent(QCloseEvent *event)
{
    // The read notes go first, so ShowCurrent then shows a note that remains.
    m_notes.DropRead();
    ShowCurrent();
    QWidget::closeEvent(event);
}

bool Tfrm_ReceiveNote::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mmo_Message && IsAnswerKey(event)) {
        Answer();
        // Returning true keeps the key from the box, so no line break is left behind.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pintaro
