// The search window by keyboard over a filled index (its picture is taken
// by tools/screenshots).

#include "GuiApp.h"
#include "SearchItems.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "collect/U_Collected.h"
#include "platform/Folders.h"
#include "search/U_Search.h"
#include "search/U_SearchFeature.h"
#include "session/Commands.h"
#include "session/SavedItem.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;
using namespace pintaro::testgui;

namespace {

// Sends only a key press, and sendEvent delivers it synchronously, so the search field has acted
// on the key before the next check runs.
void Press(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

// Typing narrows the saved items, Up and Down move the chosen row without leaving the list,
// Ctrl+Return hands the chosen page to the collect dialog and hides the window, and plain Return
// on a note keeps the window open.
TEST(SearchWindowTest, ArrowsChooseAndCtrlEnterHandsTheChosenPageToTheCollectDialog)
{
    GuiApp();
    QTemporaryDir home;
    SetPintaroHome(home.path());
    testsupport::TestUiServices ui;
    {
        // Scoped so the program is destroyed before the home folder is reset below.
        testsupport::TestProgram program;
        SaveItems(program, home.filePath(u"alice"_s));
        ASSERT_TRUE(program.context.Hub.RunCommand(commands::OpenSearch));
        TSearchWindow *window = SearchWindow(program.context);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
        // Nothing typed: the newest items.
        EXPECT_EQ(window->Hits().size(), 4);

        window->edt_Search->setText(u"开源"_s);
        // Only two of the four saved names contain this word, so the chosen row can take only the
        // values 0 and 1.
        ASSERT_EQ(window->Hits().size(), 2);
        EXPECT_EQ(window->ChosenRow(), 0);
        Press(window->edt_Search, Qt::Key_Down);
        Press(window->edt_Search, Qt::Key_Down); // stays on the last
        EXPECT_EQ(window->ChosenRow(), 1);
        Press(window->edt_Search, Qt::Key_Up);
        EXPECT_EQ(window->ChosenRow(), 0);
        // Copied before Ctrl+Return, so the dialog can be compared with it after the window hides.
        const TSearchItem chosen = window->Hits()[0].Item;

        Press(window->edt_Search, Qt::Key_Return, Qt::ControlModifier);
        auto *dialog = program.context.Hub.Create<Tfrm_Collected>(windows::CollectDialog);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->Brief->Name->text(), chosen.Name);
        EXPECT_EQ(dialog->Brief->Url->text(), chosen.Url);
        EXPECT_FALSE(window->isVisible());
        // Handing the page to the dialog opens no address through the UI services.
        EXPECT_TRUE(ui.urls.isEmpty());

        // A note has no address to open: the window stays and says so.
        window->Present();
        // Only the note's text contains this word.
        window->edt_Search->setText(u"失效"_s);
        ASSERT_EQ(window->Hits().size(), 1);
        Press(window->edt_Search, Qt::Key_Return);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(ui.urls.isEmpty());
    }
    SetPintaroHome(QString());
}

} // namespace
