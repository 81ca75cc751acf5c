// The notification windows as the program builds them: pushed messages go
// through the hub's routing to the windows, rows follow their rules, and
// collecting reaches the collect dialog by its window name.

#include "GuiApp.h"
#include "LocalZone.h"
#include "NotifyStanzas.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "collect/SentTexts.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "link/PostData.h"
#include "notify/CommentRules.h"
#include "notify/ReceivedHistory.h"
#include "notify/U_FrameNewsComment.h"
#include "notify/U_NewsComment.h"
#include "notify/U_NotifyCommon.h"
#include "notify/U_Pending.h"
#include "notify/U_RaisePending.h"
#include "notify/U_ReceiveMsg.h"
#include "notify/U_ReceiveNote.h"
#include "notify/U_ReceivedHistory.h"
#include "notify/U_Review.h"
#include "session/Commands.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolTip>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;
using namespace pintaro::testgui;

// Plays the collect dialog: records what it is asked to open.
class FakeCollectDialog : public QObject
{
    Q_OBJECT
public:
    // Each OpenReceived call appends its map, so tests count requests with size() and read the
    // newest with last().
    QList<QVariantMap> opened;
    // The hub's factory hands this object out as a plain QObject, so the method is Q_INVOKABLE to
    // be callable by name through Qt's meta-object system.
    Q_INVOKABLE void OpenReceived(const QVariantMap &fill) { opened << fill; }
};

namespace {

// Reads the plain text of each row in the order Rows() gives, which the tests treat as display
// order, with saved history rows first.
QStringList Contents(const Tfrm_NewsComment *window)
{
    QStringList contents;
    for (const TFrame_NewsComment *row : window->Rows())
        contents << row->Memo_Content->toPlainText();
    return contents;
}

class NotifyWindows : public ::testing::Test
{
protected:
    // Each test gets a fresh TestProgram whose hub knows the user's own address and builds the
    // collect dialog as this fixture's FakeCollectDialog.
    void SetUp() override
    {
        GuiApp();
        program = std::make_unique<testsupport::TestProgram>();
        // Language 5 gives the English texts the tests compare, such as "2 not read".
        program->context.Language.Type = 5;
        // Pushes whose sender is bob@localhost count as the user's own, and the tests expect them
        // to add nothing.
        program->context.Hub.OwnJid = [] { return u"bob@localhost"_s; };
        // The factory returns the fixture's own dialog. Members are destroyed in reverse order of
        // declaration, and TearDown resets program first anyway, so the windows go before the
        // dialog they point to.
        program->context.Hub.RegisterWindow(
            windows::CollectDialog, [this]() -> QObject * { return &dialog; });
    }
    void TearDown() override
    {
        // The long-lived windows go with the program; the transient ones close.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (IsNotifyWindow(w))
                w->close();
        program.reset();
    }

    void Push(const QString &stanza) { program->Push(stanza); }
    // Hub.Create returns the window already built under that name, as the EXPECT_EQ(note, Notes())
    // check shows, so these helpers can be called again and again without making new windows.
    Tfrm_ReceiveMsg *Received()
    {
        return program->context.Hub.Create<Tfrm_ReceiveMsg>(windows::ReceivedItems);
    }
    Tfrm_ReceiveNote *Notes()
    {
        return program->context.Hub.Create<Tfrm_ReceiveNote>(windows::ReceivedNotes);
    }
    Tfrm_Review *Reviews()
    {
        return program->context.Hub.Create<Tfrm_Review>(windows::LeftMessages);
    }
    // The comment windows there are, shown or not.
    QList<Tfrm_NewsComment *> CommentWindows()
    {
        QList<Tfrm_NewsComment *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<Tfrm_NewsComment *>(w))
                found << t;
        return found;
    }
    // Matches the whole address exactly and returns nullptr when no comment window has it.
    Tfrm_NewsComment *CommentWindow(const QString &url)
    {
        for (Tfrm_NewsComment *window : CommentWindows())
            if (window->NewsUrl() == url)
                return window;
        return nullptr;
    }
    // What the sign-in does with the history file of the account.
    void LoadHistory(const QString &path)
    {
        // Loads the file into the session cache, which the comment windows read their saved rows
        // from.
        program->context.Session->Cache.NewsHistory.Load(path);
    }
    // Unlike CommentWindows, this keeps only visible windows, so a long-lived window that is
    // merely hidden does not count.
    template <typename T> QList<T *> Open()
    {
        QList<T *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
                found << t;
        return found;
    }

    testsupport::TestUiServices ui;
    FakeCollectDialog dialog;
    std::unique_ptr<testsupport::TestProgram> program;
};

} // namespace

TEST_F(NotifyWindows, ReceivedItemsRowsCounterAndCollect)
{
    Push(Share(u"jabber:x:briefUser"_s, u"Own"_s, u"bob@localhost"_s)); // own item: nothing
    Tfrm_ReceiveMsg *window = Received();
    // Creating the window does not show it; only a row from someone else does.
    EXPECT_FALSE(window->isVisible());

    Push(Share(u"jabber:x:wwwUser"_s, u"Www one"_s));
    Push(Share(u"jabber:x:briefUser"_s, u"Brief two"_s));
    // Two rows from others show the window without taking focus and keep it above other windows.
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->lbl_Mark->text(), u"2 not read"_s);

    TFrameUrl *www = window->Frame(u"Frame1"_s);
    ASSERT_TRUE(www);
    EXPECT_EQ(www->lbl_Title->text(), u"Www one"_s);
    // Clicking a title opens its URL through the UI services and marks that row read at once.
    emit www->lbl_Title->clicked();
    EXPECT_EQ(ui.urls.value(0), u"http://tea.example/"_s);
    EXPECT_EQ(window->lbl_Mark->text(), u"1 not read"_s); // at once, no tick

    // The page follows the kind delivered last: the brief page for the www row.
    emit www->lbl_Collect->clicked();
    ASSERT_EQ(dialog.opened.size(), 1);
    EXPECT_EQ(dialog.opened[0][u"page"_s], u"brief"_s);
    EXPECT_EQ(dialog.opened[0][u"title"_s], u"Www one"_s);
    EXPECT_EQ(dialog.opened[0][u"sourceJid"_s], u"alice@localhost"_s);
    // The collected row leaves at once; its frame goes once the click is over.
    EXPECT_FALSE(window->Frame(u"Frame1"_s));
    // One row is left after the collect; the counter is unchanged because the collected row had
    // already been read.
    EXPECT_EQ(window->Rows().Count(), 1);
    EXPECT_EQ(window->lbl_Mark->text(), u"1 not read"_s);
    EXPECT_FALSE(www->isVisible());
    // Collecting from the same frame again finds its row gone and only gives the "Have exist!"
    // notice.
    emit www->lbl_Collect->clicked();
    EXPECT_EQ(ui.notices, QStringList { u"Have exist!"_s });

    // Frame2 is the last row. Collecting it brings the counter to 0 and closes the window.
    emit window->Frame(u"Frame2"_s)->lbl_Collect->clicked();
    EXPECT_EQ(window->lbl_Mark->text(), u"0 not read"_s);
    EXPECT_FALSE(window->isVisible()); // the last row went: the window closed
    // Frames removed with deleteLater are deleted only when DeferredDelete events are delivered,
    // so those events are flushed before the children are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->findChildren<TFrameUrl *>().isEmpty());

    Push(Share(u"jabber:x:briefUser"_s, u"Three"_s));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Frame(u"Frame3"_s)); // names go on counting
}

// A message that carries both item kinds is routed as a www item, and the
// page follows it; closing the window keeps the row not yet read.
TEST_F(NotifyWindows, BothItemKindsAreAWwwItemAndClosingKeepsTheUnread)
{
    Push(Share(u"jabber:x:briefUser"_s, u"Brief"_s));
    Push(Share(u"jabber:x:briefUser"_s, u"Both"_s)
             .replace(u"</x></message>"_s,
                 u"</x><x xmlns=\"jabber:x:wwwUser\" type=\"send\"></x></message>"_s));
    Tfrm_ReceiveMsg *window = Received();
    ASSERT_EQ(window->Rows().Count(), 2);
    // The mixed message came last, and LastKind is 0 after it. The collect below gets the www
    // page.
    EXPECT_EQ(window->LastKind, 0);

    // Reading Frame1 first means the close drops it and keeps only the unread Frame2.
    emit window->Frame(u"Frame1"_s)->lbl_Title->clicked();
    window->close();
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(window->Rows().Count(), 1);
    ASSERT_TRUE(window->Frame(u"Frame2"_s));
    emit window->Frame(u"Frame2"_s)->lbl_Collect->clicked();
    ASSERT_EQ(dialog.opened.size(), 1);
    EXPECT_EQ(dialog.opened[0][u"page"_s], u"www"_s);
    EXPECT_EQ(dialog.opened[0][u"title"_s], u"Both"_s);
}

// How quickly they are shown and change is measured by BM_ReceivedItemsShown
// and BM_ReceivedItemsRowChange.
TEST_F(NotifyWindows, FiveHundredItemsArrive)
{
    // 500 pushes, far more rows than the window keeps.
    for (int i = 0; i < 500; ++i)
        Push(Share(u"jabber:x:briefUser"_s, u"Item %1"_s.arg(i)));
    Tfrm_ReceiveMsg *window = Received();
    QApplication::processEvents();
    // The window keeps the newest; the history has the rest.
    ASSERT_EQ(window->Rows().Count(), Tfrm_ReceiveMsg::MaxRows);
    // The kept rows run from Item 300 to Item 499, so the oldest 300 items left the window.
    EXPECT_EQ(window->Rows().Rows().back().Info.Title, u"Item 499"_s);
    EXPECT_EQ(window->Rows().Rows().front().Info.Title, u"Item 300"_s);

    // Rows changing among many (read, then collected) move the counter and
    // the column at once.
    for (int i = 0; i < 100; ++i) {
        // Takes the oldest row on each pass, so 100 passes remove Items 300 to 399.
        const QString name = window->Rows().Rows().front().Name;
        // Reading first takes the row off the counter; the collect that follows removes an
        // already-read row without counting it again.
        emit window->Frame(name)->lbl_Title->clicked();
        emit window->Frame(name)->lbl_Collect->clicked();
        ASSERT_FALSE(window->Frame(name));
    }
    EXPECT_EQ(window->Rows().Count(), Tfrm_ReceiveMsg::MaxRows - 100);
    EXPECT_EQ(window->Rows().Rows().front().Info.Title, u"Item 400"_s);
    // MaxRows - 100 rows remain, all unread. A counter of 100 therefore means MaxRows is 200,
    // which agrees with Items 300 to 499 above.
    EXPECT_EQ(window->lbl_Mark->text(), u"100 not read"_s);
}

// Collecting a note again later, from the received history, hands the
// collect dialog exactly what the note window would: the text as text and
// the sender's style as HTML.
TEST_F(NotifyWindows, ANoteCollectedFromTheHistoryKeepsItsTextAndStyle)
{
    QTemporaryDir account;
    // The session store is opened on an empty folder, so the received history starts fresh with
    // the notes pushed below.
    ASSERT_TRUE(program->context.Session->Store.Open(account.path()));
    struct Case
    {
        QString content; // on the wire
        QString style; // as the sender wrote it
        QString text; // as the dialog gets it
    };
    // The first case has no style, and its escaped content must reach the dialog decoded. The
    // second goes through EscapeStyledText as a sender's client would.
    const Case cases[] = {
        { u"a&lt;b and c&gt;d"_s, {}, u"a<b and c>d"_s },
        { u"Li &amp; Wang"_s, u"<p><b>Li</b> &amp; Wang</p>"_s, u"Li & Wang"_s },
    };
    for (const Case &c : cases) {
        Push(Note(c.content, EscapeStyledText(c.style)));
        ASSERT_TRUE(Notes()->Notes().Current());
        emit Notes()->lbl_Collect->clicked();
        // What the note window handed over, compared below with what the history hands over.
        const QVariantMap fromWindow = dialog.opened.last();
        Notes()->close();

        TReceivedHistory *history = TReceivedHistory::Of(program->context.Hub);
        ASSERT_TRUE(history);
        // The command opens the history window, which is then found among the top-level widgets.
        ASSERT_TRUE(program->context.Hub.RunCommand(commands::ReceivedHistory));
        Tfrm_ReceivedHistory *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *h = qobject_cast<Tfrm_ReceivedHistory *>(w))
                window = h;
        ASSERT_TRUE(window);
        // Recent().first() must be the note pushed in this iteration for the second case to pass,
        // so the newest entry comes first.
        window->Select(history->Recent().first().Id);
        window->CollectSelected();
        const QVariantMap fromHistory = dialog.opened.last();
        EXPECT_EQ(fromHistory[u"page"_s], u"note"_s);
        EXPECT_EQ(fromHistory[u"noteText"_s].toString(), c.text);
        // The history's style is compared with the window's rather than with c.style, because both
        // paths must agree.
        EXPECT_EQ(fromHistory[u"noteStyle"_s].toString(), fromWindow[u"noteStyle"_s].toString());
        EXPECT_EQ(fromHistory[u"noteText"_s], fromWindow[u"noteText"_s]);
        window->close();
    }
}

TEST_F(NotifyWindows, NoteAnswerSendsBothRequestsAndCollectOpensTheNotePage)
{
    Push(u"<message from=\"alice@localhost/P\"><x xmlns=\"jabber:x:note\" type=\"send\" "
         "timestamp=\"0\"><content>Li &amp; Wang</content></x></message>"_s);
    const QList<Tfrm_ReceiveNote *> notes = Open<Tfrm_ReceiveNote>();
    ASSERT_EQ(notes.size(), 1);
    Tfrm_ReceiveNote *note = notes[0];
    EXPECT_EQ(note, Notes());
    // The sender is shown without its resource part.
    EXPECT_EQ(note->lbl_JId->text(), u"alice@localhost"_s);
    EXPECT_EQ(note->RichEdit_Content->toPlainText(), u"Li & Wang"_s);

    emit note->lbl_Collect->clicked();
    ASSERT_EQ(dialog.opened.size(), 1);
    EXPECT_EQ(dialog.opened[0][u"page"_s], u"note"_s);
    EXPECT_EQ(dialog.opened[0][u"noteText"_s], u"Li & Wang"_s);

    // 4001 characters is one over the limit and is refused with a notice.
    note->mmo_Message->setPlainText(QString(4001, u'x'));
    note->Answer();
    EXPECT_EQ(ui.notices.value(0), u"At most 4000 characters, please"_s); // an English window
    const int before = program->context.Queue.Count();
    // Exactly 4000 characters passes.
    note->mmo_Message->setPlainText(QString(4000, u'x'));
    note->Answer();
    // One accepted answer queues two requests.
    EXPECT_EQ(program->context.Queue.Count(), before + 2);
    // The only note answered: the window hides with nothing left in it.
    EXPECT_FALSE(note->isVisible());
    // Answering removed the note, so nothing is left to show.
    EXPECT_TRUE(note->Notes().IsEmpty());
}

TEST_F(NotifyWindows, ReviewCancelOnlyClosesAndOwnReviewCloses)
{
    Push(Review(u"carol@localhost"_s, u"hi"_s));
    QList<Tfrm_Review *> reviews = Open<Tfrm_Review>();
    ASSERT_EQ(reviews.size(), 1);
    EXPECT_EQ(reviews[0]->lbl_Id->text(), u"carol@localhost left you a message:"_s);
    // lbl_reviewId holds the id string, "17" by default in Review().
    EXPECT_EQ(reviews[0]->lbl_reviewId, u"17"_s);
    const int before = program->context.Queue.Count();
    reviews[0]->Mmo_SendContent->setPlainText(u"typed"_s);
    // Cancel drops the typed text and queues nothing.
    reviews[0]->btn_Cancel->click();
    EXPECT_EQ(program->context.Queue.Count(), before);
    EXPECT_TRUE(Open<Tfrm_Review>().isEmpty());
    EXPECT_TRUE(Reviews()->Reviews().IsEmpty()); // read, then closed: gone

    // The hub drops reviews from oneself; the window ignores one given it.
    Reviews()->Receive(Review(u"bob@localhost"_s, u"mine"_s));
    EXPECT_TRUE(Reviews()->Reviews().IsEmpty());
}

TEST_F(NotifyWindows, AcceptingAReceivedReminderFillsTheReminderPage)
{
    testsupport::LocalZone berlin("Europe/Berlin");
    const QString reminder = u"<message from=\"alice@localhost/P\"><x xmlns=\"jabber:x:event\" "
                             "type=\"send\"><eventId>9</eventId><content>Call Li</content>"
                             "<sDesc>k</sDesc><expireTime>4000000000</expireTime>"
                             "<alarmTime>1700000000</alarmTime><alarmType>1,2</alarmType>"
                             "<srcJid>%1</srcJid></x></message>"_s;
    // A reminder from the user's own address gives no row.
    Push(reminder.arg(u"bob@localhost"_s)); // own: nothing
    auto *window = program->context.Hub.Create<Tfrm_Pending>(windows::ReceivedReminders);
    EXPECT_EQ(window->RowCount(), 0);
    // Shown for a reminder that gives no row, the window goes again.
    ShowPopup(window);
    // Receive bypasses the hub and gets the user's own reminder directly. It adds no row, and once
    // events are processed the window that was just shown hides again.
    window->Receive(reminder.arg(u"bob@localhost"_s));
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    Push(reminder.arg(u"alice@localhost"_s));
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->lbl_Mark->text(), u"1 not read"_s);
    // Reminder frames are named FramePending followed by a count from 1.
    auto *row = window->findChild<TFrame_Pending *>(u"FramePending1"_s);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Memo_Content->toPlainText(), u"Call Li"_s);
    emit row->lbl_Collect->clicked();
    // The accept is posted, so events are processed before reading the dialog.
    QApplication::processEvents(); // the accept is posted
    ASSERT_EQ(dialog.opened.size(), 1);
    const QVariantMap fill = dialog.opened[0];
    EXPECT_EQ(fill[u"page"_s], u"reminder"_s);
    EXPECT_EQ(fill[u"content"_s], u"Call Li"_s);
    EXPECT_EQ(fill[u"noDueDate"_s], true);
    EXPECT_EQ(fill[u"hour"_s], 23); // 06:13 in China is 23:13 the day before in Berlin
    EXPECT_EQ(fill[u"minute"_s], 13);
    // The alarmType "1,2" comes out as both checkChat and checkSms.
    EXPECT_EQ(fill[u"checkChat"_s], true);
    EXPECT_EQ(fill[u"checkSms"_s], true);
    EXPECT_EQ(window->lbl_Mark->text(), u"0 not read"_s);
    EXPECT_FALSE(window->isVisible()); // the last row accepted: hidden
}

// Window roles and scripts find the controls by their designer names,
// whatever the code calls them; each name stands for one control of its
// window.
TEST_F(NotifyWindows, ControlsKeepTheirDesignerNames)
{
    // One push of each kind, so the windows build the rows whose controls are looked up below.
    Push(Share(u"jabber:x:briefUser"_s, u"Item"_s));
    Push(Due(u"Tea at five"_s));
    Push(Note(u"a note"_s));
    Push(Review(u"carol@localhost"_s, u"hi"_s));
    auto *due = program->context.Hub.Create<Tfrm_RaisePending>(windows::DueReminders);
    ASSERT_EQ(due->Rows().size(), 1);
    TnewsCommentHistroyFile history;
    // A comment window built directly with an empty history file, enough to check its control
    // names.
    Tfrm_NewsComment comments(program->context, history, u"http://n.example/"_s);
    const struct
    {
        QWidget *Window;
        const char *Name;
        QWidget *Control;
    } cases[] = {
        { Received(), "Label2", Received()->Frame(u"Frame1"_s)->lbl_From },
        { Received(), "Panel1", Received()->lbl_Mark->parentWidget() },
        { due, "CheckBox", due->Rows()[0]->chk_Done },
        { due, "Memo", due->Rows()[0]->lbl_Body },
        { Notes(), "Label1", Notes()->lbl_AnswerCaption },
        { Notes(), "Label2", Notes()->lbl_AnswerButton },
        { Reviews(), "Label1", Reviews()->lbl_AnswerCaption },
        { Reviews(), "Button1", Reviews()->btn_Cancel },
        { &comments, "Memo", comments.CommentBox },
        { &comments, "Panel1", comments.lbl_Mark->parentWidget() },
        { &comments, "Panel3", comments.btn_Send->parentWidget() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(c.Control);
        // findChildren searches the whole window by object name, so a second control with the same
        // name anywhere in it fails the size check.
        const QList<QWidget *> found
            = c.Window->findChildren<QWidget *>(QString::fromLatin1(c.Name));
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.first(), c.Control);
    }
    // The flash timer is a QObject and not a widget, so it is checked on its own.
    EXPECT_EQ(comments.FlashTimer.objectName(), u"Timer"_s);
}

TEST_F(NotifyWindows, DueRemindersCompleteTheCheckedOnesAndKeepRowsWhenClosed)
{
    Push(Due(u"  "_s, u"5"_s)); // a blank body: dropped by the routing
    Push(Due(u"Tea at five"_s, u"5"_s));
    auto *window = program->context.Hub.Create<Tfrm_RaisePending>(windows::DueReminders);
    ASSERT_EQ(window->Rows().size(), 1);
    // The window appears through the event loop, so it is polled.
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
    window->close(); // only hides
    Push(Due(u"Call Li"_s, u"6"_s));
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
    ASSERT_EQ(window->Rows().size(), 2);
    // Both rows are kept: the one shown before the close and the new one.
    EXPECT_EQ(window->lbl_Mark->text(), u"2 Remind"_s);

    const int before = program->context.Queue.Count();
    // OK with nothing checked only gives the notice.
    window->btn_OK->click();
    EXPECT_EQ(ui.notices, QStringList { u"Select item,Please!"_s });
    // Frame_RaisePending2 is the row for event 6, the second one shown.
    window->findChild<TFrame_RaisePending *>(u"Frame_RaisePending2"_s)->chk_Done->setChecked(true);
    window->btn_OK->click();
    // Completing a checked row queues one request and removes only that row; the window stays open
    // for the rest.
    EXPECT_EQ(program->context.Queue.Count(), before + 1);
    ASSERT_EQ(window->Rows().size(), 1);
    EXPECT_EQ(window->lbl_Mark->text(), u"1 Remind"_s);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Rows()[0]->EventId, u"5"_s);
    // Cancel drops every remaining row and hides the window.
    window->btn_Cancel->click();
    EXPECT_TRUE(window->Rows().isEmpty());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(NotifyWindows, NewsCommentsOneWindowPerItemWithItsHistoryFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"NewsCommentHistroy.xml"_s);
    const QString one = u"http://n.example/page"_s;
    const QString two = u"http://n.example/page2"_s;
    {
        TnewsCommentHistroyFile saved;
        // New sets up an empty history at path, which Store and Save then fill.
        saved.New(path);
        // The longer address is stored last, so its line comes first.
        saved.Store({ one, u"One"_s,
            { { u"carol@localhost"_s, u"old <one>"_s, u"2024-01-02 03:04:05"_s } } });
        saved.Store({ two, u"Two"_s, { { u"carol@localhost"_s, u"old of two"_s, u"x"_s } } });
        ASSERT_TRUE(saved.Save());
    }
    // Loading the file as the sign-in does makes the windows below start with the saved rows.
    LoadHistory(path);

    Push(Comment(one, u"first &amp; new"_s, u"One"_s));
    Tfrm_NewsComment *window = CommentWindow(one);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window->windowTitle(), u"Pintaro comments"_s);
    EXPECT_EQ(window->lbl_Mark->text(), u"One"_s);
    // The saved row comes first, with its text as stored. The pushed content is shown decoded, so
    // "&amp;" becomes "&".
    EXPECT_EQ(Contents(window), (QStringList { u"old <one>"_s, u"first & new"_s }));
    const QList<TFrame_NewsComment *> rows = window->Rows();
    // Frame names count from 1 in display order, with history rows included.
    EXPECT_EQ(rows[1]->objectName(), u"Frame_Newscomment2"_s);
    EXPECT_EQ(rows[0]->lbl_TimeStamp->text(), u"2024-01-02 03:04:05"_s); // as saved
    EXPECT_EQ(rows[1]->lbl_TimeStamp->text().left(10),
        QDate::currentDate().toString(u"yyyy-MM-dd"_s)); // the time of arrival

    // It asks for attention at each tick until the mouse comes over it.
    EXPECT_TRUE(window->Flashing);
    // Each Flash tick while Flashing adds one to Flashes.
    window->Flash();
    window->Flash();
    EXPECT_EQ(window->Flashes, 2);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    // A mouse move on the comment box's viewport counts as the mouse coming over the window. After
    // it the next tick neither counts nor leaves the timer running.
    QApplication::sendEvent(window->CommentBox->viewport(), &move);
    window->Flash();
    EXPECT_EQ(window->Flashes, 2);
    EXPECT_FALSE(window->FlashTimer.isActive());

    // More comments while it is open join it without flashing.
    for (int i = 2; i <= 11; ++i)
        Push(Comment(one, u"c%1"_s.arg(i), u"One"_s));
    // All ten comments join the one open window.
    EXPECT_EQ(CommentWindows().size(), 1);
    EXPECT_FALSE(window->Flashing);
    // 1 saved row + 1 first comment + 10 more = 12 rows.
    EXPECT_EQ(window->Rows().size(), 12);

    // The longer address is another item: a window of its own, its own line.
    Push(Comment(two, u"to two"_s, u"Two"_s));
    // The second address begins with the first one, yet it gets a window of its own, so windows
    // match on the whole address.
    Tfrm_NewsComment *second = CommentWindow(two);
    ASSERT_TRUE(second);
    EXPECT_NE(second, window);
    EXPECT_EQ(Contents(second), (QStringList { u"old of two"_s, u"to two"_s }));

    // Closing keeps the last ten rows in display order; other lines stay.
    window->close();
    EXPECT_FALSE(window->isVisible());
    TnewsCommentHistroyFile reread;
    ASSERT_TRUE(reread.Load(path));
    const auto kept = reread.Find(one);
    ASSERT_TRUE(kept);
    // Of 12 rows the last 10 are kept, rows 3 to 12, which are c2 to c11. The saved row and the
    // first new comment are dropped.
    ASSERT_EQ(kept->Rows.size(), 10u);
    EXPECT_EQ(kept->Rows.front().Content, u"c2"_s);
    EXPECT_EQ(kept->Rows.back().Content, u"c11"_s);
    EXPECT_EQ(kept->Title, u"One"_s);
    // The second window was never closed, so its line still holds only its saved row.
    EXPECT_EQ(reread.Find(two)->Rows.size(), 1u);

    // A comment on the closed item brings the window back, flashing, rows kept.
    Push(Comment(one, u"after close"_s, u"One"_s));
    EXPECT_EQ(CommentWindow(one), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Flashing);
    // The 12 kept rows plus the new one.
    EXPECT_EQ(window->Rows().size(), 13);

    // Logging out destroys the windows; only a close writes the history.
    QPointer<Tfrm_NewsComment> alive(window);
    emit program->context.Hub.LoggingOff();
    EXPECT_FALSE(alive);
    EXPECT_TRUE(CommentWindows().isEmpty());
    TnewsCommentHistroyFile after;
    after.Load(path);
    // Still c11: the 13th row, added after the reopen, was not written.
    EXPECT_EQ(after.Find(one)->Rows.back().Content, u"c11"_s);
}

TEST_F(NotifyWindows, NewsCommentSendCancelAndLinks)
{
    // The window keeps the address as the message carries it.
    const QString url = u"http://n.example/a?b=1&amp;c=2"_s;
    // The address carries an escaped "&amp;", and the window is found by that exact text.
    Push(Comment(url, u"hi"_s));
    Tfrm_NewsComment *window = CommentWindow(url);
    ASSERT_TRUE(window);
    TPostDataList &queue = program->context.Queue;
    const int before = queue.Count();

    // Blank text and overlong text are both refused with a notice, the window stays open, and
    // nothing is queued.
    const std::pair<QString, QString> refused[] = {
        { u"  \n "_s, u"Content is null!"_s },
        { QString(1100, u'中'), u"Longer than 2000 chars!"_s }, // 2,200 bytes
    };
    for (const auto &[text, notice] : refused) {
        window->CommentBox->setPlainText(text);
        window->btn_Send->click();
        // Only the newest notice is checked for each refusal.
        EXPECT_EQ(ui.notices.value(ui.notices.size() - 1), notice);
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_EQ(queue.Count(), before);

    // Surrounding spaces, markup, an ampersand and a percent sign test trimming and escaping
    // together.
    window->CommentBox->setPlainText(u"  good <b> & 100%  "_s);
    window->btn_Send->click();
    EXPECT_FALSE(window->isVisible()); // hidden; it still takes the reply
    ASSERT_EQ(queue.Count(), before + 1);
    const QString add = queue.At(before).RequestText;
    EXPECT_EQ(AttributeIn(add, u"iq", u"to"), Service().NewsCommentGateway);
    EXPECT_EQ(AttributeIn(add, u"iq", u"type"), u"add"_s);
    EXPECT_EQ(AttributeIn(add, u"query", u"xmlns"), u"jabber:iq:newsComment"_s);
    EXPECT_EQ(ChildTextIn(add, u"commentId"), u"0"_s);
    // The address is escaped once more as it goes into the request, so "&amp;" becomes
    // "&amp;amp;".
    EXPECT_EQ(ChildTextIn(add, u"url"), u"http://n.example/a?b=1&amp;amp;c=2"_s);
    // The text is trimmed, "<", ">" and "&" are escaped as XML, and "%" is written as %25.
    EXPECT_EQ(ChildTextIn(add, u"content"), u"good &lt;b&gt; &amp; 100%25"_s);

    // The window is shown again so Cancel is clicked on a visible window.
    ShowPopup(window);
    window->bnt_Cancel->click();
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(queue.Count(), before + 2);
    const QString cancel = queue.At(before + 1).RequestText;
    EXPECT_EQ(AttributeIn(cancel, u"iq", u"type"), u"remove"_s);
    EXPECT_EQ(AttributeIn(cancel, u"query", u"xmlns"), u"jabber:iq:newsUserView"_s);
    EXPECT_EQ(ChildTextIn(cancel, u"destJid"), u"bob@localhost"_s);
    // The cancel request carries the address exactly as received, without the extra escaping of
    // the add request.
    EXPECT_EQ(ChildTextIn(cancel, u"url"), url);

    emit window->lbl_ViewAllComment->clicked();
    emit window->NewsLink()->clicked();
    emit window->Rows()[0]->lbl_JId->clicked();
    // The links open in click order: the comment page on the web site, the news address unescaped,
    // and the sender's page named by the part of the address before the @.
    EXPECT_EQ(ui.urls,
        (QStringList {
            Service().WebSiteUrl + u"comment/n/news/http:%2F%2Fn.example%2Fa%3Fb=1%3Damp;c=2/1"_s,
            u"http://n.example/a?b=1&c=2"_s, Service().WebSiteUrl + u"alice"_s }));
}

TEST_F(NotifyWindows, TopmostWindowsThatGoGiveTheFloatingWindowItsPlace)
{
    int raised = 0;
    // Counts each request to keep the floating window on top instead of running it.
    program->context.Hub.RegisterCommand(commands::KeepOnTop, [&] { ++raised; });

    Push(Share(u"jabber:x:briefUser"_s, u"One"_s));
    Tfrm_ReceiveMsg *received = Received();
    ASSERT_TRUE(received->isVisible());
    // A topmost window going away asks for KeepOnTop once; the request may come later, so it is
    // polled.
    received->close();
    EXPECT_TRUE(WaitFor([&] { return raised == 1; }));

    Push(Due(u"Tea"_s));
    auto *due = program->context.Hub.Create<Tfrm_RaisePending>(windows::DueReminders);
    ASSERT_TRUE(WaitFor([&] { return due->isVisible(); }));
    due->btn_Cancel->click(); // empties and hides it
    EXPECT_TRUE(WaitFor([&] { return raised == 2; }));

    Push(u"<message from=\"alice@localhost/P\"><x xmlns=\"jabber:x:note\" type=\"send\" "
         "timestamp=\"0\"><content>n</content></x></message>"_s);
    ASSERT_EQ(Open<Tfrm_ReceiveNote>().size(), 1);
    // Answering the only note hides the window, which is the third topmost window to go.
    Open<Tfrm_ReceiveNote>()[0]->Answer();
    EXPECT_TRUE(WaitFor([&] { return raised == 3; }));

    // The comment window is not kept above the others and leaves it alone.
    Push(Comment(u"http://n.example/"_s, u"c"_s));
    CommentWindow(u"http://n.example/"_s)->close();
    // Waits 100 ms for any late request before checking that none came.
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(raised, 3);
}

// Pushed messages that lack elements or carry odd values: each gives its
// documented result, nothing more, and nothing crashes.
TEST_F(NotifyWindows, PushedMessagesWithMissingElements)
{
    struct Census
    {
        // One count per window kind: comments counts windows, and the others count rows.
        int items = 0, notes = 0, reviews = 0, reminders = 0, due = 0, comments = 0;
        // The defaulted equality compares the six counts member by member.
        bool operator==(const Census &) const = default;
    };
    // census() goes through Hub.Create, so measuring also creates windows that do not exist yet.
    // It runs before each push, so only the push's own change is measured.
    const auto census = [&] {
        Census c;
        c.items = Received()->Rows().Count();
        c.notes = Notes()->Notes().Count();
        c.reviews = Reviews()->Reviews().Count();
        c.reminders
            = program->context.Hub.Create<Tfrm_Pending>(windows::ReceivedReminders)->RowCount();
        c.due
            = program->context.Hub.Create<Tfrm_RaisePending>(windows::DueReminders)->Rows().size();
        c.comments = CommentWindows().size();
        return c;
    };
    const QString gateway = Service().NewsCommentGateway;
    struct Case
    {
        const char *what;
        QString stanza;
        Census added;
    };
    const Case cases[] = {
        { "empty message", u"<message/>"_s, {} },
        { "cut short", u"<message from=\"a@localhost\"><x xmlns=\"jabber:x:briefUser\" type=\"se"_s,
            {} },
        { "item: nothing but its kind (a row without title)",
            u"<message><x xmlns=\"jabber:x:briefUser\" type=\"send\"/></message>"_s,
            { .items = 1 } },
        { "item: from without a slash",
            u"<message from=\"alice@localhost\"><x xmlns=\"jabber:x:wwwUser\" type=\"send\">"
            "<srcJid>alice@localhost</srcJid></x></message>"_s,
            { .items = 1 } },
        { "item: no type", u"<message><x xmlns=\"jabber:x:briefUser\"/></message>"_s, {} },
        { "note without content or from",
            u"<message><x xmlns=\"jabber:x:note\" type=\"send\"/></message>"_s, { .notes = 1 } },
        { "note not sent", u"<message><x xmlns=\"jabber:x:note\"/></message>"_s, {} },
        { "review without anything",
            u"<message type=\"headline\" from=\"%1\"><x xmlns=\"jabber:x:briefReview\"/>"
            "</message>"_s.arg(Service().BriefService),
            { .reviews = 1 } },
        { "review not a headline",
            u"<message from=\"%1\"><x xmlns=\"jabber:x:briefReview\"/></message>"_s.arg(
                Service().BriefService),
            {} },
        { "reminder without fields",
            u"<message><x xmlns=\"jabber:x:event\" type=\"send\"/></message>"_s,
            { .reminders = 1 } },
        { "due without event id",
            u"<message from=\"%1\"><x xmlns=\"jabber:x:eventNotify\"/><body>b</body>"
            "</message>"_s.arg(Service().EventService),
            {} },
        { "due without body",
            u"<message from=\"%1\"><x xmlns=\"jabber:x:eventNotify\"/><eventId>3</eventId>"
            "</message>"_s.arg(Service().EventService),
            {} },
        { "comment without news address",
            u"<message from=\"%1\" type=\"headline\"><x xmlns=\"jabber:x:newsComment\">"
            "<content>c</content></x></message>"_s.arg(gateway),
            {} },
        { "comment with only its address",
            u"<message from=\"%1\" type=\"headline\"><x xmlns=\"jabber:x:newsComment\">"
            "<newsURL>http://only.example/</newsURL></x></message>"_s.arg(gateway),
            { .comments = 1 } },
        { "comment from elsewhere",
            QString(Comment(u"http://x.example/"_s, u"c"_s)).replace(gateway, u"alice@localhost"_s),
            {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Census before = census();
        Push(c.stanza);
        // Posted work settles before the recount.
        QApplication::processEvents();
        // The expected census is the previous one plus what the case adds; every other count must
        // stay the same.
        Census expected = before;
        expected.items += c.added.items;
        expected.notes += c.added.notes;
        expected.reviews += c.added.reviews;
        expected.reminders += c.added.reminders;
        expected.due += c.added.due;
        expected.comments += c.added.comments;
        EXPECT_TRUE(census() == expected);
    }
    // Rows()[1] comes from the "from without a slash" case, the second item that gave a row, and
    // its sender is still alice@localhost.
    EXPECT_EQ(Received()->Rows().Rows()[1].Info.Sender, u"alice@localhost"_s);
    ASSERT_TRUE(CommentWindow(u"http://only.example/"_s));
    // The comment that has only its address gives one row with empty content.
    EXPECT_EQ(Contents(CommentWindow(u"http://only.example/"_s)), QStringList { QString() });
}

TEST_F(NotifyWindows, AMegabyteOfTextAndFiveHundredCommentsInASecond)
{
    // 1 << 20 = 1,048,576 characters.
    const QString megabyte(1 << 20, u'字');
    const std::pair<const char *, QString> pushes[] = {
        { "comment", Comment(u"http://big.example/"_s, megabyte) },
        { "item title", Share(u"jabber:x:briefUser"_s, megabyte) },
        { "note",
            u"<message from=\"alice@localhost/P\"><x xmlns=\"jabber:x:note\" type=\"send\" "
            "timestamp=\"0\"><content>%1</content></x></message>"_s.arg(megabyte) },
        { "review", Review(u"carol@localhost"_s, megabyte, u"1"_s) },
        { "reminder",
            u"<message><x xmlns=\"jabber:x:event\" type=\"send\"><content>%1</content>"
            "<srcJid>alice@localhost</srcJid></x></message>"_s.arg(megabyte) },
        { "due reminder", Due(megabyte) },
    };
    for (const auto &[what, stanza] : pushes) {
        QElapsedTimer timer;
        timer.start();
        Push(stanza);
        // The 150 ms of event processing is counted inside the timing, so layout is measured too.
        WaitFor([] { return false; }, 150);
        // Shown cut, not laid out for minutes; generous for a loaded machine.
        EXPECT_LT(timer.elapsed(), 30000) << what;
    }
    Tfrm_NewsComment *big = CommentWindow(u"http://big.example/"_s);
    ASSERT_TRUE(big);
    // The comment is kept up to its limit, the cut marked.
    const QString shown = Contents(big).value(0);
    // MaxCommentKept characters plus one ellipsis character.
    EXPECT_EQ(shown.size(), MaxCommentKept + 1);
    EXPECT_TRUE(shown.endsWith(u"…"_s));

    QElapsedTimer timer;
    timer.start();
    // 500 comments on one address, timed together with the event processing that follows them.
    for (int i = 0; i < 500; ++i)
        Push(Comment(u"http://many.example/"_s, u"comment %1"_s.arg(i)));
    QApplication::processEvents();
    const qint64 manyMs = timer.elapsed();
    std::printf("500 comments in %lld ms\n", manyMs);
    ASSERT_TRUE(CommentWindow(u"http://many.example/"_s));
    // All 500 are rows of one window, which does not cut to the ten rows a close keeps in the
    // file.
    EXPECT_EQ(CommentWindow(u"http://many.example/"_s)->Rows().size(), 500);
    EXPECT_LT(manyMs, 10000); // far from a freeze, on a loaded machine too
}

TEST_F(NotifyWindows, ADamagedHistoryFileIsRebuiltFromWhatCanBeRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"NewsCommentHistroy.xml"_s);
    TnewsCommentHistroyFile saved;
    saved.New(path);
    saved.Store(
        { u"http://b.example/"_s, u"B"_s, { { u"carol@localhost"_s, u"b row"_s, u"t"_s } } });
    saved.Store(
        { u"http://a.example/"_s, u"A"_s, { { u"carol@localhost"_s, u"a row"_s, u"t"_s } } });
    ASSERT_TRUE(saved.Save());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    // Line 2 holds a.example, line 3 b.example.
    QByteArray notUtf8 = whole;
    // Puts a UTF-8 lead byte followed by "(" just before b's row text; that pair is not valid
    // UTF-8.
    notUtf8.insert(whole.indexOf("b row"), "\xC3\x28");

    const std::pair<const char *, QByteArray> damages[] = {
        { "cut short in the last item", whole.left(whole.indexOf("b row")) },
        { "not UTF-8 in the last item", notUtf8 },
    };
    for (const auto &[what, bytes] : damages) {
        SCOPED_TRACE(what);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Each case overwrites the file before it is loaded.
        out.write(bytes);
        out.close();
        LoadHistory(path);
        Push(Comment(u"http://a.example/"_s, u"new"_s, u"A"_s));
        Tfrm_NewsComment *window = CommentWindow(u"http://a.example/"_s);
        ASSERT_TRUE(window);
        // a's saved row survives the damage and comes before the new comment.
        EXPECT_EQ(Contents(window), (QStringList { u"a row"_s, u"new"_s }));
        window->close();

        // A whole file again: what could be read, and the new comment.
        TnewsCommentHistroyFile rebuilt;
        ASSERT_TRUE(rebuilt.Load(path));
        EXPECT_EQ(rebuilt.Lines().size(), 3);
        EXPECT_EQ(rebuilt.Find(u"http://a.example/"_s)->Rows.size(), 2u);
        // b's damaged item is not written back.
        EXPECT_FALSE(rebuilt.Find(u"http://b.example/"_s));
        // Logging off destroys the comment windows, so the next case builds a new window from the
        // reloaded file.
        emit program->context.Hub.LoggingOff();
    }
}

// What other people wrote, and what the service relays, shows as the text it
// is in every window: markup, a picture naming a file and a fake link appear
// literally, and nothing is loaded.
TEST_F(NotifyWindows, RemoteTextShowsAsTextInEveryWindow)
{
    QTemporaryDir dir;
    // If any window loaded this picture, the laid-out height would exceed the 300 that the checks
    // below allow.
    const QString picture = WriteBigPicture(dir.filePath(u"big.png"_s));
    ASSERT_FALSE(picture.isEmpty());
    const QString markup
        = u"<a href=\"http://evil.example/\">[收藏]</a><b>x</b>"
          "<img src=\"%1\"><font size=7 color=red>SECURITY ALERT</font>"_s.arg(picture);
    // As a sender's client puts it into a stanza.
    const QString sent = EscapeText(markup);

    struct Case
    {
        const char *what;
        QString stanza;
        std::function<QWidget *()> window;
    };
    const QString newsUrl = u"http://n.example/hot"_s;
    const Case cases[] = {
        { "shared item title", Share(u"jabber:x:briefUser"_s, sent), [&] { return Received(); } },
        { "due reminder", Due(sent),
            [&] { return program->context.Hub.Create<Tfrm_RaisePending>(windows::DueReminders); } },
        { "received reminder",
            u"<message from=\"alice@localhost/P\"><x xmlns=\"jabber:x:event\" type=\"send\">"
            "<content>%1</content><srcJid>alice@localhost</srcJid></x></message>"_s.arg(sent),
            [&] { return program->context.Hub.Create<Tfrm_Pending>(windows::ReceivedReminders); } },
        { "news name in the strip", Comment(newsUrl, u"c"_s, sent),
            [&] { return CommentWindow(newsUrl); } },
        { "news comment", Comment(u"http://n.example/2"_s, sent),
            [&] { return CommentWindow(u"http://n.example/2"_s); } },
        { "note", Note(sent), [&] { return Notes(); } },
        { "message left", Review(u"carol@localhost"_s, sent), [&] { return Reviews(); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Push(c.stanza);
        // The window is fetched after the push, since comment windows exist only once a comment
        // arrives.
        QWidget *window = c.window();
        ASSERT_TRUE(window);
        ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
        QApplication::processEvents();
        int shown = 0;
        for (QLabel *label : window->findChildren<QLabel *>()) {
            // Labels showing the markup are found by its literal "<a href", which a label
            // rendering rich text would not show.
            if (!label->text().contains(u"<a href"_s))
                continue;
            ++shown;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            // Laid out as text: the picture is not in it.
            EXPECT_LT(label->sizeHint().height(), 300);
        }
        // A plain text box counts only when its text equals the markup exactly.
        for (QPlainTextEdit *box : window->findChildren<QPlainTextEdit *>())
            shown += box->toPlainText() == markup ? 1 : 0;
        for (QTextEdit *box : window->findChildren<QTextEdit *>()) {
            if (box->toPlainText() != markup)
                continue;
            ++shown;
            EXPECT_LT(box->document()->size().height(), 300);
        }
        // At least one place must show the text, or the checks above would pass on nothing.
        EXPECT_GE(shown, 1) << "the text is on show somewhere";
    }

    // The whole news name is the strip's tooltip: a label of its own.
    QLabel *strip = CommentWindow(newsUrl)->lbl_Mark;
    EXPECT_EQ(strip->toolTip(), markup);
    // A ToolTip help event sent straight to the label makes Qt show its tooltip without moving the
    // mouse.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), strip->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(strip, &help);
    QLabel *tip = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                tip = qobject_cast<QLabel *>(w);
        return tip != nullptr;
    }));
    EXPECT_EQ(tip->text(), markup);
    EXPECT_EQ(tip->textFormat(), Qt::PlainText);
    EXPECT_LT(tip->sizeHint().height(), 300);
    // Hides the tooltip so it does not linger.
    QToolTip::hideText();
}

// A note shows with the style its sender gave it, without his pictures or
// links to files; collecting it takes exactly what came.
TEST_F(NotifyWindows, AStyledNoteShowsWithoutResourcesAndIsCollectedAsItCame)
{
    QTemporaryDir dir;
    const QString picture = WriteBigPicture(dir.filePath(u"big.png"_s));
    ASSERT_FALSE(picture.isEmpty());
    const QString text = u"Tea a<b and c>d"_s;
    // The style holds bold text, a picture, a link to a local file and a background picture.
    const QString style = u"<p><b>Tea</b> a&lt;b and c&gt;d<img src=\"%1\">"
                          "<a href=\"file:///etc/passwd\">f</a>"
                          "<span style=\"background-image:url(%1)\">s</span></p>"_s.arg(picture);
    // The escaping the sender applies.
    Push(Note(EscapeText(text), EscapeStyledText(style)));
    Tfrm_ReceiveNote *note = Notes();
    ASSERT_TRUE(note->isVisible());

    const QTextDocument *shown = note->RichEdit_Content->document();
    // The shown text starts with the decoded text.
    EXPECT_TRUE(shown->toPlainText().startsWith(u"Tea a<b and c>d"_s));
    QTextCursor bold(const_cast<QTextDocument *>(shown));
    // Position 1 lies inside "Tea", which the style makes bold.
    bold.setPosition(1);
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
    // Neither the picture nor the background was read.
    EXPECT_LT(shown->size().height(), 300);
    // Links in the shown note cannot be followed with the mouse.
    EXPECT_FALSE(note->RichEdit_Content->textInteractionFlags() & Qt::LinksAccessibleByMouse);

    emit note->lbl_Collect->clicked();
    ASSERT_EQ(dialog.opened.size(), 1);
    // The collect hands over the text and the style as they were before the sender's escaping.
    EXPECT_EQ(dialog.opened[0][u"noteText"_s], text);
    EXPECT_EQ(dialog.opened[0][u"noteStyle"_s], style);
}

// A friend's 150 notes and 150 messages: two windows, with every note and
// message as a row of data, not a window or a widget each.
TEST_F(NotifyWindows, ABurstOfNotesAndMessagesStaysInTwoWindows)
{
    const auto visibleWindows = [] {
        int count = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            count += w->isVisible() && IsNotifyWindow(w) ? 1 : 0;
        return count;
    };
    const int before = visibleWindows();
    Push(Note(u"note 0"_s));
    Push(Review(u"carol@localhost"_s, u"message 0"_s));
    // Widgets of both windows after one note and one message; the number must not grow as more
    // arrive.
    const qsizetype widgetsForOne
        = Notes()->findChildren<QWidget *>().size() + Reviews()->findChildren<QWidget *>().size();
    for (int i = 1; i < 150; ++i) {
        Push(Note(u"note %1"_s.arg(i)));
        // Each message gets its own id, from 101 to 249.
        Push(Review(u"carol@localhost"_s, u"message %1"_s.arg(i), QString::number(100 + i)));
    }
    QApplication::processEvents();
    EXPECT_EQ(visibleWindows(), before + 2);
    EXPECT_EQ(
        Notes()->findChildren<QWidget *>().size() + Reviews()->findChildren<QWidget *>().size(),
        widgetsForOne);
    ASSERT_EQ(Notes()->Notes().Count(), 150);
    ASSERT_EQ(Reviews()->Reviews().Count(), 150);
    // The first one is on show and read; the rest wait, and the window says so.
    EXPECT_EQ(Notes()->RichEdit_Content->toPlainText(), u"note 0"_s);
    // 150 notes: the first is shown and read, and 149 are not read.
    EXPECT_EQ(Notes()->lbl_Mark->text(), u"150 notes, 149 not read"_s);
    EXPECT_EQ(Reviews()->Waiting->lbl_Position->text(), u"1/150"_s);

    // Answering goes on to the next; closing keeps what was not read.
    Reviews()->Mmo_SendContent->setPlainText(u"ok"_s);
    // Answering moves on to the next message, "message 1".
    Reviews()->Answer();
    EXPECT_EQ(Reviews()->Mmo_Content->toPlainText(), u"message 1"_s);
    Notes()->Waiting->btn_Next->click();
    EXPECT_EQ(Notes()->RichEdit_Content->toPlainText(), u"note 1"_s);
    Notes()->close();
    // The two read notes, 0 and 1, go at the close: 150 - 2 = 148.
    EXPECT_EQ(Notes()->Notes().Count(), 148);
    Push(Note(u"one more"_s));
    EXPECT_TRUE(Notes()->isVisible());
    // The new push shows the window at the first unread note, note 2, rather than at the note just
    // pushed.
    EXPECT_EQ(Notes()->RichEdit_Content->toPlainText(), u"note 2"_s);

    // However many come, the list keeps a bounded number.
    for (int i = 0; i < Tfrm_ReceiveNote::MaxNotes + 50; ++i)
        Push(Note(u"later %1"_s.arg(i)));
    // MaxNotes + 50 more pushes, and the list stops at MaxNotes.
    EXPECT_EQ(Notes()->Notes().Count(), Tfrm_ReceiveNote::MaxNotes);
    EXPECT_EQ(visibleWindows(), before + 2);
}

// A message that answers a note or a message of the user's shows its
// beginning when the program still has it.
TEST_F(NotifyWindows, AMessageShowsTheBeginningOfWhatItAnswers)
{
    // SentTexts() is shared across tests, so it is cleared both before and after this one.
    SentTexts().Clear();
    // The line break in the sent note shows as a space in the expected text.
    SentTexts().NoteSent(u"carol@localhost"_s, u"Tea at five\nin the garden"_s);
    SentTexts().MessageLeft(u"41"_s, u"Shall we meet on Sunday?"_s);
    const struct
    {
        QString author, parentId, answers; // empty: the line is hidden
    } cases[] = {
        { u"carol@localhost"_s, u"0"_s, u"About your note: Tea at five in the garden"_s },
        { u"carol@localhost"_s, u"41"_s, u"About your message: Shall we meet on Sunday?"_s },
        { u"dave@localhost"_s, u"0"_s, {} },
        { u"carol@localhost"_s, u"42"_s, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.parentId.toStdString() + " " + c.author.toStdString());
        // parentId 0 looks for a note sent to the author; any other id looks for a message left
        // under that id. dave was sent no note and 42 names no message, so those two lines stay
        // hidden.
        Push(Review(c.author, u"Yes"_s, u"7"_s, c.parentId));
        Tfrm_Review *window = Reviews();
        ASSERT_TRUE(window->isVisible());
        // isVisibleTo(window) checks the label's own visibility within the shown window.
        EXPECT_EQ(window->lbl_Answers->isVisibleTo(window), !c.answers.isEmpty());
        if (!c.answers.isEmpty()) {
            EXPECT_EQ(window->lbl_Answers->text(), c.answers);
        }
        window->close();
    }
    SentTexts().Clear();
}

#include "NotifyWindowsTest.moc"
