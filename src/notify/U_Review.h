#pragma once

// The messages people left for the user on the service: one window for all
// of them, showing one at a time (who left it, what it answers when the
// program knows, the text, and a box to answer it) and how many there are
// and how many are unread. Closing hides it: the messages read go, the
// unread ones wait for the next showing.

#include "foundation/Stanza.h"
#include "notify/ReceivedStanzas.h"
#include "notify/WaitingList.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace pintaro {

class TAppContext;
class TWaitingBar;

class Tfrm_Review : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxReviews = 200;
    static constexpr qsizetype MaxReviewChars = 2'000'000;

    explicit Tfrm_Review(TAppContext &context);

    // A pushed message joins the list (the user's own copy does not); the
    // message on show stays on show.
    void Receive(const TStanza &stanza);
    // Answers the message on show, which is then done with; the window
    // hides when none is left.
    void Answer();
    void ShowNext();
    void ShowPrevious();

    const TWaitingList<TReceivedReview> &Reviews() const { return m_reviews; }

    QLabel *lbl_Id;
    QLabel *lbl_Answers; // the beginning of what the message answers
    QPlainTextEdit *Mmo_Content;
    TWaitingBar *Waiting;
    QLabel *lbl_AnswerCaption;
    QPlainTextEdit *Mmo_SendContent;
    QPushButton *btn_SendContent;
    QPushButton *btn_Cancel;
    QString lbl_destJid;
    QString lbl_reviewId;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void AssignTexts();
    void ShowCurrent();
    void ShowCounts();
    void AskNickname(const QString &jid);
    QString Heading(const QString &jid) const;

    TAppContext &m_context;
    TWaitingList<TReceivedReview> m_reviews { MaxReviews, MaxReviewChars };
    QHash<QString, QString> m_nicknames; // asked once per author: "" while asked
};

} // namespace pintaro
