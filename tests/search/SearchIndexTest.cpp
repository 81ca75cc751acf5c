// The search index over a small mixed Chinese/English account: what each
// query finds and in which order, the marks a window lays over the texts,
// and how the index follows the service's lists and the user's saves.

#include "search/SearchIndex.h"

#include "../collect/CollectTestSupport.h"
#include "TestApp.h"
#include "foundation/BiText.h"
#include "search/SearchFill.h"
#include "search/SearchText.h"
#include "session/AccountStore.h"
#include "session/Manage.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Every item is dated 09:00 UTC on the given day of one month, so a larger day is a newer Added
// date.
QDateTime Day(int day)
{
    return QDateTime(QDate(2026, 11, day), QTime(9, 0), Qt::UTC);
}

TSearchItem Item(int kind, const QString &name, const QString &url, const QString &keywords,
    const QString &group, int day)
{
    TSearchItem item;
    item.Kind = kind;
    item.Name = name;
    item.Url = url;
    item.Keywords = keywords;
    item.GroupName = group;
    item.Added = Day(day);
    return item;
}

class SearchIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::EnsureCoreApp();
        // A failed Open stops the test with the store's own error text.
        ASSERT_TRUE(store.Open(dir.filePath(u"ann"_s))) << qPrintable(store.LastError());
    }

    void AddFixture()
    {
        // Six items across the three kinds, added on days 1 to 6, so the empty query lists them in
        // reverse.
        const TSearchItem items[] = {
            Item(TSearchItem::Page, u"Pintaro书签使用说明"_s,
                u"https://help.pintaro.cn/guide/bookmarks"_s, u"帮助 入门"_s, u"软件"_s, 1),
            Item(TSearchItem::Page, u"書籤管理的技巧"_s, u"https://tw.example.com/tips"_s, {},
                u"收藏夹"_s, 2),
            Item(TSearchItem::Site, u"GitHub"_s, u"https://github.com/explore"_s, u"code hosting"_s,
                u"开发"_s, 3),
            Item(TSearchItem::Page, u"Qt 6 Widgets 编程指南"_s,
                u"https://doc.qt.io/qt-6/qtwidgets-index.html"_s, u"qt gui"_s, u"开发"_s, 4),
            Item(TSearchItem::Page, u"Café au lait recipes"_s,
                u"https://cooking.example.org/cafe-au-lait"_s, u"咖啡"_s, u"生活"_s, 5),
            Item(TSearchItem::Note, u"周末买牛奶和咖啡豆"_s, {}, u"购物"_s, {}, 6),
        };
        for (const TSearchItem &item : items)
            ASSERT_TRUE(index.Add(item));
    }

    // Names in the order Find ranks them, so tests compare ranking as well as hits.
    QStringList Names(const QString &query)
    {
        QStringList names;
        for (const TSearchHit &hit : index.Find(query))
            names << hit.Item.Name;
        return names;
    }

    // Members are built in declaration order: store exists before index is given it, and dir,
    // built first, is removed last.
    QTemporaryDir dir;
    TAccountStore store;
    TSearchIndex index { store };
};

TEST_F(SearchIndexTest, QueriesFindTheirItemsInOrder)
{
    AddFixture();
    const QString guide = u"Pintaro书签使用说明"_s;
    const QString tips = u"書籤管理的技巧"_s;
    const QString github = u"GitHub"_s;
    const QString qt = u"Qt 6 Widgets 编程指南"_s;
    const QString cafe = u"Café au lait recipes"_s;
    const QString note = u"周末买牛奶和咖啡豆"_s;
    const struct
    {
        QString query;
        QStringList found;
    } cases[] = {
        // Two characters inside a longer title; simplified and traditional
        // find each other.
        { u"书签"_s, { tips, guide } },
        { u"書籤"_s, { tips, guide } },
        { u"签管"_s, { tips } },
        { u"签 技"_s, { tips } },
        { u"使说"_s, {} }, // characters in a row, not scattered
        // Latin: whole words and their beginnings, not their middles.
        { u"git"_s, { github } },
        { u"ＧＩＴ"_s, { github } },
        { u"hub"_s, {} },
        { u"cafe"_s, { cafe } },
        // Address parts are words: host, path.
        { u"help"_s, { guide } },
        { u"qtwidgets"_s, { qt } },
        { u"explore"_s, { github } },
        // Every word must match; Latin and Chinese mixed.
        { u"qt 编程"_s, { qt } },
        { u"qt 咖啡"_s, {} },
        // Title weighs more than keywords, keywords more than the group;
        // of two equal matches the item with less text around them first.
        { u"咖啡"_s, { note, cafe } },
        { u"开发"_s, { github, qt } },
        { u"qt"_s, { qt } },
        // Quotes and operators are only text.
        { u"\"git"_s, { github } },
        { u"git* OR NOT"_s, {} },
        { u"-- ; '"_s, {} },
        // Nothing typed: the newest first.
        { {}, { note, cafe, qt, github, tips, guide } },
    };
    // Each whole ordered list is compared, so a wrong order fails as surely as a wrong hit.
    for (const auto &c : cases)
        EXPECT_EQ(Names(c.query), c.found) << qPrintable(c.query);
}

TEST_F(SearchIndexTest, MarksFallWhereTheIndexMatched)
{
    using search::TMark;
    // Marks are (start, length) in UTF-16 units. Seven Latin letters come before 书签, so it starts
    // at 7. The emoji is a surrogate pair, so 书签 starts at 2. In "qt-6/qtwidgets", qtw starts at
    // 5, after q, t, -, 6 and /. "digit" gets no mark because git sits mid-word.
    const struct
    {
        QString text;
        QString query;
        QList<TMark> marks;
    } cases[] = {
        { u"Pintaro书签使用说明"_s, u"书签"_s, { { 7, 2 } } },
        { u"書籤管理"_s, u"书签"_s, { { 0, 2 } } },
        { u"GitHub git"_s, u"git"_s, { { 0, 3 }, { 7, 3 } } }, { u"digit"_s, u"git"_s, {} },
        { u"Café au lait"_s, u"CAFE lait"_s, { { 0, 4 }, { 8, 4 } } },
        { u"qt-6/qtwidgets"_s, u"qt qtw"_s, { { 0, 2 }, { 5, 3 } } },
        { u"😀书签"_s, u"书签"_s, { { 2, 2 } } }, // after a surrogate pair
    };
    for (const auto &c : cases)
        EXPECT_EQ(search::MatchMarks(c.text, search::QueryTerms(c.query)), c.marks)
            << qPrintable(c.text + u" / "_s + c.query);
}

TEST_F(SearchIndexTest, QueryTermsAreQuotedForTheIndex)
{
    // CJK runs become quoted phrases of single characters, and Latin words become lowercased
    // quoted prefixes with *. Quotes and OR lose their meaning, so a"b OR c* yields the four
    // prefixes a, b, or and c. Punctuation alone yields an empty expression.
    const std::pair<QString, QString> cases[] = {
        { u"书签 Git"_s, u"\"书 签\" \"git\"*"_s },
        { u"qt编程"_s, u"\"qt\"* \"编 程\""_s },
        { u"a\"b OR c*"_s, u"\"a\"* \"b\"* \"or\"* \"c\"*"_s },
        { u" ,.;"_s, {} },
    };
    for (const auto &[query, expression] : cases)
        EXPECT_EQ(search::MatchExpression(search::QueryTerms(query)), expression)
            << qPrintable(query);
}

TEST_F(SearchIndexTest, AListReplacesItsKindAndKeepsTheDatesOfKnownItems)
{
    AddFixture();
    const QDateTime now = Day(20);
    // Two entries share one URL; only the first, "Linux 桌面", reaches the index.
    const QList<TSearchItem> pages {
        Item(TSearchItem::Page, u"書籤管理的技巧（新版）"_s, u"https://tw.example.com/tips"_s, {},
            u"收藏夹"_s, 0),
        Item(TSearchItem::Page, u"Linux 桌面"_s, u"https://linux.example.net/"_s, {}, {}, 0),
        Item(TSearchItem::Page, u"duplicate"_s, u"https://linux.example.net/"_s, {}, {}, 0),
    };
    // No list has been replaced yet, so there is no time at which the index is current.
    EXPECT_FALSE(index.UpToDateAt().isValid());
    ASSERT_TRUE(index.ReplaceKind(TSearchItem::Page, pages, u"41"_s, now));
    EXPECT_EQ(index.ListStamp(TSearchItem::Page), u"41");
    // Pages that left the list are gone; sites and notes are untouched.
    EXPECT_EQ(Names({}),
        (QStringList {
            u"Linux 桌面"_s, u"周末买牛奶和咖啡豆"_s, u"GitHub"_s, u"書籤管理的技巧（新版）"_s }));
    // Names({}) above lists newest first: the new Linux page at now, the note of day 6, the site
    // of day 3, and the renamed tips page still dated day 2.
    const QList<TSearchHit> tips = index.Find(u"技巧"_s);
    ASSERT_EQ(tips.size(), 1);
    EXPECT_EQ(tips[0].Item.Added, Day(2)); // seen before: its first date stays
    // A URL first seen in this list is dated now.
    EXPECT_EQ(index.Find(u"linux"_s).value(0).Item.Added, now);
    EXPECT_TRUE(index.Find(u"pintaro"_s).isEmpty());

    // Current only once both lists are.
    EXPECT_FALSE(index.UpToDateAt().isValid());
    ASSERT_TRUE(index.ReplaceKind(TSearchItem::Site, {}, u"7"_s, Day(21)));
    // UpToDateAt is the older of the two lists' times: pages at day 20 and sites at day 21 give
    // day 20; marking pages current at day 22 moves it to day 21.
    EXPECT_EQ(index.UpToDateAt(), now);
    index.MarkCurrent(TSearchItem::Page, Day(22));
    EXPECT_EQ(index.UpToDateAt(), Day(21));
}

TEST_F(SearchIndexTest, SavingAgainUpdatesTheItemAndKeepsItsDate)
{
    AddFixture();
    // Same URL as the fixture's site: the name and keywords are replaced, the day 3 date stays,
    // and the count remains six.
    TSearchItem again = Item(TSearchItem::Site, u"GitHub: Let’s build"_s,
        u"https://github.com/explore"_s, u"代码"_s, u"开发"_s, 25);
    ASSERT_TRUE(index.Add(again));
    const QList<TSearchHit> hits = index.Find(u"代码"_s);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].Item.Name, again.Name);
    EXPECT_EQ(hits[0].Item.Added, Day(3));
    EXPECT_TRUE(index.Find(u"hosting"_s).isEmpty()); // the old keywords left the index
    EXPECT_EQ(index.Count(), 6);
}

TEST_F(SearchIndexTest, AQueryMatchingMoreThanTheWindowRanksItsNewestMatches)
{
    ASSERT_TRUE(index.Add(Item(TSearchItem::Page, u"Rust book"_s, u"http://a/"_s, {}, {}, 1)));
    ASSERT_TRUE(index.Add(Item(TSearchItem::Page, u"One"_s, u"http://b/"_s, u"rust"_s, {}, 2)));
    ASSERT_TRUE(index.Add(Item(TSearchItem::Page, u"Two"_s, u"http://c/"_s, u"rust"_s, {}, 3)));
    EXPECT_EQ(Names(u"rust"_s), (QStringList { u"Rust book"_s, u"Two"_s, u"One"_s }));
    // Three items match rust. With a window of 2 only the two newest matches, Two (day 3) and One
    // (day 2), are ranked, and the older title match drops out.
    index.RankWindow = 2;
    EXPECT_EQ(Names(u"rust"_s), (QStringList { u"Two"_s, u"One"_s }));
    EXPECT_EQ(Names(u"rust book"_s), QStringList { u"Rust book"_s }); // fewer matches: all ranked
}

TEST_F(SearchIndexTest, AClosedStoreFindsNothingAndFailsQuietly)
{
    // After Close, Add fails, Find returns nothing and no current time is reported.
    store.Close();
    EXPECT_FALSE(index.Add(Item(TSearchItem::Page, u"x"_s, u"http://x/"_s, {}, {}, 1)));
    EXPECT_TRUE(index.Find(u"x"_s).isEmpty());
    EXPECT_FALSE(index.UpToDateAt().isValid());
}

// The filling, with the service's replies handed in by the test.
class SearchFillTest : public SearchIndexTest
{
protected:
    void SetUp() override
    {
        SearchIndexTest::SetUp();
        test::UseCollectService();
    }

    // Wraps the two list stamps in a manage reply: pages in iq-briefUser, sites in iq-wwwUser.
    static TManage Modules(const QString &pages, const QString &sites)
    {
        TManage modules;
        modules.LoadModules(u"<iq type=\"result\"><query xmlns=\"jabber:iq:manage\"><item>"
                            "<iq-briefUser>"_s
            + pages + u"</iq-briefUser><iq-wwwUser>"_s + sites
            + u"</iq-wwwUser></item></query></iq>"_s);
        return modules;
    }

    // Answers every request filed so far that asks for a list of ns.
    void AnswerLists(const QString &ns, const QString &groups, const QString &items)
    {
        // The quoted namespace is matched whole, so "jabber:iq:briefUser" with its closing quote
        // does not match the Group request.
        for (size_t i = 0; i < sender.Requests.size(); ++i) {
            const QString stanza = sender.Requests[i]->Stanza();
            if (stanza.contains(u"\"jabber:iq:"_s + ns + u"Group\""_s))
                sender.Answer(i,
                    u"<iq type=\"result\"><query xmlns=\"jabber:iq:"_s + ns + u"Group\">"_s + groups
                        + u"</query></iq>"_s);
            else if (stanza.contains(u"\"jabber:iq:"_s + ns + u"\""_s))
                sender.Answer(i,
                    u"<iq type=\"result\"><query xmlns=\"jabber:iq:"_s + ns + u"\">"_s + items
                        + u"</query></iq>"_s);
        }
    }

    test::RecordingSender sender;
    // Declared after sender, and index sits in the base class, so both exist when fill is built.
    TSearchFill fill { sender, index, LanguageChinese };
};

TEST_F(SearchFillTest, ChangedListsAreFetchedWithTheirGroupsAndUnchangedOnesAreNot)
{
    int changes = 0;
    fill.Changed = [&changes] { ++changes; };
    fill.ModulesLoaded(Modules(u"30"_s, u"12"_s));
    // Both stamps are unknown to the index, so each kind asks for its groups and its items.
    ASSERT_EQ(sender.Requests.size(), 4u); // groups and items of both kinds
    EXPECT_TRUE(fill.Fetching());
    AnswerLists(u"briefUser"_s,
        u"<item><groupId>5</groupId><groupParentId>0</groupParentId>"
        "<groupName>读书</groupName></item>"_s,
        u"<item><briefId>1</briefId><groupId>5</groupId><private>0</private>"
        "<briefName>三体 &amp; 读后感</briefName><briefDesc>科幻</briefDesc>"
        "<briefURL>book.example.com/3body</briefURL></item>"_s);
    // An empty site list is still an answer; once all four requests are answered, fetching ends.
    AnswerLists(u"wwwUser"_s, {}, {});
    EXPECT_FALSE(fill.Fetching());
    EXPECT_GE(changes, 2);

    const QList<TSearchHit> hits = index.Find(u"三体"_s);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].Item.Name, u"三体 & 读后感"_s);
    EXPECT_EQ(hits[0].Item.Url, u"http://book.example.com/3body"_s);
    EXPECT_EQ(hits[0].Item.Keywords, u"科幻"_s);
    EXPECT_EQ(hits[0].Item.GroupName, u"读书"_s);
    EXPECT_EQ(index.ListStamp(TSearchItem::Page), u"30");
    EXPECT_TRUE(index.UpToDateAt().isValid());

    // The next sign-in: only the list whose stamp moved is fetched again.
    sender.Requests.clear();
    // Pages keep stamp 30, sites move from 12 to 13, so only the two site requests go out.
    fill.ModulesLoaded(Modules(u"30"_s, u"13"_s));
    ASSERT_EQ(sender.Requests.size(), 2u);
    for (const auto &request : sender.Requests)
        EXPECT_TRUE(request->Stanza().contains(u"wwwUser"_s)) << qPrintable(request->Stanza());
}

TEST_F(SearchFillTest, AFailedFetchKeepsTheListAndAsksAgainNextTime)
{
    AddFixture();
    fill.ModulesLoaded(Modules(u"30"_s, u"12"_s));
    // Every request fails, so the fixture stays searchable and no stamp is stored; the same stamps
    // next time ask for all four lists again.
    for (size_t i = 0; i < sender.Requests.size(); ++i)
        sender.Answer(i, u"<iq type=\"error\"><error code=\"500\"/></iq>"_s);
    EXPECT_FALSE(fill.Fetching());
    EXPECT_EQ(Names(u"git"_s), QStringList { u"GitHub"_s });
    sender.Requests.clear();
    fill.ModulesLoaded(Modules(u"30"_s, u"12"_s));
    EXPECT_EQ(sender.Requests.size(), 4u);
}

TEST_F(SearchFillTest, ConfirmedSavesAreFoundAtOnce)
{
    TSavedItem saved;
    saved.Kind = TSavedItem::Page;
    saved.Name = u"朋友推荐的播客"_s;
    saved.Url = u"https://pod.example.com/ep1"_s;
    saved.SourceJid = u"bob@pintaro.test"_s;
    // A confirmed save goes into the index at once, with no fetch, and keeps its SourceJid.
    fill.ItemSaved(saved);
    const QList<TSearchHit> hits = index.Find(u"播客"_s);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].Item.SourceJid, u"bob@pintaro.test"_s);
}

} // namespace
