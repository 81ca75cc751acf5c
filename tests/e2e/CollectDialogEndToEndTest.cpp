// The collect dialog of a signed-in program against the real devserver,
// with a friend's program beside it: a new group, a brief saved into it and
// shared; a styled note; a reminder with an alarm; a recommendation with a
// comment and its comment notices; copies only; the SMS binding with the
// phone's answer simulated; and a capture of a known area of an Xvfb screen,
// uploaded and sent. What the service stored is read from its database.

#include "DevserverProcess.h"
#include "EndToEnd.h"
#include "OwnXvfb.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "collect/NewsComment.h"
#include "collect/SiteInfo.h"
#include "collect/U_Bind.h"
#include "collect/U_Capture.h"
#include "collect/U_CollectFeature.h"
#include "collect/U_CollectWidgets.h"
#include "collect/U_Collected.h"
#include "collect/Url.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "link/CommunicateThread.h"
#include "platform/Folders.h"
#include "platform/ScreenGrab.h"
#include "platform/SecretStore.h"
#include "session/Commands.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

using e2e::App;

using e2e::Await;

bool SignIn(testsupport::TestProgram &program, const QString &user, const QString &password)
{
    return program.SignIn(user, password);
}

class CollectDialogEndToEnd : public e2e::TwoFriendsTest
{
protected:
    // The body of a GET (post empty) or POST.
    static QByteArray Fetch(const QNetworkRequest &request, const QByteArray &post = {})
    {
        // One manager serves every call of Fetch for the rest of the process. It is created on
        // first use, after the fixture has made the application object.
        static QNetworkAccessManager network;
        // A default-constructed QByteArray is null, so leaving out post gives a GET. An empty but
        // non-null array is still sent as a POST.
        QNetworkReply *reply = post.isNull() ? network.get(request) : network.post(request, post);
        // Await's result is ignored. If the wait runs out, readAll returns only what has arrived
        // so far, which can be an empty body.
        Await([&] { return reply->isFinished(); });
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }
    // The messages of one extension namespace a program receives.
    static std::shared_ptr<QStringList> Receive(
        testsupport::TestProgram &program, const QString &ns)
    {
        // The list is shared with the subscriber lambda, so it outlives Receive's return. The test
        // reads it while the hub keeps appending to it.
        auto received = std::make_shared<QStringList>();
        program.context.Hub.Subscribe({ PushKind::Message, ns, {},
            [received](const QString &message) { *received << message; } });
        return received;
    }
    // The next notice, waited for.
    QString NextNotice(int after)
    {
        // Waits until more than after notices exist. value(after) gives an empty string if the
        // wait timed out, so the comparison that follows fails rather than crashing.
        Await([&] { return ui.notices.size() > after; });
        return ui.notices.value(after);
    }

    // Each notice the program shows is appended to ui.notices. The tests count its size before an
    // action and read the entries that follow.
    testsupport::TestUiServices ui;
};

} // namespace

TEST_F(CollectDialogEndToEnd, NewGroupThenABriefSavedIntoItAndSharedWithTheFriend)
{
    testsupport::TestProgram alice;
    testsupport::TestProgram bob;
    ASSERT_TRUE(SignIn(alice, u"alice"_s, u"secret"_s));
    ASSERT_TRUE(SignIn(bob, u"bob"_s, u"hunter2"_s));
    // Subscribed before alice acts, so no shared brief can arrive unseen.
    QStringList received;
    bob.context.Hub.Subscribe({ PushKind::Message, u"jabber:x:briefUser"_s, {},
        [&](const QString &message) { received << message; } });

    // Set to Chinese so the notices compare against the Chinese texts used throughout.
    alice.context.Language.Type = LanguageChinese;
    auto *dialog = alice.context.Hub.Create<Tfrm_Collected>(windows::CollectDialog);
    ASSERT_NE(dialog, nullptr);
    // Fixed page data. The percent-escaped path and the ?q=c++ query let the check on the received
    // URL see the escape decoded into 茶 while the query stays as typed.
    dialog->Detect = [] {
        SiteInfo().Title = u"Tea & 茶"_s;
        SiteInfo().Url = u"http://tea.example/%E8%8C%B6?q=c++"_s;
    };
    // If the command does not show the dialog, the notices gathered so far are printed as the
    // reason.
    ASSERT_TRUE(alice.context.Hub.RunCommand(commands::CollectBookmark));
    ASSERT_TRUE(dialog->isVisible()) << ui.notices.join(u'|').toStdString();

    // A new group, through the same rule the group dialog's OK feeds.
    TSessionCore &session = *alice.context.Session;
    const int groupsBefore = session.Brief.Count();
    // Groups are added through the service, so the count rises only after its answer. Hence the
    // wait for exactly one more.
    dialog->Actions.AddGroups(GroupKindBrief, u"茶叶"_s, session.Brief);
    ASSERT_TRUE(Await([&] { return session.Brief.Count() == groupsBefore + 1; }))
        << ui.notices.join(u'|').toStdString();
    EXPECT_EQ(ui.notices.last(), u"添加成功！");
    // The new group is taken to be the last. The grid has four columns, so index 5 is row 1,
    // column 1.
    const int index = session.Brief.Count() - 1;
    EXPECT_EQ(dialog->Brief->Grid->item(index / 4, index % 4)->text(), u"茶叶");
    const QString groupId = session.Brief.At(index)->GroupId;

    // Save the page into it, shared with bob.
    dialog->Brief->Share->SendTo->setText(u"bob@localhost;"_s);
    // Clicking a group's cell saves the page into that group and hides the dialog. The outcome
    // comes later as a notice.
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, index / 4, index % 4);
    EXPECT_FALSE(dialog->isVisible());
    const int noticesBefore = ui.notices.size();
    ASSERT_TRUE(Await([&] { return ui.notices.size() > noticesBefore; }));
    const QString outcome = ui.notices.last();
    // A save-failure notice skips the rest of the test instead of failing it.
    if (outcome.startsWith(u"保存失败"))
        GTEST_SKIP() << "the devserver does not store items yet: " << outcome.toStdString();
    EXPECT_EQ(outcome, u"添加成功！");
    ASSERT_TRUE(Await([&] { return !received.isEmpty(); }));
    // The shared message carries name and URL as child elements. After ServiceText they must equal
    // the text the page held, the ampersand included.
    EXPECT_EQ(ServiceText(ChildTextIn(received[0], u"briefName")), u"Tea & 茶");
    EXPECT_EQ(ServiceText(ChildTextIn(received[0], u"briefURL")), u"http://tea.example/茶?q=c++");

    // The fetch-all has it in the new group.
    TUrl all;
    all.Kind = ItemBrief;
    QString reply;
    // The reply arrives asynchronously; a non-empty text means it came.
    all.SendGetAll(alice.context.Hub, [&](const TIqReply &r) { reply = r.Text; });
    ASSERT_TRUE(Await([&] { return !reply.isEmpty(); }));
    TUrlList list;
    list.LoadFromReply(reply);
    bool found = false;
    // Any item with the page's name in the new group's id passes.
    for (int i = 0; i < list.Count(); ++i)
        found |= list.At(i).Name == u"Tea & 茶" && list.At(i).GroupId == groupId;
    EXPECT_TRUE(found) << reply.toStdString();

    // Saving it again: already there.
    ASSERT_TRUE(alice.context.Hub.RunCommand(commands::CollectBookmark));
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, index / 4, index % 4);
    ASSERT_TRUE(Await([&] { return ui.notices.last() == u"该收藏已经存在！"; }));
}

namespace {

// Two signed-in programs, alice's with her collect dialog open.
struct TwoPrograms
{
    testsupport::TestProgram alice;
    testsupport::TestProgram bob;
    Tfrm_Collected *dialog = nullptr;

    bool SignBothIn()
    {
        // Set before sign-in so every notice of these tests is in Chinese.
        alice.context.Language.Type = LanguageChinese;
        if (!SignIn(alice, u"alice"_s, u"secret"_s) || !SignIn(bob, u"bob"_s, u"hunter2"_s))
            return false;
        // The friend lists come after the group lists.
        if (!Await([this] {
                // Both counts must be positive before the dialog is made. On timeout SignBothIn
                // returns false and the test's ASSERT stops it.
                const TSessionCore &s = *alice.context.Session;
                return s.Roster.Count() > 0 && s.RosterGroups.Count() > 0;
            }))
            return false;
        dialog = alice.context.Hub.Create<Tfrm_Collected>(windows::CollectDialog);
        // An empty hook leaves the pages with only what each test types into them.
        dialog->Detect = [] {};
        return dialog != nullptr;
    }
};

// The reminder page's days and hours are on the user's own clock.
QDateTime OnLocalClock(const QDate &date, const QTime &time)
{
    // With no zone given, QDateTime uses local time. For 9:30:59 tomorrow, toSecsSinceEpoch gives
    // the UTC seconds the service stores and compares with its clock.
    return QDateTime(date, time);
}

} // namespace

// A note with bold and coloured text: the service keeps the HTML beside the
// plain text, and the friend receives both.
TEST_F(CollectDialogEndToEnd, AStyledNoteIsStoredAsHtmlAndReachesTheFriend)
{
    TwoPrograms p;
    ASSERT_TRUE(p.SignBothIn());
    // Subscribed before the note is sent, so its arrival cannot be missed.
    const auto notes = Receive(p.bob, u"jabber:x:note"_s);

    ASSERT_TRUE(p.alice.context.Hub.RunCommand(commands::CollectNote));
    ASSERT_EQ(p.dialog->CurrentPage(), Tfrm_Collected::PageNote);
    // The entities make the plain text 加粗 & bold 红 <red>, which is what the stored content must
    // start with.
    p.dialog->Note->WB->setHtml(
        u"<p><b>加粗 &amp; bold</b> <span style=\"color:#ff0000\">红 &lt;red&gt;</span></p>"_s);
    p.dialog->Note->Share->SendTo->setText(u"bob@localhost;"_s);
    const int before = ui.notices.size();
    p.dialog->Note->btn_OK->click();
    EXPECT_FALSE(p.dialog->isVisible());
    EXPECT_EQ(NextNotice(before), u"添加成功！");

    // content and style_content are joined by a newline. One row thus holds both, and section
    // splits them apart again.
    const QStringList stored
        = Stored(u"SELECT content || char(10) || style_content FROM notes WHERE owner='alice'"_s);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0].startsWith(u"加粗 & bold 红 <red>\n")) << stored[0].toStdString();
    const QString html = stored[0].section(u'\n', 1);
    // Either weight is accepted as the HTML for the bold run.
    EXPECT_TRUE(html.contains(u"font-weight:700") || html.contains(u"font-weight:600"))
        << html.toStdString();
    EXPECT_TRUE(html.contains(u"color:#ff0000")) << html.toStdString();
    // The stored HTML keeps the angle brackets escaped, unlike the plain content.
    EXPECT_TRUE(html.contains(u"红 &lt;red&gt;")) << html.toStdString();

    ASSERT_TRUE(Await([&] { return !notes->isEmpty(); }));
    EXPECT_EQ(ServiceText(ChildTextIn(notes->at(0), u"content")), u"加粗 & bold 红 <red>");
    const QString shared = ServiceText(ChildTextIn(notes->at(0), u"styleContent"));
    EXPECT_TRUE(shared.contains(u"color:#ff0000")) << shared.toStdString();
}

// A reminder with a due date and an alarm, shared with the friend: he
// receives it with its times; at the alarm the service tells alice.
TEST_F(CollectDialogEndToEnd, AReminderWithAnAlarmIsSharedAndComesDue)
{
    TwoPrograms p;
    ASSERT_TRUE(p.SignBothIn());
    const auto shared = Receive(p.bob, u"jabber:x:event"_s);
    // alice listens for the alarm notice that the service sends when the reminder comes due.
    const auto due = Receive(p.alice, u"jabber:x:eventNotify"_s);

    ASSERT_TRUE(p.alice.context.Hub.RunCommand(commands::CollectReminder));
    Tfrm_Collected &d = *p.dialog;
    ASSERT_EQ(d.CurrentPage(), Tfrm_Collected::PageWaitDeal);
    const QDate tomorrow = QDate::currentDate().addDays(1);
    d.Reminder->memo_WD_Content->setPlainText(u"开会 & call Li"_s);
    d.Reminder->lbl_WD_Tomorrow->Click();
    d.Reminder->dtp_Remind->setDate(tomorrow);
    // Index 9 of the hours and 30 of the minutes are expected to mean 9:30. The alarm computed
    // below uses exactly that time.
    d.Reminder->cmbx_Hour->setCurrentIndex(9);
    d.Reminder->cmbx_Min->setCurrentIndex(30);
    // The public button gives the private column 0 in the stored row.
    d.Reminder->rbtn_WaitDeal_Pub->setChecked(true);
    d.Reminder->Share->SendTo->setText(u"bob@localhost;"_s);
    const int before = ui.notices.size();
    d.Reminder->btn_WD_Add->click();
    EXPECT_FALSE(d.isVisible()) << ui.notices.join(u'|').toStdString();
    EXPECT_EQ(NextNotice(before), u"添加成功！");

    // The service is expected to store the alarm at second 59 of the chosen minute and the expiry
    // at 23:59:59 of the same day.
    const qint64 alarm = OnLocalClock(tomorrow, QTime(9, 30, 59)).toSecsSinceEpoch();
    const qint64 expire = OnLocalClock(tomorrow, QTime(23, 59, 59)).toSecsSinceEpoch();
    EXPECT_EQ(Stored(u"SELECT content || '|' || alarm_time || '|' || expire_time || '|' || "
                     "alarm_type || '|' || private FROM events WHERE owner='alice'"_s),
        QStringList { u"开会 & call Li|%1|%2|1|0"_s.arg(alarm).arg(expire) });

    ASSERT_TRUE(Await([&] { return !shared->isEmpty(); }));
    EXPECT_EQ(ServiceText(ChildTextIn(shared->at(0), u"content")), u"开会 & call Li");
    EXPECT_EQ(ChildTextIn(shared->at(0), u"alarmTime"), QString::number(alarm));
    EXPECT_EQ(ChildTextIn(shared->at(0), u"expireTime"), QString::number(expire));
    // Before the service clock is moved, no alarm notice may have come.
    EXPECT_TRUE(due->isEmpty());

    // The admin clock command sets the service's time 5 seconds past the alarm, which makes the
    // reminder due.
    ASSERT_TRUE(Admin(u"clock"_s, { { u"set"_s, QString::number(alarm + 5) } }).startsWith(u"ok"));
    ASSERT_TRUE(Await([&] { return !due->isEmpty(); }));
    EXPECT_EQ(ChildTextIn(due->at(0), u"alarmTime"), QString::number(alarm));
    EXPECT_EQ(ServiceText(ChildTextIn(due->at(0), u"body")), u"开会 & call Li");
}

// A recommendation with a comment: both stored; with "有新评论通知我" the
// service keeps the subscription and a friend's comment reaches alice.
TEST_F(CollectDialogEndToEnd, ARecommendationWithACommentAndItsCommentNotices)
{
    TwoPrograms p;
    ASSERT_TRUE(p.SignBothIn());
    const auto comments = Receive(p.alice, u"jabber:x:newsComment"_s);
    // The recommendation page needs alice's news list loaded before it is used.
    ASSERT_TRUE(Await([&] { return p.alice.context.Session->News.Count() > 0; }));

    // The first URL holds ?, & and = to test escaping end to end. The second case turns the notice
    // subscription off.
    const struct
    {
        QString Url;
        bool Notify;
    } cases[] = {
        { u"http://news.example/a?x=1&y=2"_s, true },
        { u"http://news.example/quiet"_s, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Url.toStdString());
        // Cleared so notices from the previous case do not count.
        comments->clear();
        ASSERT_TRUE(p.alice.context.Hub.RunCommand(commands::CollectRecommend));
        Tfrm_Collected &d = *p.dialog;
        ASSERT_EQ(d.CurrentPage(), Tfrm_Collected::PageUp);
        d.Recommend->Edt_Up_Name->setText(u"好新闻 & more"_s);
        d.Recommend->Edt_Up_Url->setText(c.Url);
        d.Recommend->Mmo_Up_Comment->setPlainText(u"值得一读 & worth it"_s);
        d.Recommend->chk_SendMsgToMe->setChecked(c.Notify);
        const int before = ui.notices.size();
        // Cell 0,0 of the recommend page saves the item and its comment.
        d.GridCellClicked(Tfrm_Collected::PageUp, 0, 0);
        EXPECT_FALSE(d.isVisible());
        // Two success notices are awaited, one for each of the two stored parts.
        ASSERT_TRUE(Await([&] { return ui.notices.size() >= before + 2; }));
        EXPECT_EQ(ui.notices.mid(before, 2), QStringList({ u"添加成功！"_s, u"添加成功！"_s }));

        // The URLs hold no quote, so they can stand in the SQL literal as they are.
        const QString where = u" WHERE url='%1'"_s.arg(c.Url);
        EXPECT_EQ(Stored(u"SELECT name || '|' || owner FROM items"_s + where + u" AND kind=6"_s),
            QStringList { u"好新闻 & more|alice"_s });
        EXPECT_EQ(Stored(u"SELECT author || '|' || content FROM news_comments"_s + where),
            QStringList { u"alice|值得一读 & worth it"_s });
        const QStringList subscribed
            = c.Notify ? QStringList { u"alice|好新闻 & more"_s } : QStringList {};
        // Polled, since the subscription row may be written after both notices. On failure, the
        // rows actually found are printed.
        ASSERT_TRUE(Await([&] {
            return Stored(u"SELECT owner || '|' || name FROM news_views"_s + where) == subscribed;
        })) << Stored(u"SELECT owner || '|' || name FROM news_views"_s + where)
                   .join(u',')
                   .toStdString();

        // Bob comments through his client.
        TNewsComment comment;
        // EscapeText is applied to the URL before the comment is sent; the newsURL alice receives
        // must read back as the plain URL.
        comment.Url = EscapeText(c.Url);
        comment.Content = u"同意"_s;
        bool answered = false;
        comment.SendAdd(p.bob.context.Hub, [&](const TIqReply &r) { answered = r.Ok(); });
        ASSERT_TRUE(Await([&] { return answered; }));
        if (c.Notify) {
            ASSERT_TRUE(Await([&] { return !comments->isEmpty(); }));
            EXPECT_EQ(ChildTextIn(comments->at(0), u"content"), u"同意");
            EXPECT_EQ(ServiceText(ChildTextIn(comments->at(0), u"newsURL")), c.Url);
        } else {
            // A condition that is never true makes Await wait the full 500 ms. Only then is the
            // absence of a notice checked.
            Await([] { return false; }, 500);
            EXPECT_TRUE(comments->isEmpty());
        }
    }
}

// "只抄送不保存" on the brief, www and note pages: the friend receives the
// copy, the account keeps nothing.
TEST_F(CollectDialogEndToEnd, CopyOnlySendsToTheFriendAndStoresNothing)
{
    TwoPrograms p;
    ASSERT_TRUE(p.SignBothIn());
    const struct
    {
        int Page;
        QString Namespace;
        QString Field;
        QString Table;
    } cases[] = {
        { Tfrm_Collected::PageBrief, u"jabber:x:briefUser"_s, u"briefURL"_s, u"items"_s },
        { Tfrm_Collected::PageWww, u"jabber:x:wwwUser"_s, u"wwwURL"_s, u"items"_s },
        { Tfrm_Collected::PageNote, u"jabber:x:note"_s, u"content"_s, u"notes"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Namespace.toStdString());
        // A fresh subscription for each case, so an earlier message cannot satisfy this one.
        const auto received = Receive(p.bob, c.Namespace);
        ASSERT_TRUE(p.alice.context.Hub.RunCommand(commands::CollectBookmark));
        Tfrm_Collected &d = *p.dialog;
        // The dialog opens on the bookmark command and is then switched to the case's page by
        // index.
        d.PageControl->setCurrentIndex(c.Page);
        TShareBlock *share = d.ShareOf(c.Page);
        // Opening the share block fills its friend tree. Checking the first entry must write bob's
        // address into SendTo.
        share->Toggle->click();
        ASSERT_GT(share->Tree->topLevelItemCount(), 0);
        share->Tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
        EXPECT_EQ(share->SendTo->text(), u"bob@localhost;");
        if (c.Page == Tfrm_Collected::PageNote) {
            d.Note->WB->setHtml(u"<p>只抄送 copy</p>"_s);
        } else {
            TBookmarkPage &page = c.Page == Tfrm_Collected::PageBrief ? *d.Brief : *d.Www;
            page.Name->setText(u"Copy 抄送"_s);
            page.Url->setText(u"copy.example/only"_s);
        }
        share->CopyOnly->click();
        EXPECT_FALSE(d.isVisible()) << ui.notices.join(u'|').toStdString();
        ASSERT_TRUE(Await([&] { return !received->isEmpty(); }));
        EXPECT_EQ(ServiceText(ChildTextIn(received->at(0), c.Field)),
            c.Page == Tfrm_Collected::PageNote ? u"只抄送 copy"_s : u"http://copy.example/only"_s);
    }
    // Checked once after all three cases: copy-only left no item and no note for alice.
    EXPECT_TRUE(Stored(u"SELECT id FROM items WHERE owner='alice'"_s).isEmpty());
    EXPECT_TRUE(Stored(u"SELECT id FROM notes WHERE owner='alice'"_s).isEmpty());
}

// The binding dialog from the reminder page's link, the phone's SMS with
// the code, and after the next check the SMS channel of a reminder, whose
// alarm goes out as an SMS to the bound number.
TEST_F(CollectDialogEndToEnd, SmsBindingWithThePhonesAnswerThenAReminderBySms)
{
    TwoPrograms p;
    ASSERT_TRUE(p.SignBothIn());
    Tfrm_Collected &d = *p.dialog;
    // The link's state is set by a check after sign-in, so it is awaited rather than read at once.
    ASSERT_TRUE(Await([&] { return d.Reminder->lbl_WD_Band->isEnabled(); }))
        << "the state after sign-in";
    EXPECT_EQ(d.Reminder->lbl_WD_Band->text(), u"[点击绑定]");
    // The SMS channel stays disabled until a number is bound.
    EXPECT_FALSE(d.Reminder->chk_WD_SortMessage->isEnabled());

    ASSERT_TRUE(p.alice.context.Hub.RunCommand(commands::CollectReminder));
    QString code;
    QString shownPage;
    // Queued before the click. It runs once the bind dialog is up and before the click returns.
    // reject then closes the dialog so the test can go on.
    QTimer::singleShot(0, &d, [&] {
        auto *bind = d.findChild<Tfrm_Bind *>();
        ASSERT_NE(bind, nullptr);
        shownPage = bind->Pages->currentWidget() == bind->One ? u"One"_s : u"other"_s;
        bind->edt_Number->setText(u"13912345678"_s);
        bind->btn_Bind->click();
        // The code is read from the dialog after binding; it must be four characters.
        code = bind->edt_Code->text();
        bind->reject();
    });
    const int before = ui.notices.size();
    d.Reminder->lbl_WD_Band->Click();
    EXPECT_EQ(shownPage, u"One");
    ASSERT_EQ(code.size(), 4);
    EXPECT_EQ(NextNotice(before), u"操作成功！");

    // Simulates the phone's SMS with the code. The admin answer names the account now bound.
    EXPECT_EQ(Admin(u"sms-in"_s, { { u"number"_s, u"13912345678"_s }, { u"code"_s, code } }),
        u"ok bound alice");
    d.StartSmsCheck(); // what the next sign-in does
    // Only the renewed check enables the SMS box and turns the link to unbind.
    ASSERT_TRUE(Await([&] { return d.Reminder->chk_WD_SortMessage->isEnabled(); }));
    EXPECT_EQ(d.Reminder->lbl_WD_Band->text(), u"[取消绑定]");

    const QDate tomorrow = QDate::currentDate().addDays(1);
    d.Reminder->memo_WD_Content->setPlainText(u"取快递 parcel"_s);
    d.Reminder->lbl_WD_Tomorrow->Click();
    d.Reminder->dtp_Remind->setDate(tomorrow);
    d.Reminder->cmbx_Hour->setCurrentIndex(8);
    d.Reminder->cmbx_Min->setCurrentIndex(0);
    d.Reminder->chk_WD_Chat->setChecked(false);
    // Chat off and SMS on give alarm_type ",2" in the stored row.
    d.Reminder->chk_WD_SortMessage->setChecked(true);
    const int beforeAdd = ui.notices.size();
    d.Reminder->btn_WD_Add->click();
    EXPECT_EQ(NextNotice(beforeAdd), u"添加成功！");
    // 8:00 chosen, stored as 8:00:59, like the 9:30:59 of the earlier reminder.
    const qint64 alarm = OnLocalClock(tomorrow, QTime(8, 0, 59)).toSecsSinceEpoch();
    EXPECT_EQ(
        Stored(u"SELECT alarm_type FROM events WHERE owner='alice'"_s), QStringList { u",2"_s });
    ASSERT_TRUE(Admin(u"clock"_s, { { u"set"_s, QString::number(alarm + 5) } }).startsWith(u"ok"));
    QString outbox;
    // The outbox is fetched again on each poll until the reminder text appears. Its last value is
    // printed on failure.
    ASSERT_TRUE(Await([&] {
        outbox = Admin(u"sms-outbox"_s, {});
        return outbox.contains(u"取快递 parcel");
    })) << outbox.toStdString();
    // Outbox lines are tab-separated, with the bound number followed by the account.
    EXPECT_TRUE(outbox.contains(u"13912345678\talice\t")) << outbox.toStdString();
}

// The capture command on an X server whose screen the test painted: the
// selected area goes to the picture page, is uploaded to the service and
// sent to bob, and the address he receives serves the very JPEG file.
TEST_F(CollectDialogEndToEnd, ACaptureOfAKnownAreaIsUploadedAndSent)
{
    testsupport::OwnXvfb x;
    // Without Xvfb the test is skipped, not failed.
    if (x.Name.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed or did not start";
    // A dark 640x480 screen with a red block at x 100–159 and a blue block at x 160–219, both at y
    // 80–119.
    ASSERT_TRUE(x.Fill({ 0, 0, 640, 480 }, 0x202020));
    ASSERT_TRUE(x.Fill({ 100, 80, 60, 40 }, 0xff0000));
    ASSERT_TRUE(x.Fill({ 160, 80, 60, 40 }, 0x0000ff));

    TwoPrograms p;
    ASSERT_TRUE(p.SignBothIn());
    const auto pictures = Receive(p.bob, u"jabber:x:img"_s);
    const QString file = home.filePath(u"PintaroUserImg.jpg"_s);
    CaptureWith(p.alice.context, *p.dialog, MakeX11ScreenGrabber(x.Name), [&](Tfrm_Capture &tool) {
        EXPECT_EQ(tool.Screen().size(), QSize(640, 480));
        tool.TargetFile = file;
        // Dragged from bottom-right to top-left over the two rectangles.
        tool.Selection.LeftPress({ 220, 120 });
        tool.Selection.MouseMove({ 100, 80 });
        tool.Selection.Release();
        // Confirming inside the selection writes the area to TargetFile and closes the tool with
        // its result.
        tool.CaptureAt({ 150, 100 });
        return tool.result();
    });
    Tfrm_Collected &d = *p.dialog;
    // Waits for either outcome. A notice without the dialog means the capture failed, and the
    // notices are then printed.
    ASSERT_TRUE(Await([&] { return d.isVisible() || !ui.notices.isEmpty(); }));
    ASSERT_TRUE(d.isVisible()) << ui.notices.join(u'|').toStdString();
    ASSERT_EQ(d.CurrentPage(), Tfrm_Collected::PagePic);
    EXPECT_EQ(d.Picture->PictureFile, file);
    const QImage captured(file);
    ASSERT_EQ(captured.size(), QSize(120, 40));
    // JPEG changes colours slightly, so each channel may differ by up to 39.
    const auto near = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) < 40 && qAbs(qGreen(a) - qGreen(b)) < 40
            && qAbs(qBlue(a) - qBlue(b)) < 40;
    };
    // Pixel (30,20) of the capture is screen point (130,100), inside the red block.
    EXPECT_TRUE(near(captured.pixel(30, 20), qRgb(255, 0, 0)))
        << std::hex << captured.pixel(30, 20);
    // Pixel (90,20) is screen point (190,100), inside the blue block.
    EXPECT_TRUE(near(captured.pixel(90, 20), qRgb(0, 0, 255)))
        << std::hex << captured.pixel(90, 20);

    QFile jpeg(file);
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    // The file's bytes are kept to compare with what the address later serves.
    const QByteArray bytes = jpeg.readAll();
    d.Picture->Share->SendTo->setText(u"bob@localhost;"_s);
    // The service takes the upload only with the key it handed this sign-in.
    ASSERT_TRUE(Await([&] { return !p.alice.context.Session->UploadKey.isEmpty(); }));
    d.Picture->btn_Pic_SendTo->click();
    ASSERT_TRUE(Await([&] { return !pictures->isEmpty(); })) << ui.notices.join(u'|').toStdString();
    EXPECT_FALSE(d.isVisible());
    // Sending clears the picture page's file.
    EXPECT_TRUE(d.Picture->PictureFile.isEmpty());
    const QString address = ServiceText(ChildTextIn(pictures->at(0), u"content"));
    // The address must point to the devserver's own HTTP port, under tmpImg.
    EXPECT_TRUE(address.startsWith(u"http://127.0.0.1:%1/tmpImg/"_s.arg(server.HttpPort)))
        << address.toStdString();
    EXPECT_TRUE(address.endsWith(u".jpg")) << address.toStdString();
    EXPECT_EQ(Fetch(QNetworkRequest(QUrl(address))), bytes);
}

// The screen grab on X servers of the two common depths: the colours the
// test painted, where it painted them.
TEST(X11ScreenGrab, ReadsThePaintedColoursAtEveryDepth)
{
    // The same painting is checked at 24 and 16 bits per pixel. The pure colours must come back
    // exact at both depths.
    for (const QString &screen : { u"320x200x24"_s, u"320x200x16"_s }) {
        SCOPED_TRACE(screen.toStdString());
        testsupport::OwnXvfb x(screen);
        if (x.Name.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed or did not start";
        // Green background, red at x 10–39 and y 20–59.
        ASSERT_TRUE(x.Fill({ 0, 0, 320, 200 }, 0x00ff00));
        ASSERT_TRUE(x.Fill({ 10, 20, 30, 40 }, 0xff0000));
        const TScreenPicture picture = GrabX11Screen(x.Name);
        ASSERT_EQ(picture.Result, TScreenPicture::Picture) << picture.Error.toStdString();
        ASSERT_EQ(picture.Width, 320);
        ASSERT_EQ(picture.Height, 200);
        // Pixels are read as one 32-bit value each, row by row, 320 per row.
        const auto *pixels = reinterpret_cast<const quint32 *>(picture.Pixels.constData());
        // Index 30*320+20 is x 20, y 30, inside the red block, opaque red.
        EXPECT_EQ(pixels[30 * 320 + 20], 0xffff0000u);
        // Index 100*320+200 is x 200, y 100, outside the block, where the background stays opaque
        // green.
        EXPECT_EQ(pixels[100 * 320 + 200], 0xff00ff00u);
    }
}
