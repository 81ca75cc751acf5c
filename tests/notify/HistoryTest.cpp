// The news comment history file: any text survives a save and a load, an
// item is found by its exact address, and a damaged file keeps what can
// still be read.

#include "FileSizeLimit.h"
#include "notify/NewsCommentHistory.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Builds one item whose rows are numbered from 1: with content "c" and two rows the contents are
// "c1" and "c2", and the seconds digit of each time is i % 10, so row 12 gets second 2; the title
// carries double quotes.
THistoryEntry Entry(const QString &url, int rows, const QString &content = u"c"_s)
{
    THistoryEntry entry { url, u"Title \"quoted\""_s, {} };
    for (int i = 1; i <= rows; ++i)
        entry.Rows.push_back({ u"a@localhost"_s, content + QString::number(i),
            u"2024-01-02 03:04:0%1"_s.arg(i % 10) });
    return entry;
}

} // namespace

TEST(NewsHistory, AnyTextSurvivesSaveAndLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"NewsCommentHistroy.xml"_s);
    TnewsCommentHistroyFile history;
    history.New(path);
    // Closing tags, an entity written out, a quote, CR LF, Chinese text and a surrogate-pair emoji
    // must all come back exactly as stored.
    const QString nasty = u"</content></item></newsComment>\n\"&amp;' <b>中文 😀\r\nend"_s;
    history.Store(Entry(u"http://a.example/?x=\"1\""_s, 2, nasty));
    history.Store(Entry(u"http://b.example/"_s, 1));
    ASSERT_TRUE(history.Save());

    TnewsCommentHistroyFile loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.Lines().size(), 4); // frame lines and one line per item
    const auto a = loaded.Find(u"http://a.example/?x=\"1\""_s);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Title, u"Title \"quoted\""_s);
    ASSERT_EQ(a->Rows.size(), 2u);
    // Row 0 was built with i = 1, so its content is the awkward text with "1" appended.
    EXPECT_EQ(a->Rows[0].Content, nasty + u"1"_s);
    EXPECT_TRUE(loaded.Find(u"http://b.example/"_s));
    // A newly stored item comes first, right after the opening line.
    EXPECT_TRUE(loaded.Lines()[1].contains(u"b.example"_s));
}

TEST(NewsHistory, FindsTheExactAddressOnlyAndKeepsTheLastTen)
{
    TnewsCommentHistroyFile history;
    // An empty path is enough here: this test only stores and finds in memory and never saves.
    history.New(QString());
    // Twelve rows go in; only the last ten, "c3" to "c12", are expected to remain.
    history.Store(Entry(u"http://n.example/page2"_s, 12));
    // "page" is a prefix of "page2", yet no item is found, so Find compares whole addresses.
    EXPECT_FALSE(history.Find(u"http://n.example/page"_s));
    history.Store(Entry(u"http://n.example/page"_s, 1));
    const auto longer = history.Find(u"http://n.example/page2"_s);
    ASSERT_EQ(longer->Rows.size(), 10u);
    EXPECT_EQ(longer->Rows.front().Content, u"c3"_s); // the last ten, in display order
    EXPECT_EQ(longer->Rows.back().Content, u"c12"_s);
    EXPECT_EQ(history.Find(u"http://n.example/page"_s)->Rows.size(), 1u);
}

TEST(NewsHistory, DamagedFilesKeepTheReadableItems)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"h.xml"_s);
    TnewsCommentHistroyFile history;
    history.New(path);
    history.Store(Entry(u"http://one/"_s, 3));
    history.Store(Entry(u"http://two/"_s, 3));
    ASSERT_TRUE(history.Save());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();

    struct Case
    {
        const char *what;
        QByteArray content;
        bool one, two;
    };
    // The offset just past the first newline, where the first item line starts; two bytes that are
    // not valid UTF-8 go five bytes into that line.
    const qsizetype secondLine = bytes.indexOf('\n') + 1;
    QByteArray notUtf8 = bytes;
    notUtf8.insert(secondLine + 5, "\xff\xfe");
    // The newest item, two, sits on the first item line and one on the last. Cutting 40 bytes off
    // the end loses the closing line and part of one's line, so only two remains. Bad bytes in the
    // first item line lose two and keep one.
    const Case cases[] = {
        { "cut in the last item", bytes.left(bytes.size() - 40), false, true },
        { "bad bytes in the first item line", notUtf8, true, false },
        { "empty", QByteArray(), false, false },
        { "binary", QByteArray(1000, '\x80'), false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.content);
        out.close();
        TnewsCommentHistroyFile loaded;
        // Load reports success for every damaged case, even an empty or binary file.
        EXPECT_TRUE(loaded.Load(path));
        EXPECT_EQ(loaded.Find(u"http://one/"_s).has_value(), c.one);
        EXPECT_EQ(loaded.Find(u"http://two/"_s).has_value(), c.two);
        // Saving rebuilds a whole file from what was kept.
        ASSERT_TRUE(loaded.Save());
        TnewsCommentHistroyFile again;
        again.Load(path);
        // Reloading the rebuilt file gives the same lines, so Save wrote a complete file even from
        // an empty history.
        EXPECT_EQ(again.Lines(), loaded.Lines());
    }
}

TEST(NewsHistory, AFullDiskLeavesTheSavedFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"NewsCommentHistroy.xml"_s);
    TnewsCommentHistroyFile history;
    history.New(path);
    history.Store(Entry(u"http://a.example/"_s, 2));
    ASSERT_TRUE(history.Save());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();

    // Ten rows of 4000 characters each make the next save far larger than the earlier file.
    history.Store(Entry(u"http://b.example/"_s, 10, QString(4000, u'x')));
    {
        // The limit is 100 bytes above the size of the earlier file, so the larger save cannot fit
        // and Save must return false; the braces end the limit's scope before the file is read
        // again.
        testsupport::FileSizeLimit full(before.size() + 100);
        ASSERT_TRUE(full.Active());
        EXPECT_FALSE(history.Save());
    }
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file still holds the bytes of the earlier save: a failed save does not replace it.
    EXPECT_EQ(saved.readAll(), before);
}
