/*
 * One notification window per news item. It lists pushed comments as TFrame_NewsComment rows,
 * shows the item's name as a link on the title strip, and offers a box to write in with send and
 * cancel. Receive passes each comment to m_log, which records it against the history file and
 * returns the rows to add; new rows scroll into sight. Send checks CommentRefusal, sends escaped
 * text and closes the window, and the reply clears the box. Until the mouse moves over the window,
 * a timer keeps raising the taskbar alert. Closing the window stores the log into the history file
 * and saves it. TNewsCommentFrmList finds the open window for a news URL.
 */
#include "notify/U_NewsComment.h"

#include "collect/NewsComment.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "notify/CommentRules.h"
#include "notify/NotifyTexts.h"
#include "notify/U_FrameNewsComment.h"
#include "notify/U_NotifyCommon.h"
#include "session/AppContext.h"
#include "session/UiServices.h"

#include <QtCore/QDateTime>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    constexpr int FlashIntervalMs = 800;
    constexpr int InputPanelHeight = 133;
    constexpr int ButtonBarHeight = 45;
    constexpr int InputFrame = 10;

    QPushButton *Button(int width, int height)
    {
        auto *button = new QPushButton;
        button->setMinimumSize(width, height);
        return button;
    }

    // The item's name on the title strip, underlined as a link.
    TRowLink *NewsNameLink()
    {
        auto *link = new TRowLink(QString(), { u"#336699"_s, u"#336699"_s, {}, false, true });
        link->SetColour(u"#336699"_s, false, true);
        link->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        return link;
    }

} // namespace

Tfrm_NewsComment::Tfrm_NewsComment(
    TAppContext &context, TnewsCommentHistroyFile &history, const QString &newsUrl)
    : TNotifyListWindow(context,
        { u"frm_NewsComment"_s, { 539, 345 }, false, 29, NewsNameLink(), nullptr, WhenEmpty::Stay })
    , m_history(history)
    , m_log(newsUrl)
{
    TitleStripWidget()->layout()->setAlignment(lbl_Mark, Qt::AlignLeft | Qt::AlignVCenter);
    RowsWidget()->setObjectName(u"Frame_Null"_s);
    // New comments come at the bottom: keep them in sight.
    connect(
        RowScroll()->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
            // rangeChanged fires once a new row has grown the range, so setting the value to max
            // moves the view to the bottom.
            if (m_followNewest)
                RowScroll()->verticalScrollBar()->setValue(max);
        });
    // The input panel must be built before the connects below, which use its buttons and link.
    WindowLayout()->addWidget(MakeInputPanel());

    connect(btn_Send, &QPushButton::clicked, this, &Tfrm_NewsComment::btn_SendClick);
    connect(bnt_Cancel, &QPushButton::clicked, this, &Tfrm_NewsComment::bnt_CancelClick);
    connect(
        lbl_ViewAllComment, &TRowLink::clicked, this, &Tfrm_NewsComment::lbl_ViewAllCommentClick);
    connect(NewsLink(), &TRowLink::clicked, this, &Tfrm_NewsComment::lbl_MarkClick);
    // The mouse moved over any of these: the user has seen the window. A
    // window that pops up under a resting mouse has not been seen yet.
    for (QWidget *w : std::initializer_list<QWidget *> { CommentBox->viewport(), TitleStripWidget(),
             m_buttonBar, lbl_ViewAllComment, bnt_Cancel, btn_Send }) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    // The timer starts in showEvent and stops in closeEvent or StopFlashing.
    FlashTimer.setObjectName(u"Timer"_s);
    FlashTimer.setInterval(FlashIntervalMs);
    connect(&FlashTimer, &QTimer::timeout, this, &Tfrm_NewsComment::Flash);
    // The texts are also set again on every show.
    AssignTexts();
}

// The box to write in, and under it the link to every comment and the
// buttons.
QWidget *Tfrm_NewsComment::MakeInputPanel()
{
    CommentBox = new QPlainTextEdit;
    CommentBox->setObjectName(u"Memo"_s);
    CommentBox->setStyleSheet(u"#Memo{border:1px solid #A5C3E6;}"_s);
    lbl_ViewAllComment = new TRowLink(QString(), { u"#336699"_s, u"#336699"_s, {}, false, true });
    lbl_ViewAllComment->SetColour(u"#336699"_s, false, true);
    bnt_Cancel = Button(109, 25);
    btn_Send = Button(75, 25);

    m_buttonBar = new QWidget;
    m_buttonBar->setObjectName(u"Panel3"_s);
    m_buttonBar->setFixedHeight(ButtonBarHeight);
    auto *bar = new QHBoxLayout(m_buttonBar);
    bar->setContentsMargins(InputFrame, 0, InputFrame, 0);
    bar->addWidget(lbl_ViewAllComment);
    bar->addStretch(1);
    bar->addWidget(bnt_Cancel);
    bar->addWidget(btn_Send);
    auto *input = new QWidget;
    input->setFixedHeight(InputPanelHeight);
    auto *inputLayout = new QVBoxLayout(input);
    inputLayout->setContentsMargins(InputFrame, InputFrame, InputFrame, 0);
    inputLayout->setSpacing(0);
    inputLayout->addWidget(CommentBox, 1);
    inputLayout->addWidget(m_buttonBar);
    return input;
}

TRowLink *Tfrm_NewsComment::NewsLink() const
{
    // The cast is valid because the constructor handed a TRowLink to the base as this label.
    return static_cast<TRowLink *>(lbl_Mark);
}

void Tfrm_NewsComment::AssignTexts()
{
    setWindowTitle(m_context.Text(CommentsCaption));
    btn_Send->setText(m_context.Text(SendCommentText));
    bnt_Cancel->setText(m_context.Text(CancelNoticesText));
    lbl_ViewAllComment->setText(m_context.Text(ViewAllCommentsText));
}

QList<TFrame_NewsComment *> Tfrm_NewsComment::Rows() const
{
    return RowsWidget()->findChildren<TFrame_NewsComment *>(Qt::FindDirectChildrenOnly);
}

void Tfrm_NewsComment::Receive(const TPushedComment &comment)
{
    // The local time now, in the service's format, goes to m_log.Add with the history file. Add
    // returns the rows to show, which may be none.
    const QString now = QDateTime::currentDateTime().toString(ServerTimeFormat.toString());
    const std::vector<TCommentRow> added = m_log.Add(comment, m_history, now);
    ShowNewsName();
    // Set before the rows are added, so that the range change they cause scrolls to them.
    m_followNewest = true;
    for (const TCommentRow &row : added)
        AddRow(row);
}

void Tfrm_NewsComment::AddRow(const TCommentRow &comment)
{
    // Each row gets its name from m_log.NextRowName, and the sender is shown by the name the
    // friend list gives him.
    auto *row
        = new TFrame_NewsComment(m_log.NextRowName(), comment, FriendName(m_context, comment.Jid));
    connect(row, &TFrame_NewsComment::SenderClicked, this,
        [](const QString &jid) { Ui().OpenUrl(PersonPageUrl(Service().WebSiteUrl, jid)); });
    InsertRow(row);
    RowsChanged();
}

void Tfrm_NewsComment::ShowNewsName()
{
    // A long name is cut to the strip; the whole of it is the tooltip.
    const int room = qMax(40, width() - 60);
    lbl_Mark->setText(lbl_Mark->fontMetrics().elidedText(m_log.NewsName, Qt::ElideRight, room));
    lbl_Mark->setToolTip(m_log.NewsName);
}

void Tfrm_NewsComment::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The elision depends on the width, so the name is cut again on every resize.
    ShowNewsName();
}

void Tfrm_NewsComment::btn_SendClick()
{
    const QString text = CommentBox->toPlainText();
    // On refusal a notice shows, and the window stays open with the text still in the box.
    if (const std::optional<TBiText> refusal = CommentRefusal(text)) {
        Ui().ShowNotice(m_context.Text(*refusal));
        return;
    }
    TNewsComment request;
    // Sending uses the address CommentRequestUrl derives from the news URL; cancelling sends the
    // news URL itself.
    request.Url = CommentRequestUrl(m_log.NewsUrl);
    // Escaped, so that markup and "%" reach the service as typed.
    request.Content = EscapeText(text.trimmed());
    request.SendAdd(
        m_context.Hub, [this, text](const TIqReply &reply) { RequestReply(reply, text); }, this);
    close(); // hidden: the reply still finds the window
}

void Tfrm_NewsComment::bnt_CancelClick()
{
    TNewsComment request;
    // The cancel request carries the user's own JID and the URL as the stanza gave it.
    request.DestJid = OwnJid(m_context);
    request.Url = m_log.NewsUrl;
    request.SendCancel(
        m_context.Hub, [this](const TIqReply &reply) { RequestReply(reply, QString()); }, this);
    close();
}

void Tfrm_NewsComment::RequestReply(const TIqReply &reply, const QString &sentText)
{
    // A reply that is neither Ok nor Failed shows no notice.
    if (reply.Ok()) {
        // The comment is out: the box is free for the next one, unless the
        // user has typed something else meanwhile.
        if (!sentText.isEmpty() && CommentBox->toPlainText() == sentText)
            CommentBox->clear();
        Ui().ShowNotice(m_context.Text(RequestDoneText));
    } else if (reply.Failed()) {
        Ui().ShowNotice(m_context.Text(RequestFailedText));
    }
}

void Tfrm_NewsComment::lbl_ViewAllCommentClick()
{
    // The comment page is found by the news URL as the stanza carried it, entities kept.
    Ui().OpenUrl(CommentPageUrl(Service().WebSiteUrl, m_log.NewsUrl));
}

void Tfrm_NewsComment::lbl_MarkClick()
{
    // The address as the browser needs it, "&amp;" as "&".
    Ui().OpenUrl(ServiceText(m_log.NewsUrl));
}

void Tfrm_NewsComment::showEvent(QShowEvent *event)
{
    AssignTexts();
    // Flash does nothing once Flashing is false, even while the timer runs.
    FlashTimer.start();
    TNotifyListWindow::showEvent(event);
}

void Tfrm_NewsComment::closeEvent(QCloseEvent *event)
{
    FlashTimer.stop();
    // Runs on every close, including the ones after send and cancel. If saving fails, a notice
    // shows the file's path and the window still closes.
    m_history.Store(m_log.ForHistory());
    if (!m_history.Save())
        Ui().ShowNotice(m_context.Text(HistoryNotSavedText) + m_history.Path());
    QWidget::closeEvent(event);
}

void Tfrm_NewsComment::Flash()
{
    if (!Flashing)
        return;
    // Flashes counts the alerts raised.
    ++Flashes;
    // The urgency hint: the taskbar marks the window until it is activated.
    QApplication::alert(this, 0);
}

void Tfrm_NewsComment::StopFlashing()
{
    Flashing = false;
    FlashTimer.stop();
}

bool Tfrm_NewsComment::eventFilter(QObject *watched, QEvent *event)
{
    // Any mouse move over the filtered widgets ends the flashing. The event is not consumed, so
    // the widgets still handle it.
    if (event->type() == QEvent::MouseMove)
        StopFlashing();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// TNewsCommentFrmList

Tfrm_NewsComment *TNewsCommentFrmList::Find(const QString &newsUrl) const
{
    // An unknown URL or a window already deleted gives nullptr, since the QPointer turns null on
    // deletion.
    return m_windows.value(newsUrl).data();
}

void TNewsCommentFrmList::Add(Tfrm_NewsComment *window)
{
    // Inserting under a URL that is already there replaces the earlier entry.
    m_windows.insert(window->NewsUrl(), window);
}

void TNewsCommentFrmList::DestroyAll()
{
    // The list is emptied before the deletes, so nothing reaches a window through it while it is
    // destroyed. A pointer already null is passed to delete, which does nothing.
    const auto windows = std::exchange(m_windows, {});
    for (const QPointer<Tfrm_NewsComment> &window : windows)
        delete window.data();
}

} // namespace pintaro
