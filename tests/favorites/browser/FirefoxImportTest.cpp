// The download's bookmark files as the real firefox-esr reads them: a fresh
// profile told to import a file at its first start (the same preference
// the fixtures were made with) takes in the folder the Firefox writer
// appended, and the standalone bookmark file, with their nested folders,
// Chinese titles and addresses that need escaping. Firefox runs headless;
// its places.sqlite is read back with the client's own reader.
//
// Run alone with `ctest -L browser`. Without firefox-esr the test is
// skipped with the reason.

#include "favorites/ExportWriters.h"
#include "favorites/StoreReaders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

const QString Ungrouped = u"未分类"_s;

// 未分类 (loose link), 新闻 > Tech > two links; every node chosen.
void BuildTree(TFavNode &top)
{
    TGroupList groups(GroupKindBrief);
    const auto group = [&groups](const QString &id, const QString &parent, const QString &name) {
        auto g = std::make_unique<TGroup>();
        g->Kind = GroupKindBrief;
        g->GroupId = id;
        g->ParentId = parent;
        g->Name = name;
        groups.Add(std::move(g));
    };
    group(u"-1"_s, u"-1"_s, Ungrouped);
    group(u"5"_s, u"0"_s, u"新闻"_s);
    group(u"7"_s, u"5"_s, u"Tech"_s);
    std::vector<TExportItem> items {
        { u"Loose <one>"_s, u"http://loose.example/"_s, {}, u"0"_s, u"0"_s },
        { u"茶 & more"_s, u"http://tea.example/?a=1&amp;b=%22x%22"_s, {}, u"0"_s, u"7"_s },
        { u"Second"_s, u"https://second.example/"_s, {}, u"1"_s, u"7"_s },
    };
    BuildExportTree(top, groups, items, Ungrouped);
}

QString Text(const TFavNode &node, const QStringList &urls)
{
    QStringList parts;
    for (int i = 0; i < node.Count(); ++i) {
        const TFavNode &child = *node.Child(i);
        parts << (child.NodeKind == TFavNodeKind::Link
                ? child.Caption + u'=' + urls.value(child.Data)
                : child.Caption + u'(' + Text(child, urls) + u')');
    }
    return parts.join(u',');
}

// Starts firefox-esr on a fresh profile that imports file, and returns what
// its bookmarks hold once text shows up in them (empty after a minute).
QString ImportedBy(const QString &file, const QString &expected)
{
    QTemporaryDir home;
    const QString profile = home.filePath(u"profile"_s);
    QDir().mkpath(profile);
    QFile prefs(profile + u"/user.js"_s);
    EXPECT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write("user_pref(\"browser.places.importBookmarksHTML\", true);\n"
                "user_pref(\"browser.bookmarks.file\", \""
        + file.toUtf8()
        + "\");\n"
          "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
          "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
          "user_pref(\"browser.aboutwelcome.enabled\", false);\n");
    prefs.close();

    QProcess firefox;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"MOZ_HEADLESS"_s, u"1"_s);
    firefox.setProcessEnvironment(environment);
    firefox.setStandardErrorFile(QProcess::nullDevice());
    firefox.setStandardOutputFile(QProcess::nullDevice());
    firefox.start(u"firefox-esr"_s,
        { u"--headless"_s, u"--no-remote"_s, u"--profile"_s, profile, u"about:blank"_s });
    QString seen;
    for (QDeadlineTimer deadline(60000); !deadline.hasExpired(); QThread::msleep(500)) {
        TFavNode top;
        QStringList urls { u"Bookmarks"_s };
        if (ReadFirefoxPlaces(profile + u"/places.sqlite"_s, &top, TStoreSink(urls, 0, 1)))
            seen = Text(top, urls);
        if (seen.contains(expected))
            break;
    }
    firefox.kill();
    firefox.waitForFinished(10000);
    return seen;
}

} // namespace

TEST(FirefoxImport, TheAppendedFolderAndTheStandaloneFileAreImported)
{
    if (QStandardPaths::findExecutable(u"firefox-esr"_s).isEmpty())
        GTEST_SKIP() << "firefox-esr is not installed";
    int argc = 1;
    char name[] = "favorites_browser_tests";
    char *argv[] = { name, nullptr };
    QCoreApplication app(argc, argv);

    TFavNode top;
    BuildTree(top);
    QTemporaryDir dir;
    // Items come out last fetched first.
    const QString expected = u"新闻(Tech(Second=https://second.example/,"
                             "茶 & more=http://tea.example/?a=1&b=%22x%22))"_s;

    const QString firefoxFile = dir.filePath(u"bookmarks.html"_s);
    const QDateTime when(QDate(2026, 12, 13), QTime(8, 30, 5));
    ASSERT_EQ(WriteFirefoxBookmarkFile(top, firefoxFile, Ungrouped, when, false),
        TFirefoxExport::Written);
    const QString appended = ImportedBy(firefoxFile, expected);
    EXPECT_TRUE(appended.contains(
        u"2026-12-13 08:30:05(Loose <one>=http://loose.example/,"_s + expected + u')'))
        << appended.toStdString();

    const QString htmlFile = dir.filePath(u"export.html"_s);
    ASSERT_TRUE(WriteHtmlBookmarkFile(top, htmlFile, Ungrouped));
    const QString standalone = ImportedBy(htmlFile, expected);
    EXPECT_TRUE(standalone.contains(expected)) << standalone.toStdString();
    EXPECT_TRUE(standalone.contains(u"Loose <one>=http://loose.example/"_s))
        << standalone.toStdString();
}
