// The search window by keyboard over a filled index, and its picture in
// both languages (tools/screenshots.sh; QT_SCALE_FACTOR=2 for 2x).

#include "GuiApp.h"
#include "ScreenshotFixture.h"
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

namespace {

void Press(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

// A few of alice's items, saved one after another (the last is the newest).
void SaveItems(testsupport::TestProgram &program, const QString &folder)
{
    ASSERT_TRUE(program.context.Session->Store.Open(folder));
    const struct
    {
        int kind;
        const char16_t *name, *url, *keywords, *group, *source;
    } items[] = {
        { TSavedItem::Page, u"开源书签管理工具对比", u"https://blog.example.com/bookmark-tools",
            u"书签 工具", u"软件", u"" },
        { TSavedItem::Site, u"Linux 开源桌面 <b>新闻</b> & 评测", u"https://news.example.org/",
            u"", u"新闻", u"" },
        { TSavedItem::Page, u"書籤同步的原理", u"https://tw.example.com/sync", u"同步", u"技術",
            u"bob@localhost" },
        { TSavedItem::Note, u"周末整理浏览器书签，删掉失效的链接", u"", u"待办", u"", u"" },
    };
    int day = 1;
    for (const auto &one : items) {
        TSavedItem item;
        item.Kind = one.kind;
        item.Name = QString::fromUtf16(one.name);
        item.Url = QString::fromUtf16(one.url);
        item.Keywords = QString::fromUtf16(one.keywords);
        item.GroupName = QString::fromUtf16(one.group);
        item.SourceJid = QString::fromUtf16(one.source);
        item.Saved = QDateTime(QDate(2026, 11, day++), QTime(20, 30));
        IndexSavedItem(program.context.Hub, item);
    }
}

TEST(SearchWindowTest, ArrowsChooseAndCtrlEnterHandsTheChosenPageToTheCollectDialog)
{
    GuiApp();
    QTemporaryDir home;
    SetPintaroHome(home.path());
    testsupport::TestUiServices ui;
    {
        testsupport::TestProgram program;
        SaveItems(program, home.filePath(u"alice"_s));
        ASSERT_TRUE(program.context.Hub.RunCommand(commands::OpenSearch));
        TSearchWindow *window = SearchWindow(program.context);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
        // Nothing typed: the newest items.
        EXPECT_EQ(window->Hits().size(), 4);

        window->edt_Search->setText(u"开源"_s);
        ASSERT_EQ(window->Hits().size(), 2);
        EXPECT_EQ(window->ChosenRow(), 0);
        Press(window->edt_Search, Qt::Key_Down);
        Press(window->edt_Search, Qt::Key_Down); // stays on the last
        EXPECT_EQ(window->ChosenRow(), 1);
        Press(window->edt_Search, Qt::Key_Up);
        EXPECT_EQ(window->ChosenRow(), 0);
        const TSearchItem chosen = window->Hits()[0].Item;

        Press(window->edt_Search, Qt::Key_Return, Qt::ControlModifier);
        auto *dialog = program.context.Hub.Create<Tfrm_Collected>(windows::CollectDialog);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->Brief->Name->text(), chosen.Name);
        EXPECT_EQ(dialog->Brief->Url->text(), chosen.Url);
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(ui.urls.isEmpty());

        // A note has no address to open: the window stays and says so.
        window->Present();
        window->edt_Search->setText(u"失效"_s);
        ASSERT_EQ(window->Hits().size(), 1);
        Press(window->edt_Search, Qt::Key_Return);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(ui.urls.isEmpty());
    }
    SetPintaroHome(QString());
}

class SearchScreenshots : public ScreenshotFixture
{
};

TEST_F(SearchScreenshots, SearchWindowWithMarkedMatches)
{
    testsupport::TestProgram program;
    program.context.Language.Type = chinese ? LanguageChinese : LanguageEnglish;
    SaveItems(program, home.filePath(u"alice"_s));
    ASSERT_TRUE(program.context.Hub.RunCommand(commands::OpenSearch));
    TSearchWindow *window = SearchWindow(program.context);
    ASSERT_NE(window, nullptr);
    window->move(40, 40);
    window->edt_Search->setText(u"书签"_s);
    Take(u"search"_s);
}

} // namespace
