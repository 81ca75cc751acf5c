// What one friend sends reaches the other's notification windows, between
// two whole programs signed in to the real devserver: shares, answers to
// notes, reminders received and due, and news comments written on the
// service's comment page, whose window comes back from the history after a
// new sign-in. Every awkward text arrives as it was typed, times show on the
// user's own clock (Berlin here, seven hours behind the service), and what
// arrived stays in the received history across a restart.

#include "DevserverProcess.h"
#include "EndToEnd.h"
#include "LocalZone.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "collect/CopyFor.h"
#include "collect/NewsComment.h"
#include "collect/PictureUpload.h"
#include "collect/U_Collected.h"
#include "collect/Url.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "link/CommunicateThread.h"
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
#include "platform/Folders.h"
#include "platform/SecretStore.h"
#include "session/Commands.h"
#include "session/WebPages.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

using e2e::App;

using e2e::Await;

using Program = testsupport::TestProgram;

// Signed in with the friends' list there.
bool SignIn(Program &program, const QString &user, const QString &password)
{
    return program.SignIn(user, password,
        { .Host = u"localhost"_s, // as the login window gives it
            .Chinese = true,
            .Ready = [](const TSessionCore &session) {
                return session.Services.BriefReady && session.Roster.Count() > 0;
            } });
}

template <typename T> QList<T *> Shown()
{
    QList<T *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            found << t;
    return found;
}

// A browser for the service's web pages: follows redirects, keeps cookies.
class Browser
{
public:
    struct Page
    {
        int Status = 0;
        QString Html;
    };

    Page Get(const QString &url) { return Finish(m_network.get(Request(url))); }
    Page Post(const QString &url, const QList<std::pair<QString, QString>> &fields)
    {
        QUrlQuery form;
        for (const auto &[name, value] : fields)
            form.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        QNetworkRequest request = Request(url);
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
        return Finish(m_network.post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
    }
    QNetworkAccessManager &Network() { return m_network; }

    static QString FormToken(const QString &html)
    {
        const QString marker = u"name=\"token\" value=\""_s;
        const qsizetype at = html.indexOf(marker);
        if (at < 0)
            return {};
        const qsizetype start = at + marker.size();
        return html.mid(start, html.indexOf(u'"', start) - start);
    }

private:
    static QNetworkRequest Request(const QString &url)
    {
        // The address goes out as the client wrote it ("%2F" stays "%2F").
        QNetworkRequest request(QUrl::fromEncoded(url.toUtf8()));
        request.setRawHeader("Accept-Language", "zh-CN,zh;q=0.9");
        return request;
    }
    static Page Finish(QNetworkReply *reply)
    {
        Await([&] { return reply->isFinished(); }, 10000);
        Page page { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            QString::fromUtf8(reply->readAll()) };
        reply->deleteLater();
        return page;
    }

    QNetworkAccessManager m_network;
};

class NotifyEndToEnd : public e2e::TwoFriendsTest
{
protected:
    // Set before the devserver starts, so both sides run on this clock.
    testsupport::LocalZone berlin { "Europe/Berlin" };

    void SetUp() override
    {
        TwoFriendsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(Admin(u"profile"_s, { { u"user"_s, u"alice"_s }, { u"nickName"_s, u"小爱"_s } })
                        .startsWith(u"ok"_s));
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<Tfrm_ReceiveNote *>(w) || qobject_cast<Tfrm_Review *>(w))
                delete w;
        TwoFriendsTest::TearDown();
    }

    // A web page of the program's user, opened the way the menu opens it:
    // the signed-in address, then the page.
    void SignInOnTheWeb(Program &program, Browser &browser)
    {
        const int before = ui.urls.size();
        program.context.Session->OpenPage(WebPage::MyPending);
        ASSERT_TRUE(Await([&] { return ui.urls.size() == before + 1; }));
        ASSERT_TRUE(ui.urls.last().contains(u"&token="_s)) << ui.urls.last().toStdString();
        ASSERT_EQ(browser.Get(ui.urls.last()).Status, 200);
    }

    testsupport::TestUiServices ui;
};

} // namespace

TEST_F(NotifyEndToEnd, SharesReachTheFriendsWindowsAndAreCollectedFromThem)
{
    Program alice;
    Program bob;
    ASSERT_TRUE(SignIn(alice, u"alice"_s, u"secret"_s));
    ASSERT_TRUE(SignIn(bob, u"bob"_s, u"hunter2"_s));
    // The name bob's friend list gives alice.
    const QString friendName = bob.context.Session->Roster.DisplayName(u"alice@localhost"_s);

    // 1700000000 is 2023-11-15 06:13:20 in China, 2023-11-14 23:13:20 in Berlin.
    struct Item
    {
        quint8 kind;
        QString title, url;
    };
    const Item items[] = {
        { ItemWww, u"导航 & Nav"_s, u"http://nav.example/?a=1&b=2"_s },
        { ItemBrief, u"茶 <Tea>"_s, u"http://tea.example/茶"_s },
    };
    TCopyFor share(alice.context.Self);
    for (const Item &item : items) {
        share.ResetShare();
        share.ShareKind = item.kind;
        share.Item.Name = EscapeText(item.title);
        share.Item.Url = EscapeText(item.url);
        share.Item.Timestamp = u"1700000000"_s;
        share.SetRecipients(u"bob@localhost"_s);
        share.SendCopies(alice.context.Hub);
    }
    auto *received = bob.context.Hub.Create<Tfrm_ReceiveMsg>(windows::ReceivedItems);
    ASSERT_TRUE(Await([&] { return received->Rows().Count() == 2; }));
    EXPECT_TRUE(received->isVisible());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TReceivedRows::Row &row = received->Rows().Rows()[size_t(i)];
        EXPECT_EQ(row.Info.Sender, u"alice@localhost"_s);
        EXPECT_EQ(row.Info.Title, items[i].title);
        EXPECT_EQ(row.Info.Url, items[i].url);
        TFrameUrl *frame = received->Frame(row.Name);
        EXPECT_EQ(frame->lbl_Title->text(), items[i].title);
        EXPECT_EQ(frame->lbl_JId->text(), friendName);
        EXPECT_EQ(frame->lbl_TimeStamp->text(), u"  2023-11-14 23:13:20 "_s);
    }

    // Collecting the brief: the collect dialog proposes it and the saved
    // item names the friend as its source.
    TSessionCore &session = *bob.context.Session;
    auto *dialog = bob.context.Hub.Create<Tfrm_Collected>(windows::CollectDialog);
    ASSERT_TRUE(dialog);
    if (session.Brief.Count() == 0) {
        dialog->Actions.AddGroups(GroupKindBrief, u"收到的"_s, session.Brief);
        ASSERT_TRUE(Await([&] { return session.Brief.Count() == 1; }));
    }
    emit received->Frame(received->Rows().Rows()[1].Name)->lbl_Collect->clicked();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->PageControl->currentIndex(), int(Tfrm_Collected::PageBrief));
    const int notices = ui.notices.size();
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, 0, 0);
    ASSERT_TRUE(Await([&] { return ui.notices.size() > notices; }));
    EXPECT_EQ(ui.notices.last(), u"添加成功！"_s);
    EXPECT_EQ(received->Rows().Count(), 1); // the collected row went at once

    TUrl all;
    all.Kind = ItemBrief;
    QString reply;
    all.SendGetAll(bob.context.Hub, [&](const TIqReply &r) { reply = r.Text; });
    ASSERT_TRUE(Await([&] { return !reply.isEmpty(); }));
    QString source;
    for (const QString &item : reply.split(u"<item>"_s))
        if (ServiceText(ChildTextIn(item, u"briefName")) == items[1].title)
            source = ChildTextIn(item, u"srcJid");
    EXPECT_EQ(source, u"alice@localhost"_s) << reply.toStdString();
}

TEST_F(NotifyEndToEnd, NotesAreAnsweredAndReminderAcceptedOrCompleted)
{
    Program alice;
    Program bob;
    ASSERT_TRUE(SignIn(alice, u"alice"_s, u"secret"_s));
    ASSERT_TRUE(SignIn(bob, u"bob"_s, u"hunter2"_s));

    // A note and a reminder from alice.
    TCopyFor share(alice.context.Self);
    share.ShareKind = ItemNote;
    share.Note.Content = EscapeText(u"明天 3 点 & tea"_s);
    share.Note.Timestamp = u"1700000000"_s;
    share.SetRecipients(u"bob@localhost"_s);
    share.SendCopies(alice.context.Hub);
    share.ResetShare();
    share.ShareKind = ItemReminder;
    share.Reminder.Content = u"给李老师打电话"_s;
    share.Reminder.SDesc = u"电话"_s;
    share.Reminder.ExpireTime = NoDueDate.toString();
    share.Reminder.AlarmTime = u"1700000000"_s;
    share.Reminder.AlarmType = u"1"_s;
    share.SetRecipients(u"bob@localhost"_s);
    share.SendCopies(alice.context.Hub);

    ASSERT_TRUE(Await([&] { return Shown<Tfrm_ReceiveNote>().size() == 1; }));
    Tfrm_ReceiveNote *note = Shown<Tfrm_ReceiveNote>()[0];
    EXPECT_EQ(note->lbl_destJid, u"alice@localhost"_s);
    EXPECT_EQ(note->RichEdit_Content->toPlainText(), u"明天 3 点 & tea"_s);
    EXPECT_EQ(note->lbl_TimeStamp->text(), u"2023-11-14 23:13:20"_s);
    ASSERT_TRUE(Await([&] { return note->lbl_JId->text() == u"小爱:"; })); // the nickname's reply

    auto *pending = bob.context.Hub.Create<Tfrm_Pending>(windows::ReceivedReminders);
    ASSERT_TRUE(Await([&] { return pending->RowCount() == 1; }));
    EXPECT_TRUE(pending->isVisible());
    auto *row = pending->findChild<TFrame_Pending *>(u"FramePending1"_s);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Memo_Content->toPlainText(), u"给李老师打电话"_s);
    EXPECT_EQ(row->lbl_JId->text(), bob.context.Session->Roster.DisplayName(u"alice@localhost"_s));
    EXPECT_EQ(row->lbl_TimeStamp->text().left(10),
        QDateTime::currentDateTime().toString(u"yyyy-MM-dd"_s)); // arrival

    // Accepting fills bob's reminder page.
    auto *dialog = bob.context.Hub.Create<Tfrm_Collected>(windows::CollectDialog);
    emit row->lbl_Collect->clicked();
    ASSERT_TRUE(Await([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->PageControl->currentIndex(), int(Tfrm_Collected::PageWaitDeal));
    EXPECT_EQ(dialog->Reminder->memo_WD_Content->toPlainText(), u"给李老师打电话"_s);
    EXPECT_EQ(dialog->Reminder->edt_Keyword->text(), u"电话"_s);
    EXPECT_TRUE(dialog->Reminder->chkbx_None->isChecked());
    EXPECT_EQ(dialog->Reminder->dtp_Remind->date(), QDate(2023, 11, 14)); // on the user's clock
    EXPECT_EQ(dialog->Reminder->cmbx_Hour->currentIndex(), 23);
    EXPECT_EQ(dialog->Reminder->cmbx_Min->currentIndex(), 13);
    EXPECT_TRUE(dialog->Reminder->chk_WD_Chat->isChecked());
    EXPECT_FALSE(pending->isVisible()); // the last row accepted: hidden at once
    dialog->close();

    // Answering the note: both requests go, alice sees the message window.
    note->mmo_Message->setPlainText(u"好的 <ok> & 谢谢"_s);
    note->Answer();
    ASSERT_TRUE(Await([&] { return ui.notices.contains(u"留言回复成功"_s); }))
        << ui.notices.join(u'|').toStdString();
    EXPECT_EQ(ui.notices.count(u"留言回复成功"_s), 1); // one notice for two requests
    ASSERT_TRUE(Await([&] { return Shown<Tfrm_Review>().size() == 1; }));
    Tfrm_Review *review = Shown<Tfrm_Review>()[0];
    EXPECT_EQ(review->lbl_destJid, u"bob@localhost"_s);
    EXPECT_EQ(review->Mmo_Content->toPlainText(), u"好的 <ok> & 谢谢"_s);
    EXPECT_TRUE(review->lbl_Id->text().endsWith(u"给您留言了:"_s));
    // alice's client still has the note the message answers.
    EXPECT_EQ(review->lbl_Answers->text(), u"回复您的便签：明天 3 点 & tea"_s);

    // bob's own reminder falls due when the service's clock moves on; "完成"
    // completes it on the service.
    TPending own;
    own.Content = u"浇花 water the plants"_s;
    own.ExpireTime = NoDueDate.toString();
    own.AlarmTime = QString::number(QDateTime::currentSecsSinceEpoch() + 3600);
    QString added;
    own.SendAdd(bob.context.Hub, [&](const TIqReply &r) { added = r.Type; });
    ASSERT_TRUE(Await([&] { return !added.isEmpty(); }));
    ASSERT_EQ(added, u"result"_s);
    ASSERT_TRUE(Admin(u"clock"_s, { { u"advance"_s, u"3700"_s } }).startsWith(u"ok"_s));
    auto *due = bob.context.Hub.Create<Tfrm_RaisePending>(windows::DueReminders);
    ASSERT_TRUE(Await([&] { return due->isVisible() && due->Rows().size() == 1; }));
    EXPECT_EQ(due->Rows()[0]->lbl_Body->text(), u"浇花 water the plants"_s);
    due->Rows()[0]->chk_Done->setChecked(true);
    due->btn_OK->click();
    EXPECT_FALSE(due->isVisible());

    Browser browser;
    SignInOnTheWeb(bob, browser);
    ASSERT_TRUE(Await([&] {
        const QString html = browser.Get(Service().WebSiteUrl + u"index.jsp?action=event"_s).Html;
        return html.contains(u"已完成"_s) && html.contains(u"浇花 water the plants"_s);
    }));
}

TEST_F(NotifyEndToEnd, ACommentFromTheCommentPageAndItsWindowAfterANewSignIn)
{
    const QString news = u"http://news.example/read?id=7&page=2"_s;
    ASSERT_TRUE(Admin(u"news"_s,
        { { u"user"_s, u"alice"_s }, { u"name"_s, u"好新闻 Hot"_s }, { u"url"_s, news } })
                    .startsWith(u"ok"_s));
    Program alice;
    auto bob = std::make_unique<Program>();
    ASSERT_TRUE(SignIn(alice, u"alice"_s, u"secret"_s));
    ASSERT_TRUE(SignIn(*bob, u"bob"_s, u"hunter2"_s));

    // bob asks for the notices, as the collect dialog does.
    TNewsComment subscription;
    subscription.DestJid = u"bob@localhost"_s;
    subscription.Url = EscapeText(news);
    subscription.Name = EscapeText(u"好新闻 Hot"_s);
    QString subscribed;
    subscription.SendSubscribe(bob->context.Hub, [&](const TIqReply &r) { subscribed = r.Type; });
    ASSERT_TRUE(Await([&] { return !subscribed.isEmpty(); }));
    ASSERT_EQ(subscribed, u"result"_s);

    // alice writes on the comment page, at the address the window links to.
    Browser browser;
    SignInOnTheWeb(alice, browser);
    // The page the comment window links to.
    const QString page = CommentPageUrl(Service().WebSiteUrl, EscapeText(news));
    const Browser::Page form = browser.Get(page);
    ASSERT_EQ(form.Status, 200) << page.toStdString();
    const QString token = Browser::FormToken(form.Html);
    ASSERT_FALSE(token.isEmpty());
    const Browser::Page posted = browser.Post(
        page, { { u"token"_s, token }, { u"content"_s, u"写得好 <b>well</b> & 100%"_s } });
    EXPECT_EQ(posted.Status, 200);

    const auto windowOf = [&] {
        for (Tfrm_NewsComment *w : Shown<Tfrm_NewsComment>())
            if (ServiceText(w->NewsUrl()) == news)
                return w;
        return static_cast<Tfrm_NewsComment *>(nullptr);
    };
    ASSERT_TRUE(Await([&] { return windowOf() != nullptr; }));
    Tfrm_NewsComment *window = windowOf();
    EXPECT_TRUE(window->Flashing);
    EXPECT_EQ(window->lbl_Mark->text(), u"好新闻 Hot"_s);
    ASSERT_EQ(window->Rows().size(), 1);
    TFrame_NewsComment *row = window->Rows()[0];
    EXPECT_EQ(row->SenderJid, u"alice@localhost"_s);
    EXPECT_EQ(row->lbl_JId->text(), bob->context.Session->Roster.DisplayName(row->SenderJid));
    EXPECT_EQ(row->Memo_Content->toPlainText(), u"写得好 <b>well</b> & 100%"_s);
    EXPECT_EQ(row->lbl_TimeStamp->text().left(10),
        QDateTime::currentDateTime().toString(u"yyyy-MM-dd"_s));
    const QString firstTime = row->lbl_TimeStamp->text();
    emit window->lbl_ViewAllComment->clicked();
    EXPECT_EQ(ui.urls.last(), page);

    // bob answers from the window; the service takes it.
    window->CommentBox->setPlainText(u"同意 <i>agreed</i> 50%"_s);
    window->btn_Send->click();
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(Await([&] { return ui.notices.contains(u"操作成功！"_s); }))
        << ui.notices.join(u'|').toStdString();
    EXPECT_TRUE(window->CommentBox->toPlainText().isEmpty());
    EXPECT_TRUE(browser.Get(page).Html.contains(u"同意 &lt;i&gt;agreed&lt;/i&gt; 50%"_s));

    // bob leaves through the exit command and signs in anew: the next
    // comment's window shows the saved one first.
    const int quits = ui.quits;
    ASSERT_TRUE(bob->context.Session->Exit());
    ASSERT_TRUE(Await([&] { return ui.quits > quits; })); // the session closed
    bob.reset();
    bob = std::make_unique<Program>();
    ASSERT_TRUE(SignIn(*bob, u"bob"_s, u"hunter2"_s));
    ASSERT_TRUE(Admin(u"comment"_s,
        { { u"user"_s, u"alice"_s }, { u"url"_s, news }, { u"content"_s, u"第二条 second"_s } })
                    .startsWith(u"ok"_s));
    ASSERT_TRUE(Await([&] { return windowOf() && windowOf()->Rows().size() == 2; }));
    window = windowOf();
    EXPECT_EQ(window->Rows()[0]->Memo_Content->toPlainText(), u"写得好 <b>well</b> & 100%"_s);
    EXPECT_EQ(window->Rows()[0]->lbl_TimeStamp->text(), firstTime); // as saved
    EXPECT_EQ(window->Rows()[1]->Memo_Content->toPlainText(), u"第二条 second"_s);

    // Cancelling the notices: the service sends no more.
    window->bnt_Cancel->click();
    ASSERT_TRUE(Await([&] { return ui.notices.count(u"操作成功！"_s) == 2; }));
    ASSERT_TRUE(Admin(u"comment"_s,
        { { u"user"_s, u"alice"_s }, { u"url"_s, news }, { u"content"_s, u"third"_s } })
                    .startsWith(u"ok"_s));
    EXPECT_FALSE(Await([&] { return window->Rows().size() == 3; }, 1500));
}

// Every kind of thing a friend shares, with the texts that used to change
// on the way ("%" arrived as "%25"): what bob's windows show and what he
// collects equals what alice sent; a picture arrives with its thumbnail and
// alice hears that it went; everything waits in bob's received history,
// unread until he looks, after the popup closed and after a restart.
TEST_F(NotifyEndToEnd, EveryKindArrivesAsSentAndStaysInTheHistory)
{
    Program alice;
    auto bob = std::make_unique<Program>();
    ASSERT_TRUE(SignIn(alice, u"alice"_s, u"secret"_s));
    ASSERT_TRUE(SignIn(*bob, u"bob"_s, u"hunter2"_s));
    const QString title = u"100% 免费 %25 a+b <b>&amp; \"q\" 🍵"_s;
    const QString url = u"https://www.baidu.com/s?wd=%E4%B8%AD&ie=utf-8+x"_s;

    // The picture goes to the service's image store first, as the picture
    // page sends it.
    const QString file = home.filePath(u"shot.jpg"_s);
    QImage shot(64, 48, QImage::Format_RGB32);
    shot.fill(Qt::red);
    ASSERT_TRUE(shot.save(file, "JPG"));
    QString picture;
    // The service takes the upload only with the key it handed this sign-in.
    ASSERT_TRUE(Await([&] { return !alice.context.Session->UploadKey.isEmpty(); }));
    TUploadSettings upload;
    upload.UploadUrl = Service().ImageUploadUrl;
    upload.SessionKey = alice.context.Session->UploadKey;
    UploadPicture(file, u"alice@localhost"_s, upload, &alice.main,
        [&](bool ok, const QString &address) { picture = ok ? address : u"failed"_s; });
    ASSERT_TRUE(Await([&] { return !picture.isEmpty(); }));
    ASSERT_NE(picture, u"failed"_s);

    TCopyFor share(alice.context.Self);
    const auto send = [&](quint8 kind, const std::function<void()> &fill) {
        share.ResetShare();
        share.ShareKind = kind;
        fill();
        share.SetRecipients(u"bob@localhost"_s);
        share.SendCopies(alice.context.Hub);
    };
    for (const quint8 kind : { ItemBrief, ItemWww })
        send(kind, [&] {
            share.Item.Name = EscapeText(title);
            share.Item.Url = EscapeText(url);
            share.Item.Timestamp = u"1700000000"_s;
        });
    send(ItemPicture, [&] {
        share.Note.Content = EscapeText(picture);
        share.Item.Timestamp = u"1700000000"_s;
    });
    send(ItemNote, [&] {
        share.Note.Content = EscapeText(title);
        share.Note.Timestamp = u"1700000000"_s;
    });
    send(ItemReminder, [&] {
        share.Reminder.Content = title;
        share.Reminder.SDesc = u"a+b 50%"_s;
        share.Reminder.ExpireTime = NoDueDate.toString();
        share.Reminder.AlarmTime = u"1700000000"_s;
        share.Reminder.AlarmType = u",2"_s; // no chat channel
    });

    // Items and the picture: one row each, as sent, at Berlin time.
    auto *received = bob->context.Hub.Create<Tfrm_ReceiveMsg>(windows::ReceivedItems);
    ASSERT_TRUE(Await([&] { return received->Rows().Count() == 3; }));
    for (int i = 0; i < 2; ++i) {
        const TReceivedRows::Row &row = received->Rows().Rows()[size_t(i)];
        EXPECT_EQ(row.Info.Title, title);
        EXPECT_EQ(row.Info.Url, url);
        EXPECT_EQ(received->Frame(row.Name)->lbl_Title->text(), title);
        EXPECT_EQ(received->Frame(row.Name)->lbl_TimeStamp->text(), u"  2023-11-14 23:13:20 "_s);
    }
    const TReceivedRows::Row &pictureRow = received->Rows().Rows()[2];
    const QString pictureName = pictureRow.Name;
    EXPECT_TRUE(pictureRow.Info.Picture);
    EXPECT_EQ(pictureRow.Info.Url, picture);
    TFrameUrl *pictureFrame = received->Frame(pictureName);
    ASSERT_TRUE(pictureFrame->img_Thumb);
    ASSERT_TRUE(Await([&] { return !pictureFrame->img_Thumb->pixmap().isNull(); }))
        << pictureFrame->img_Thumb->text().toStdString();
    EXPECT_LE(pictureFrame->img_Thumb->pixmap().width(), 96);
    // In the language alice's session started with.
    EXPECT_TRUE(Await([&] {
        return ui.notices.contains(u"bob收到了您的发送！"_s)
            || ui.notices.contains(u"bobYour sending is accepted"_s);
    })) << ui.notices.join(u'|').toStdString();

    // The note and the reminder.
    ASSERT_TRUE(Await([&] { return Shown<Tfrm_ReceiveNote>().size() == 1; }));
    Tfrm_ReceiveNote *note = Shown<Tfrm_ReceiveNote>()[0];
    EXPECT_EQ(note->RichEdit_Content->toPlainText(), title);
    auto *pending = bob->context.Hub.Create<Tfrm_Pending>(windows::ReceivedReminders);
    ASSERT_TRUE(Await([&] { return pending->RowCount() == 1; }));
    auto *reminderRow = pending->findChild<TFrame_Pending *>(u"FramePending1"_s);
    ASSERT_TRUE(reminderRow);
    EXPECT_EQ(reminderRow->Memo_Content->toPlainText(), title);

    // Accepting the reminder: its texts, the user's hour, and the chat box
    // as bob left it although the reminder has no chat channel.
    auto *dialog = bob->context.Hub.Create<Tfrm_Collected>(windows::CollectDialog);
    ASSERT_TRUE(dialog);
    dialog->Reminder->chk_WD_Chat->setChecked(true);
    emit reminderRow->lbl_Collect->clicked();
    ASSERT_TRUE(Await([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->Reminder->memo_WD_Content->toPlainText(), title);
    EXPECT_EQ(dialog->Reminder->edt_Keyword->text(), u"a+b 50%"_s);
    EXPECT_EQ(dialog->Reminder->dtp_Remind->date(), QDate(2023, 11, 14));
    EXPECT_EQ(dialog->Reminder->cmbx_Hour->currentIndex(), 23);
    EXPECT_TRUE(dialog->Reminder->chk_WD_Chat->isChecked());
    dialog->close();

    // Collecting the brief stores what alice sent.
    TSessionCore &session = *bob->context.Session;
    if (session.Brief.Count() == 0) {
        dialog->Actions.AddGroups(GroupKindBrief, u"收到的"_s, session.Brief);
        ASSERT_TRUE(Await([&] { return session.Brief.Count() == 1; }));
    }
    received->LastKind = 1;
    emit received->Frame(received->Rows().Rows()[0].Name)->lbl_Collect->clicked();
    ASSERT_TRUE(dialog->isVisible());
    const int notices = ui.notices.size();
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, 0, 0);
    ASSERT_TRUE(Await([&] { return ui.notices.size() > notices; }));
    EXPECT_EQ(ui.notices.last(), u"添加成功！"_s);
    TUrl all;
    all.Kind = ItemBrief;
    QString stored;
    all.SendGetAll(bob->context.Hub, [&](const TIqReply &r) { stored = r.Text; });
    ASSERT_TRUE(Await([&] { return !stored.isEmpty(); }));
    EXPECT_EQ(ServiceText(ChildTextIn(stored, u"briefName")), title) << stored.toStdString();
    EXPECT_EQ(ServiceText(ChildTextIn(stored, u"briefURL")), url) << stored.toStdString();

    // bob answers the note with the same text; alice reads it whole.
    note->mmo_Message->setPlainText(title);
    note->Answer();
    ASSERT_TRUE(Await([&] { return Shown<Tfrm_Review>().size() == 1; }));
    EXPECT_EQ(Shown<Tfrm_Review>()[0]->Mmo_Content->toPlainText(), title);

    // Closing the popup keeps the unread rows.
    ASSERT_EQ(received->Rows().Count(), 2); // the collected row went at once
    emit received->Frame(received->Rows().Rows()[0].Name)->lbl_Title->clicked(); // read
    received->close();
    ASSERT_EQ(received->Rows().Count(), 1);
    EXPECT_EQ(received->Rows().Rows()[0].Name, pictureName);

    // A restart: the history has everything, unread as left.
    const int quits = ui.quits;
    ASSERT_TRUE(bob->context.Session->Exit());
    ASSERT_TRUE(Await([&] { return ui.quits > quits; }));
    bob.reset();
    bob = std::make_unique<Program>();
    ASSERT_TRUE(SignIn(*bob, u"bob"_s, u"hunter2"_s));
    QAction *entry = bob->main.findChild<QAction *>(u"N_ReceivedHistory"_s);
    ASSERT_TRUE(entry);
    entry->trigger();
    Tfrm_ReceivedHistory *historyWindow = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *h = qobject_cast<Tfrm_ReceivedHistory *>(w); h && h->isVisible())
            historyWindow = h;
    ASSERT_TRUE(historyWindow);
    const QList<TReceivedRecord> records = TReceivedHistory::Of(bob->context.Hub)->Recent();
    QStringList kinds;
    for (const TReceivedRecord &record : records)
        kinds.prepend(record.Kind + (record.Unread ? u"*"_s : u""_s));
    // The brief was collected and the www item read; the rest waits.
    EXPECT_EQ(
        kinds, (QStringList { u"brief"_s, u"www"_s, u"picture*"_s, u"note*"_s, u"reminder*"_s }));
    ASSERT_EQ(historyWindow->tv_Rows->topLevelItemCount(), 5);
    EXPECT_EQ(historyWindow->lbl_Mark->text(), u"3条未读"_s);
    const TReceivedRecord &www = records[3];
    EXPECT_EQ(www.Fields.value(u"title"_s), title);
    EXPECT_EQ(www.Fields.value(u"url"_s), url);
    QTreeWidgetItem *wwwItem = historyWindow->tv_Rows->topLevelItem(3);
    EXPECT_EQ(wwwItem->text(0), u"2023-11-14 23:13:20"_s);
    EXPECT_EQ(records[1].Fields.value(u"content"_s), title); // the note
    EXPECT_EQ(records[0].Fields.value(u"keywords"_s), u"a+b 50%"_s); // the reminder

    // Opening a row from the keyboard reads it and opens its address.
    historyWindow->Select(records[2].Id); // the picture
    const int opened = ui.urls.size();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(historyWindow->tv_Rows, &enter);
    ASSERT_EQ(ui.urls.size(), opened + 1);
    EXPECT_EQ(ui.urls.last(), picture);
    EXPECT_EQ(TReceivedHistory::Of(bob->context.Hub)->UnreadCount(), 2);
    historyWindow->close();
}
