/*
 * Drives TGroupList with XML replies built by Item and Reply. The tests cover full merges (last
 * argument false) and sync merges (true), timestamps, lookups and deletions, and re-parenting in
 * MergeInto and MergeDuplicates. They also cover the stanzas sent through a TSessionHub and the
 * cache round trip of SaveToFile and LoadFromFile. In every brief list shown, the unclassified
 * group, with id -1 and parent -1, comes first, while the news list shown keeps a repeated item.
 * Ids, parents and timestamps are text throughout, and the tests pin down which operations compare
 * them as numbers and which as text.
 */
#include "session/Group.h"

#include "SessionTestSupport.h"
#include "session/SessionHub.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Builds one item. The action attribute appears only when action is non-empty, the parent defaults
// to 0 and the timestamp to 1. Names are placed as given, so escapes such as &amp; must already be
// in them.
QString Item(const QString &id, const QString &name, const QString &parent = u"0"_s,
    const QString &timestamp = u"1"_s, const QString &action = {})
{
    const QString actionAttr = action.isEmpty() ? QString() : u" action=\""_s + action + u'"';
    return u"<item"_s + actionAttr + u" timestamp=\""_s + timestamp + u"\"><groupId>"_s + id
        + u"</groupId><groupName>"_s + name + u"</groupName><groupParentId>"_s + parent
        + u"</groupParentId></item>"_s;
}

// Wraps the items in a result stanza whose query carries the reply's own timestamp.
QString Reply(const QString &timestamp, const QString &items)
{
    return u"<iq type=\"result\" id=\"4\"><query xmlns=\"jabber:iq:briefUserGroup\" timestamp=\""_s
        + timestamp + u"\">"_s + items + u"</query></iq>"_s;
}

QStringList Ids(const TGroupList &list)
{
    QStringList ids;
    for (int i = 0; i < list.Count(); ++i)
        ids << list.At(i)->GroupId;
    return ids;
}

QStringList Names(const TGroupList &list)
{
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.At(i)->Name;
    return names;
}

class GroupTest : public ::testing::Test
{
protected:
    void SetUp() override { test::UseTestService(); }
    // Each test gets the test service from SetUp first, then a fresh brief list.
    TGroupList brief { GroupKindBrief };
};

TEST_F(GroupTest, FullMergeAddsUnclassifiedAndSkipsKnownIdsAndNames)
{
    // Group 4 carries the unclassified name and group 5 repeats the name of 3, so both are
    // dropped, along with id -1, which is already taken. Their timestamps 30 and 31 count for
    // nothing.
    brief.Merge(Reply(u"20"_s,
                    Item(u"3"_s, u"Work &amp; play"_s, u"0"_s, u"12"_s)
                        + Item(u"4"_s, u"未分类"_s, u"0"_s, u"30"_s)
                        + Item(u"5"_s, u"Work &amp; play"_s, u"0"_s, u"31"_s)
                        + Item(u"-1"_s, u"Other"_s) + Item(u"6"_s, u"Sub"_s, u"3"_s, u"15"_s)),
        false);

    EXPECT_EQ(Ids(brief), (QStringList { u"-1"_s, u"3"_s, u"6"_s }));
    EXPECT_EQ(Names(brief), (QStringList { u"未分类"_s, u"Work & play"_s, u"Sub"_s }));
    // The merge adds the unclassified group itself, first, with parent -1 and the list's kind.
    const TGroup *unclassified = brief.At(0);
    EXPECT_EQ(unclassified->ParentId, u"-1");
    EXPECT_EQ(unclassified->Kind, GroupKindBrief);
    EXPECT_EQ(brief.At(2)->ParentId, u"3");
    // Raised by the query and by the groups kept, not by dropped ones.
    EXPECT_EQ(brief.Timestamp, u"20");

    // A second full reply adds only what is new.
    brief.Merge(
        Reply(u"9"_s, Item(u"3"_s, u"Renamed"_s) + Item(u"7"_s, u"New"_s, u"0"_s, u"40"_s)), false);
    EXPECT_EQ(Ids(brief), (QStringList { u"-1"_s, u"3"_s, u"6"_s, u"7"_s }));
    EXPECT_EQ(brief.At(1)->Name, u"Work & play");
    // The new group's 40 becomes the timestamp, even though the reply's own timestamp is 9.
    EXPECT_EQ(brief.Timestamp, u"40");
}

TEST_F(GroupTest, UnclassifiedNameFollowsTheLanguage)
{
    // In language 5 the unclassified name is Uncategorized. Item 2 is therefore dropped, and the
    // one name left belongs to the unclassified group.
    TGroupList english(GroupKindWww, 5);
    english.Merge(Reply(u"1"_s, Item(u"2"_s, u"Uncategorized"_s)), false);
    EXPECT_EQ(Names(english), QStringList { u"Uncategorized"_s });
}

TEST_F(GroupTest, NonNumericIdSkipsOnlyThatItem)
{
    // Ids x7 and the empty one aren't numbers, so each of those items is skipped on its own while
    // 8 is still added.
    brief.Merge(Reply(u"1"_s,
                    Item(u"x7"_s, u"Bad"_s) + Item(u""_s, u"Blank"_s)
                        + Item(u"8"_s, u"Good"_s, u"0"_s, u"2"_s)),
        false);
    EXPECT_EQ(Names(brief), (QStringList { u"未分类"_s, u"Good"_s }));

    // The same rule holds in a sync merge.
    brief.Merge(Reply(u"1"_s,
                    Item(u"zz"_s, u"Bad"_s, u"0"_s, u"5"_s, u"add"_s)
                        + Item(u"9"_s, u"Also good"_s, u"0"_s, u"6"_s, u"add"_s)),
        true);
    EXPECT_EQ(Names(brief), (QStringList { u"未分类"_s, u"Good"_s, u"Also good"_s }));
    EXPECT_EQ(brief.Timestamp, u"6");
}

TEST_F(GroupTest, SyncMergeAppliesAddDelSet)
{
    brief.Merge(Reply(u"10"_s,
                    Item(u"3"_s, u"A"_s, u"0"_s, u"10"_s) + Item(u"4"_s, u"B"_s, u"3"_s, u"10"_s)),
        false);
    brief.Merge(Reply(u"0"_s,
                    // add of a known id: nothing at all, not even the timestamp
                    Item(u"3"_s, u"A2"_s, u"0"_s, u"99"_s, u"add"_s)
                        // set renames only; the new parent is ignored
                        + Item(u"4"_s, u"B &lt;2&gt;"_s, u"7"_s, u"12"_s, u"set"_s)
                        + Item(u"5"_s, u"A"_s, u"0"_s, u"13"_s, u"add"_s)
                        + Item(u"3"_s, u""_s, u"0"_s, u"14"_s, u"del"_s)
                        + Item(u"9"_s, u"X"_s, u"0"_s, u"50"_s, u"move"_s)),
        true);

    // Deleting 3 removes only that group, and 4 keeps parent 3. The move item has an unknown
    // action and is ignored, its timestamp 50 included.
    EXPECT_EQ(Ids(brief), (QStringList { u"-1"_s, u"4"_s, u"5"_s }));
    EXPECT_EQ(brief.At(1)->Name, u"B <2>");
    EXPECT_EQ(brief.At(1)->ParentId, u"3");
    // A sync add does not look at names.
    EXPECT_EQ(brief.At(2)->Name, u"A");
    // 14, from the del of 3, is the highest of the timestamps that counted: 12, 13 and 14.
    EXPECT_EQ(brief.Timestamp, u"14");
}

TEST_F(GroupTest, NewsMergesKeepDuplicatesAndRenameInTheListLanguage)
{
    const QString newsItem
        = u"<item timestamp=\"3\" action=\"add\"><groupId>1</groupId><groupName>体育</groupName>"
          u"<groupEnName>Sport &amp; games</groupEnName><groupParentId>0</groupParentId></item>"_s;
    // This news list in language 5 gets no unclassified group, so its two rows are the same item
    // merged twice.
    TGroupList news(GroupKindNews, 5);
    news.Merge(Reply(u"2"_s, newsItem), false);
    news.Merge(Reply(u"0"_s, newsItem), true);
    ASSERT_EQ(news.Count(), 2);
    EXPECT_EQ(news.At(0)->EnName, u"Sport & games");
    // In language 5, DisplayName gives the English name.
    EXPECT_EQ(news.At(0)->DisplayName(), u"Sport & games");
    EXPECT_EQ(news.At(0)->Language, 5);
    EXPECT_EQ(news.Timestamp, u"3");

    // In a language 5 list, set renames the English name and leaves Name alone.
    news.Merge(Reply(u"0"_s, Item(u"1"_s, u"Sports"_s, u"0"_s, u"4"_s, u"set"_s)), true);
    EXPECT_EQ(news.At(0)->EnName, u"Sports");
    EXPECT_EQ(news.At(0)->Name, u"体育");
    EXPECT_EQ(news.Timestamp, u"4");
}

TEST_F(GroupTest, FindByIdComparesNumbersDeleteByIdComparesText)
{
    brief.Merge(Reply(u"1"_s, Item(u"7"_s, u"Seven"_s)), false);
    ASSERT_NE(brief.FindById(7), nullptr);
    // FindById parses ids as numbers, so the add of 007 counts as a known group and nothing is
    // added.
    brief.Merge(Reply(u"1"_s, Item(u"007"_s, u"Again"_s, u"0"_s, u"2"_s, u"add"_s)), true);
    EXPECT_EQ(brief.Count(), 2); // "007" is the known group 7
    // DeleteById compares the text, and "007" is not "7".
    brief.DeleteById(u"007"_s);
    EXPECT_EQ(brief.Count(), 2);
    brief.DeleteById(u"7"_s);
    EXPECT_EQ(brief.Count(), 1);
}

TEST_F(GroupTest, SetTimestampStoresBlankAsZero)
{
    // A text of only spaces is stored as 0 rather than left blank.
    brief.SetTimestamp(u"  "_s);
    EXPECT_EQ(brief.Timestamp, u"0");
    brief.SetTimestamp(u"123"_s);
    brief.RaiseTimestamp(u"99"_s); // text order: "99" > "123"
    EXPECT_EQ(brief.Timestamp, u"99");
}

TEST_F(GroupTest, DeleteSubtreeCollectsDepthFirstAndDeletesAll)
{
    brief.Merge(Reply(u"1"_s,
                    Item(u"1"_s, u"A"_s) + Item(u"2"_s, u"A1"_s, u"1"_s) + Item(u"3"_s, u"B"_s)
                        + Item(u"4"_s, u"A2"_s, u"1"_s) + Item(u"5"_s, u"A1x"_s, u"2"_s)),
        false);
    QStringList ids;
    // In this tree 1 has children 2 and 4, 2 has child 5, and 3 stands alone. The walk takes a
    // child's whole subtree before the next child, giving 1, 2, 5, 4, and returns 4.
    EXPECT_EQ(brief.DeleteSubtree(u"1"_s, ids), 5 - 1);
    EXPECT_EQ(ids, (QStringList { u"1"_s, u"2"_s, u"5"_s, u"4"_s }));
    EXPECT_EQ(Ids(brief), (QStringList { u"-1"_s, u"3"_s }));
}

TEST_F(GroupTest, DeleteSubtreeEndsOnParentLoops)
{
    brief.Merge(Reply(u"1"_s,
                    Item(u"1"_s, u"A"_s, u"2"_s) + Item(u"2"_s, u"B"_s, u"1"_s)
                        + Item(u"3"_s, u"Self"_s, u"3"_s)),
        false);
    QStringList ids;
    // 1 and 2 are each other's parent. Here the count is 3 for the two groups of the loop, and the
    // self-parented group 3 below gives 2. In both cases the walk ends and every group of the loop
    // is removed.
    EXPECT_EQ(brief.DeleteSubtree(u"1"_s, ids), 3);
    EXPECT_EQ(Ids(brief), (QStringList { u"-1"_s, u"3"_s }));
    ids.clear();
    EXPECT_EQ(brief.DeleteSubtree(u"3"_s, ids), 2);
    EXPECT_EQ(Ids(brief), QStringList { u"-1"_s });
}

TEST_F(GroupTest, SortByParentComparesAsText)
{
    brief.Merge(Reply(u"1"_s,
                    Item(u"1"_s, u"A"_s, u"9"_s) + Item(u"2"_s, u"B"_s, u"10"_s)
                        + Item(u"3"_s, u"C"_s, u"0"_s)),
        false);
    // As text "0" < "10" < "9", so 3, 2 and 1 follow the unclassified group, whose "-1" sorts
    // first anyway.
    brief.SortByParent();
    EXPECT_EQ(Ids(brief), (QStringList { u"-1"_s, u"3"_s, u"2"_s, u"1"_s }));
}

// Records each call as from->to, so tests can check which groups' items were moved and in what
// order.
class RecordingMover : public ItemGroupMover
{
public:
    QStringList moves;
    void MoveItems(const QString &from, const QString &to) override
    {
        moves << from + u"->"_s + to;
    }
};

TEST_F(GroupTest, MergeIntoFoldsGroupsOfKnownNamesIntoTheOtherList)
{
    TGroupList scratch(GroupKindScratch);
    // Names are set directly with no decoding, so 12 keeps the escaped R&amp;D while the merged
    // group 4 holds R&D.
    for (const auto &[id, name, parent] : { std::tuple { u"10"_s, u"Work"_s, u"0"_s },
             { u"11"_s, u"New"_s, u"10"_s }, { u"12"_s, u"R&amp;D"_s, u"0"_s } }) {
        auto group = std::make_unique<TGroup>();
        group->GroupId = id;
        group->Name = name;
        group->ParentId = parent;
        scratch.Add(std::move(group));
    }
    brief.Merge(Reply(u"1"_s, Item(u"3"_s, u"Work"_s) + Item(u"4"_s, u"R&amp;D"_s)), false);

    RecordingMover mover;
    // Groups 10 and 12 match brief names and are removed, with their items moved to 3 and 4. Group
    // 11 stays, and its parent changes from 10 to 3. The moves begin at the end of the list.
    scratch.MergeInto(brief, &mover);
    EXPECT_EQ(Ids(scratch), QStringList { u"11"_s });
    EXPECT_EQ(scratch.At(0)->ParentId, u"3");
    EXPECT_EQ(mover.moves, (QStringList { u"12->4"_s, u"10->3"_s }));
}

TEST_F(GroupTest, MergeDuplicatesKeepsTheFirstOfEachName)
{
    TGroupList scratch(GroupKindScratch);
    const QString rows[][3] = { { u"1"_s, u"A"_s, u"0"_s }, { u"2"_s, u"B"_s, u"0"_s },
        { u"3"_s, u"A"_s, u"0"_s }, { u"4"_s, u"C"_s, u"3"_s }, { u"5"_s, u"A"_s, u"0"_s } };
    for (const auto &row : rows) {
        auto group = std::make_unique<TGroup>();
        group->GroupId = row[0];
        group->Name = row[1];
        group->ParentId = row[2];
        scratch.Add(std::move(group));
    }
    RecordingMover mover;
    // Groups 3 and 5 repeat A and fold into 1, the last one first. Group 4, a child of 3, is
    // re-parented to 1.
    scratch.MergeDuplicates(&mover);
    EXPECT_EQ(Ids(scratch), (QStringList { u"1"_s, u"2"_s, u"4"_s }));
    EXPECT_EQ(scratch.At(2)->ParentId, u"1");
    EXPECT_EQ(mover.moves, (QStringList { u"5->1"_s, u"3->1"_s }));
}

TEST_F(GroupTest, StanzasAreWrittenExactly)
{
    TPostDataList queue;
    // Each send returns the stanza text with %s where the id goes and also queues one post with
    // the hub as requester. Four sends give four entries.
    TSessionHub hub { queue };
    brief.SetTimestamp(u"77"_s);
    EXPECT_EQ(brief.SendGetAll(hub),
        u"<iq xmlns=\"jabber:client\" id=\"%s\" type=\"get\" to=\"brief.pintaro.test\">"
        u"<query xmlns=\"jabber:iq:briefUserGroup\"><item></item></query></iq>");
    EXPECT_EQ(brief.SendSync(hub, u"ann@pintaro.test/res"_s),
        u"<iq xmlns=\"jabber:client\" type=\"sync\" id=\"%s\" to=\"brief.pintaro.test\" "
        u"from=\"ann@pintaro.test/res\" timestamp=\"77\">"
        u"<query xmlns=\"jabber:iq:briefUserGroup\"></query></iq>");
    TGroup group;
    group.Kind = GroupKindWww;
    group.ParentId = u"-1"_s;
    // The name is written exactly as stored, so &amp; is not escaped again.
    group.Name = u"Fun &amp; games"_s;
    // A new www group is sent with id 0 and order 20.
    EXPECT_EQ(group.SendAdd(hub),
        u"<iq xmlns=\"jabber:client\" type=\"add\" id=\"%s\" to=\"www.pintaro.test\">"
        u"<query xmlns=\"jabber:iq:wwwUserGroup\"><item><groupId>0</groupId>"
        u"<groupParentId>-1</groupParentId><order>20</order>"
        u"<groupName>Fun &amp; games</groupName></item></query></iq>");
    EXPECT_EQ(group.SendGet(hub),
        u"<iq xmlns=\"jabber:client\" type=\"get\" id=\"%s\" to=\"www.pintaro.test\">"
        u"<query xmlns=\"jabber:iq:wwwUserGroup\"><item></item></query></iq>");
    ASSERT_EQ(queue.Count(), 4);
    EXPECT_EQ(queue.At(0).Requester, &hub);
}

TEST_F(GroupTest, CacheRoundTripKeepsNamesOrderAndTimestamps)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"BriefUserGroup.dat"_s);
    brief.Merge(Reply(u"30"_s, Item(u"3"_s, u"50%25 &amp; more"_s, u"0"_s, u"21"_s)), false);
    auto control = std::make_unique<TGroup>();
    control->Kind = GroupKindBrief;
    control->GroupId = u"4"_s;
    // Control characters 1 and 7 are lost in the round trip, while tab, newline and carriage
    // return survive it.
    control->Name = u"a\u0001b\u0007c\td\ne\rf"_s;
    control->Order = u"6"_s;
    brief.Add(std::move(control));
    // Set after the merge, so the saved name holds a raw percent sign and ampersand.
    brief.At(1)->Name = u"50% & more"_s;
    ASSERT_TRUE(brief.SaveToFile(path));

    TGroupList loaded(GroupKindBrief);
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(Ids(loaded), (QStringList { u"-1"_s, u"3"_s, u"4"_s }));
    EXPECT_EQ(loaded.At(1)->Name, u"50% & more");
    EXPECT_EQ(loaded.At(1)->Timestamp, u"21");
    EXPECT_EQ(loaded.At(2)->Name, u"abc\td\ne\rf");
    EXPECT_EQ(loaded.At(2)->Order, u"6");
    EXPECT_EQ(loaded.Timestamp, u"30");
    // The cache text starts with a result stanza, and the unclassified group is written in it as
    // an add with timestamp 0 and order 0.
    EXPECT_THAT(loaded.CachedText.toStdString(),
        ::testing::StartsWith("<iq xmlns=\"jabber:client\" type=\"result\"><query "
                              "xmlns=\"jabber:iq:briefUserGroup\" timestamp=\"30\">"
                              "<item action=\"add\" timestamp=\"0\"><groupId>-1</groupId>"
                              "<order>0</order><groupParentId>-1</groupParentId>"
                              "<groupName>未分类</groupName></item>"));
}

TEST_F(GroupTest, NewsCacheRoundTripKeepsEnglishNames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"newsGroup.dat"_s);
    TGroupList news(GroupKindNews);
    // The English name holds & and %, and both survive the round trip.
    news.Merge(
        Reply(u"8"_s,
            u"<item timestamp=\"8\"><groupId>1</groupId><groupName>体育</groupName>"
            u"<groupEnName>Sport &amp; 100%</groupEnName><groupParentId>0</groupParentId></item>"_s),
        false);
    ASSERT_TRUE(news.SaveToFile(path));
    TGroupList loaded(GroupKindNews);
    ASSERT_TRUE(loaded.LoadFromFile(path));
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.At(0)->Name, u"体育");
    EXPECT_EQ(loaded.At(0)->EnName, u"Sport & 100%");
    EXPECT_EQ(loaded.Timestamp, u"8");
}

} // namespace
