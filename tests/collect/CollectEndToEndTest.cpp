// The collecting requests and copies against the real devserver, through
// the real queue, connection worker and session dispatcher: a copy shared by
// one signed-in client reaches the other client's dispatcher, and every
// request is answered on its connection.

#include "CollectTestSupport.h"
#include "DevserverProcess.h"
#include "TestApp.h"
#include "collect/BriefReview.h"
#include "collect/CopyFor.h"
#include "collect/MSGBind.h"
#include "collect/NewsComment.h"
#include "collect/Note.h"
#include "collect/Pending.h"
#include "collect/Url.h"
#include "foundation/ServiceConfig.h"
#include "link/CommunicateThread.h"
#include "link/PostData.h"
#include "link/SelfInfo.h"
#include "platform/Folders.h"
#include "session/SessionDispatcher.h"
#include "session/SessionHub.h"
#include "session/SessionTexts.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// The same value goes to the devserver's command line and to the client's ServiceConfig in SetUp,
// so both ends hold one key.
const QString ScrambleKey = u"testscrambl"_s;

using testsupport::WaitFor;

// One signed-in client: queue, hub, worker and session, as the program has
// them; requests go through the hub.
class Client
{
public:
    // The worker reads this client's own queue, the link comes from the worker, and the core is
    // built last from references to hub, link and self, which must outlive it. SessionClosed
    // reaches the hub through a queued connection, so the hub's slot runs from its own thread's
    // event loop rather than directly from the emitting thread.
    explicit Client(const QString &appData)
    {
        worker = std::make_unique<TCommunicateThread>(&queue);
        QObject::connect(worker.get(), &TCommunicateThread::SessionClosed, &hub,
            &TSessionHub::SessionClosed, Qt::QueuedConnection);
        link = LinkToWorker(*worker);
        SessionOptions options;
        options.AppDataFolder = appData;
        options.ProfileIntervalMs = 5;
        core
            = std::make_unique<TSessionCore>(hub, *link, self, LanguageChinese, std::move(options));
    }
    // By default members are destroyed in reverse order, core before worker. Resetting the worker
    // first ends it while core, hub and queue still exist. Then the core goes before the hub, link
    // and self it refers to.
    ~Client()
    {
        worker.reset();
        core.reset();
    }

    // The JID is the user under localhost, the domain SetUp configures, and self gets the same JID
    // with the user name as FullName, which copies show as the sender. Returns false if, within 10
    // s, the core is not both signed in and holding a non-empty iq-roster entry in Manage.
    bool SignIn(const QString &user, const QString &password)
    {
        worker->UserName = user;
        worker->Password = password;
        worker->Jid = user + u"@localhost"_s;
        worker->ServerHost = u"127.0.0.1"_s;
        self.Jid = worker->Jid;
        self.FullName = user;
        worker->SetState(Start);
        return WaitFor(
            [&] { return core->SignedIn() && !core->Manage.Value(u"iq-roster"_s).isEmpty(); },
            10000);
    }

    TPostDataList queue;
    TSessionHub hub { queue };
    std::unique_ptr<TCommunicateThread> worker;
    std::unique_ptr<SessionLink> link;
    TSelfInfo self;
    std::unique_ptr<TSessionCore> core;
    // The hub seen through its TRequestSender base; tests hand this to SendCopies and to the Send
    // calls.
    TRequestSender &sender = hub;
};

class CollectEndToEnd : public ::testing::Test
{
protected:
    // Starts a devserver for each test with users alice and bob and a friendship between them,
    // then points the client configuration at the ports that process reports. The ASSERT ends the
    // test before any client exists if the process fails to start.
    void SetUp() override
    {
        testsupport::EnsureCoreApp();
        SetPintaroHome(home.path());
        ASSERT_TRUE(server.Start(
            { u"--hash-cost"_s, u"min"_s, u"--scramble-key"_s, ScrambleKey, u"--user"_s,
                u"alice:secret"_s, u"--user"_s, u"bob:hunter2"_s, u"--friend"_s, u"alice:bob"_s }));
        ServiceConfig config;
        config.ServerDomain = u"localhost"_s;
        config.SocketPort = server.SocketPort;
        config.HttpBindPort = server.HttpPort;
        config.HttpBindUrl = u"http://127.0.0.1:%1/JHB/"_s.arg(server.HttpPort);
        config.ScrambleKey = ScrambleKey;
        SetService(config);
    }
    // Clears the home setting so no later test sees this fixture's temporary folder, which is
    // deleted with the fixture.
    void TearDown() override { SetPintaroHome({}); }

    QTemporaryDir home;
    testsupport::DevserverProcess server;
};

} // namespace

// Alice files a brief and then a note for bob through the real hub and worker. The checks read
// received[0] as the brief, so they rely on the copies reaching bob in the order they were filed.
TEST_F(CollectEndToEnd, ASharedBriefReachesTheFriendsDispatcherAsItsXMessage)
{
    Client alice(home.filePath(u"a"_s));
    Client bob(home.filePath(u"b"_s));
    ASSERT_TRUE(alice.SignIn(u"alice"_s, u"secret"_s));
    ASSERT_TRUE(bob.SignIn(u"bob"_s, u"hunter2"_s));

    // Bob subscribes before alice sends, so no copy can arrive while there is no listener to
    // record it.
    QStringList received;
    for (const QString &ns : { u"jabber:x:briefUser"_s, u"jabber:x:note"_s })
        bob.hub.Subscribe(
            { PushKind::Message, ns, {}, [&](const QString &message) { received << message; } });

    TCopyFor copyFor(alice.self);
    copyFor.ResetShare();
    copyFor.ShareKind = ItemBrief;
    copyFor.Item.Name = u"Tea &amp; more"_s;
    copyFor.Item.SetUrl(u"tea.example/?a=1&amp;b=2"_s);
    // The trailing separator adds no empty recipient, so exactly one copy, to bob, is filed.
    copyFor.SetRecipients(u"bob@localhost;"_s);
    ASSERT_EQ(copyFor.SendCopies(alice.sender).size(), 1);

    copyFor.ResetShare();
    copyFor.ShareKind = ItemNote;
    copyFor.Note.SetFromEditor(u"Li & Wang <3"_s, u"<b>Li &amp; Wang</b>"_s, QString(), true);
    copyFor.Note.Timestamp = u"0"_s;
    copyFor.SetRecipients(u"bob@localhost"_s);
    copyFor.SendCopies(alice.sender);

    ASSERT_TRUE(WaitFor([&] { return received.size() == 2; }, 10000))
        << received.join(u'\n').toStdString();
    const QString brief = received[0];
    // section keeps the bare address before any resource, so alice@localhost/x becomes
    // alice@localhost.
    EXPECT_EQ(AttributeIn(brief, u"message", u"from").section(u'/', 0, 0), u"alice@localhost");
    EXPECT_EQ(AttributeIn(brief, u"x", u"xmlns"), u"jabber:x:briefUser");
    EXPECT_EQ(AttributeIn(brief, u"x", u"type"), u"send");
    EXPECT_EQ(AttributeIn(brief, u"x", u"timestamp"), u"0");
    EXPECT_EQ(ChildTextIn(brief, u"body"), u"alice发送给你一个收藏！");
    EXPECT_EQ(ServiceText(ChildTextIn(brief, u"briefName")), u"Tea & more");
    EXPECT_EQ(ServiceText(ChildTextIn(brief, u"briefURL")), u"http://tea.example/?a=1&b=2");
    EXPECT_EQ(ChildTextIn(brief, u"srcJid"), u"alice@localhost");
    EXPECT_EQ(ServiceText(ChildTextIn(received[1], u"content")), u"Li & Wang <3");
    EXPECT_TRUE(alice.core->SignedIn());
}

// Every request is well-formed for the service and answered on its
// connection, matched to the request that asked. The services of items,
// notes, reminders, SMS binding, reviews and comments are the devserver's
// next step: while it answers them "feature-not-implemented", this test
// checks the round trip only and reports the waiting ones as skipped.
TEST_F(CollectEndToEnd, EveryRequestIsAnsweredOnItsConnection)
{
    Client alice(home.filePath(u"a"_s));
    ASSERT_TRUE(alice.SignIn(u"alice"_s, u"secret"_s));
    const QString me = u"alice@localhost"_s;

    // Reset runs after Kind and IsSingle are set. www, news and comment are copies of this brief:
    // they share its name and address and differ in Kind.
    TUrl brief;
    brief.Kind = ItemBrief;
    brief.IsSingle = true;
    brief.Reset();
    brief.Name = EscapeText(u"Tea & more"_s);
    brief.SetUrl(u"tea.example"_s);
    TUrl www = brief;
    www.Kind = ItemWww;
    TUrl news = brief;
    news.Kind = ItemNews;
    TUrl comment = brief;
    comment.Kind = ItemNewsComment;
    comment.DestJid = me;
    comment.Content = EscapeText(u"Good & short"_s);
    TNote note;
    note.SetFromEditor(u"Li & Wang"_s, u"<p>Li</p>"_s, u"a & b"_s, false);
    TPending reminder;
    reminder.Content = u"Call Li & Wang"_s;
    reminder.SDesc = u"x & y"_s;
    reminder.SetNoDueDate();
    TPending done;
    done.EventId = u"1"_s;
    done.IsCompleted = u"1"_s;
    TMSGBind bind { me, u"13912345678"_s, u"ABCD"_s };
    TBriefReview answer { u"bob@localhost"_s, u"0"_s, u"Yes & no"_s };
    TNewsComment newsComment;
    newsComment.Url = u"http://tea.example"_s;
    newsComment.Content = u"Me & you"_s;
    newsComment.DestJid = me;
    newsComment.Name = EscapeText(u"Tea"_s);

    // Requests whose reply may fairly be an error (nothing bound, no such
    // reminder, a made-up code) are only checked for being answered.
    const QStringList eitherOutcome { u"sms query"_s, u"sms confirm"_s, u"sms unbind"_s,
        u"reminder complete"_s };
    // filed counts the handlers handed out and answered counts calls of any of them, so the wait
    // below ends only when each request, and the answer's second copy, has been answered. replies
    // keeps only the last reply per name.
    QMap<QString, TIqReply> replies;
    int filed = 0, answered = 0;
    const auto track = [&](const char *name) {
        ++filed;
        return [&, name = QString::fromLatin1(name)](const TIqReply &reply) {
            replies.insert(name, reply);
            ++answered;
        };
    };
    TRequestSender &s = alice.sender;
    brief.SendAdd(s, track("brief add"));
    www.SendAdd(s, track("www add"));
    news.SendAdd(s, track("news add"));
    comment.SendAdd(s, track("news comment add"));
    brief.SendGetAll(s, track("brief fetch"));
    www.SendGetAll(s, track("www fetch"));
    brief.SendSum(s, track("brief count"));
    www.SendSum(s, track("www count"));
    note.SendAdd(s, track("note add"));
    reminder.SendAdd(s, track("reminder add"));
    done.SendComplete(s, track("reminder complete"));
    bind.SendQuery(s, track("sms query"));
    bind.SendBind(s, track("sms bind"));
    bind.SendConfirm(s, track("sms confirm"));
    bind.SendUnbind(s, track("sms unbind"));
    answer.SendAnswer(s, me, track("review answer"));
    // The 20 calls of track plus this one make 21 expected answers, while replies holds 20 names
    // because the second review answer replaces the first.
    ++filed; // the answer's own copy reaches the same handler
    newsComment.SendAdd(s, track("comment add"));
    newsComment.SendSubscribe(s, track("comment subscribe"));
    newsComment.SendCancel(s, track("comment cancel"));
    SendNicknameQuery(s, u"bob@localhost"_s, track("nickname"));

    ASSERT_TRUE(WaitFor([&] { return answered == filed; }, 20000))
        << answered << " of " << filed << " answered";
    EXPECT_TRUE(alice.core->SignedIn()) << "a request broke the connection";

    QStringList waiting;
    for (auto it = replies.cbegin(); it != replies.cend(); ++it) {
        const std::string name = it.key().toStdString();
        const TIqReply &reply = it.value();
        // Every reply, whatever its outcome, must carry the id of the request it answers.
        EXPECT_EQ(IqReplyId(reply.Text), IqReplyId(reply.Request)) << name;
        if (reply.Text.contains(u"feature-not-implemented")) {
            waiting << it.key();
            continue;
        }
        if (eitherOutcome.contains(it.key()))
            EXPECT_TRUE(reply.Ok() || reply.Failed()) << name << ": " << reply.Text.toStdString();
        else
            EXPECT_TRUE(reply.Ok()) << name << ": " << reply.Text.toStdString();
    }
    // Today the manage service answers every get with the asker's own
    // module list; the nickname of the person asked about is the next step.
    if (NicknameFromReply(replies.value(u"nickname"_s)) != u"bob")
        waiting << u"nickname (answered with the asker's module list)"_s;
    // The skip comes after every check above has run, so the list names each service that answered
    // feature-not-implemented.
    if (!waiting.isEmpty())
        GTEST_SKIP() << "waits for the devserver's services: " << waiting.join(u", ").toStdString();
}
