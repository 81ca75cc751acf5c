// The readers of single store formats, on small texts that show each rule.

#include "TreeText.h"
#include "favorites/StoreReaders.h"
#include "favorites/StoreText.h"

#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// urls starts with "Bookmarks" so the first link read is added after it; sink is declared after
// urls, so it is built over an already constructed list.
struct TRead
{
    TFavNode top;
    QStringList urls { u"Bookmarks"_s };
    TStoreSink sink { urls, 0, 1 };
    QString Text() const { return TreeText(top, urls); }
};

// One parameterized case: its name is printed on failure, its input is read as UTF-8, and tree is
// the expected TreeText.
struct TFormatCase
{
    const char *name;
    const char *input;
    const char *tree;
};

// gtest prints parameters with this overload, so a failing case is shown by its name instead of
// its raw input.
void PrintTo(const TFormatCase &c, std::ostream *os)
{
    *os << c.name;
}

class NetscapeFileTest : public ::testing::TestWithParam<TFormatCase>
{
};

} // namespace

TEST_P(NetscapeFileTest, ReadsLinesAsTheFormatWritesThem)
{
    TRead read;
    ReadNetscapeBookmarkFile(QString::fromUtf8(GetParam().input), &read.top, read.sink);
    EXPECT_EQ(read.Text(), QString::fromUtf8(GetParam().tree));
}

// The first case also shows that <HR> lines are ignored and that lines after the top-level </DL>
// are not read.
INSTANTIATE_TEST_SUITE_P(Cases, NetscapeFileTest,
    ::testing::Values(
        TFormatCase { "nested folders close at </DL> and the file ends at the top-level close",
            "<DL><p>\n<DT><H3 ADD_DATE=\"1\">A</H3>\n<DL><p>\n"
            "<DT><A HREF=\"http://a/\" ADD_DATE=\"2\">a</A>\n<HR>\n"
            "<DT><H3>B</H3>\n<DL><p>\n<DT><A HREF=\"http://b/\">b</A>\n</DL><p>\n"
            "</DL><p>\n<DT><A HREF=\"http://c/\">c</A>\n</DL><p>\n"
            "<DT><A HREF=\"http://after/\">after the end</A>\n",
            "A(a=http://a/,B(b=http://b/)),c=http://c/" },
        TFormatCase { "unquoted address followed by a space and more attributes",
            "<DT><A HREF=http://x.cn/p ADD_DATE=1>Title</A>", "Title=http://x.cn/p" },
        TFormatCase { "single quotes end the address at the quote",
            "<DT><A HREF='http://q/a b'>Q</A>", "Q=http://q/a b" },
        TFormatCase { "lower-case tags give nothing",
            "<dl><p>\n<dt><h3>A</h3>\n<dt><a href=\"http://a/\">a</a>\n</dl>", "" },
        TFormatCase { "CR LF lines and a last line without line end",
            "<DT><H3>F</H3>\r\n<DL><p>\r\n<DT><A HREF=\"http://f/\">f</A>", "F(f=http://f/)" },
        TFormatCase { "a folder line without > is skipped and its links stay in the level",
            "<DT><H3\n<DT><A HREF=\"http://z/\">z</A>", "z=http://z/" },
        TFormatCase { "a file that ends inside folders keeps what was read",
            "<DT><H3>Open</H3>\n<DL><p>\n<DT><A HREF=\"http://o/\">o</A>", "Open(o=http://o/)" }));

// An 80-character caption over the 75 limit becomes 36 + "..." + 37 = 76 characters; exactly 75
// stays whole. "&amp;" turns into "&&". ReadableLabel turns underscores into spaces and
// capitalises each word, so "x_" gives "X ".
TEST(StoreTextTest, CaptionCleanUpAndReadableLabels)
{
    const QString eighty = QString(36, u'a') + QString(7, u'm') + QString(37, u'z');
    const QString cleaned = CleanCaption(eighty, 75);
    EXPECT_EQ(cleaned.size(), 76);
    EXPECT_EQ(cleaned, QString(36, u'a') + u"..."_s + QString(37, u'z'));
    EXPECT_EQ(CleanCaption(u"Tom &amp; Jerry"_s, 75), u"Tom && Jerry"_s);
    EXPECT_EQ(CleanCaption(QString(75, u'x'), 75), QString(75, u'x'));

    EXPECT_EQ(ReadableLabel(u"john_doe_smith"_s), u"John Doe Smith"_s);
    EXPECT_EQ(ReadableLabel(u"x_"_s), u"X "_s);
}

// Valid UTF-8 is decoded as UTF-8, and bytes that are not valid UTF-8 go the other way yet still
// give the same text here.
TEST(StoreTextTest, StoresOfAnAnsiSystemAreDecodedFromTheirOwnBytes)
{
    const QByteArray utf8 = QStringLiteral("新闻").toUtf8();
    EXPECT_EQ(DecodeUtf8OrAnsi(utf8), u"新闻"_s);
    const QByteArray gbk("\xd0\xc2\xce\xc5"); // 新闻 in GBK, not valid UTF-8
    EXPECT_EQ(DecodeUtf8OrAnsi(gbk), u"新闻"_s);
}

// URL= counts only after a line feed and in any letter case, so "BASEURL=" and a URL on the first
// line give nothing; the address ends at CR, LF or NUL.
TEST(ShortcutFileTest, AddressComesFromAUrlLineAfterALineFeed)
{
    EXPECT_EQ(ShortcutFileUrl("[InternetShortcut]\r\nURL=http://a.cn/x\r\nIconIndex=0"),
        u"http://a.cn/x"_s);
    EXPECT_EQ(ShortcutFileUrl("[DEFAULT]\nBASEURL=http://b/\n[InternetShortcut]\nurl=http://c/"),
        u"http://c/"_s);
    EXPECT_EQ(ShortcutFileUrl("URL=http://first-line/\r\n"), QString());
    // sizeof minus one drops the literal's closing NUL but keeps the one inside, which ends the
    // address.
    static const char withNul[] = "x\nURL=http://n/\0tail";
    EXPECT_EQ(ShortcutFileUrl(QByteArray(withNul, sizeof withNul - 1)), u"http://n/"_s);
}

namespace {

class OperaHotlistTest : public ::testing::TestWithParam<TFormatCase>
{
};

} // namespace

TEST_P(OperaHotlistTest, ReadsEntriesAndLevels)
{
    TRead read;
    ReadOperaHotlist(QString::fromUtf8(GetParam().input), &read.top, read.sink);
    EXPECT_EQ(read.Text(), QString::fromUtf8(GetParam().tree));
}

// A "-" line closes the current folder, and one more "-" at the top level ends reading (x after
// "Empty" is dropped). An unnamed folder and a link with no name before its URL show a
// single-space caption. An entry ends at a blank line or at the end of the file, where it is
// dropped.
INSTANTIATE_TEST_SUITE_P(Cases, OperaHotlistTest,
    ::testing::Values(
        TFormatCase { "folders, links and closing lines",
            "Opera Hotlist version 2.0\n\n#FOLDER\n\tID=2\n\tNAME=Opera\n\tCREATED=1\n\n"
            "#URL\n\tID=3\n\tNAME=Download\n\tURL=http://www.example.com/dl/\n\n-\n\n"
            "#URL\n\tNAME=Top\n\tURL=http://top/\n",
            "Opera(Download=http://www.example.com/dl/),Top=http://top/" },
        TFormatCase { "a folder closed by its next line is empty",
            "#FOLDER\n-\n#URL\nNAME=After\nURL=http://after/\n", " (),After=http://after/" },
        TFormatCase { "a folder named and closed at once",
            "#FOLDER\nNAME=Empty\n-\n-\n#URL\nNAME=x\nURL=http://x/\n", "Empty()" },
        TFormatCase { "an address before the name gives a blank caption",
            "#URL\nURL=http://only-url/\nNAME=late\n", " =http://only-url/" },
        TFormatCase { "a file that ends inside an entry drops the entry", "#URL\nNAME=cut\n", "" },
        TFormatCase { "a blank line before the address gives a blank address",
            "#URL\nNAME=no url\n\nURL=http://late/\n", "no url= " }));

// A folder's title comes from its attribute, the order of title and href inside a favorite does
// not matter, and a favfolder left unclosed at the end is dropped with its links.
TEST(MsnFavoritesTest, FoldersLinksAndUserLabel)
{
    TRead read;
    ReadMsnFavorites(
        u"<favorites><favfolder title=\"News\"><favorite><title>Daily</title>"
        "<href>http://daily/</href></favorite></favfolder>"
        "<favorite><href>http://b/</href><title>B</title></favorite>"
        "<favfolder><favorite><title>lost</title><href>http://lost/</href></favorite>"_s,
        &read.top, read.sink);
    EXPECT_EQ(read.Text(), u"News(Daily=http://daily/),B=http://b/"_s);

    // First and last names are joined with a space; with no settings text the user folder name
    // "u1" is used.
    EXPECT_EQ(MsnUserLabel(u"u1"_s, u"<k i=\"FirstName\">Li</k><k i=\"LastName\">Lei</k>"_s),
        u"Li Lei"_s);
    EXPECT_EQ(MsnUserLabel(u"u1"_s, QString()), u"u1"_s);
}

// Key names match in any case ("NAME"), and a profile with no IsRelative line is absolute.
TEST(ProfileListTest, EachProfileAsSoonAsNameAndPathAreKnown)
{
    const auto profiles = ReadProfileList(
        u"[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default\nIsRelative=1\n"
        "Path=Profiles/abc.default\n\n[Profile1]\nNAME=Work\nPath=D:\\Work\\profile\n"_s);
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].Name, u"default"_s);
    EXPECT_EQ(profiles[0].Path, u"Profiles/abc.default"_s);
    EXPECT_TRUE(profiles[0].IsRelative);
    EXPECT_EQ(profiles[1].Name, u"Work"_s);
    EXPECT_FALSE(profiles[1].IsRelative);
}

TEST(ProfileRegistryTest, ProfileFoldersInNetscapeAndMozillaRegistries)
{
    // The marker matches in any case and may be followed by any number of NUL bytes; each path
    // runs to the next NUL.
    static const char nsregBytes[] = "xxProfileLocation\0\0C:\\NS\\users\\ann_lee\0yy"
                                     "profilelocation\0\0\0C:\\NS\\bob\0";
    const QByteArray nsreg(nsregBytes, sizeof nsregBytes - 1);
    EXPECT_EQ(NsregProfileFolders(nsreg),
        (QStringList { u"C:\\NS\\users\\ann_lee"_s, u"C:\\NS\\bob"_s }));
    // Only paths that start with a drive letter count: "9:\no" is skipped and a lower-case "d:" is
    // kept.
    static const char registryBytes[] = "\x01"
                                        "C:\\Moz\\Profiles\\dev\\x1.slt\0"
                                        "9:\\no\0"
                                        "d:\\p\0";
    const QByteArray registry(registryBytes, sizeof registryBytes - 1);
    EXPECT_EQ(MozillaRegistryFolders(registry),
        (QStringList { u"C:\\Moz\\Profiles\\dev\\x1.slt"_s, u"d:\\p"_s }));
}
