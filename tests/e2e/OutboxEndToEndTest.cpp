// Saves that meet a dead service: made while it is down, kept over a quit
// and sent at the next start's sign-in; and sent but not answered when the
// program ends abruptly. What the service stored is read from its database.

#include "DevserverProcess.h"
#include "EndToEnd.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "collect/SiteInfo.h"
#include "collect/U_CollectFeature.h"
#include "collect/U_Collected.h"
#include "link/CommunicateThread.h"
#include "link/PostData.h"
#include "session/Commands.h"
#include "session/SessionDispatcher.h"
#include "session/SessionHub.h"

#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <gtest/gtest.h>
#include <signal.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

using e2e::Await;

class OutboxEndToEnd : public e2e::TwoFriendsTest
{
protected:
    // The collect dialog of the program, on the page of a known address.
    static Tfrm_Collected *Dialog(testsupport::TestProgram &program)
    {
        auto *dialog = program.context.Hub.Create<Tfrm_Collected>(windows::CollectDialog);
        if (dialog)
            dialog->Detect = [] {
                SiteInfo().Title = u"Tea 茶"_s;
                SiteInfo().Url = u"http://tea.example/"_s;
            };
        return dialog;
    }

    int Bookmarks()
    {
        return Stored(u"SELECT id FROM items WHERE owner='alice' AND url LIKE '%tea.example%'"_s)
            .size();
    }
    int Notes() { return Stored(u"SELECT id FROM notes WHERE owner='alice'"_s).size(); }

    testsupport::TestUiServices ui;
};

} // namespace

// Sign in, the service stops, Alt+F2 and save a bookmark, quit; the
// service comes back, a new start signs in: stored exactly once, and the
// user hears it once.
TEST_F(OutboxEndToEnd, ABookmarkSavedWhileTheServiceIsDownIsStoredOnceAfterANewStart)
{
    {
        testsupport::TestProgram alice;
        alice.context.Language.Type = LanguageChinese;
        ASSERT_TRUE(alice.SignIn(u"alice"_s, u"secret"_s));
        Tfrm_Collected *dialog = Dialog(alice);
        ASSERT_NE(dialog, nullptr);
        server.Kill();
        ASSERT_TRUE(Await([&] { return alice.context.Session->Reconnecting(); }));

        alice.main.ClickEnabled = true; // as after the floating window's entry
        alice.main.HotkeyPressed(CollectHotkeyId);
        ASSERT_TRUE(dialog->isVisible()) << ui.notices.join(u'|').toStdString();
        EXPECT_FALSE(ui.notices.contains(u"尚未登录！"_s));
        dialog->GridCellClicked(Tfrm_Collected::PageBrief, 0, 0);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(ui.notices.last(), u"连接恢复后发送：Tea 茶");
        EXPECT_EQ(alice.context.Hub.OutboxCount(), 1);
        const TSessionCore &session = *alice.context.Session;
        alice.main.Timer_StatusTimer();
        EXPECT_TRUE(alice.main.TrayHint().endsWith(
            session.Text(ReconnectingText) + u'\n' + session.Text(WaitingToSendText).arg(1)))
            << alice.main.TrayHint().toStdString();

        alice.main.N_ExitClick();
        ASSERT_FALSE(ui.infoBoxes.isEmpty());
        EXPECT_TRUE(ui.infoBoxes.last().endsWith(session.Text(QuitWithWaitingText).arg(1)));
    }
    ASSERT_TRUE(server.Restart());
    EXPECT_EQ(Bookmarks(), 0);
    {
        testsupport::TestProgram alice;
        alice.context.Language.Type = LanguageChinese;
        ASSERT_TRUE(alice.SignIn(u"alice"_s, u"secret"_s));
        ASSERT_TRUE(Await([&] { return alice.context.Hub.OutboxCount() == 0; }));
        EXPECT_EQ(Bookmarks(), 1);
        EXPECT_EQ(ui.notices.count(alice.context.Session->Text(OutboxSavedText) + u"Tea 茶"_s), 1)
            << ui.notices.join(u'|').toStdString();
    }
    testsupport::TestProgram again;
    ASSERT_TRUE(again.SignIn(u"alice"_s, u"secret"_s));
    EXPECT_EQ(again.context.Hub.OutboxCount(), 0);
    EXPECT_EQ(Bookmarks(), 1);
}

// The program ends between sending and the answer (the service is frozen
// meanwhile, and takes the stanzas when it thaws): the next start sends
// them again; the bookmark is not stored twice ("already exists"), the note
// at most twice.
TEST_F(OutboxEndToEnd, AnEndBetweenSendingAndTheAnswerDuplicatesNoBookmarkAndAtMostOneNote)
{
    const qint64 pid = server.ProcessId();
    ASSERT_GT(pid, 0);
    {
        testsupport::TestProgram alice;
        alice.context.Language.Type = LanguageChinese;
        ASSERT_TRUE(alice.SignIn(u"alice"_s, u"secret"_s));
        Tfrm_Collected *dialog = Dialog(alice);
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);

        alice.main.ClickEnabled = true;
        alice.main.HotkeyPressed(CollectHotkeyId);
        dialog->GridCellClicked(Tfrm_Collected::PageBrief, 0, 0);
        ASSERT_TRUE(alice.context.Hub.RunCommand(commands::CollectNote));
        dialog->Note->WB->setPlainText(u"Call Li"_s);
        dialog->Note->btn_OK->click();
        const bool filed = alice.context.Hub.OutboxCount() == 2;
        // Both went out on the connection, which still looks alive.
        const auto allSent = [&] {
            const TPostDataList &queue = alice.context.Hub.Queue();
            int sent = 0;
            for (int i = 0; i < queue.Count(); ++i) {
                const TPostData entry = queue.At(i);
                const bool save = entry.RequestText.contains(u"briefName")
                    || entry.RequestText.contains(u"jabber:iq:note");
                sent += save && entry.Sent ? 1 : 0;
            }
            return sent == 2;
        };
        EXPECT_TRUE(filed);
        EXPECT_TRUE(Await(allSent, 5000));
        // The program ends here, without its exit steps, before any answer.
    }
    // The service thaws and takes what was written before the end.
    ASSERT_EQ(::kill(pid_t(pid), SIGCONT), 0);
    // Whether the service stored them before it saw the connection end
    // decides whether the next start duplicates the note; either is fine.
    const bool storedBefore = Await([&] { return Bookmarks() == 1 && Notes() == 1; }, 5000);
    {
        testsupport::TestProgram alice;
        ASSERT_TRUE(alice.SignIn(u"alice"_s, u"secret"_s));
        ASSERT_TRUE(Await([&] { return alice.context.Hub.OutboxCount() == 0; }));
    }
    EXPECT_EQ(Bookmarks(), 1);
    EXPECT_EQ(Notes(), storedBefore ? 2 : 1);
}
