// The download writers: shortcut files, the Firefox bookmark file, a
// standalone bookmark file and the workbook, each read back by an
// independent reader (the file system, the bookmark file reader, the
// workbook reader).

#include "FileSizeLimit.h"
#include "MovedHome.h"
#include "TreeText.h"
#include "favorites/ExportWriters.h"
#include "favorites/StoreReaders.h"
#include "favorites/StoreText.h"
#include "favorites/Workbook.h"
#include "foundation/StanzaText.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

const QString Ungrouped = u"未分类"_s;

// The download tree of an account: the ungrouped group with one item, a
// group "Work" with a subgroup whose name tries to leave the folder, a group
// whose parent was not fetched and an item whose group was not fetched
// (it joins the group that sorts first, "Work").
struct TAccountTree
{
    TAccountTree()
    {
        TGroupList groups(GroupKindBrief);
        AddGroup(groups, u"12"_s, u"0"_s, u"Work"_s);
        AddGroup(groups, u"5"_s, u"12"_s, u"../../.config/autostart"_s);
        AddGroup(groups, u"-1"_s, u"0"_s, Ungrouped);
        AddGroup(groups, u"8"_s, u"99"_s, u"Orphan"_s);
        std::vector<TExportItem> items {
            { u"Loose: a/b"_s, u"http://loose/?a=1&amp;b=2"_s, QString(), u"0"_s, u"-1"_s },
            { u"=SUM(1)"_s, u"http://w/\"q\""_s, u"=desc"_s, u"1"_s, u"12"_s },
            { u"<b>Deep</b> & co"_s, u"http://deep/"_s, u"d"_s, u"0"_s, u"5"_s },
            { u"second in work"_s, u"http://w2/"_s, QString(), u"0"_s, u"12"_s },
            { u"lost group"_s, u"http://lost/"_s, QString(), u"0"_s, u"404"_s },
        };
        BuildExportTree(top, groups, items, Ungrouped);
    }
    static void AddGroup(
        TGroupList &groups, const QString &id, const QString &parent, const QString &name)
    {
        auto group = std::make_unique<TGroup>();
        group->Kind = GroupKindBrief;
        group->GroupId = id;
        group->ParentId = parent;
        group->Name = name;
        groups.Add(std::move(group));
    }
    TFavNode top;
};

QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    QDir dir(folder);
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            for (const QString &inner : FilesBelow(entry.filePath()))
                files.append(entry.fileName() + u'/' + inner);
            files.append(entry.fileName() + u'/');
        } else {
            files.append(entry.fileName());
        }
    }
    return files;
}

} // namespace

TEST(ExportTreeTest, GroupsNestUnderFetchedParentsAndTheUngroupedGroupLeads)
{
    TAccountTree account;
    EXPECT_EQ(TreeText(account.top),
        u"未分类(Loose: a/b=http://loose/?a=1&amp;b=2),"
        "Work(second in work=http://w2/,=SUM(1)=http://w/\"q\","
        "../../.config/autostart(<b>Deep</b> & co=http://deep/),lost group=http://lost/),"
        "Orphan()"_s);
    EXPECT_EQ(account.top.Child(0)->State, TCheckState::Checked);
}

TEST(FavoritesWriterTest, ShortcutFilesStayInsideTheFavoritesFolder)
{
    QTemporaryDir dir;
    const QString favorites = dir.filePath(u"Favorites"_s);
    TAccountTree account;
    account.top.Child(2)->SetChecked(false); // Orphan
    int steps = 0;
    const int written = WriteFavoritesFolder(account.top, favorites, Ungrouped, [&] { ++steps; });
    EXPECT_EQ(written, 5);
    EXPECT_EQ(steps, account.top.CountBelow());
    EXPECT_EQ(FilesBelow(favorites),
        (QStringList { u"Loose- a-b.url"_s, u"Work/..-..-.config-autostart/-b-Deep--b- & co.url"_s,
            u"Work/..-..-.config-autostart/"_s, u"Work/=SUM(1).url"_s, u"Work/lost group.url"_s,
            u"Work/second in work.url"_s, u"Work/"_s }));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u".config"_s)));
    EXPECT_EQ(ShortcutFileUrl(ReadWholeFile(favorites + u"/Loose- a-b.url"_s)),
        u"http://loose/?a=1&b=2"_s);

    // A second export updates the shortcut and keeps what else it holds.
    QFile extra(favorites + u"/Work/lost group.url"_s);
    ASSERT_TRUE(extra.open(QIODevice::Append));
    extra.write("IconIndex=3\r\n");
    extra.close();
    WriteFavoritesFolder(account.top, favorites, Ungrouped);
    EXPECT_EQ(ReadWholeFile(favorites + u"/Work/lost group.url"_s),
        "[InternetShortcut]\r\nURL=http://lost/\r\nIconIndex=3\r\n");
}

TEST(SafeFileNameTest, OneComponentWhateverTheName)
{
    EXPECT_EQ(SafeFileName(u"a/b:c*d?e<f>g|h\"i\\j"_s), u"a-b-c-d-e-f-g-h-i-j"_s);
    EXPECT_EQ(SafeFileName(u".."_s), u"--"_s);
    EXPECT_EQ(SafeFileName(u"."_s), u"-"_s);
    EXPECT_EQ(SafeFileName(QString()), u"-"_s);
    EXPECT_EQ(SafeFileName(u"tab\there"_s), u"tab-here"_s);
    EXPECT_LE(SafeFileName(QString(300, u'中')).toUtf8().size(), 240);
}

TEST(FirefoxWriterTest, EachExportAppendsOneFolderAndKeepsTheCloseLast)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"bookmarks.html"_s);
    const QByteArray original = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                                "<DT><A HREF=\"http://old/\">old \xe6\x97\xa7</A>\n</DL><p>\n\n";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(original);
    }
    TAccountTree account;
    const QDateTime first(QDate(2024, 5, 6), QTime(7, 8, 9));
    ASSERT_EQ(WriteFirefoxBookmarkFile(account.top, file, Ungrouped, first, false),
        TFirefoxExport::Written);
    ASSERT_EQ(WriteFirefoxBookmarkFile(account.top, file, Ungrouped, first.addSecs(60), false),
        TFirefoxExport::Written);

    const QByteArray written = ReadWholeFile(file);
    EXPECT_TRUE(written.endsWith("</DL><p>\r\n"));
    EXPECT_EQ(written.count("<DL><p>"), written.count("</DL><p>"));
    EXPECT_TRUE(written.contains("&lt;b&gt;Deep&lt;/b&gt; &amp; co"));
    EXPECT_TRUE(written.contains("HREF=\"http://w/&quot;q&quot;\""));
    // The previous file is kept beside it.
    EXPECT_TRUE(ReadWholeFile(file + u".bak"_s).contains("2024-05-06 07:08:09"));
    EXPECT_FALSE(ReadWholeFile(file + u".bak"_s).contains("2024-05-06 07:09:09"));

    // What a browser's reader of the format sees: the old link, then one
    // folder per export holding the ungrouped items directly and the
    // groups as folders.
    TFavNode top;
    QStringList urls { u"Bookmarks"_s };
    ReadNetscapeBookmarkFile(QString::fromUtf8(written), &top, TStoreSink(urls, 0, 1));
    const QString exported = u"(Loose: a/b=http://loose/?a=1&b=2,"
                             "Work(second in work=http://w2/,=SUM(1)=http://w/\"q\","
                             "../../.config/autostart(<b>Deep</b> & co=http://deep/),"
                             "lost group=http://lost/),Orphan())"_s;
    EXPECT_EQ(TreeText(top, urls),
        u"old 旧=http://old/,2024-05-06 07:08:09"_s + exported + u",2024-05-06 07:09:09"_s
            + exported);
}

TEST(FirefoxWriterTest, AMissingFileStartsWithTheHeaderAndARunningFirefoxRefusesTheWrite)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"bookmarks.html"_s);
    TAccountTree account;
    ASSERT_EQ(
        WriteFirefoxBookmarkFile(account.top, file, Ungrouped, QDateTime::currentDateTime(), false),
        TFirefoxExport::Written);
    EXPECT_TRUE(ReadWholeFile(file).startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>"));
    EXPECT_FALSE(QFileInfo::exists(file + u".bak"_s));

    // A process named like the browser.
    const QString fake = dir.filePath(u"firefox-esr"_s);
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, fake));
    QProcess browser;
    browser.start(fake, { u"30"_s });
    ASSERT_TRUE(browser.waitForStarted());
    const QByteArray before = ReadWholeFile(file);
    EXPECT_TRUE(IsFirefoxRunning());
    EXPECT_EQ(WriteFirefoxBookmarkFile(account.top, file, Ungrouped, QDateTime::currentDateTime()),
        TFirefoxExport::FirefoxRunning);
    EXPECT_EQ(ReadWholeFile(file), before);
    browser.kill();
    browser.waitForFinished();
}

TEST(HtmlBookmarkFileTest, ChosenNodesAsAFileEveryBrowserImports)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"export.html"_s);
    TAccountTree account;
    account.top.Child(1)->Child(0)->SetChecked(false); // "second in work"
    ASSERT_TRUE(WriteHtmlBookmarkFile(account.top, file, Ungrouped));
    const QByteArray bytes = ReadWholeFile(file);
    EXPECT_TRUE(bytes.contains("charset=UTF-8"));
    TFavNode top;
    QStringList urls { u"Bookmarks"_s };
    ReadNetscapeBookmarkFile(QString::fromUtf8(bytes), &top, TStoreSink(urls, 0, 1));
    EXPECT_EQ(TreeText(top, urls),
        u"Loose: a/b=http://loose/?a=1&b=2,"
        "Work(=SUM(1)=http://w/\"q\",../../.config/autostart(<b>Deep</b> & co=http://deep/),"
        "lost group=http://lost/),"
        "Orphan()"_s);
    EXPECT_FALSE(
        WriteHtmlBookmarkFile(account.top, dir.filePath(u"no/such/folder/x.html"_s), Ungrouped));
}

namespace {

const TSheet *SheetNamed(const std::vector<TSheet> &sheets, const QString &name)
{
    for (const TSheet &sheet : sheets) {
        if (sheet.Name == name)
            return &sheet;
    }
    return nullptr;
}

QString CellText(const TSheet &sheet, int row, int column)
{
    for (const TSheetCell &cell : sheet.Cells) {
        if (cell.Row == row && cell.Column == column)
            return cell.Type == TSheetCell::TType::Formula ? u'=' + cell.Formula : cell.Text;
    }
    return QString();
}

} // namespace

TEST(WorkbookTest, EachKindReplacesItsSheetAndKeepsTheOther)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"alice.xlsx"_s);
    TAccountTree account;
    ASSERT_TRUE(WriteWorkbook(account.top, file, 1));

    TAccountTree sites;
    sites.top.Child(1)->SetChecked(false);
    sites.top.Child(2)->SetChecked(false);
    QString error;
    ASSERT_TRUE(WriteWorkbook(sites.top, file, 2, &error)) << error.toStdString();

    const auto sheets = ReadWorkbook(file);
    ASSERT_TRUE(sheets);
    ASSERT_EQ(sheets->size(), 2u);
    EXPECT_EQ((*sheets)[0].Name, WorkbookBriefSheet);
    EXPECT_EQ((*sheets)[1].Name, WorkbookWwwSheet);
    const TSheet &brief = *SheetNamed(*sheets, WorkbookBriefSheet);
    EXPECT_EQ(CellText(brief, 0, 0), u"分类"_s);
    EXPECT_EQ(CellText(brief, 0, 4), u"属性"_s);
    EXPECT_EQ(CellText(brief, 1, 0), Ungrouped);
    EXPECT_EQ(CellText(brief, 2, 1), u"Loose: a/b"_s);
    EXPECT_EQ(CellText(brief, 2, 2),
        u"=HYPERLINK(\"http://loose/?a=1&b=2\",\"http://loose/?a=1&b=2\")"_s);
    EXPECT_EQ(CellText(brief, 2, 4), u"公有"_s);
    EXPECT_EQ(CellText(brief, 3, 0), u"Work"_s);
    // A leading "=" is dropped so the title is text, and a quote in the
    // address is doubled inside the formula.
    EXPECT_EQ(CellText(brief, 5, 1), u"SUM(1)"_s);
    EXPECT_EQ(
        CellText(brief, 5, 2), u"=HYPERLINK(\"http://w/\"\"q\"\"\",\"http://w/\"\"q\"\"\")"_s);
    EXPECT_EQ(CellText(brief, 5, 3), u"desc"_s);
    EXPECT_EQ(CellText(brief, 5, 4), u"私有"_s);
    const TSheet &www = *SheetNamed(*sheets, WorkbookWwwSheet);
    EXPECT_EQ(CellText(www, 1, 0), Ungrouped);
    EXPECT_EQ(CellText(www, 2, 1), u"Loose: a/b"_s);
    EXPECT_EQ(CellText(www, 3, 0), QString()); // only the ungrouped group was chosen
    bool widthKept = false;
    for (const auto &[column, width] : brief.ColumnWidths)
        widthKept = widthKept || (column == 2 && width > 49);
    EXPECT_TRUE(widthKept);
}

TEST(WorkbookTest, AFileThatIsNotAWorkbookIsLeftAlone)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"notes.xlsx"_s);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("my notes");
    }
    TAccountTree account;
    QString error;
    EXPECT_FALSE(WriteWorkbook(account.top, file, 1, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadWholeFile(file), "my notes");
    EXPECT_FALSE(WriteWorkbook(account.top, QString(), 1));
}

TEST(FirefoxWriterTest, TheFileIsThatOfTheFirstProfileFound)
{
    testsupport::MovedHome home;
    QTemporaryDir linuxHome;
    EXPECT_EQ(FirefoxBookmarkFile(linuxHome.path()), QString());
    const QString base = linuxHome.path() + u"/.mozilla/firefox"_s;
    QDir().mkpath(base + u"/b.second"_s);
    QDir().mkpath(base + u"/a.first"_s);
    QFile ini(base + u"/profiles.ini"_s);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(
        "[Install1]\nDefault=b.second\n\n[Profile1]\nName=first\nIsRelative=1\nPath=a.first\n\n"
        "[Profile0]\nName=second\nIsRelative=1\nPath=b.second\n");
    ini.close();
    EXPECT_EQ(FirefoxBookmarkFile(linuxHome.path()), base + u"/a.first/bookmarks.html"_s);
}

// A full disk: every export target says it failed and leaves the file the
// user had byte for byte.
TEST(FavoritesWriterTest, AFullDiskReportsFailureAndKeepsTheOldFile)
{
    struct Target
    {
        const char *name;
        QString relativeFile; // the file that exists before the export
        std::function<bool(const TFavNode &, const QString &base)> write;
    };
    const QList<Target> targets {
        { "shortcut folder", u"Favorites/Work/lost group.url"_s,
            [](const TFavNode &top, const QString &base) {
                QStringList notWritten;
                WriteFavoritesFolder(top, base + u"/Favorites"_s, Ungrouped, {}, &notWritten);
                return notWritten.isEmpty();
            } },
        { "firefox file", u"bookmarks.html"_s,
            [](const TFavNode &top, const QString &base) {
                return WriteFirefoxBookmarkFile(top, base + u"/bookmarks.html"_s, Ungrouped,
                           QDateTime::currentDateTime(), false)
                    == TFirefoxExport::Written;
            } },
        { "bookmark file", u"export.html"_s,
            [](const TFavNode &top, const QString &base) {
                return WriteHtmlBookmarkFile(top, base + u"/export.html"_s, Ungrouped);
            } },
        { "workbook", u"book.xlsx"_s,
            [](const TFavNode &top, const QString &base) {
                return WriteWorkbook(top, base + u"/book.xlsx"_s, 1);
            } },
    };
    for (const Target &target : targets) {
        SCOPED_TRACE(target.name);
        QTemporaryDir dir;
        TAccountTree account;
        // A first export that fits makes the file the user has.
        ASSERT_TRUE(target.write(account.top, dir.path()));
        const QString file = dir.filePath(target.relativeFile);
        const QByteArray before = ReadWholeFile(file);
        ASSERT_FALSE(before.isEmpty());

        {
            testsupport::FileSizeLimit full(16);
            ASSERT_TRUE(full.Active());
            EXPECT_FALSE(target.write(account.top, dir.path()));
        }
        EXPECT_EQ(ReadWholeFile(file), before);
    }
}

// Only an address a browser opens as a page reaches a bookmark file: one
// that merely contains "http://" somewhere does not.
TEST(BookmarkWritersTest, OnlyHttpHttpsAndFtpAddressesAreWritten)
{
    const struct
    {
        QString url; // as received, escaped
        bool written;
    } cases[] = {
        { u"http://plain.example/"_s, true },
        { u"HTTP://UPPER.EXAMPLE/"_s, true },
        { u"https://secure.example/a?b=1&amp;c=2"_s, true },
        { u"ftp://files.example/pub/"_s, true },
        { u"javascript:alert(document.cookie)//http://x.example/"_s, false },
        { u"JavaScript:alert(1)//https://x.example/"_s, false },
        { u"data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;http://x.example/"_s, false },
        { u"file:///etc/passwd#http://x.example/"_s, false },
        { u"vbscript:msgbox(1)'ftp://x.example/"_s, false },
        { u" javascript:alert(1)//http://x.example/"_s, false },
        { u"\u0001javascript:alert(1)//http://x.example/"_s, false },
    };
    TGroupList groups(GroupKindBrief);
    TAccountTree::AddGroup(groups, u"-1"_s, u"0"_s, Ungrouped);
    std::vector<TExportItem> items;
    QStringList kept, refused;
    for (size_t i = 0; i < std::size(cases); ++i) {
        items.push_back({ u"n%1"_s.arg(i), cases[i].url, QString(), u"0"_s, u"-1"_s });
        (cases[i].written ? kept : refused) << UnescapeText(cases[i].url);
    }
    TFavNode top;
    BuildExportTree(top, groups, items, Ungrouped);
    QTemporaryDir dir;

    // Every writer's output, as one text per writer.
    QMap<QString, QString> outputs;
    const QString favorites = dir.filePath(u"Favorites"_s);
    EXPECT_EQ(WriteFavoritesFolder(top, favorites, Ungrouped), kept.size());
    QString shortcuts;
    for (const QString &name : FilesBelow(favorites))
        shortcuts += ShortcutFileUrl(ReadWholeFile(favorites + u'/' + name)) + u'\n';
    outputs[u"shortcut files"_s] = shortcuts;
    ASSERT_TRUE(WriteHtmlBookmarkFile(top, dir.filePath(u"b.html"_s), Ungrouped));
    outputs[u"bookmark file"_s] = QString::fromUtf8(ReadWholeFile(dir.filePath(u"b.html"_s)));
    outputs[u"firefox fragment"_s] = FirefoxFragment(top, Ungrouped, QDateTime::currentDateTime());
    ASSERT_TRUE(WriteWorkbook(top, dir.filePath(u"w.xlsx"_s), 1));
    const auto sheets = ReadWorkbook(dir.filePath(u"w.xlsx"_s));
    ASSERT_TRUE(sheets);
    QString cells;
    for (const TSheetCell &cell : sheets->at(0).Cells)
        cells += cell.Text + u'\n' + cell.Formula + u'\n';
    outputs[u"workbook"_s] = cells;

    for (auto it = outputs.cbegin(); it != outputs.cend(); ++it) {
        const QString text = it.value();
        for (const QString &url : kept)
            EXPECT_TRUE(text.contains(url) || text.contains(HtmlEscape(url)))
                << it.key().toStdString() << " lacks " << url.toStdString();
        for (const QString &scheme : { u"javascript:"_s, u"data:"_s, u"file:"_s, u"vbscript:"_s })
            EXPECT_FALSE(text.contains(scheme, Qt::CaseInsensitive))
                << it.key().toStdString() << " holds " << scheme.toStdString();
    }
}
