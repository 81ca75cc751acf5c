// The favorites windows of a signed-in program against the real devserver:
// the bookmarks Firefox made (three folders deep), a dropped bookmark file
// and a folder the service refuses go up as groups and items; the download
// writes them back as shortcut files, a Firefox bookmark file, a bookmark
// file of its own and a workbook that LibreOffice reads with both sheets;
// the advice before an upload to the navigation sites comes from the 301st.

#include "../favorites/TreeText.h"
#include "DevserverProcess.h"
#include "EndToEnd.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "favorites/ExportFetch.h"
#include "favorites/FavoritesTexts.h"
#include "favorites/StoreReaders.h"
#include "favorites/U_DowntoLocal.h"
#include "favorites/U_FavCheckTree.h"
#include "favorites/U_Favorites.h"
#include "favorites/U_FavoritesFeature.h"
#include "favorites/U_UploadMsg.h"
#include "favorites/Workbook.h"
#include "foundation/ServiceConfig.h"
#include "link/CommunicateThread.h"
#include "platform/Folders.h"
#include "platform/SecretStore.h"
#include "session/Commands.h"
#include "session/U_Texts.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>
#include <map>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

using e2e::App;

// Waits up to 20 seconds by default, one second per 1000 in ms, and gives e2e::Await's answer:
// whether the condition became true within that time.
bool Await(const std::function<bool()> &condition, int ms = 20000)
{
    return e2e::Await(condition, ms);
}

// Builds a path under the test data folder, so "browser-made/places.sqlite" becomes
// PINTARO_TEST_DATA followed by "/favorites/browser-made/places.sqlite".
QString Fixture(const QString &name)
{
    return QStringLiteral(PINTARO_TEST_DATA) + u"/favorites/"_s + name;
}

// Makes the parent folders first, because opening a QFile for writing does not create missing
// folders. The ASSERT_TRUE only returns from this helper on failure. The caller goes on, with a
// gtest failure recorded.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives an empty string when the file cannot be opened. A missing file then fails the contains and
// startsWith checks instead of stopping the test, and the bytes are read as UTF-8.
QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Each test gets its own temporary home, its own devserver with the single user alice and a
// program signed in to it; the helpers build upload windows and read back what the account holds.
class FavoritesEndToEnd : public ::testing::Test
{
protected:
    // The order matters: the application object first, then the secret backend variable and the
    // home folder before the backend choice is reset, then the server, and only then the service
    // address and the sign-in.
    void SetUp() override
    {
        App();
        qputenv("PINTARO_SECRET_BACKEND", "file");
        SetPintaroHome(home.path());
        ResetSecretBackendChoice();
        SetWindowLanguageType(LanguageChinese);
        server.SetDataFolder(home.filePath(u"server"_s));
        // The scramble key given to the server here must equal the one passed to LocalService
        // below, and the user's password must match the one SignIn sends.
        if (!server.Start({ u"--hash-cost"_s, u"min"_s, u"--scramble-key"_s, u"pintarofavk"_s,
                u"--user"_s, u"alice:secret"_s })) {
            // A skip from SetUp skips the test body as well; any other start failure stops the
            // test.
            if (testsupport::DevserverProcess::Placeholder())
                GTEST_SKIP() << "the devserver is not part of this tree yet";
            FAIL() << "the devserver did not start";
        }
        SetService(e2e::LocalService(server.SocketPort, server.HttpPort, u"pintarofavk"_s));
        ASSERT_TRUE(SignIn());
    }
    // Clears the home folder setting so the next test does not see this temporary folder.
    void TearDown() override { SetPintaroHome(QString()); }

    // Signed in with the favorites service there.
    bool SignIn()
    {
        // The Ready check keeps the sign-in waiting until the navigation-site service is ready.
        // Chinese is chosen because the tests wait for Chinese notice texts.
        return program.SignIn(u"alice"_s, u"secret"_s,
            { .Chinese = true,
                .Ready = [](const TSessionCore &session) { return session.Services.WwwReady; } });
    }

    // Gives the devserver's answer as text; every caller checks that it starts with "ok".
    QString Admin(const QString &command, const QList<std::pair<QString, QString>> &parameters)
    {
        return e2e::AdminCommand(server, command, parameters);
    }

    // An upload window that reads only the Firefox profile of linuxHome
    // (empty: no store at all), loaded.
    Tfrm_Favorites *UploadWindow(bool withFirefox)
    {
        // Closing the window frees it (WA_DeleteOnClose). The reader is limited to the temporary
        // linuxHome, with no Wine prefix and no registry emulation, so nothing outside the test
        // folders is read. A browser set of 0 reads no store.
        auto *window = program.context.Hub.Create<Tfrm_Favorites>(FavoritesUploadWindowName);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->Reader.Browsers = withFirefox ? TBrowserBookmarks(tbFirefoxPlaces) : 0u;
        window->Reader.HomeFolder = linuxHome.path();
        window->Reader.WinePrefix.clear();
        window->Reader.UseRegistryEmulation = false;
        window->show();
        window->LoadFavorites();
        // EXPECT instead of ASSERT, because a fatal gtest assertion cannot be used in a function
        // that returns a pointer.
        EXPECT_TRUE(Await([window] { return window->Loaded(); }));
        return window;
    }

    // A bookmark file with one link, dropped from the file manager.
    void DropFile(
        Tfrm_Favorites &window, const QString &name, const QString &title, const QString &url)
    {
        const QString path = linuxHome.filePath(name);
        WriteFile(path,
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
            "CONTENT=\"text/html; charset=UTF-8\">\n<DL><p>\n<DT><A HREF=\""
                + url.toUtf8() + "\">" + title.toUtf8() + "</A>\n</DL><p>\n");
        window.FilesDropped({ QUrl::fromLocalFile(path).toString() });
    }

    // The account's groups and items of a kind, as the download fetches them.
    struct TAccount
    {
        // Maps keyed by name: when two groups or items share a name, only the last one read is
        // kept.
        std::map<QString, std::pair<QString, QString>> Groups; // name: id, parent id
        std::map<QString, TExportItem> Items; // by name
    };
    // Mode 1 reads the bookmarks and mode 2 the navigation sites, as the cases of the last test
    // use them. A failed fetch ends the wait early, and the maps hold only what arrived before it
    // failed.
    TAccount Fetch(int mode)
    {
        TExportFetch fetch(program.context.Hub, mode, LanguageChinese);
        fetch.Start();
        EXPECT_TRUE(Await([&] { return fetch.Done() || !fetch.FetchOk; }));
        TAccount account;
        for (int i = 0; i < fetch.Groups.Count(); ++i)
            account.Groups[fetch.Groups.At(i)->Name]
                = { fetch.Groups.At(i)->GroupId, fetch.Groups.At(i)->ParentId };
        for (const TExportItem &item : fetch.Items)
            account.Items[item.Name] = item;
        return account;
    }

    // Members are built in declaration order, so this initialiser creates the application before
    // TestUiServices and TestProgram. They are destroyed in reverse, the program first and the
    // temporary folders last.
    bool appReady = (App(), true); // before the program's windows
    QTemporaryDir home;
    QTemporaryDir linuxHome;
    testsupport::DevserverProcess server;
    testsupport::TestUiServices ui;
    testsupport::TestProgram program;
};

// Writes a profiles.ini with one relative profile and copies Firefox's own places.sqlite into that
// profile's folder, so the reader finds exactly one Firefox profile.
void CopyFirefoxProfile(const QString &linuxHome)
{
    const QString firefox = linuxHome + u"/.mozilla/firefox"_s;
    WriteFile(firefox + u"/profiles.ini"_s,
        "[Profile0]\nName=default-esr\nIsRelative=1\nPath=x1.default-esr\n");
    QDir().mkpath(firefox + u"/x1.default-esr"_s);
    ASSERT_TRUE(QFile::copy(
        Fixture(u"browser-made/places.sqlite"_s), firefox + u"/x1.default-esr/places.sqlite"_s));
}

} // namespace

// The three favorites commands exist, and the navigation download command opens a modal export
// window in mode 2. Running the command a second time still leaves only one visible export window.
TEST_F(FavoritesEndToEnd, TheCommandsAreRegistered)
{
    for (const QString &command : { commands::FavoritesUpload, commands::FavoritesDownloadBrief,
             commands::FavoritesDownloadWww })
        EXPECT_TRUE(program.context.Hub.HasCommand(command)) << command.toStdString();
    ASSERT_TRUE(program.context.Hub.RunCommand(commands::FavoritesDownloadWww));
    QWidget *modal = QApplication::activeModalWidget();
    auto *opened = qobject_cast<Tfrm_Export *>(modal);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Mode, 2);
    // One window at a time.
    ASSERT_TRUE(program.context.Hub.RunCommand(commands::FavoritesDownloadWww));
    // Each visible Tfrm_Export adds 1, because the bool converts to 0 or 1.
    int exports = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        exports += qobject_cast<Tfrm_Export *>(widget) && widget->isVisible();
    EXPECT_EQ(exports, 1);
    opened->close();
}

TEST_F(FavoritesEndToEnd, ThreeLevelsOfFoldersBecomeGroupsAndComeBackToEveryDestination)
{
    CopyFirefoxProfile(linuxHome.path());
    Tfrm_Favorites *window = UploadWindow(true);
    // The copied Firefox profile shows as a single top node.
    ASSERT_EQ(window->Top.Count(), 1);
    DropFile(*window, u"Dropped.htm"_s, u"Dropped link"_s, u"http://dropped.example/"_s);

    // A folder the service refuses (its name is blank): its subfolder goes
    // with it and its link is uploaded without a group.
    TFavNode *blank = window->Top.Add(TFavNodeKind::Folder, u" "_s, UploadImageFolder);
    // Each id comes from NodeCounter with a post-increment, so every node gets a new id and the
    // counter stays ahead for later nodes. A child's parent id is its parent's Record.Id, and the
    // blank folder's parent is "0".
    blank->Record = { QString::number(window->NodeCounter++), u"0"_s, u" "_s, {}, {}, {}, 0 };
    TFavNode *inside = blank->Add(TFavNodeKind::Folder, u"Inside"_s, UploadImageFolder);
    inside->Record
        = { QString::number(window->NodeCounter++), blank->Record.Id, u"Inside"_s, {}, {}, {}, 0 };
    TFavNode *lost = inside->Add(TFavNodeKind::Link, u"Lost"_s, UploadImageLink);
    lost->Record = { QString::number(window->NodeCounter++), inside->Record.Id, u"Lost"_s,
        u"http://lost.example/"_s, {}, {}, 1 };
    // Puts the hand-built subtree into the tree view, so that select-all also checks it.
    window->TreeBookMarks->ShowAdded(*blank);

    window->chk_SelAll->click();
    window->btn_Import->click();
    ASSERT_TRUE(Await([&] { return ui.notices.contains(u"上传完成！"_s); }))
        << ui.notices.join(u'|').toStdString();
    // The upload has finished only when its modal window is gone as well.
    EXPECT_TRUE(Await([&] { return !QApplication::activeModalWidget(); }));

    TAccount brief = Fetch(1);
    // operator[] inserts an empty pair for a missing name, so an absent group makes the
    // comparisons fail rather than crash. Only the "Inside" check uses count, so it adds nothing.
    const auto id = [&](const QString &name) { return brief.Groups[name].first; };
    const auto parent = [&](const QString &name) { return brief.Groups[name].second; };
    EXPECT_EQ(parent(u"Bookmarks Menu"_s), u"0"_s);
    EXPECT_EQ(parent(u"新闻"_s), id(u"Bookmarks Menu"_s));
    EXPECT_EQ(parent(u"Tech"_s), id(u"新闻"_s));
    EXPECT_EQ(parent(u"Bookmarks Toolbar"_s), u"0"_s);
    EXPECT_EQ(parent(u"Dropped"_s), u"0"_s);
    EXPECT_FALSE(brief.Groups.count(u"Inside"_s));
    EXPECT_EQ(brief.Items[u"Tech & Science"_s].GroupId, id(u"Tech"_s));
    // The service keeps the URL in its escaped form ("&amp;"); the shortcut file and the CSV below
    // hold a plain "&".
    EXPECT_EQ(brief.Items[u"Tech & Science"_s].Url, u"https://tech.example.com/a?x=1&amp;y=2"_s);
    EXPECT_EQ(brief.Items[u"Tech & Science"_s].Private, u"0"_s);
    EXPECT_TRUE(brief.Items[u"Tech & Science"_s].Desc.contains(u"新闻"_s));
    EXPECT_EQ(brief.Items[u"新闻首页"_s].GroupId, id(u"新闻"_s));
    EXPECT_EQ(brief.Items[u"Menu link"_s].GroupId, id(u"Bookmarks Menu"_s));
    EXPECT_EQ(brief.Items[u"Toolbar link"_s].GroupId, id(u"Bookmarks Toolbar"_s));
    EXPECT_EQ(brief.Items[u"Dropped link"_s].GroupId, id(u"Dropped"_s));
    EXPECT_EQ(brief.Items[u"Lost"_s].GroupId, u"0"_s);
    // Six items: the five named above plus "新闻首页".
    EXPECT_EQ(brief.Items.size(), 6u);
    // The session knows the new groups at once.
    const TGroup *tech = program.context.Session->Brief.FindByName(u"Tech"_s, 0);
    ASSERT_NE(tech, nullptr);
    EXPECT_EQ(tech->GroupId, id(u"Tech"_s));

    // A navigation site for the workbook's other sheet.
    ASSERT_TRUE(Admin(u"item"_s,
        { { u"user"_s, u"alice"_s }, { u"kind"_s, u"2"_s }, { u"name"_s, u"=Nav & co"_s },
            { u"url"_s, u"http://nav.example/?a=\"1\""_s } })
                    .startsWith(u"ok"_s));

    QTemporaryDir out;
    const QString favorites = out.filePath(u"Favorites"_s);
    const QString firefoxProfile = out.filePath(u"profile"_s);
    const QString htmlFile = out.filePath(u"export.html"_s);
    const QString workbook = out.filePath(u"alice.xlsx"_s);
    // The profile folder must exist, because QFile::copy does not create folders.
    QDir().mkpath(firefoxProfile);
    // A database Firefox wrote.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(PINTARO_TEST_DATA "/favorites/browser-made/places.sqlite"),
            firefoxProfile + u"/places.sqlite"_s));
    // QFile::copy carries the fixture's permissions over, so the owner is given write access for
    // the Firefox destination to write the database.
    QFile::setPermissions(
        firefoxProfile + u"/places.sqlite"_s, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto *download = program.context.Hub.Create<Tfrm_Export>(FavoritesDownloadBriefWindowName);
    download->FavoritesFolder = favorites;
    download->FirefoxProfile = firefoxProfile;
    download->CheckFirefoxRunning = false; // a browser test may run beside this one
    download->show();
    // Fetching disables its own button and enables the download button when done. Items without a
    // group gather under the "未分类" node, yet "Lost.url" lands at the top of the Favorites folder.
    download->btn_GetFarClick();
    ASSERT_TRUE(Await([&] { return download->Btn_Down->isEnabled(); }));
    EXPECT_FALSE(download->btn_GetFar->isEnabled());
    EXPECT_EQ(download->Top.Child(0)->Record.Title, u"未分类"_s);

    // Page 0 holds the browser and file destinations; page 1 holds the workbook, whose destination
    // index is unused. A write counts as done only when exactly one new notice arrived and it
    // starts with "下载完成".
    const auto write = [&](int page, int destination) {
        download->PageControl->setCurrentIndex(page);
        download->SelectDestination(Tfrm_Export::Destination(destination));
        const int before = ui.notices.size();
        download->Btn_DownClick();
        return ui.notices.size() == before + 1 && ui.notices.last().startsWith(u"下载完成"_s);
    };
    ASSERT_TRUE(write(0, Tfrm_Export::DestFavorites)) << ui.notices.join(u'|').toStdString();
    // The folder path follows the parent chain checked above: Bookmarks Menu, then 新闻, then Tech.
    EXPECT_TRUE(QFileInfo::exists(favorites + u"/Bookmarks Menu/新闻/Tech/Tech & Science.url"_s));
    EXPECT_TRUE(QFileInfo::exists(favorites + u"/Lost.url"_s));
    EXPECT_FALSE(QFileInfo::exists(favorites + u"/未分类"_s));
    EXPECT_TRUE(ReadText(favorites + u"/Bookmarks Menu/新闻/Tech/Tech & Science.url"_s)
                    .contains(u"URL=https://tech.example.com/a?x=1&y=2"_s));

    // Reads the written database back with the program's own Firefox reader and checks the Tech
    // folder and its link in the tree text.
    ASSERT_TRUE(write(0, Tfrm_Export::DestFirefox)) << ui.notices.join(u'|').toStdString();
    {
        TFavNode places;
        QStringList urls { u"Bookmarks"_s };
        ASSERT_TRUE(ReadFirefoxPlaces(
            firefoxProfile + u"/places.sqlite"_s, &places, TStoreSink(urls, 0, 1)));
        const QString text = TreeText(places, urls);
        EXPECT_TRUE(text.contains(u"Tech(Tech & Science=https://tech.example.com/a?x=1&y=2"_s))
            << text.toStdString();
    }

    // The HTML destination takes its file name from ui.fileNames.
    ui.fileNames << htmlFile;
    ASSERT_TRUE(write(0, Tfrm_Export::DestHtmlFile)) << ui.notices.join(u'|').toStdString();
    EXPECT_TRUE(
        ReadText(htmlFile).contains(u"<A HREF=\"https://tech.example.com/a?x=1&amp;y=2\""_s));

    download->rdBtn_Define->setChecked(true);
    download->edt_ExcelDir->setText(workbook);
    ASSERT_TRUE(write(1, 0)) << ui.notices.join(u'|').toStdString();
    download->close();

    // The navigation download writes into the same workbook path, which is why LibreOffice finds
    // both sheets below. Neither export window deletes itself on close, hence the explicit
    // deletes.
    auto *www = program.context.Hub.Create<Tfrm_Export>(FavoritesDownloadWwwWindowName);
    www->show();
    www->btn_GetFarClick();
    ASSERT_TRUE(Await([&] { return www->Btn_Down->isEnabled(); }));
    www->PageControl->setCurrentIndex(1);
    www->rdBtn_Define->setChecked(true);
    www->edt_ExcelDir->setText(workbook);
    www->Btn_DownClick();
    EXPECT_EQ(ui.notices.last(), u"下载完成，已写入："_s + workbook);
    www->close();
    delete www;
    delete download;

    // An independent reader: LibreOffice, each sheet to a CSV file of its own.
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    // A skip this late still keeps every check made so far.
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; the workbook was not "
                        "checked by an independent reader";
    QProcess convert;
    convert.setWorkingDirectory(out.path());
    // Merged output is kept only for the failure messages.
    convert.setProcessChannelMode(QProcess::MergedChannels);
    // The sheet names become file names: a UTF-8 locale whatever the tests
    // before this one chose.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    environment.insert(u"LANG"_s, u"C.UTF-8"_s);
    convert.setProcessEnvironment(environment);
    // A private LibreOffice profile inside the temporary folder keeps the user's own profile out
    // of the run. The CSV files are named after the workbook and the sheet, such as
    // "alice-收藏.csv".
    convert.start(soffice,
        { u"-env:UserInstallation=file://"_s + out.filePath(u"lo-profile"_s), u"--headless"_s,
            u"--convert-to"_s,
            u"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"_s,
            u"--outdir"_s, out.filePath(u"csv"_s), workbook });
    ASSERT_TRUE(convert.waitForFinished(120000));
    const QString converted = QString::fromLocal8Bit(convert.readAll());
    const QString briefSheet = ReadText(out.filePath(u"csv/alice-收藏.csv"_s));
    const QString wwwSheet = ReadText(out.filePath(u"csv/alice-导航.csv"_s));
    EXPECT_TRUE(briefSheet.startsWith(u"分类,标题,URL,关键字,属性"_s))
        << briefSheet.toStdString() << converted.toStdString();
    EXPECT_TRUE(briefSheet.contains(u"Tech & Science,https://tech.example.com/a?x=1&y=2"_s))
        << briefSheet.toStdString();
    EXPECT_TRUE(briefSheet.contains(u"\nTech,"_s)) << briefSheet.toStdString();
    EXPECT_TRUE(wwwSheet.contains(u"Nav & co,"_s)) << wwwSheet.toStdString();
    // CSV doubles each quote inside a field, so a"1" comes out as a""1"".
    EXPECT_TRUE(wwwSheet.contains(u"http://nav.example/?a=\"\"1\"\""_s)) << wwwSheet.toStdString();
}

// 300 navigation sites in the account: the upload to them goes on without
// advice; with 301, the advice comes, and Yes uploads to the bookmarks.
TEST_F(FavoritesEndToEnd, TheAdviceComesFromTheThreeHundredAndFirstNavigationSite)
{
    // 300 sites with the same name but distinct URLs.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(Admin(u"item"_s,
            { { u"user"_s, u"alice"_s }, { u"kind"_s, u"2"_s }, { u"name"_s, u"site"_s },
                { u"url"_s, u"http://site%1.example/"_s.arg(i) } })
                        .startsWith(u"ok"_s));

    // The timer fires only while the event loop runs, that is inside Await. It records each advice
    // text and answers Yes.
    QStringList advised;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto *advice = qobject_cast<Tfrm_UploadMsg *>(QApplication::activeModalWidget())) {
            advised << advice->lbl_Info->text();
            advice->btn_Yes->click();
        }
    });
    watcher.start();

    struct TCase
    {
        QString Url;
        bool Advised;
        QString UploadedTo;
    };
    // The order matters. The first upload meets 300 sites without advice and makes them 301. The
    // second then meets 301, gets the advice, and Yes sends it to the bookmarks.
    const TCase cases[] = {
        { u"http://three-hundred.example/"_s, false, u"www"_s },
        { u"http://three-hundred-one.example/"_s, true, u"brief"_s },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Url.toStdString());
        advised.clear();
        ui.notices.clear();
        // No browser store, so the dropped link is the only node.
        Tfrm_Favorites *window = UploadWindow(false);
        DropFile(*window, u"one.html"_s, u"one"_s, c.Url);
        window->chk_SelAll->click();
        window->rbtn_WWW->click();
        window->btn_Import->click();
        ASSERT_TRUE(Await([&] { return ui.notices.contains(u"上传完成！"_s); }))
            << ui.notices.join(u'|').toStdString();
        EXPECT_EQ(advised.size(), c.Advised ? 1 : 0);
        // The fetched map holds the 300 "site" entries under one name, but the URL search over all
        // entries still finds "one".
        const TAccount account = Fetch(c.UploadedTo == u"www"_s ? 2 : 1);
        bool found = false;
        for (const auto &[name, item] : account.Items)
            found = found || item.Url == c.Url;
        EXPECT_TRUE(found);
    }
}
