// The notification windows as the program builds them: pushed messages go
// through the hub's routing to the windows, rows follow their rules, and
// collecting reaches the collect dialog by its window name.

#include "GuiApp.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "foundation/StanzaText.h"
#include "link/PostData.h"
#include "notify/U_NotifyCommon.h"
#include "notify/U_Pending.h"
#include "notify/U_RaisePending.h"
#include "notify/U_ReceiveMsg.h"
#include "notify/U_ReceiveNote.h"
#include "notify/U_Review.h"
#include "session/Commands.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

// Plays the collect dialog: records what it is asked to open.
class FakeCollectDialog : public QObject
{
    Q_OBJECT
public:
    QList<QVariantMap> opened;
    Q_INVOKABLE void OpenReceived(const QVariantMap &fill) { opened << fill; }
};

namespace {

QString Share(const QString &ns, const QString &title, const QString &src = u"alice@localhost"_s)
{
    const QString prefix = ns == u"jabber:x:wwwUser" ? u"www"_s : u"brief"_s;
    return u"<message from=\"alice@localhost/P\" to=\"bob@localhost\" type=\"headline\">"
           "<x xmlns=\"%1\" type=\"send\" timestamp=\"0\"><%2Name>%3</%2Name>"
           "<%2URL>http://tea.example/</%2URL><srcJid>%4</srcJid></x></message>"_s.arg(
               ns, prefix, title, src);
}

bool IsNotifyWindow(QWidget *w)
{
    return qobject_cast<Tfrm_ReceiveMsg *>(w) || qobject_cast<Tfrm_ReceiveNote *>(w)
        || qobject_cast<Tfrm_Review *>(w) || qobject_cast<Tfrm_Pending *>(w)
        || qobject_cast<Tfrm_RaisePending *>(w);
}

class NotifyWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiApp();
        program = std::make_unique<testsupport::TestProgram>();
        program->context.Language.Type = 5;
        program->context.Hub.OwnJid = [] { return u"bob@localhost"_s; };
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

    void Push(const QString &stanza)
    {
        program->context.Queue.FileIncoming(stanza);
        program->context.Hub.DrainQueue();
    }
    Tfrm_ReceiveMsg *Received()
    {
        return program->context.Hub.Create<Tfrm_ReceiveMsg>(windows::ReceivedItems);
    }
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
    EXPECT_FALSE(window->isVisible());

    Push(Share(u"jabber:x:wwwUser"_s, u"Www one"_s));
    Push(Share(u"jabber:x:briefUser"_s, u"Brief two"_s));
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    window->RunTick();
    EXPECT_EQ(window->lbl_Mark->text(), u"2 not read"_s);

    TFrameUrl *www = window->Frame(u"Frame1"_s);
    ASSERT_TRUE(www);
    EXPECT_EQ(www->lbl_Title->text(), u"Www one"_s);
    emit www->lbl_Title->clicked();
    EXPECT_EQ(ui.urls.value(0), u"http://tea.example/"_s);
    window->RunTick();
    EXPECT_EQ(window->lbl_Mark->text(), u"1 not read"_s);

    // The page follows the kind delivered last: the brief page for the www row.
    emit www->lbl_Collect->clicked();
    ASSERT_EQ(dialog.opened.size(), 1);
    EXPECT_EQ(dialog.opened[0][u"page"_s], u"brief"_s);
    EXPECT_EQ(dialog.opened[0][u"title"_s], u"Www one"_s);
    EXPECT_EQ(dialog.opened[0][u"sourceJid"_s], u"alice@localhost"_s);
    emit www->lbl_Collect->clicked();
    EXPECT_EQ(ui.notices, QStringList { u"Have exist!"_s });

    window->RunTick();
    EXPECT_FALSE(window->Frame(u"Frame1"_s));
    emit window->Frame(u"Frame2"_s)->lbl_Collect->clicked();
    window->RunTick();
    EXPECT_FALSE(window->isVisible()); // the last row went: the window closed

    Push(Share(u"jabber:x:briefUser"_s, u"Three"_s));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Frame(u"Frame3"_s)); // names go on counting
}

TEST_F(NotifyWindows, FiveHundredItemsArriveQuickly)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 500; ++i)
        Push(Share(u"jabber:x:briefUser"_s, u"Item %1"_s.arg(i)));
    Tfrm_ReceiveMsg *window = Received();
    QApplication::processEvents();
    const qint64 shown = timer.elapsed();
    timer.restart();
    for (int i = 0; i < 100; ++i)
        window->RunTick();
    const double tickMs = timer.nsecsElapsed() / 1e6 / 100;
    std::printf("500 rows shown in %lld ms; one tick %.3f ms\n", shown, tickMs);
    EXPECT_EQ(window->Rows().Count(), 500);
    EXPECT_LT(tickMs, 5.0);
}

TEST_F(NotifyWindows, NoteAnswerSendsBothRequestsAndCollectOpensTheNotePage)
{
    Push(u"<message from=\"alice@localhost/P\"><x xmlns=\"jabber:x:note\" type=\"send\" "
         "timestamp=\"0\"><content>Li &amp; Wang</content></x></message>"_s);
    const QList<Tfrm_ReceiveNote *> notes = Open<Tfrm_ReceiveNote>();
    ASSERT_EQ(notes.size(), 1);
    Tfrm_ReceiveNote *note = notes[0];
    EXPECT_EQ(note->lbl_JId->text(), u"alice@localhost"_s);
    EXPECT_EQ(note->RichEdit_Content->toPlainText(), u"Li & Wang"_s);

    emit note->lbl_Collect->clicked();
    ASSERT_EQ(dialog.opened.size(), 1);
    EXPECT_EQ(dialog.opened[0][u"page"_s], u"note"_s);
    EXPECT_EQ(dialog.opened[0][u"noteText"_s], u"Li & Wang"_s);

    note->mmo_Message->setPlainText(QString(4001, u'x'));
    note->Answer();
    EXPECT_EQ(ui.notices.value(0), u"字符数量不能大于4000个字符"_s);
    const int before = program->context.Queue.Count();
    note->mmo_Message->setPlainText(QString(4000, u'x'));
    QPointer<Tfrm_ReceiveNote> alive(note);
    note->Answer();
    EXPECT_EQ(program->context.Queue.Count(), before + 2);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive); // freed once closed
}

TEST_F(NotifyWindows, ReviewCancelOnlyClosesAndOwnReviewCloses)
{
    const QString review = u"<message type=\"headline\"><x xmlns=\"jabber:x:briefReview\">"
                           "<from>carol@localhost</from><reviewId>17</reviewId>"
                           "<content>hi</content></x></message>"_s;
    Push(review);
    QList<Tfrm_Review *> reviews = Open<Tfrm_Review>();
    ASSERT_EQ(reviews.size(), 1);
    EXPECT_EQ(reviews[0]->lbl_Id->text(), u"carol@localhost给您留言了:"_s);
    EXPECT_EQ(reviews[0]->lbl_reviewId, u"17"_s);
    const int before = program->context.Queue.Count();
    reviews[0]->Mmo_SendContent->setPlainText(u"typed"_s);
    reviews[0]->Button1->click();
    EXPECT_EQ(program->context.Queue.Count(), before);
    EXPECT_TRUE(Open<Tfrm_Review>().isEmpty());

    // The hub drops reviews from oneself; a window given one closes at once.
    QPointer<Tfrm_Review> own = new Tfrm_Review(program->context);
    own->show();
    own->Receive(QString(review).replace(u"carol@"_s, u"bob@"_s));
    EXPECT_FALSE(own->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(own);
}

TEST_F(NotifyWindows, AcceptingAReceivedReminderFillsTheReminderPage)
{
    const QString reminder = u"<message from=\"alice@localhost/P\"><x xmlns=\"jabber:x:event\" "
                             "type=\"send\"><eventId>9</eventId><content>Call Li</content>"
                             "<sDesc>k</sDesc><expireTime>4000000000</expireTime>"
                             "<alarmTime>1700000000</alarmTime><alarmType>1,2</alarmType>"
                             "<srcJid>%1</srcJid></x></message>"_s;
    Push(reminder.arg(u"bob@localhost"_s)); // own: nothing
    auto *window = program->context.Hub.Create<Tfrm_Pending>(windows::ReceivedReminders);
    EXPECT_EQ(window->RowCount(), 0);
    Push(reminder.arg(u"alice@localhost"_s));
    ASSERT_TRUE(window->isVisible());
    window->RunTick();
    EXPECT_EQ(window->lbl_Mark->text(), u"1 not read"_s);
    auto *row = window->findChild<TFrame_Pending *>(u"FramePending1"_s);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Memo_Content->toPlainText(), u"Call Li"_s);
    emit row->lbl_Collect->clicked();
    QApplication::processEvents(); // the accept is posted
    ASSERT_EQ(dialog.opened.size(), 1);
    const QVariantMap fill = dialog.opened[0];
    EXPECT_EQ(fill[u"page"_s], u"reminder"_s);
    EXPECT_EQ(fill[u"content"_s], u"Call Li"_s);
    EXPECT_EQ(fill[u"noDueDate"_s], true);
    EXPECT_EQ(fill[u"hour"_s], 6);
    EXPECT_EQ(fill[u"minute"_s], 13);
    EXPECT_EQ(fill[u"checkChat"_s], true);
    EXPECT_EQ(fill[u"checkSms"_s], true);
    window->RunTick();
    EXPECT_FALSE(window->isVisible()); // the last row accepted: hidden
}

TEST_F(NotifyWindows, DueRemindersCompleteTheCheckedOnesAndKeepRowsWhenClosed)
{
    const QString due = u"<message><x xmlns=\"jabber:x:eventNotify\"/><body>%1</body>"
                        "<eventId>%2</eventId></message>"_s;
    Push(due.arg(u"  "_s, u"5"_s)); // a blank body: dropped by the routing
    Push(due.arg(u"Tea at five"_s, u"5"_s));
    auto *window = program->context.Hub.Create<Tfrm_RaisePending>(windows::DueReminders);
    ASSERT_EQ(window->Rows().size(), 1);
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
    window->close(); // only hides
    Push(due.arg(u"Call Li"_s, u"6"_s));
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
    ASSERT_EQ(window->Rows().size(), 2);
    window->RunTick();
    EXPECT_EQ(window->lbl_Mark->text(), u"2 Remind"_s);

    const int before = program->context.Queue.Count();
    window->btn_OK->click();
    EXPECT_EQ(ui.notices, QStringList { u"Select item,Please!"_s });
    window->findChild<TFrame_RaisePending *>(u"Frame_RaisePending2"_s)->CheckBox->setChecked(true);
    window->btn_OK->click();
    EXPECT_EQ(program->context.Queue.Count(), before + 1);
    ASSERT_EQ(window->Rows().size(), 1);
    EXPECT_EQ(window->Rows()[0]->EventId, u"5"_s);
    window->btn_Cancel->click();
    EXPECT_TRUE(window->Rows().isEmpty());
    EXPECT_FALSE(window->isVisible());
}

// Pictures of every window in both languages into $PINTARO_SHOTS, to look at.
TEST_F(NotifyWindows, Screenshots)
{
    const QString folder = qEnvironmentVariable("PINTARO_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set PINTARO_SHOTS to a folder for the pictures";
    QDir().mkpath(folder);
    for (const int language : { 0, 5 }) {
        program->context.Language.Type = language;
        const QString suffix = language == 0 ? u"zh"_s : u"en"_s;
        Push(Share(u"jabber:x:briefUser"_s, u"茶与更多 Tea &amp; more"_s));
        Push(Share(u"jabber:x:wwwUser"_s, u"导航网站 A navigation site"_s));
        Push(
            u"<message from=\"alice@localhost/P\"><x xmlns=\"jabber:x:note\" type=\"send\" "
            "timestamp=\"0\"><content>明天下午三点开会 Meeting at three</content></x></message>"_s);
        Push(u"<message type=\"headline\"><x "
             u"xmlns=\"jabber:x:briefReview\"><from>carol@localhost</from>"
             "<reviewId>17</reviewId><content>你好 hello</content></x></message>"_s);
        Push(u"<message from=\"alice@localhost/P\"><x xmlns=\"jabber:x:event\" type=\"send\">"
             "<content>给李老师打电话 Call Li</content><expireTime>4000000000</expireTime>"
             "<srcJid>alice@localhost</srcJid></x></message>"_s);
        Push(u"<message><x xmlns=\"jabber:x:eventNotify\"/><body>喝茶时间到了 Tea time</body>"
             "<eventId>5</eventId></message>"_s);
        WaitFor([] { return false; }, 300);
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || !IsNotifyWindow(w))
                continue;
            w->grab().save(folder + u"/"_s + w->objectName() + u"_"_s + suffix + u".png"_s);
            w->close();
        }
        program->context.Hub.Create<Tfrm_Pending>(windows::ReceivedReminders)->close();
    }
}

#include "NotifyWindowsTest.moc"
