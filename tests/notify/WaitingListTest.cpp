#include "notify/WaitingList.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

QStringList Values(const TWaitingList<QString> &list)
{
    QStringList values;
    for (int i = 0; i < list.Count(); ++i)
        values << list.At(i).Value;
    return values;
}

} // namespace

TEST(WaitingList, ReadingAnsweringAndClosing)
{
    TWaitingList<QString> list(10, 1000);
    EXPECT_EQ(list.Current(), nullptr);
    for (const QString &v : { u"a"_s, u"b"_s, u"c"_s, u"d"_s })
        list.Add(v, 1);
    EXPECT_EQ(*list.Current(), u"a"_s); // the first one stays on show
    list.MarkCurrentRead();
    EXPECT_EQ(list.Unread(), 3);
    ASSERT_TRUE(list.Next());
    list.MarkCurrentRead();
    // Answering the one on show goes on to the next.
    list.RemoveCurrent();
    EXPECT_EQ(*list.Current(), u"c"_s);
    ASSERT_TRUE(list.Next());
    EXPECT_FALSE(list.Next());
    // The last one answered: the one before shows.
    list.RemoveCurrent();
    EXPECT_EQ(*list.Current(), u"c"_s);
    // Closing forgets what was read; the unread wait, the oldest first.
    list.Add(u"e"_s, 1);
    list.DropRead();
    EXPECT_EQ(Values(list), (QStringList { u"c"_s, u"e"_s }));
    EXPECT_EQ(*list.Current(), u"c"_s);
    list.MarkCurrentRead();
    list.RemoveCurrent();
    list.MarkCurrentRead();
    list.DropRead();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.CurrentIndex(), -1);
    EXPECT_EQ(list.Chars(), 0);
}

TEST(WaitingList, BoundsDropReadOnesFirstAndNeverTheOneOnShow)
{
    const struct
    {
        const char *what;
        int maxEntries;
        qsizetype maxChars;
        QStringList kept;
    } cases[] = {
        // a read, on show; b read; c, d, e unread.
        { "by count", 4, 1000, { u"a"_s, u"c"_s, u"d"_s, u"e"_s } },
        { "by count, past the read ones", 2, 1000, { u"a"_s, u"e"_s } },
        { "by characters", 10, 25, { u"a"_s, u"d"_s, u"e"_s } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TWaitingList<QString> list(c.maxEntries, c.maxChars);
        list.Add(u"a"_s, 5);
        list.MarkCurrentRead();
        list.Add(u"b"_s, 5);
        list.Next();
        list.MarkCurrentRead();
        list.Previous();
        for (const QString &v : { u"c"_s, u"d"_s, u"e"_s })
            list.Add(v, 8);
        EXPECT_EQ(Values(list), c.kept);
        EXPECT_EQ(*list.Current(), u"a"_s);
        EXPECT_EQ(list.Dropped(), 5 - c.kept.size());
    }
}
