/*
 * Builds one fixed-height row for a news comment: a strip holding the sender link and the time,
 * above a read-only box with the text. The constructor copies the sender JID, content and time
 * into public fields. A click on the sender link comes back out as SenderClicked carrying the JID
 * rather than the shown name.
 */
#include "notify/U_FrameNewsComment.h"

#include "notify/U_NotifyCommon.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // Of the 90-pixel row, the 29-pixel strip leaves about 61 for the text box.
    constexpr int RowHeight = 90;
    constexpr int StripHeight = 29;
    constexpr int TextMargin = 16;

} // namespace

TFrame_NewsComment::TFrame_NewsComment(
    const QString &name, const TCommentRow &comment, const QString &shownName, QWidget *parent)
    : QWidget(parent)
    , SenderJid(comment.Jid)
    , Content(comment.Content)
    , TimeText(comment.TimeText)
{
    setObjectName(name);
    setAutoFillBackground(true);
    setFixedHeight(RowHeight);

    // Shows the friend-list name, while the signal carries SenderJid.
    lbl_JId = new TRowLink(shownName, { u"#336699"_s, u"#336699"_s, {}, false, true });
    lbl_TimeStamp = ColouredLabel(TimeText, u"#999999"_s);
    Memo_Content = new QPlainTextEdit(Content);
    Memo_Content->setReadOnly(true);
    Memo_Content->setFrameShape(QFrame::NoFrame);
    // A bar only where the text is longer than the box.
    Memo_Content->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(TextMargin, 0, 8, 0);
    strip->setSpacing(20);
    strip->addWidget(lbl_JId);
    strip->addWidget(lbl_TimeStamp);
    strip->addStretch(1);
    auto *stripWidget = new QWidget;
    stripWidget->setFixedHeight(StripHeight);
    stripWidget->setLayout(strip);

    // The layout is installed on this widget, so the strip and the box become its children.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(stripWidget);
    auto *text = new QHBoxLayout;
    text->setContentsMargins(TextMargin, 0, 0, 0);
    text->addWidget(Memo_Content);
    // Stretch 1 gives the text box all the height the strip leaves.
    layout->addLayout(text, 1);

    // With this as the context object, the connection goes away together with the row.
    connect(lbl_JId, &TRowLink::clicked, this, [this] { emit SenderClicked(SenderJid); });
}

} // namespace pintaro
