// Items: address normalisation, Reset, and the list read from a fetch-all
// reply, also from replies that lack what they should carry.

#include "collect/Url.h"

#include "CollectTestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

TEST(Url, SetUrlPutsHttpInFrontOnlyWhenNoSchemeIsNamed)
{
    const std::pair<QString, QString> cases[] = {
        { u"www.example.com/"_s, u"http://www.example.com/"_s },
        { u"http://example.com/"_s, u"http://example.com/"_s },
        { u"https://example.com/"_s, u"https://example.com/"_s },
        { u"ftp://files.example/x"_s, u"ftp://files.example/x"_s },
        { u"file:///home/li/a.html"_s, u"file:///home/li/a.html"_s },
        // A scheme anywhere counts, not only in front.
        { u"go to http://example.com"_s, u"go to http://example.com"_s },
        // The scheme in capitals is still a scheme: no "http://HTTP://".
        { u"HTTP://EXAMPLE.COM/"_s, u"HTTP://EXAMPLE.COM/"_s },
        { u"Https://example.com/"_s, u"Https://example.com/"_s },
        { QString(), u"http://"_s },
    };
    // A fresh TUrl for each case keeps one case's address from carrying into the next, and the
    // given text is printed on failure to name the case.
    for (const auto &[given, expected] : cases) {
        TUrl u;
        u.SetUrl(given);
        EXPECT_EQ(u.Url, expected) << given.toStdString();
    }
}

TEST(Url, ResetBlanksTheItemButKeepsAddressGroupNameContentAndKind)
{
    TUrl u;
    u.Kind = ItemWww;
    u.IsSingle = true;
    u.SetUrl(u"example.com"_s);
    u.GroupName = u"Sites"_s;
    u.Content = u"c"_s;
    u.DestJid = u"a@b"_s;
    // Setting the five ids to "9" first makes the "0" that Reset writes distinguishable from a
    // value that was simply never set.
    u.ItemId = u.SrcJid = u.GroupId = u.Private = u.Timestamp = u"9"_s;
    u.Name = u.Desc = u"x"_s;
    u.Reset();
    for (const QString *zero : { &u.ItemId, &u.SrcJid, &u.GroupId, &u.Private, &u.Timestamp })
        EXPECT_EQ(*zero, u"0");
    EXPECT_TRUE(u.Name.isEmpty());
    EXPECT_TRUE(u.Desc.isEmpty());
    EXPECT_EQ(u.Url, u"http://example.com");
    EXPECT_EQ(u.GroupName, u"Sites");
    EXPECT_EQ(u.Content, u"c");
    EXPECT_EQ(u.DestJid, u"a@b");
    EXPECT_EQ(u.Kind, ItemWww);
    EXPECT_TRUE(u.IsSingle);
}

namespace {

// The namespace of the query decides which child tags the list reads: briefUser reads the brief*
// tags and wwwUser the www* tags; groupId and private are read under any namespace.
QString Reply(const QString &ns, const QString &items)
{
    return u"<iq type='result' id='7' from='brief.t'><query xmlns='"_s + ns + u"'>"_s + items
        + u"</query></iq>"_s;
}

// A flat copy of the six fields the reply can fill, so that two lists can be compared field by
// field.
struct Read
{
    QString id, name, group, url, desc, privacy;
};

// Reads in list order, and checks as it goes that no loaded item has a Kind or a SrcJid set.
std::vector<Read> ReadAll(const QString &reply)
{
    TUrlList list;
    list.LoadFromReply(reply);
    std::vector<Read> out;
    for (int i = 0; i < list.Count(); ++i) {
        const TUrl &u = list.At(i);
        out.push_back({ u.ItemId, u.Name, u.GroupId, u.Url, u.Desc, u.Private });
        EXPECT_EQ(u.Kind, ItemNone);
        EXPECT_TRUE(u.SrcJid.isEmpty());
    }
    return out;
}

void ExpectItems(const QString &reply, const std::vector<Read> &expected, const char *what)
{
    const std::vector<Read> got = ReadAll(reply);
    // The sizes are asserted before the loop so the indexing into expected never runs past its
    // end; what and the index label each failure.
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].id, expected[i].id) << what << " #" << i;
        EXPECT_EQ(got[i].name, expected[i].name) << what << " #" << i;
        EXPECT_EQ(got[i].group, expected[i].group) << what << " #" << i;
        EXPECT_EQ(got[i].url, expected[i].url) << what << " #" << i;
        EXPECT_EQ(got[i].desc, expected[i].desc) << what << " #" << i;
        EXPECT_EQ(got[i].privacy, expected[i].privacy) << what << " #" << i;
    }
}

} // namespace

TEST(UrlList, LoadFromReplyReadsEachKindAndEveryGap)
{
    ExpectItems(Reply(u"jabber:iq:briefUser"_s,
                    u"<item><briefId>1</briefId><briefName>A &amp; B &lt;1&gt;</briefName>"
                    "<briefURL>example.com/?a=1&amp;b=2</briefURL><briefDesc>it&apos;s</briefDesc>"
                    "<groupId>4</groupId><groupName>G</groupName><private>1</private></item>"
                    "<item><briefId>2</briefId><briefName>Two</briefName>"
                    "<briefURL>https://two.example/</briefURL><groupId>0</groupId>"
                    "<private>0</private></item>"_s),
        { { u"1"_s, u"A & B <1>"_s, u"4"_s, u"http://example.com/?a=1&amp;b=2"_s, u"it's"_s,
              u"1"_s },
            { u"2"_s, u"Two"_s, u"0"_s, u"https://two.example/"_s, QString(), u"0"_s } },
        "briefs: names and descriptions unescaped, addresses not");
    ExpectItems(Reply(u"jabber:iq:wwwUser"_s,
                    u"<item><wwwId>9</wwwId><wwwName>Site</wwwName><wwwURL>site.example</wwwURL>"
                    "<wwwDesc>d</wwwDesc><groupId>3</groupId><private>0</private></item>"_s),
        { { u"9"_s, u"Site"_s, u"3"_s, u"http://site.example"_s, u"d"_s, u"0"_s } }, "www");
    ExpectItems(Reply(u"jabber:iq:newsUser"_s,
                    u"<item><newsId>5</newsId><newsName>N</newsName><newsURL>n.example</newsURL>"
                    "<groupId>2</groupId><private>0</private></item>"_s),
        { { QString(), QString(), u"2"_s, u"http://"_s, QString(), u"0"_s } },
        "another namespace: only group and privacy");
    // Each empty item still yields an item of its own, with blank fields, rather than taking
    // values from the item after it.
    ExpectItems(Reply(u"jabber:iq:briefUser"_s,
                    u"<item/><item></item><item><briefId>3</briefId><briefName>Three</briefName>"
                    "<briefURL>http://three/</briefURL><groupId>1</groupId><private>1</private>"
                    "</item>"_s),
        { { QString(), QString(), QString(), u"http://"_s, QString(), QString() },
            { QString(), QString(), QString(), u"http://"_s, QString(), QString() },
            { u"3"_s, u"Three"_s, u"1"_s, u"http://three/"_s, QString(), u"1"_s } },
        "items without children read nothing of their neighbours");
    // The <items> element is not taken for an item, and the last item is read although its closing
    // tag is missing.
    ExpectItems(Reply(u"jabber:iq:briefUser"_s,
                    u"<items><briefId>8</briefId></items><item><briefId>4</briefId>"_s),
        { { u"4"_s, QString(), QString(), u"http://"_s, QString(), QString() } },
        "an unclosed last item, and items is not item");
    ExpectItems(u"<iq type='error' id='7'><error code='500'/></iq>"_s, {}, "no items");
    ExpectItems(QString(), {}, "empty text");
}

// The item added by hand is gone after the load, so loading replaces the list instead of appending
// to it.
TEST(UrlList, LoadFromReplyReplacesWhatTheListHeld)
{
    TUrlList list;
    list.Add(std::make_unique<TUrl>());
    list.LoadFromReply(Reply(u"jabber:iq:wwwUser"_s, u"<item><wwwId>1</wwwId></item>"_s));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0).ItemId, u"1");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(UrlList, SearchesAndGroupChangesAreExact)
{
    TUrlList list;
    EXPECT_FALSE(list.ContainsUrl(u"http://a.example/"_s));
    for (const auto &[url, group] : { std::pair { u"http://a.example/"_s, u"7"_s },
             std::pair { u"http://b.example"_s, u"70"_s },
             std::pair { u"http://c.example"_s, u"7"_s } }) {
        auto u = std::make_unique<TUrl>();
        u->SetUrl(url);
        u->GroupId = group;
        list.Add(std::move(u));
    }
    EXPECT_TRUE(list.ContainsUrl(u"http://a.example/"_s));
    // ContainsUrl compares the whole text exactly, so a missing slash or a different letter case
    // is a miss.
    EXPECT_FALSE(list.ContainsUrl(u"http://a.example"_s)); // the trailing "/" counts
    EXPECT_FALSE(list.ContainsUrl(u"http://A.example/"_s));
    // Only whole values of "7" change; "70" keeps its value, so the match is not by prefix.
    list.ReplaceGroupId(u"7"_s, u"8"_s);
    EXPECT_EQ(list.At(0).GroupId, u"8");
    EXPECT_EQ(list.At(1).GroupId, u"70");
    EXPECT_EQ(list.At(2).GroupId, u"8");
}

TEST(UrlList, TenThousandItemsReadInOrder)
{
    QString items;
    for (int i = 0; i < 10000; ++i)
        items += u"<item><briefId>%1</briefId><briefName>n%1</briefName>"
                 "<briefURL>http://e.example/%1</briefURL><groupId>1</groupId>"
                 "<private>0</private></item>"_s.arg(i);
    TUrlList list;
    list.LoadFromReply(Reply(u"jabber:iq:briefUser"_s, items));
    ASSERT_EQ(list.Count(), 10000);
    EXPECT_EQ(list.At(0).ItemId, u"0");
    EXPECT_EQ(list.At(9999).Url, u"http://e.example/9999");
    EXPECT_TRUE(list.ContainsUrl(u"http://e.example/5000"_s));
}
