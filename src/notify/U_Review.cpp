#include "notify/U_Review.h"

#include "collect/BriefReview.h"
#include "notify/NotifyTexts.h"
#include "notify/ReceivedStanzas.h"
#include "notify/U_NotifyCommon.h"
#include "notify/U_ReceiveNote.h"
#include "session/AppContext.h"
#include "session/UiServices.h"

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
    setAttribute(Qt::WA_DeleteOnClose);
    MakePopup(this, true);
    KeepFloatingWindowOnTopAfter(this, context.Hub);
    resize(557, 335);
    const int language = context.Language.Type;
    setWindowTitle(ReviewCaption.For(language));

    lbl_Id = new QLabel;
    lbl_Id->setStyleSheet(u"font-weight:bold;"_s);
    Mmo_Content = new QPlainTextEdit;
    Mmo_Content->setReadOnly(true);
    Label1 = new QLabel(ReviewAnswerLabel.For(language));
    Label1->setStyleSheet(u"font-weight:bold;"_s);
    Mmo_SendContent = new QPlainTextEdit;
    Mmo_SendContent->installEventFilter(this);
    btn_SendContent = new QPushButton(ReviewSendText.For(language));
    Button1 = new QPushButton(ReviewCancelText.For(language));
    for (QPushButton *button : { btn_SendContent, Button1 })
        button->setMinimumSize(89, 25);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_SendContent);
    buttons->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addWidget(lbl_Id);
    layout->addWidget(Mmo_Content, 1);
    layout->addWidget(Label1);
    layout->addWidget(Mmo_SendContent, 1);
    layout->addLayout(buttons);

    connect(btn_SendContent, &QPushButton::clicked, this, &Tfrm_Review::Answer);
    // A button captioned Cancel only closes.
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
}

void Tfrm_Review::Receive(const QString &stanza)
{
    const std::optional<TReceivedReview> review = ReadReview(stanza);
    if (!review)
        return;
    if (review->Author == OwnJid(m_context)) {
        close();
        return;
    }
    lbl_destJid = review->Author;
    lbl_reviewId = review->ReviewId;
    const QString suffix = m_context.Text(LeftMessageSuffix);
    lbl_Id->setText(review->Author + suffix);
    Mmo_Content->setPlainText(ShownPart(review->Content, MaxBoxShown));
    SendNicknameQuery(
        m_context.Hub, review->Author,
        [this, suffix](const TIqReply &reply) {
            const QString nickname = NicknameFromReply(reply);
            if (!nickname.isEmpty())
                lbl_Id->setText(nickname + suffix);
        },
        Handle());
}

void Tfrm_Review::Answer()
{
    const QString text = Mmo_SendContent->toPlainText();
    if (text.size() > MaxAnswerLength) {
        Ui().ShowNotice(m_context.Text(AnswerTooLongText));
        return;
    }
    SendAnswer(m_context, lbl_destJid, lbl_reviewId, text);
    Mmo_SendContent->clear();
    close();
}

bool Tfrm_Review::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Mmo_SendContent && IsAnswerKey(event)) {
        Answer();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pintaro
