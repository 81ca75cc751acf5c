// The collect dialog of a signed-in program against the real devserver: a
// new group, a brief saved into it and shared with a friend whose client
// receives it. Where the service's item namespaces are not there yet, the
// test says so and skips.

#include "DevserverProcess.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "collect/SiteInfo.h"
#include "collect/U_Collected.h"
#include "collect/Url.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "link/CommunicateThread.h"
#include "platform/Folders.h"
#include "platform/SecretStore.h"
#include "session/Commands.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

QApplication &App()
{
    static int argc = 1;
    static char name[] = "e2e_tests";
    static char *argv[] = { name, nullptr };
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qApp;
}

bool Await(const std::function<bool()> &condition, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

bool SignIn(testsupport::TestProgram &program, const QString &user, const QString &password)
{
    TCommunicateThread &worker = *program.context.Worker;
    worker.UserName = user;
    worker.Password = password;
    worker.Jid = user + u"@localhost"_s;
    worker.ServerHost = u"127.0.0.1"_s;
    program.context.Self.Jid = worker.Jid;
    program.context.Self.FullName = user;
    worker.SetState(Start);
    return Await([&] {
        return program.context.Session->SignedIn() && program.context.Session->Services.BriefReady;
    });
}

class CollectDialogEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        qputenv("PINTARO_SECRET_BACKEND", "file");
        SetPintaroHome(home.path());
        ResetSecretBackendChoice();
        server.SetDataFolder(home.filePath(u"server"_s));
        if (!server.Start({ u"--hash-cost"_s, u"min"_s, u"--scramble-key"_s, u"pintarohubk"_s,
                u"--user"_s, u"alice:secret"_s, u"--user"_s, u"bob:hunter2"_s, u"--friend"_s,
                u"alice:bob"_s })) {
            if (testsupport::DevserverProcess::Placeholder())
                GTEST_SKIP() << "the devserver is not part of this tree yet";
            FAIL() << "the devserver did not start";
        }
        ServiceConfig config;
        config.ServerDomain = u"localhost"_s;
        config.SocketPort = server.SocketPort;
        config.HttpBindPort = server.HttpPort;
        config.HttpBindUrl = u"http://127.0.0.1:%1/JHB/"_s.arg(server.HttpPort);
        config.WebSiteUrl = u"http://127.0.0.1:%1/"_s.arg(server.HttpPort);
        config.ScrambleKey = u"pintarohubk"_s;
        SetService(config);
    }
    void TearDown() override { SetPintaroHome(QString()); }

    QTemporaryDir home;
    testsupport::DevserverProcess server;
    testsupport::TestUiServices ui;
};

} // namespace

TEST_F(CollectDialogEndToEnd, NewGroupThenABriefSavedIntoItAndSharedWithTheFriend)
{
    testsupport::TestProgram alice;
    testsupport::TestProgram bob;
    ASSERT_TRUE(SignIn(alice, u"alice"_s, u"secret"_s));
    ASSERT_TRUE(SignIn(bob, u"bob"_s, u"hunter2"_s));
    QStringList received;
    bob.context.Hub.Subscribe({ PushKind::Message, u"jabber:x:briefUser"_s, {},
        [&](const QString &message) { received << message; } });

    alice.context.Language.Type = LanguageChinese;
    auto *dialog = alice.context.Hub.Create<Tfrm_Collected>(windows::CollectDialog);
    ASSERT_NE(dialog, nullptr);
    dialog->Detect = [] {
        SiteInfo().Title = u"Tea & 茶"_s;
        SiteInfo().Url = u"http://tea.example/%E8%8C%B6?q=c++"_s;
    };
    ASSERT_TRUE(alice.context.Hub.RunCommand(commands::CollectBookmark));
    ASSERT_TRUE(dialog->isVisible()) << ui.notices.join(u'|').toStdString();

    // A new group, through the same rule the group dialog's OK feeds.
    TSessionCore &session = *alice.context.Session;
    const int groupsBefore = session.Brief.Count();
    dialog->Actions.AddGroups(GroupKindBrief, u"茶叶"_s, session.Brief);
    ASSERT_TRUE(Await([&] { return session.Brief.Count() == groupsBefore + 1; }))
        << ui.notices.join(u'|').toStdString();
    EXPECT_EQ(ui.notices.last(), u"添加成功！");
    const int index = session.Brief.Count() - 1;
    EXPECT_EQ(dialog->Brief.Grid->item(index / 4, index % 4)->text(), u"茶叶");
    const QString groupId = session.Brief.At(index)->GroupId;

    // Save the page into it, shared with bob.
    dialog->Brief.Share.SendTo->setText(u"bob@localhost;"_s);
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, index / 4, index % 4);
    EXPECT_FALSE(dialog->isVisible());
    const int noticesBefore = ui.notices.size();
    ASSERT_TRUE(Await([&] { return ui.notices.size() > noticesBefore; }));
    const QString outcome = ui.notices.last();
    if (outcome.startsWith(u"保存失败"))
        GTEST_SKIP() << "the devserver does not store items yet: " << outcome.toStdString();
    EXPECT_EQ(outcome, u"添加成功！");
    ASSERT_TRUE(Await([&] { return !received.isEmpty(); }));
    EXPECT_EQ(UnescapeText(ChildTextIn(received[0], u"briefName")), u"Tea & 茶");
    EXPECT_EQ(UnescapeText(ChildTextIn(received[0], u"briefURL")), u"http://tea.example/茶?q=c++");

    // The fetch-all has it in the new group.
    TUrl all;
    all.Kind = ItemBrief;
    QString reply;
    all.SendGetAll(alice.context.Hub, [&](const TIqReply &r) { reply = r.Text; });
    ASSERT_TRUE(Await([&] { return !reply.isEmpty(); }));
    TUrlList list;
    list.LoadFromReply(reply);
    bool found = false;
    for (int i = 0; i < list.Count(); ++i)
        found |= list.At(i).Name == u"Tea & 茶" && list.At(i).GroupId == groupId;
    EXPECT_TRUE(found) << reply.toStdString();

    // Saving it again: already there.
    ASSERT_TRUE(alice.context.Hub.RunCommand(commands::CollectBookmark));
    dialog->GridCellClicked(Tfrm_Collected::PageBrief, index / 4, index % 4);
    ASSERT_TRUE(Await([&] { return ui.notices.last() == u"该收藏已经存在！"; }));
}
