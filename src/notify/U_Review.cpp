/*
 * Shows the messages others left for the user one at a time in a single window, with the list held
 * in a bounded TWaitingList. Receive parses a pushed stanza, drops the user's own, and appends it.
 * ShowCurrent fills the heading, the answered-text line and the content from the entry on show. An
 * entry counts as read only when it is on show while the window is visible. Nicknames are asked
 * once per author and fill in the heading when the reply comes. Answer sends to the jid and review
 * id stored by ShowCurrent and removes that entry, and closing drops every read entry.
 */
#include "notify/U_Review.h"

#include "collect/BriefReview.h"
#include "collect/SentTexts.h"
#include "notify/NotifyTexts.h"
#include "notify/ReceivedStanzas.h"
#include "notify/U_NotifyCommon.h"
#include "notify/U_ReceiveNote.h"
#include "session/AppContext.h"
#include "session/UiServices.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;

Tfrm_Review::Tfrm_Review(TAppContext &context)
    : m_context(context)
{
    setObjectName(u"frm_Review"_s);
    MakePopup(this, true);
    KeepFloatingWindowOnTopAfter(this, context.Hub);
    resize(557, 365);
    const int language = context.Language.Type;
    setWindowTitle(ReviewCaption.For(language));

    lbl_Id = new QLabel;
    lbl_Id->setStyleSheet(u"font-weight:bold;"_s);
    // Hidden until ShowCurrent finds what the message answers.
    lbl_Answers = ColouredLabel(QString(), u"#787878"_s);
    lbl_Answers->hide();
    Mmo_Content = new QPlainTextEdit;
    Mmo_Content->setReadOnly(true);
    Waiting = new TWaitingBar;
    Waiting->SetTexts(language);
    lbl_AnswerCaption = new QLabel(ReviewAnswerLabel.For(language));
    lbl_AnswerCaption->setObjectName(u"Label1"_s);
    lbl_AnswerCaption->setStyleSheet(u"font-weight:bold;"_s);
    Mmo_SendContent = new QPlainTextEdit;
    // The filter lets the answer key in this box send the answer.
    Mmo_SendContent->installEventFilter(this);
    btn_SendContent = new QPushButton(ReviewSendText.For(language));
    btn_Cancel = new QPushButton(ReviewCancelText.For(language));
    btn_Cancel->setObjectName(u"Button1"_s);
    for (QPushButton *button : { btn_SendContent, btn_Cancel })
        button->setMinimumSize(89, 25);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_SendContent);
    buttons->addWidget(btn_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addWidget(lbl_Id);
    layout->addWidget(lbl_Answers);
    layout->addWidget(Mmo_Content, 1);
    layout->addWidget(Waiting);
    layout->addWidget(lbl_AnswerCaption);
    layout->addWidget(Mmo_SendContent, 1);
    layout->addLayout(buttons);

    connect(btn_SendContent, &QPushButton::clicked, this, &Tfrm_Review::Answer);
    // A button captioned Cancel only closes.
    connect(btn_Cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(Waiting->btn_Previous, &QPushButton::clicked, this, &Tfrm_Review::ShowPrevious);
    connect(Waiting->btn_Next, &QPushButton::clicked, this, &Tfrm_Review::ShowNext);
}

void Tfrm_Review::Receive(const TStanza &stanza)
{
    std::optional<TReceivedReview> review = ReadReview(stanza);
    if (!review || review->Author == OwnJid(m_context))
        return;
    // Size is taken before the review is moved into the list; Add may then drop older entries to
    // stay within MaxReviews and MaxReviewChars.
    const qsizetype size = review->Content.size();
    const bool first = m_reviews.IsEmpty();
    m_reviews.Add(std::move(*review), size);
    // Only the first message redraws the content; later ones change just the counts.
    if (first)
        ShowCurrent();
    else
        ShowCounts();
}

QString Tfrm_Review::Heading(const QString &jid) const
{
    const QString nickname = m_nicknames.value(jid);
    // An empty nickname, either while the query is pending or when none came back, falls back to
    // the jid.
    return (nickname.isEmpty() ? jid : nickname) + m_context.Text(LeftMessageSuffix);
}

void Tfrm_Review::ShowCurrent()
{
    const TReceivedReview *review = m_reviews.Current();
    if (!review) {
        // Clearing lbl_destJid also keeps a late nickname reply from rewriting the heading.
        lbl_destJid.clear();
        lbl_reviewId.clear();
        lbl_Id->clear();
        lbl_Answers->hide();
        Mmo_Content->clear();
        ShowCounts();
        return;
    }
    lbl_destJid = review->Author;
    lbl_reviewId = review->ReviewId;
    lbl_Id->setText(Heading(review->Author));
    const std::optional<TSentTexts::TAnswered> answered
        = SentTexts().Answered(review->Author, review->ParentId);
    if (answered) {
        lbl_Answers->setText(m_context.Text(answered->Note ? AnswersNoteText : AnswersMessageText)
            + answered->Beginning);
        lbl_Answers->show();
    } else {
        lbl_Answers->hide();
    }
    Mmo_Content->setPlainText(ShownPart(review->Content, MaxBoxShown));
    // A message that arrives while the window is hidden stays unread until showEvent marks it.
    if (isVisible())
        m_reviews.MarkCurrentRead();
    ShowCounts();
    AskNickname(review->Author);
}

void Tfrm_Review::ShowCounts()
{
    const int count = m_reviews.Count();
    // With count 3 and 2 unread, the title is the caption, " - ", and RepliesWaitingText given 3
    // then 2; with 0 or 1 message it is the bare caption.
    setWindowTitle(count <= 1 ? m_context.Text(ReviewCaption)
                              : m_context.Text(ReviewCaption) + u" - "_s
                + m_context.Text(RepliesWaitingText).arg(count).arg(m_reviews.Unread()));
    Waiting->ShowPlace(m_reviews.CurrentIndex(), count);
}

void Tfrm_Review::AskNickname(const QString &jid)
{
    if (m_nicknames.contains(jid))
        return;
    // Stores "" before asking so repeated calls send no second query; an empty reply leaves "" and
    // the author is never asked again.
    m_nicknames.insert(jid, QString());
    SendNicknameQuery(
        m_context.Hub, jid,
        [this, jid](const TIqReply &reply) {
            const QString nickname = NicknameFromReply(reply);
            if (nickname.isEmpty())
                return;
            m_nicknames.insert(jid, nickname);
            // The heading changes only if that author's message is still on show.
            if (lbl_destJid == jid)
                lbl_Id->setText(Heading(jid));
        },
        this);
}

void Tfrm_Review::ShowNext()
{
    if (m_reviews.Next())
        ShowCurrent();
}

void Tfrm_Review::ShowPrevious()
{
    if (m_reviews.Previous())
        ShowCurrent();
}

void Tfrm_Review::Answer()
{
    if (!m_reviews.Current())
        return;
    const QString text = Mmo_SendContent->toPlainText();
    // A text that is too long is kept in the box, so the user can shorten it.
    if (text.size() > MaxAnswerLength) {
        Ui().ShowNotice(m_context.Text(AnswerTooLongText));
        return;
    }
    SendAnswer(m_context, lbl_destJid, lbl_reviewId, text);
    Mmo_SendContent->clear();
    // The next entry shows, or the previous one when the last was removed. When none are left,
    // close() runs closeEvent first, and ShowCurrent then clears the fields.
    m_reviews.RemoveCurrent();
    if (m_reviews.IsEmpty())
        close();
    ShowCurrent();
}

void Tfrm_Review::AssignTexts()
{
    const int language = m_context.Language.Type;
    lbl_AnswerCaption->setText(ReviewAnswerLabel.For(language));
    btn_SendContent->setText(ReviewSendText.For(language));
    btn_Cancel->setText(ReviewCancelText.For(language));
    Waiting->SetTexts(language);
    if (const TReceivedReview *review = m_reviews.Current())
        lbl_Id->setText(Heading(review->Author));
}

void Tfrm_Review::showEvent(QShowEvent *event)
{
    // The window lives for the run: the language may have changed.
    AssignTexts();
    // The message on show counts as seen as soon as the window appears.
    m_reviews.MarkCurrentRead();
    ShowCounts();
    QWidget::showEvent(event);
}

void Tfrm_Review::closeEvent(QCloseEvent *event)
{
    // Read entries go, and the oldest unread one becomes the one on show for the next showing.
    m_reviews.DropRead();
    ShowCurrent();
    QWidget::closeEvent(event);
}

bool Tfrm_Review::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Mmo_SendContent && IsAnswerKey(event)) {
        Answer();
        // Returning true consumes the key, so it is not also typed into the box.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pintaro
