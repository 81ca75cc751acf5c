// The favorites windows' own rules, offscreen: ticks in the check tree
// reach the nodes the upload is built from, Delete asks first, a bookmark
// file dropped from the file manager becomes a folder, the wait for the
// navigation count has a time limit, and the download writes nothing when
// nothing is chosen.

#include "GuiApp.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "favorites/U_DowntoLocal.h"
#include "favorites/U_FavCheckTree.h"
#include "favorites/U_Favorites.h"
#include "favorites/U_FavoritesFeature.h"
#include "platform/Folders.h"
#include "session/U_Texts.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An upload window that reads only the Firefox profile under linuxHome,
// shown and loading.
Tfrm_Favorites *UploadWindow(testsupport::TestProgram &program, const QString &linuxHome)
{
    auto *window = program.context.Hub.Create<Tfrm_Favorites>(FavoritesUploadWindowName);
    window->Reader.Browsers = tbFirefoxPlaces;
    window->Reader.HomeFolder = linuxHome;
    window->Reader.WinePrefix.clear();
    window->Reader.UseRegistryEmulation = false;
    window->show();
    window->LoadFavorites();
    return window;
}

class FavoritesWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPintaroHome(home.path());
        SetWindowLanguageType(LanguageChinese);
        // The bookmarks Firefox made: Firefox > default-esr > Bookmarks Menu
        // (新闻 (新闻首页, Tech (Tech & Science)), Menu link), Bookmarks
        // Toolbar (Toolbar link).
        const QString firefox = linuxHome.path() + u"/.mozilla/firefox"_s;
        WriteFile(firefox + u"/profiles.ini"_s,
            "[Profile0]\nName=default-esr\nPath=p\n"
            "IsRelative=1\n");
        QDir().mkpath(firefox + u"/p"_s);
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(PINTARO_TEST_DATA) + u"/favorites/browser-made/places.sqlite"_s,
            firefox + u"/p/places.sqlite"_s));
        window = UploadWindow(program, linuxHome.path());
        ASSERT_TRUE(WaitFor([this] { return window->Loaded(); }));
        tree = window->TreeBookMarks;
    }
    void TearDown() override
    {
        delete window;
        SetPintaroHome(QString());
    }

    // The view item of the first node captioned title.
    QTreeWidgetItem *Item(const QString &title) const
    {
        const auto found = tree->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    TFavNode *Node(const QString &title) const { return tree->NodeOf(Item(title)); }

    std::string States() const
    {
        QStringList states;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const Qt::CheckState state = (*it)->checkState(0);
            states << (*it)->text(0)
                    + (state == Qt::Checked                 ? u"+"_s
                            : state == Qt::PartiallyChecked ? u"~"_s
                                                            : QString());
        }
        return states.join(u',').toStdString();
    }

    void Drop(const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        QMimeData data;
        data.setUrls(urls);
        // As the file manager's drag arrives: it enters, then drops.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &drop);
    }

    bool app = (GuiApp(), true);
    QTemporaryDir home, linuxHome;
    testsupport::TestUiServices ui;
    testsupport::TestProgram program;
    Tfrm_Favorites *window = nullptr;
    TFavCheckTree *tree = nullptr;
};

} // namespace

TEST_F(FavoritesWindows, TicksReachTheNodesTheUploadIsBuiltFrom)
{
    ASSERT_EQ(States(),
        "Firefox,default-esr,Bookmarks Menu,新闻,新闻首页,Tech,Tech & Science,Menu link,"
        "Bookmarks Toolbar,Toolbar link");
    struct TCase
    {
        QString Tick;
        Qt::CheckState To;
        std::string States;
        QString Groups; // the pending groups of an upload built now
    };
    const TCase cases[] = {
        { u"Tech & Science"_s, Qt::Checked,
            "Firefox~,default-esr~,Bookmarks Menu~,新闻~,新闻首页,Tech+,Tech & Science+,Menu link,"
            "Bookmarks Toolbar,Toolbar link",
            u"Bookmarks Menu,新闻,Tech"_s },
        { u"Bookmarks Toolbar"_s, Qt::Checked,
            "Firefox~,default-esr~,Bookmarks Menu~,新闻~,新闻首页,Tech+,Tech & Science+,Menu link,"
            "Bookmarks Toolbar+,Toolbar link+",
            u"Bookmarks Menu,新闻,Tech,Bookmarks Toolbar"_s },
        { u"default-esr"_s, Qt::Checked,
            "Firefox+,default-esr+,Bookmarks Menu+,新闻+,新闻首页+,Tech+,Tech & Science+,"
            "Menu link+,Bookmarks Toolbar+,Toolbar link+",
            u"Bookmarks Menu,新闻,Tech,Bookmarks Toolbar"_s },
        { u"新闻"_s, Qt::Unchecked,
            "Firefox~,default-esr~,Bookmarks Menu~,新闻,新闻首页,Tech,Tech & Science,Menu link+,"
            "Bookmarks Toolbar+,Toolbar link+",
            u"Bookmarks Menu,Bookmarks Toolbar"_s },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Tick.toStdString());
        Item(c.Tick)->setCheckState(0, c.To); // as a click on the box does
        EXPECT_EQ(States(), c.States);
        window->Upload.Build(window->Top, GroupKindBrief, u"0"_s);
        QStringList groups;
        for (int i = 0; i < window->Upload.Groups.Count(); ++i)
            groups << window->Upload.Groups.At(i)->Name;
        EXPECT_EQ(groups.join(u','), c.Groups);
    }

    window->chk_SelAll->click();
    EXPECT_EQ(States().find('~'), std::string::npos);
    const std::string all = States();
    EXPECT_EQ(std::count(all.begin(), all.end(), '+'), 10);
    window->chk_SelAll->click();
    EXPECT_EQ(States().find('+'), std::string::npos);

    // A moved node is where the view shows it, and its new folders show its
    // tick; the folder it left keeps its own.
    Item(u"Toolbar link"_s)->setCheckState(0, Qt::Checked);
    ASSERT_TRUE(tree->MoveNode(*Node(u"Toolbar link"_s), *Node(u"Tech"_s)));
    EXPECT_EQ(Item(u"Tech"_s)->child(0)->text(0), u"Toolbar link"_s);
    EXPECT_EQ(Node(u"Toolbar link"_s)->Record.ParentId, Node(u"Tech"_s)->Record.Id);
    EXPECT_EQ(States(),
        "Firefox~,default-esr~,Bookmarks Menu~,新闻~,新闻首页,Tech~,Toolbar link+,"
        "Tech & Science,Menu link,Bookmarks Toolbar+");
    EXPECT_FALSE(tree->MoveNode(*Node(u"新闻"_s), *Node(u"Tech"_s))); // below itself
    EXPECT_FALSE(tree->MoveNode(*Node(u"Menu link"_s), *Node(u"Bookmarks Menu"_s))); // its parent
}

TEST_F(FavoritesWindows, DeleteAsksAndOnlyYesDeletesTheNodeWithEverythingBelowIt)
{
    struct TCase
    {
        bool Answer;
        bool Gone;
    };
    for (const TCase c : { TCase { false, false }, TCase { true, true } }) {
        SCOPED_TRACE(c.Answer);
        ui.questions.clear();
        ui.answers = { c.Answer };
        tree->setCurrentItem(Item(u"新闻"_s));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(tree, &press);
        EXPECT_EQ(ui.questions, QStringList { u"Pintaro提示|确实要删除吗？"_s });
        EXPECT_EQ(Item(u"新闻"_s) == nullptr, c.Gone);
        EXPECT_EQ(Item(u"Tech & Science"_s) == nullptr, c.Gone);
        EXPECT_EQ(window->Top.CountBelow(), c.Gone ? 6 : 10);
    }
    window->chk_SelAll->click();
    window->Upload.Build(window->Top, GroupKindBrief, u"0"_s);
    EXPECT_EQ(window->Upload.Items.Count(), 2); // Menu link, Toolbar link
}

TEST_F(FavoritesWindows, AFileDroppedFromTheFileManagerBecomesATopLevelFolder)
{
    const QString bookmarks = linuxHome.filePath(u"Saved.HTML"_s);
    WriteFile(bookmarks,
        "<DT><A HREF=\"http://saved.example/\">Saved</A>\n"
        "<DT><A HREF=\"https://menu.example.org/\">Menu link again</A>\n");
    const QString text = linuxHome.filePath(u"notes.txt"_s);
    WriteFile(text, "<DT><A HREF=\"http://notes.example/\">Notes</A>\n");

    struct TCase
    {
        const char *Name;
        QStringList Paths;
        bool ImportEnabled;
        QString Added; // the new top-level folder and its links; empty: none
    };
    const TCase cases[] = {
        { "a text file alone", { text }, true, {} },
        { "while an upload runs", { bookmarks }, false, {} },
        { "the bookmark file after a text file", { text, bookmarks }, true, u"Saved:Saved"_s },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const int before = tree->topLevelItemCount();
        window->btn_Import->setEnabled(c.ImportEnabled);
        Drop(c.Paths);
        if (c.Added.isEmpty()) {
            EXPECT_EQ(tree->topLevelItemCount(), before);
            continue;
        }
        ASSERT_EQ(tree->topLevelItemCount(), before + 1);
        QTreeWidgetItem *folder = tree->topLevelItem(before);
        QStringList shown { folder->text(0) };
        for (int i = 0; i < folder->childCount(); ++i)
            shown << folder->child(i)->text(0);
        // The address Firefox already has is not added again.
        EXPECT_EQ(shown.join(u':'), c.Added);
        EXPECT_EQ(tree->NodeOf(folder)->Record.Kind, RrdKindFolder);
    }
}

// Nobody answers the count (the program is not signed in): the window
// stays responsive, and after the time limit it says so and uploads nothing.
TEST_F(FavoritesWindows, TheNavigationCountWaitEndsAtItsTimeLimitWithANotice)
{
    window->NavigationCount.TimeLimitMs = 300;
    window->chk_SelAll->click();
    window->rbtn_WWW->click();
    QElapsedTimer clicked;
    clicked.start();
    window->btn_Import->click();
    EXPECT_TRUE(ui.notices.isEmpty()) << "the click waited for the time limit";
    EXPECT_FALSE(window->btn_Import->isEnabled());
    EXPECT_EQ(program.context.Hub.PendingRequests(), 1);
    ASSERT_TRUE(WaitFor([&] { return !ui.notices.isEmpty(); }, 3000));
    EXPECT_GE(clicked.elapsed(), 250); // the timer may fire a little early
    EXPECT_EQ(ui.notices, QStringList { u"没有收到导航数量，未上传。请稍后再试。"_s });
    EXPECT_TRUE(window->btn_Import->isEnabled());
    EXPECT_EQ(program.context.Hub.PendingRequests(), 1); // no group, no item
    EXPECT_FALSE(window->Upload.Running());
}

// The replies of an upload never come (no connection): the window stops
// waiting once no reply came for a while, says so, and can upload again.
TEST_F(FavoritesWindows, AnUploadWithoutRepliesEndsWithANotice)
{
    window->TimerStall.setInterval(300);
    window->chk_SelAll->click();
    window->btn_Import->click();
    EXPECT_TRUE(window->Upload.Running());
    EXPECT_FALSE(window->btn_Import->isEnabled());
    // The first group only (a group creation waits in the outbox).
    EXPECT_EQ(program.context.Hub.PendingRequests() + program.context.Hub.OutboxCount(), 1);
    ASSERT_TRUE(WaitFor([&] { return !ui.notices.isEmpty(); }, 3000));
    EXPECT_EQ(ui.notices, QStringList { u"上传没有完成：服务器不再回应。请稍后再上传。"_s });
    EXPECT_TRUE(window->btn_Import->isEnabled());
    EXPECT_FALSE(window->Upload.Running());
}

TEST_F(FavoritesWindows, NothingChosenIsSaidAndNothingIsWritten)
{
    window->btn_Import->click();
    EXPECT_EQ(ui.notices, QStringList { u"请选择上传收藏！"_s });
    EXPECT_EQ(program.context.Hub.PendingRequests(), 0);

    QTemporaryDir out;
    auto *download = program.context.Hub.Create<Tfrm_Export>(FavoritesDownloadBriefWindowName);
    download->FavoritesFolder = out.filePath(u"Favorites"_s);
    download->Top.Add(TFavNodeKind::Folder, u"Tea"_s, 0)->Record.Title = u"Tea"_s;
    download->Btn_DownClick();
    EXPECT_EQ(ui.notices.last(), u"请选择希望导入的浏览器！"_s);
    EXPECT_FALSE(QFileInfo::exists(out.filePath(u"Favorites"_s)));
    delete download;
}

// The download offers the stores this computer has (an empty favorites
// folder: no "MS IE"), keeps the user's choice when the tree is fetched, and
// names the file it wrote.
TEST_F(FavoritesWindows, TheDownloadKeepsTheChoiceAndNamesTheFileWritten)
{
    QTemporaryDir out;
    auto *download = program.context.Hub.Create<Tfrm_Export>(FavoritesDownloadBriefWindowName);
    download->FirefoxProfile = linuxHome.path() + u"/.mozilla/firefox/p"_s;
    download->show();
    QStringList entries;
    for (int i = 0; i < download->ComboBox_Browser->count(); ++i)
        entries << download->ComboBox_Browser->itemText(i);
    EXPECT_EQ(entries, (QStringList { u"Mozilla FireFox Bookmarks"_s, u"书签文件（HTML）"_s }));
    EXPECT_EQ(download->Btn_Down->text(), u"下载"_s);

    download->SelectDestination(Tfrm_Export::DestHtmlFile);
    download->btn_GetFarClick();
    EXPECT_EQ(download->CurrentDestination(), Tfrm_Export::DestHtmlFile);

    download->Top.Add(TFavNodeKind::Folder, u"Tea"_s, 0)->SetChecked(true);
    const QString file = out.filePath(u"mine.html"_s);
    ui.fileNames << file;
    download->Btn_DownClick();
    EXPECT_EQ(ui.notices.last(), u"下载完成，已写入："_s + QDir::toNativeSeparators(file));
    EXPECT_TRUE(QFileInfo::exists(file));
    delete download;

    // Favorites in the folder: it is offered first.
    WriteFile(FavoritesFolder() + u"/Tea.url"_s, "[InternetShortcut]\r\nURL=http://tea/\r\n");
    auto *again = program.context.Hub.Create<Tfrm_Export>(FavoritesDownloadBriefWindowName);
    again->FirefoxProfile = linuxHome.path() + u"/.mozilla/firefox/p"_s;
    again->show();
    EXPECT_EQ(again->ComboBox_Browser->itemText(0), u"MS IE Favorites"_s);
    EXPECT_EQ(again->CurrentDestination(), Tfrm_Export::DestFavorites);
    delete again;
}

// The stores are read off the window's thread: a store that takes its time
// (here a profiles.ini that answers only when written to) leaves the window
// drawing its "> > >" until the tree arrives.
TEST(FavoritesUploadWindow, AStoreSlowToReadLeavesTheWindowRunning)
{
    GuiApp();
    QTemporaryDir home, linuxHome;
    SetPintaroHome(home.path());
    SetWindowLanguageType(LanguageChinese);
    testsupport::TestUiServices ui;
    testsupport::TestProgram program;
    const QString firefox = linuxHome.path() + u"/.mozilla/firefox"_s;
    QDir().mkpath(firefox + u"/p"_s);
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(PINTARO_TEST_DATA) + u"/favorites/browser-made/places.sqlite"_s,
            firefox + u"/p/places.sqlite"_s));
    const QByteArray ini = QFile::encodeName(firefox + u"/profiles.ini"_s);
    ASSERT_EQ(::mkfifo(ini.constData(), 0600), 0);
    // The store answers after a while, whoever waits for it.
    std::thread store([ini] {
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        const int fd = ::open(ini.constData(), O_WRONLY);
        const char text[] = "[Profile0]\nName=default-esr\nPath=p\nIsRelative=1\n";
        if (fd >= 0) {
            [[maybe_unused]] const auto written = ::write(fd, text, sizeof text - 1);
            ::close(fd);
        }
    });

    Tfrm_Favorites *window = UploadWindow(program, linuxHome.path());
    EXPECT_TRUE(WaitFor([&] { return window->Label1->text().contains(u"> > "_s); }, 2500))
        << window->Label1->text().toStdString();
    EXPECT_FALSE(window->Loaded());
    EXPECT_FALSE(window->btn_Import->isEnabled());
    EXPECT_TRUE(WaitFor([&] { return window->Loaded(); }, 15000));
    store.join();
    EXPECT_TRUE(window->btn_Import->isEnabled());
    EXPECT_FALSE(
        window->TreeBookMarks->findItems(u"Tech & Science"_s, Qt::MatchExactly | Qt::MatchRecursive)
            .isEmpty());
    delete window;
    SetPintaroHome(QString());
}
