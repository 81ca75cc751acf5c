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

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>
#include <zip.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Name of the ungrouped group; BuildExportTree and every writer take it so they can tell that
// group from the others.
const QString Ungrouped = u"未分类"_s;

// The download tree of an account: the ungrouped group with one item, a
// group "Work" with a subgroup whose name tries to leave the folder, a group
// whose parent was not fetched and an item whose group was not fetched
// (it joins the group that sorts first, "Work").
struct TAccountTree
{
    // The expected tree in the first test shows how the groups are placed: the ungrouped group
    // comes first, group 5 nests under 12, and "Orphan" stays at the top because its parent 99 is
    // not listed.
    TAccountTree()
    {
        TGroupList groups(GroupKindBrief);
        AddGroup(groups, u"12"_s, u"0"_s, u"Work"_s);
        AddGroup(groups, u"5"_s, u"12"_s, u"../../.config/autostart"_s);
        AddGroup(groups, u"-1"_s, u"0"_s, Ungrouped);
        AddGroup(groups, u"8"_s, u"99"_s, u"Orphan"_s);
        // Each item is name, address as received with HTML escapes, description, a flag and its
        // group id; the "1" on "=SUM(1)" shows in the workbook's last column as a different mark
        // from the "0" items, and group 404 is not listed.
        std::vector<TExportItem> items {
            { u"Loose: a/b"_s, u"http://loose/?a=1&amp;b=2"_s, QString(), u"0"_s, u"-1"_s },
            { u"=SUM(1)"_s, u"http://w/\"q\""_s, u"=desc"_s, u"1"_s, u"12"_s },
            { u"<b>Deep</b> & co"_s, u"http://deep/"_s, u"d"_s, u"0"_s, u"5"_s },
            { u"second in work"_s, u"http://w2/"_s, QString(), u"0"_s, u"12"_s },
            { u"lost group"_s, u"http://lost/"_s, QString(), u"0"_s, u"404"_s },
        };
        BuildExportTree(top, groups, items, Ungrouped);
    }
    // Static, so the bookmark-writer test can build its own group list the same way.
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

// Lists every entry below folder as paths relative to it, sorted by name with hidden entries
// included; a subfolder's contents come first and then the subfolder itself with a trailing "/",
// so "Work" holding "x.url" gives "Work/x.url", "Work/".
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
    // "lost group" ends up in "Work", and "Orphan" stays as an empty top-level folder.
    EXPECT_EQ(TreeText(account.top),
        u"未分类(Loose: a/b=http://loose/?a=1&amp;b=2),"
        "Work(second in work=http://w2/,=SUM(1)=http://w/\"q\","
        "../../.config/autostart(<b>Deep</b> & co=http://deep/),lost group=http://lost/),"
        "Orphan()"_s);
    // Nodes start checked; later tests uncheck what they leave out.
    EXPECT_EQ(account.top.Child(0)->State, TCheckState::Checked);
}

TEST(FavoritesWriterTest, ShortcutFilesStayInsideTheFavoritesFolder)
{
    QTemporaryDir dir;
    const QString favorites = dir.filePath(u"Favorites"_s);
    TAccountTree account;
    // An unchecked group gets no folder on disk.
    account.top.Child(2)->SetChecked(false); // Orphan
    int steps = 0;
    // The callback runs once for each node below top, and the return value counts the shortcut
    // files written, here the five items.
    const int written = WriteFavoritesFolder(account.top, favorites, Ungrouped, [&] { ++steps; });
    EXPECT_EQ(written, 5);
    EXPECT_EQ(steps, account.top.CountBelow());
    // Each name becomes one safe component: "/", ":" and the angle brackets turn into "-", so the
    // subgroup stays inside "Work"; ungrouped items sit directly in the favorites folder with no
    // folder of their own.
    EXPECT_EQ(FilesBelow(favorites),
        (QStringList { u"Loose- a-b.url"_s, u"Work/..-..-.config-autostart/-b-Deep--b- & co.url"_s,
            u"Work/..-..-.config-autostart/"_s, u"Work/=SUM(1).url"_s, u"Work/lost group.url"_s,
            u"Work/second in work.url"_s, u"Work/"_s }));
    // Nothing reached the folder the subgroup's name points at.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u".config"_s)));
    // The shortcut holds the address unescaped, "&amp;" back to "&".
    EXPECT_EQ(ShortcutFileUrl(ReadWholeFile(favorites + u"/Loose- a-b.url"_s)),
        u"http://loose/?a=1&b=2"_s);

    // A second export updates the shortcut and keeps what else it holds.
    QFile extra(favorites + u"/Work/lost group.url"_s);
    ASSERT_TRUE(extra.open(QIODevice::Append));
    extra.write("IconIndex=3\r\n");
    extra.close();
    // Rewriting sets the URL line again and keeps the appended IconIndex line and the CRLF line
    // ends.
    WriteFavoritesFolder(account.top, favorites, Ungrouped);
    EXPECT_EQ(ReadWholeFile(favorites + u"/Work/lost group.url"_s),
        "[InternetShortcut]\r\nURL=http://lost/\r\nIconIndex=3\r\n");
}

TEST(SafeFileNameTest, OneComponentWhateverTheName)
{
    EXPECT_EQ(SafeFileName(u"a/b:c*d?e<f>g|h\"i\\j"_s), u"a-b-c-d-e-f-g-h-i-j"_s);
    // "." and ".." would name the current or parent folder, so their dots become dashes; an empty
    // name gives a single "-".
    EXPECT_EQ(SafeFileName(u".."_s), u"--"_s);
    EXPECT_EQ(SafeFileName(u"."_s), u"-"_s);
    EXPECT_EQ(SafeFileName(QString()), u"-"_s);
    // A tab is replaced as well.
    EXPECT_EQ(SafeFileName(u"tab\there"_s), u"tab-here"_s);
    // Three hundred CJK characters take 900 bytes in UTF-8; the name is cut to at most 240.
    EXPECT_LE(SafeFileName(QString(300, u'中')).toUtf8().size(), 240);
}

TEST(FirefoxWriterTest, EachExportAppendsOneFolderAndKeepsTheCloseLast)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"bookmarks.html"_s);
    // The file ends in its closing "</DL><p>" and an empty line; each export must go inside that
    // close, not after it.
    const QByteArray original = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                                "<DT><A HREF=\"http://old/\">old \xe6\x97\xa7</A>\n</DL><p>\n\n";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(original);
    }
    TAccountTree account;
    // Its text becomes the folder title, "2024-05-06 07:08:09"; the second export a minute later
    // gets a title of its own.
    const QDateTime first(QDate(2024, 5, 6), QTime(7, 8, 9));
    ASSERT_EQ(WriteFirefoxBookmarkFile(account.top, file, Ungrouped, first, false),
        TFirefoxExport::Written);
    ASSERT_EQ(WriteFirefoxBookmarkFile(account.top, file, Ungrouped, first.addSecs(60), false),
        TFirefoxExport::Written);

    const QByteArray written = ReadWholeFile(file);
    // The close, with CRLF, is still the last line after both inserts.
    EXPECT_TRUE(written.endsWith("</DL><p>\r\n"));
    EXPECT_EQ(written.count("<DL><p>"), written.count("</DL><p>"));
    // Titles and addresses are HTML-escaped: the tags and "&" in the title and the quotes in the
    // address become entities.
    EXPECT_TRUE(written.contains("&lt;b&gt;Deep&lt;/b&gt; &amp; co"));
    EXPECT_TRUE(written.contains("HREF=\"http://w/&quot;q&quot;\""));
    // The previous file is kept beside it.
    EXPECT_TRUE(ReadWholeFile(file + u".bak"_s).contains("2024-05-06 07:08:09"));
    // The .bak holds the file as it was before the second write: the first folder is in it, the
    // second is not.
    EXPECT_FALSE(ReadWholeFile(file + u".bak"_s).contains("2024-05-06 07:09:09"));

    // What a browser's reader of the format sees: the old link, then one
    // folder per export holding the ungrouped items directly and the
    // groups as folders.
    TFavNode top;
    QStringList urls { u"Bookmarks"_s };
    // Read back with the bookmark-file reader, which unescapes titles and addresses, so "&amp;" in
    // the loose address reads as "&".
    ReadNetscapeBookmarkFile(QString::fromUtf8(written), &top, TStoreSink(urls, 0, 1));
    // One exported folder as read back: the ungrouped item directly inside, then the groups, with
    // "Orphan" as an empty folder.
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
    // With no file the writer starts one with the format's header, and since nothing was there
    // before, no .bak is made.
    EXPECT_FALSE(QFileInfo::exists(file + u".bak"_s));

    // A process named like the browser.
    const QString fake = dir.filePath(u"firefox-esr"_s);
    // A copy of sleep under this name is the process IsFirefoxRunning has to notice.
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, fake));
    QProcess browser;
    browser.start(fake, { u"30"_s });
    ASSERT_TRUE(browser.waitForStarted());
    const QByteArray before = ReadWholeFile(file);
    EXPECT_TRUE(IsFirefoxRunning());
    // This call leaves out the last argument the other calls pass as false; with the process
    // running it returns FirefoxRunning and leaves the file byte for byte as before.
    EXPECT_EQ(WriteFirefoxBookmarkFile(account.top, file, Ungrouped, QDateTime::currentDateTime()),
        TFirefoxExport::FirefoxRunning);
    EXPECT_EQ(ReadWholeFile(file), before);
    // Killed and waited for, so no process outlives the temporary folder.
    browser.kill();
    browser.waitForFinished();
}

TEST(HtmlBookmarkFileTest, ChosenNodesAsAFileEveryBrowserImports)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"export.html"_s);
    TAccountTree account;
    // The unchecked item must be missing from the file read back.
    account.top.Child(1)->Child(0)->SetChecked(false); // "second in work"
    ASSERT_TRUE(WriteHtmlBookmarkFile(account.top, file, Ungrouped));
    const QByteArray bytes = ReadWholeFile(file);
    // The file declares UTF-8, so a reader decodes it as written.
    EXPECT_TRUE(bytes.contains("charset=UTF-8"));
    TFavNode top;
    QStringList urls { u"Bookmarks"_s };
    ReadNetscapeBookmarkFile(QString::fromUtf8(bytes), &top, TStoreSink(urls, 0, 1));
    // Ungrouped items sit at the top level of the file, not inside a folder; the empty "Orphan"
    // group is kept.
    EXPECT_EQ(TreeText(top, urls),
        u"Loose: a/b=http://loose/?a=1&b=2,"
        "Work(=SUM(1)=http://w/\"q\",../../.config/autostart(<b>Deep</b> & co=http://deep/),"
        "lost group=http://lost/),"
        "Orphan()"_s);
    // A path into a folder that does not exist gives false.
    EXPECT_FALSE(
        WriteHtmlBookmarkFile(account.top, dir.filePath(u"no/such/folder/x.html"_s), Ungrouped));
}

namespace {

// nullptr when no sheet has the name.
const TSheet *SheetNamed(const std::vector<TSheet> &sheets, const QString &name)
{
    for (const TSheet &sheet : sheets) {
        if (sheet.Name == name)
            return &sheet;
    }
    return nullptr;
}

// A formula cell is returned with "=" in front, as typed in a spreadsheet, so expected texts can
// be written as formulas; a missing cell gives an empty string.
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
    // Mode 1 writes WorkbookBriefSheet; the second call, with mode 2, must add WorkbookWwwSheet to
    // the same file and keep the first sheet.
    ASSERT_TRUE(WriteWorkbook(account.top, file, 1));

    TAccountTree sites;
    sites.top.Child(1)->SetChecked(false);
    sites.top.Child(2)->SetChecked(false);
    QString error;
    // Any error text is printed with the failure.
    ASSERT_TRUE(WriteWorkbook(sites.top, file, 2, &error)) << error.toStdString();

    const auto sheets = ReadWorkbook(file);
    ASSERT_TRUE(sheets);
    ASSERT_EQ(sheets->size(), 2u);
    EXPECT_EQ((*sheets)[0].Name, WorkbookBriefSheet);
    EXPECT_EQ((*sheets)[1].Name, WorkbookWwwSheet);
    const TSheet &brief = *SheetNamed(*sheets, WorkbookBriefSheet);
    // Row 0 is the header; each group takes a row with its name in column 0, and each of its items
    // follows on a row with title, link formula, description and mark in columns 1 to 4.
    EXPECT_EQ(CellText(brief, 0, 0), u"分类"_s);
    EXPECT_EQ(CellText(brief, 0, 4), u"属性"_s);
    EXPECT_EQ(CellText(brief, 1, 0), Ungrouped);
    EXPECT_EQ(CellText(brief, 2, 1), u"Loose: a/b"_s);
    // The unescaped address is both the target and the shown text.
    EXPECT_EQ(CellText(brief, 2, 2),
        u"=HYPERLINK(\"http://loose/?a=1&b=2\",\"http://loose/?a=1&b=2\")"_s);
    EXPECT_EQ(CellText(brief, 2, 4), u"公有"_s);
    EXPECT_EQ(CellText(brief, 3, 0), u"Work"_s);
    // A leading "=" is dropped so the title is text, and a quote in the
    // address is doubled inside the formula.
    EXPECT_EQ(CellText(brief, 5, 1), u"SUM(1)"_s);
    EXPECT_EQ(
        CellText(brief, 5, 2), u"=HYPERLINK(\"http://w/\"\"q\"\"\",\"http://w/\"\"q\"\"\")"_s);
    // The description loses its leading "=" in the same way.
    EXPECT_EQ(CellText(brief, 5, 3), u"desc"_s);
    EXPECT_EQ(CellText(brief, 5, 4), u"私有"_s);
    const TSheet &www = *SheetNamed(*sheets, WorkbookWwwSheet);
    EXPECT_EQ(CellText(www, 1, 0), Ungrouped);
    EXPECT_EQ(CellText(www, 2, 1), u"Loose: a/b"_s);
    EXPECT_EQ(CellText(www, 3, 0), QString()); // only the ungrouped group was chosen
    // Column 2 of the brief sheet must still be wider than 49 after the second write replaced the
    // other sheet.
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
    // A file that is not a zip workbook is refused with an error text and left as it was; an empty
    // path is refused too.
    EXPECT_FALSE(WriteWorkbook(account.top, file, 1, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadWholeFile(file), "my notes");
    EXPECT_FALSE(WriteWorkbook(account.top, QString(), 1));
}

// Which profile of profiles.ini and installs.ini the export goes to: the
// one Firefox starts with, not merely the first one listed.
namespace {

// Every part of a zip file by name.
std::map<QString, QByteArray> ZipParts(const QString &file)
{
    // Reads every entry in full into a map by name, or returns an empty map when the file cannot
    // be opened as a zip; zip_discard closes it without writing anything back.
    std::map<QString, QByteArray> parts;
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        QByteArray bytes(qsizetype(stat.size), '\0');
        zip_file_t *entry = zip_fopen_index(zip, zip_uint64_t(i), 0);
        zip_fread(entry, bytes.data(), stat.size);
        zip_fclose(entry);
        parts[QString::fromUtf8(stat.name)] = bytes;
    }
    zip_discard(zip);
    return parts;
}

// A full disk: every export target says it failed and leaves the file the
// user had byte for byte.
TEST(FavoritesWriterTest, AFullDiskReportsFailureAndKeepsTheOldFile)
{
    // Each target names the file its writer makes, relative to the temporary folder, and a call
    // that returns true on success.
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
                // This writer reports failure through the list of shortcuts it could not write, so
                // an empty list means success.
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
            // The limit holds only until the end of this block, so the read-back below runs
            // without it.
            testsupport::FileSizeLimit full(16);
            ASSERT_TRUE(full.Active());
            // With the limit in place every writer must report failure.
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
    // Only the ungrouped group is listed, so every case becomes an item directly below it.
    TGroupList groups(GroupKindBrief);
    TAccountTree::AddGroup(groups, u"-1"_s, u"0"_s, Ungrouped);
    std::vector<TExportItem> items;
    QStringList kept, refused;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each case is one item; its address, as ServiceText gives it, goes to the list that must
        // appear in every output or to the list that must appear in none.
        items.push_back({ u"n%1"_s.arg(i), cases[i].url, QString(), u"0"_s, u"-1"_s });
        (cases[i].written ? kept : refused) << ServiceText(cases[i].url);
    }
    TFavNode top;
    BuildExportTree(top, groups, items, Ungrouped);
    QTemporaryDir dir;

    // Every writer's output, as one text per writer.
    QMap<QString, QString> outputs;
    const QString favorites = dir.filePath(u"Favorites"_s);
    // Only the allowed addresses make a shortcut file, so the count equals the kept cases.
    EXPECT_EQ(WriteFavoritesFolder(top, favorites, Ungrouped), kept.size());
    QString shortcuts;
    for (const QString &name : FilesBelow(favorites))
        shortcuts += ShortcutFileUrl(ReadWholeFile(favorites + u'/' + name)) + u'\n';
    outputs[u"shortcut files"_s] = shortcuts;
    ASSERT_TRUE(WriteHtmlBookmarkFile(top, dir.filePath(u"b.html"_s), Ungrouped));
    outputs[u"bookmark file"_s] = QString::fromUtf8(ReadWholeFile(dir.filePath(u"b.html"_s)));
    // The Firefox text is checked as the fragment the writer inserts, without a file.
    outputs[u"firefox fragment"_s] = FirefoxFragment(top, Ungrouped, QDateTime::currentDateTime());
    ASSERT_TRUE(WriteWorkbook(top, dir.filePath(u"w.xlsx"_s), 1));
    const auto sheets = ReadWorkbook(dir.filePath(u"w.xlsx"_s));
    ASSERT_TRUE(sheets);
    QString cells;
    // Both the shown text and the formula of each cell of the first sheet, since the address sits
    // inside the HYPERLINK formula.
    for (const TSheetCell &cell : sheets->at(0).Cells)
        cells += cell.Text + u'\n' + cell.Formula + u'\n';
    outputs[u"workbook"_s] = cells;

    for (auto it = outputs.cbegin(); it != outputs.cend(); ++it) {
        const QString text = it.value();
        // A kept address may appear as is or HTML-escaped, depending on the writer.
        for (const QString &url : kept)
            EXPECT_TRUE(text.contains(url) || text.contains(HtmlEscape(url)))
                << it.key().toStdString() << " lacks " << url.toStdString();
        // Case-insensitive, so "JavaScript:" counts, and the cases with a leading space or control
        // character must not get through either.
        for (const QString &scheme : { u"javascript:"_s, u"data:"_s, u"file:"_s, u"vbscript:"_s })
            EXPECT_FALSE(text.contains(scheme, Qt::CaseInsensitive))
                << it.key().toStdString() << " holds " << scheme.toStdString();
    }
}

} // namespace

// A workbook the user keeps in a spreadsheet program: the export replaces
// (or adds) its own sheet and leaves every other part of the file as that
// program wrote it: other sheets, styles, shared texts, merged cells.
TEST(WorkbookTest, TheUsersOtherSheetsAndTheirFormattingStayAsTheyWere)
{
    struct Case
    {
        int Mode;
        QStringList Sheets; // the workbook's sheets after the export
        QStringList Changed; // the parts that may change
    };
    const QString sheets = u"xl/worksheets/sheet%1.xml"_s;
    // The test workbook's sheet 2 is already the brief sheet, between "Budget" and "Notes": mode 1
    // rewrites it in place and leaves xl/workbook.xml alone, while mode 2 adds a fourth sheet at
    // the end and so changes xl/workbook.xml too.
    const Case cases[] = {
        { 1, { u"Budget"_s, WorkbookBriefSheet, u"Notes"_s },
            { sheets.arg(2), u"xl/_rels/workbook.xml.rels"_s, u"[Content_Types].xml"_s } },
        { 2, { u"Budget"_s, WorkbookBriefSheet, u"Notes"_s, WorkbookWwwSheet },
            { sheets.arg(4), u"xl/workbook.xml"_s, u"xl/_rels/workbook.xml.rels"_s,
                u"[Content_Types].xml"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Mode);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"mine.xlsx"_s);
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(PINTARO_TEST_DATA "/favorites/libreoffice-made/three-sheets.xlsx"),
            file));
        // The copied test file may be read-only, and the writer has to replace it.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const std::map<QString, QByteArray> before = ZipParts(file);
        // A different count means the test file is not the one the cases describe.
        ASSERT_EQ(before.size(), 11u);
        TAccountTree account;
        QString error;
        ASSERT_TRUE(WriteWorkbook(account.top, file, c.Mode, &error)) << error.toStdString();

        const std::map<QString, QByteArray> after = ZipParts(file);
        // Every part outside the case's changed list must still be there with the same bytes.
        for (const auto &[name, bytes] : before) {
            if (c.Changed.contains(name))
                continue;
            ASSERT_TRUE(after.count(name)) << name.toStdString();
            EXPECT_TRUE(after.at(name) == bytes) << name.toStdString() << " changed";
        }
        const auto read = ReadWorkbook(file);
        ASSERT_TRUE(read);
        QStringList names;
        for (const TSheet &sheet : *read)
            names << sheet.Name;
        EXPECT_EQ(names, c.Sheets);
        const TSheet &budget = *SheetNamed(*read, u"Budget"_s);
        // The other sheets' texts and formulas read back unchanged.
        EXPECT_EQ(CellText(budget, 1, 0), u"茶叶"_s);
        EXPECT_EQ(CellText(budget, 2, 1), u"=SUM(B2)"_s);
        const TSheet &ours
            = *SheetNamed(*read, c.Mode == 2 ? WorkbookWwwSheet : WorkbookBriefSheet);
        EXPECT_EQ(CellText(ours, 0, 0), u"分类"_s);
        EXPECT_EQ(CellText(ours, 1, 0), Ungrouped);
        EXPECT_EQ(CellText(ours, 2, 1), u"Loose: a/b"_s);
        EXPECT_EQ(CellText(ours, 2, 2),
            u"=HYPERLINK(\"http://loose/?a=1&b=2\",\"http://loose/?a=1&b=2\")"_s);
        // The earlier export on the sheet is gone, not mixed in.
        for (const TSheetCell &cell : ours.Cells)
            EXPECT_NE(cell.Text, u"old export row"_s);
    }
}

TEST(FirefoxPlacesTest, TheDefaultProfileIsChosen)
{
    struct Case
    {
        const char *Name;
        QByteArray Profiles;
        QByteArray Installs;
        QString Expected; // folder below the base; empty: none
    };
    // Profile1 is listed first and has Path a.first, although Profile0 has the lower number, so
    // "first listed" means file order.
    const QByteArray two = "[Profile1]\nName=first\nIsRelative=1\nPath=a.first\n\n"
                           "[Profile0]\nName=second\nIsRelative=1\nPath=b.second\n\n";
    // A default in installs.ini wins over one in a profiles.ini install section and is taken even
    // though no profile section lists c.third; Default=1 is used when no install names one;
    // "gone.profile", which has no folder, falls back to the first listed.
    const Case cases[] = {
        { "no default named: the first listed", two, {}, u"a.first"_s },
        { "the install's default",
            "[Install4F96D1932A9F858E]\nDefault=b.second\nLocked=1\n\n" + two, {}, u"b.second"_s },
        { "marked Default=1",
            two + "[Profile2]\nName=third\nIsRelative=1\nPath=c.third\nDefault=1\n", {},
            u"c.third"_s },
        { "installs.ini first", "[Install1]\nDefault=b.second\n\n" + two,
            "[4F96D1932A9F858E]\nDefault=c.third\nLocked=1\n", u"c.third"_s },
        { "a default that is gone", "[Install1]\nDefault=gone.profile\n\n" + two, {},
            u"a.first"_s },
        { "no profiles.ini", {}, {}, QString() },
    };
    // Kept for the whole loop; each case builds its own temporary home and passes it to
    // FirefoxProfileFolder.
    testsupport::MovedHome moved;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir home;
        const QString base = home.path() + u"/.mozilla/firefox"_s;
        // All three folders exist in every case, so only the ini files decide.
        for (const char *folder : { "a.first", "b.second", "c.third" })
            QDir().mkpath(base + u'/' + QLatin1StringView(folder));
        for (const auto &[name, text] : { std::pair { "profiles.ini", c.Profiles },
                 std::pair { "installs.ini", c.Installs } }) {
            // An empty text means that file is not written at all.
            if (text.isEmpty())
                continue;
            QFile ini(base + u'/' + QLatin1StringView(name));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(text);
        }
        // The result is the full path below .mozilla/firefox, or an empty string when none is
        // found.
        EXPECT_EQ(FirefoxProfileFolder(home.path()),
            c.Expected.isEmpty() ? QString() : base + u'/' + c.Expected);
    }
}

namespace {

// A profile folder holding a copy of a places.sqlite Firefox wrote.
struct TFirefoxProfile
{
    TFirefoxProfile()
    {
        // The copy gets owner write permission, since copied test data may be read-only and the
        // writer changes the database.
        QFile::copy(
            QStringLiteral(PINTARO_TEST_DATA "/favorites/browser-made/places.sqlite"), places);
        QFile::setPermissions(places, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QTemporaryDir folder;
    // Declared after folder, so folder already exists when places takes its path from it; swapping
    // the two would build places from an uninitialized folder.
    const QString places = folder.filePath(u"places.sqlite"_s);
};

// Rows of a query on a database, columns joined by "|".
QStringList Rows(const QString &database, const char *sql)
{
    // Opens read-only and returns each result row with its columns joined by "|"; a database that
    // cannot be opened or a statement that fails to prepare yields an empty list, and
    // sqlite3_close with a null handle does nothing.
    sqlite3 *db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            // A NULL column gives a null pointer from sqlite3_column_text, which becomes an empty
            // string.
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                columns << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, i)));
            rows << columns.join(u'|');
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// Renders a places database as tree text, or "(unreadable)" so that a failed read shows up in the
// compared strings.
QString PlacesText(const QString &places)
{
    TFavNode top;
    QStringList urls { u"Bookmarks"_s };
    if (!ReadFirefoxPlaces(places, &top, TStoreSink(urls, 0, 1)))
        return u"(unreadable)"_s;
    return TreeText(top, urls);
}

} // namespace

// Firefox finds an address by its hash: a wrong hash hides the bookmark
// from every lookup by address. The hashes Firefox itself stored.
TEST(FirefoxPlacesTest, TheAddressHashIsFirefoxs)
{
    const QStringList stored
        = Rows(QStringLiteral(PINTARO_TEST_DATA "/favorites/browser-made/places.sqlite"),
            "SELECT url, url_hash FROM moz_places");
    // An empty list would let the loop below check nothing.
    ASSERT_FALSE(stored.isEmpty());
    for (const QString &row : stored) {
        const QString url = row.section(u'|', 0, 0);
        // Each hash is recomputed from the UTF-8 bytes of the stored address and must equal the
        // one stored beside it.
        EXPECT_EQ(FirefoxUrlHash(url.toUtf8()), row.section(u'|', 1).toLongLong())
            << url.toStdString();
    }
    // From a profile firefox-esr 153 made at its first start.
    const std::pair<const char *, qint64> seen[] = {
        { "https://support.mozilla.org/products/firefox", 47358327123126 },
        { "https://support.mozilla.org/kb/customize-firefox-controls-buttons-and-toolbars?"
          "utm_source=firefox-browser&utm_medium=default-bookmarks&utm_campaign=customize",
            47359956450016 },
        { "https://www.mozilla.org/contribute/", 47357364218428 },
        { "https://www.mozilla.org/about/", 47357608426557 },
    };
    for (const auto &[url, hash] : seen)
        EXPECT_EQ(FirefoxUrlHash(url), hash) << url;
}

TEST(FirefoxPlacesTest, TheExportBecomesTheLastFolderOfTheBookmarksMenu)
{
    TFirefoxProfile profile;
    const QString before = PlacesText(profile.places);
    ASSERT_TRUE(before.startsWith(u"Bookmarks Menu("_s)) << before.toStdString();
    TAccountTree account;
    // An address the database holds already.
    account.top.Child(1)->Child(0)->Record.Url = u"https://news.example.cn/"_s;
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
    int steps = 0;
    // As with the shortcut writer, the callback runs once for each node below top.
    ASSERT_EQ(WriteFirefoxPlaces(
                  account.top, profile.folder.path(), Ungrouped, when, false, [&] { ++steps; }),
        TFirefoxExport::Written);
    EXPECT_EQ(steps, account.top.CountBelow());

    const QString after = PlacesText(profile.places);
    // menu is the before text up to the end of the "Bookmarks Menu(" contents, without its ")";
    // the export must follow as one more folder, and the doubled ")" closes that folder and then
    // the menu.
    const QString menu = before.section(u"),Bookmarks Toolbar("_s, 0, 0);
    // The quotes in the address read back percent-encoded as %22.
    EXPECT_TRUE(after.startsWith(menu
        + u",2024-05-06 07:08:09(Loose: a/b=http://loose/?a=1&b=2,"
          "Work(second in work=https://news.example.cn/,=SUM(1)=http://w/%22q%22,"
          "../../.config/autostart(<b>Deep</b> & co=http://deep/),lost group=http://lost/),"
          "Orphan()))"_s))
        << after.toStdString();
    // The rest of the database is as it was.
    EXPECT_EQ(
        after.section(u"),Bookmarks Toolbar("_s, 1), before.section(u"),Bookmarks Toolbar("_s, 1));

    // Rows as Firefox writes them.
    EXPECT_EQ(Rows(profile.places, "PRAGMA integrity_check"), QStringList { u"ok"_s });
    // Hashes of every place, including the ones just added, must match FirefoxUrlHash.
    for (const QString &row : Rows(profile.places, "SELECT url, url_hash FROM moz_places"))
        EXPECT_EQ(
            FirefoxUrlHash(row.section(u'|', 0, 0).toUtf8()), row.section(u'|', 1).toLongLong())
            << row.toStdString();
    // Each guid is twelve characters of letters, digits, "_" and "-".
    const QRegularExpression guid(u"^[A-Za-z0-9_-]{12}$"_s);
    for (const QString &row : Rows(profile.places,
             "SELECT guid FROM moz_bookmarks UNION ALL SELECT guid FROM moz_places"))
        EXPECT_TRUE(guid.match(row).hasMatch()) << row.toStdString();
    // For the "Work" folder both times are the export time in microseconds, milliseconds times
    // 1000, and the sync counter is 1.
    EXPECT_EQ(Rows(profile.places,
                  "SELECT b.dateAdded, b.lastModified, b.syncChangeCounter FROM moz_bookmarks b "
                  "WHERE b.title = 'Work'"),
        QStringList { u"%1|%1|1"_s.arg(when.toMSecsSinceEpoch() * 1000) });
    // The known address is one place, used by one bookmark more (Firefox
    // had it in a folder and under two tags).
    EXPECT_EQ(Rows(profile.places,
                  "SELECT foreign_count FROM moz_places WHERE url = 'https://news.example.cn/'"),
        QStringList { u"4"_s });
    // A new address has its origin.
    EXPECT_EQ(Rows(profile.places,
                  "SELECT o.prefix, o.host, p.rev_host, p.frecency FROM moz_places p "
                  "JOIN moz_origins o ON o.id = p.origin_id WHERE p.url = 'http://lost/'"),
        QStringList { u"http://|lost|tsol.|1"_s });

    // The database as it was stays beside it.
    EXPECT_EQ(PlacesText(profile.places + u".pintaro-backup"_s), before);
    // No write-ahead log file is left, and the profile folder holds only the database and its
    // backup.
    EXPECT_FALSE(QFileInfo::exists(profile.places + u"-wal"_s));
    EXPECT_EQ(QDir(profile.folder.path()).entryList(QDir::Files),
        (QStringList { u"places.sqlite"_s, u"places.sqlite.pintaro-backup"_s }));
}

// While Firefox holds the profile nothing is changed; a lock left by a
// Firefox that is gone holds nothing; a profile Firefox has never opened
// has no database to add to.
TEST(FirefoxPlacesTest, AProfileFirefoxHoldsIsLeftAsItWas)
{
    TFirefoxProfile profile;
    const QByteArray original = ReadWholeFile(profile.places);
    TAccountTree account;
    const QString lock = profile.folder.filePath(u"lock"_s);
    // The lock is a symbolic link naming this test's own process id, a process that surely exists.
    ASSERT_TRUE(QFile::link(u"127.0.0.1:+%1"_s.arg(QCoreApplication::applicationPid()), lock));
    EXPECT_TRUE(FirefoxProfileInUse(profile.folder.path()));
    EXPECT_EQ(WriteFirefoxPlaces(account.top, profile.folder.path(), Ungrouped,
                  QDateTime::currentDateTime(), false),
        TFirefoxExport::FirefoxRunning);
    // Neither the database nor the folder changed; no backup was made.
    EXPECT_EQ(ReadWholeFile(profile.places), original);
    EXPECT_EQ(
        QDir(profile.folder.path()).entryList(QDir::Files), QStringList { u"places.sqlite"_s });

    // pid_max is at most 2^22.
    QFile::remove(lock);
    // 99999999 is above the bound in the comment above, so no process can have it and the lock
    // holds nothing.
    ASSERT_TRUE(QFile::link(u"127.0.0.1:+99999999"_s, lock));
    EXPECT_FALSE(FirefoxProfileInUse(profile.folder.path()));
    EXPECT_EQ(WriteFirefoxPlaces(account.top, profile.folder.path(), Ungrouped,
                  QDateTime::currentDateTime(), false),
        TFirefoxExport::Written);

    QTemporaryDir fresh;
    // A folder with no places.sqlite gives NoProfile and gains no file.
    EXPECT_EQ(WriteFirefoxPlaces(
                  account.top, fresh.path(), Ungrouped, QDateTime::currentDateTime(), false),
        TFirefoxExport::NoProfile);
    EXPECT_TRUE(QDir(fresh.path()).isEmpty());
}
