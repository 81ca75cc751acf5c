// Finding a saved page on another computer: alice saves a bookmark from the
// collect dialog of one program; her second program, with data folders of
// its own, finds it by a word of its title after it signed in, opens it
// with Enter and copies it with Ctrl+C, and goes on finding it once the
// service has stopped.

#include "EndToEnd.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "collect/CollectActions.h"
#include "collect/ItemKind.h"
#include "collect/U_Collected.h"
#include "link/CommunicateThread.h"
#include "search/SearchTexts.h"
#include "search/U_Search.h"
#include "search/U_SearchFeature.h"
#include "session/Commands.h"

#include <QtGui/QClipboard>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

using e2e::Await;

bool SignInAlice(testsupport::TestProgram &program)
{
    return program.SignIn(u"alice"_s, u"secret"_s);
}

// The window's hits for what is typed, asked again until some come (the
// index fills from replies that are still on their way).
QStringList Found(TSearchWindow &window, const QString &typed, int waitMs = 15000)
{
    window.edt_Search->setText(typed);
    QStringList names;
    Await(
        [&] {
            window.Refresh();
            names.clear();
            for (const TSearchHit &hit : window.Hits())
                names << hit.Item.Name;
            return !names.isEmpty();
        },
        waitMs);
    return names;
}

void Press(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
}

class SearchEndToEnd : public e2e::TwoFriendsTest
{
protected:
    testsupport::TestUiServices ui;
};

TEST_F(SearchEndToEnd, ABookmarkSavedOnOneComputerIsFoundOnTheOtherOnlineAndOffline)
{
    const QString title = u"周末徒步路线 Weekend hiking trails"_s;
    const QString address = u"https://trails.example.com/weekend"_s;
    {
        SetPintaroHome(home.filePath(u"first"_s));
        testsupport::TestProgram first;
        ASSERT_TRUE(SignInAlice(first));
        auto *dialog = first.context.Hub.Create<Tfrm_Collected>(windows::CollectDialog);
        ASSERT_NE(dialog, nullptr);
        TItemSave save;
        save.Kind = ItemBrief;
        save.GroupId = u"0"_s;
        save.Name = title;
        save.Address = address;
        save.Keywords = u"户外"_s;
        dialog->Actions.SaveItem(save);
        // The first computer finds it as soon as the service confirmed it.
        TSearchWindow *own = SearchWindow(first.context);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(Found(*own, u"户外"_s), QStringList { title });
    }

    SetPintaroHome(home.filePath(u"second"_s));
    testsupport::TestProgram second;
    ASSERT_TRUE(SignInAlice(second));
    ASSERT_TRUE(second.context.Hub.RunCommand(commands::OpenSearch));
    TSearchWindow *window = SearchWindow(second.context);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Two characters from the middle of the title; then a Latin prefix.
    EXPECT_EQ(Found(*window, u"徒步"_s), QStringList { title });
    EXPECT_EQ(Found(*window, u"hik"_s), QStringList { title });
    // The status says since when the index matches the service.
    const QString updated
        = searchtext::UpToDate.For(second.context.Language.Type).section(u'%', 0, 0);
    EXPECT_TRUE(Await([&] {
        window->Refresh();
        return window->lbl_Status->text().contains(updated);
    })) << qPrintable(window->lbl_Status->text());

    Press(window->edt_Search, Qt::Key_Return);
    EXPECT_EQ(ui.urls, QStringList { address });
    EXPECT_FALSE(window->isVisible()); // the page is in front now

    server.Kill();
    EXPECT_TRUE(Await([&] { return !second.context.Session->SignedIn(); }));
    ASSERT_TRUE(second.context.Hub.RunCommand(commands::OpenSearch));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Found(*window, u"路线"_s), QStringList { title });
    Press(window->edt_Search, Qt::Key_Down);
    Press(window->edt_Search, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
    Press(window->edt_Search, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

} // namespace
