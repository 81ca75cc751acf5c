// Pictures of the favorites windows for a human to look at: the upload
// window with the bookmarks Firefox made, the advice, the preview and the
// download window on both pages. Runs only when PINTARO_SCREENSHOT_DIR names
// a folder (tools/screenshots.sh sets it and provides an X display).

#include "ScreenshotFixture.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "favorites/U_DowntoLocal.h"
#include "favorites/U_FavCheckTree.h"
#include "favorites/U_Favorites.h"
#include "favorites/U_FavoritesFeature.h"
#include "favorites/U_UploadMsg.h"
#include "favorites/U_WWWPreview.h"
#include "platform/Folders.h"
#include "session/U_Texts.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

class FavoritesScreenshots : public ScreenshotFixture
{
protected:
    // This folder serves as the home the favorites reader scans, so only the profile built below
    // is found.
    QTemporaryDir linuxHome;
};

} // namespace

TEST_F(FavoritesScreenshots, UploadAdvicePreviewAndDownload)
{
    testsupport::TestUiServices ui;
    testsupport::TestProgram program;
    program.context.Language.Type = WindowLanguageType();

    // Builds a Firefox profile: profiles.ini points at the relative folder "p", which gets a
    // places.sqlite copied from the test data.
    const QString firefox = linuxHome.path() + u"/.mozilla/firefox"_s;
    QDir().mkpath(firefox + u"/p"_s);
    QFile ini(firefox + u"/profiles.ini"_s);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Profile0]\nName=default-esr\nPath=p\nIsRelative=1\n");
    ini.close();
    QFile::copy(QStringLiteral(PINTARO_TEST_DATA) + u"/favorites/browser-made/places.sqlite"_s,
        firefox + u"/p/places.sqlite"_s);
    // The dropped file has mixed Chinese and Latin letters and a space in its name. Its contents
    // are bookmark HTML with a UTF-8 meta line, one entry with an escaped ampersand and one long
    // title.
    const QString dropped = linuxHome.filePath(u"收藏 Saved.html"_s);
    QFile file(dropped);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
               "<DT><A HREF=\"http://tea.example/\">茶 Tea &amp; more</A>\n"
               "<DT><A HREF=\"http://long.example/\">A rather long title of a page that the "
               "tree shows in full</A>\n");
    file.close();

    auto *upload = program.context.Hub.Create<Tfrm_Favorites>(FavoritesUploadWindowName);
    // Reading only Firefox places under the temporary home, with no Wine prefix and no registry
    // emulation, keeps the tree to the profile and file made here.
    upload->Reader.Browsers = tbFirefoxPlaces;
    upload->Reader.HomeFolder = linuxHome.path();
    upload->Reader.WinePrefix.clear();
    upload->Reader.UseRegistryEmulation = false;
    upload->show();
    upload->LoadFavorites();
    // A load that never finishes records a failure but does not stop the pictures.
    EXPECT_TRUE(testsupport::WaitFor([&] { return upload->Loaded(); }, 10000));
    upload->FilesDropped({ dropped });
    upload->TreeBookMarks->expandAll();
    upload->chk_SelAll->click();
    upload->rbtn_WWW->click();
    // The gauge is set by hand so the progress bar shows in the picture.
    upload->Gauge->setValue(40);
    Take(u"favorites-upload"_s);

    {
        // The block scope destroys the advice dialog before the preview; it is centred on the
        // upload window.
        Tfrm_UploadMsg advice(upload);
        advice.show();
        advice.move(upload->geometry().center() - advice.rect().center());
        Take(u"favorites-advice"_s);
    }

    // The timer is queued before the click and fires when events next run. If the preview click
    // blocks in a modal loop, that happens inside it, and closing the modal widget lets the click
    // return.
    QTimer::singleShot(0, [this] {
        QWidget *preview = QApplication::activeModalWidget();
        Take(u"favorites-preview"_s);
        if (preview)
            preview->close();
    });
    upload->btn_PreviewClick();
    // The upload window goes before the download window is made.
    delete upload;

    auto *download = program.context.Hub.Create<Tfrm_Export>(FavoritesDownloadBriefWindowName);
    download->show();
    download->btn_GetFarClick();
    // Taken right after the fetch starts, before any groups or items are filled in.
    Take(u"favorites-download-fetching"_s);
    // Each call adds one bookmark group with its id, parent and name. Here "-1" is the ungrouped
    // entry, and group 7 sits under 5, which sits under 0.
    const auto group = [&](const QString &id, const QString &parent, const QString &name) {
        auto g = std::make_unique<TGroup>();
        g->Kind = GroupKindBrief;
        g->GroupId = id;
        g->ParentId = parent;
        g->Name = name;
        download->Fetch.Groups.Add(std::move(g));
    };
    group(u"-1"_s, u"-1"_s, download->UngroupedName());
    group(u"5"_s, u"0"_s, u"新闻 News"_s);
    group(u"7"_s, u"5"_s, u"Tech"_s);
    // The last field is the item's group: "0", "7" and "5".
    download->Fetch.Items = {
        { u"Loose link"_s, u"http://loose.example/"_s, {}, u"0"_s, u"0"_s },
        { u"茶 & more"_s, u"http://tea.example/"_s, {}, u"0"_s, u"7"_s },
        { u"新闻首页"_s, u"https://news.example.cn/"_s, {}, u"1"_s, u"5"_s },
    };
    // Both ready flags are set directly, and the window enables Btn_Down once it sees them.
    // WaitFor polls for up to 2 s, and its result is not checked.
    download->Fetch.GroupsReady = download->Fetch.ItemsReady = true;
    WaitFor([&] { return download->Btn_Down->isEnabled(); }, 2000);
    download->CheckTree_Collect->expandAll();
    Take(u"favorites-download"_s);
    // Page 1 is the one with the Excel path; the custom-path button is checked so the typed path
    // shows.
    download->PageControl->setCurrentIndex(1);
    download->rdBtn_Define->setChecked(true);
    download->edt_ExcelDir->setText(u"/home/alice/书签.xlsx"_s);
    Take(u"favorites-download-excel"_s);
    delete download;
}
