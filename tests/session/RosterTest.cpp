/*
 * Tests TRosterList and TRosterGroupList, the friend list and its groups, together with
 * TUserInfoPacer, which spaces out profile requests. Full merges, sync merges and roster pushes
 * ask the pacer for each added or changed friend's profile, while cache merges and file loads ask
 * for nothing. Profile replies and profile pushes update an existing entry by different rules.
 * Both lists keep a timestamp that merges move, and both save to and load from a file. The fixture
 * gives the roster a zero-interval pacer on the hub, so queued requests can be read back in order.
 */
#include "session/Roster.h"

#include "SessionTestSupport.h"
#include "foundation/StanzaText.h"
#include "session/SessionHub.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Builds one roster item from the given attributes, plus a fixed set of escaped profile children
// and any extra children. The name goes into the attribute exactly as given, so callers must
// escape it themselves.
QString Friend(const QString &jid, const QString &name, const QString &timestamp,
    const QString &action = u"add"_s, const QString &extra = {})
{
    return u"<item name=\""_s + name + u"\" subscription=\"both\" jid=\""_s + jid
        + u"\" timestamp=\""_s + timestamp + u"\" actionTime=\"t\" action=\""_s + action
        + u"\"><nickName>nick &amp; co</nickName><city>Xi&apos;an</city><memo>a &lt;b&gt;</memo>"_s
        + u"<address>1 &amp; 2</address><age>30</age>"_s + extra + u"</item>"_s;
}

// Wraps the items in a roster reply that carries the same timestamp on both the iq and the query.
QString RosterReply(
    const QString &timestamp, const QString &items, const QString &type = u"result"_s)
{
    return u"<iq type=\""_s + type + u"\" id=\"9\" timestamp=\""_s + timestamp
        + u"\"><query xmlns=\"jabber:iq:roster\" timestamp=\""_s + timestamp + u"\">"_s + items
        + u"</query></iq>"_s;
}

class RosterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::EnsureCoreApp();
        test::UseTestService();
        roster.Pacer = &pacer;
    }

    // Returns the destJid of every queued request, in queue order.
    QStringList ProfileRequestsFor() const
    {
        QStringList jids;
        for (int i = 0; i < queue.Count(); ++i) {
            const QString text = queue.At(i).RequestText;
            jids << ChildTextIn(text, u"destJid");
        }
        return jids;
    }

    TPostDataList queue;
    TSessionHub hub { queue };
    TUserInfoPacer pacer { hub, 0 };
    TRosterList roster;
};

TEST_F(RosterTest, FullMergeReadsFriendsAndAsksForTheirProfiles)
{
    // The reply holds a JID without "@", a second bob with a newer timestamp, and a friend with an
    // empty name, to show which items are kept.
    roster.Merge(RosterReply(u"50"_s,
                     Friend(u"bob@pintaro.test"_s, u"Bob &amp; Co"_s, u"40"_s)
                         + Friend(u"nobody"_s, u"x"_s, u"90"_s)
                         + Friend(u"bob@pintaro.test"_s, u"Again"_s, u"91"_s)
                         + Friend(u"cy@pintaro.test"_s, u""_s, u"60"_s)),
        RosterMerge::Full);

    // Only the first bob and cy remain. "nobody" is dropped and the later duplicate bob is
    // ignored, so bob keeps the name "Bob & Co" and timestamp 40.
    ASSERT_EQ(roster.Count(), 2);
    const TRoster *bob = roster.At(0);
    EXPECT_EQ(bob->Jid, u"bob@pintaro.test");
    EXPECT_EQ(bob->Name, u"Bob & Co");
    EXPECT_EQ(bob->NickName, u"nick & co");
    EXPECT_EQ(bob->Subscription, u"both");
    EXPECT_EQ(bob->Timestamp, u"40");
    EXPECT_EQ(bob->ActionTime, u"t");
    EXPECT_EQ(bob->memo, u"a <b>");
    EXPECT_EQ(bob->address, u"1 & 2");
    // &amp;, &lt; and &gt; are decoded in the other fields, while the city text keeps &apos; as it
    // arrived.
    EXPECT_EQ(bob->city, u"Xi&apos;an"); // kept as received
    EXPECT_EQ(bob->age, u"30");
    // The timestamp becomes 60, the newest of the kept entries and higher than the reply's 50; the
    // 90 and 91 of the dropped items don't count.
    EXPECT_EQ(roster.Timestamp, u"60");

    // Profile requests pass through the pacer, so the test waits for both of them.
    testsupport::WaitFor([&] { return queue.Count() == 2; });
    EXPECT_EQ(ProfileRequestsFor(), (QStringList { u"bob@pintaro.test"_s, u"cy@pintaro.test"_s }));
    EXPECT_EQ(queue.At(0).Requester, &hub);
    // The profile request has an empty to address and carries the friend as destJid.
    EXPECT_EQ(queue.At(0).RequestText,
        u"<iq xmlns=\"jabber:client\" id=\"%s\" type=\"get\" to=\"\"><query "
        u"xmlns=\"jabber:iq:userInfo\"><item><destJid>bob@pintaro.test</destJid></item>"
        u"</query></iq>");
}

TEST_F(RosterTest, SyncMergeAppliesAddDelSet)
{
    // A cache merge fills the roster without asking for profiles.
    roster.Merge(
        RosterReply(u"10"_s, Friend(u"a@p"_s, u"A"_s, u"10"_s) + Friend(u"b@p"_s, u"B"_s, u"10"_s)),
        RosterMerge::Cache);
    ASSERT_EQ(queue.Count(), 0); // the cache asks for nothing

    // set replaces a's fields, del removes b, and add appends c. The unknown move action leaves d
    // out, and its 99 is not used.
    roster.Merge(RosterReply(u"30"_s,
                     Friend(u"a@p"_s, u"A2 &amp;"_s, u"25"_s, u"set"_s, u"<city></city>"_s)
                         + Friend(u"b@p"_s, u""_s, u"26"_s, u"del"_s)
                         + Friend(u"c@p"_s, u"C"_s, u"27"_s, u"add"_s)
                         + Friend(u"d@p"_s, u"D"_s, u"99"_s, u"move"_s)),
        RosterMerge::Sync);

    ASSERT_EQ(roster.Count(), 2);
    EXPECT_EQ(roster.At(0)->Name, u"A2 &");
    EXPECT_EQ(roster.At(0)->Timestamp, u"25");
    EXPECT_EQ(roster.At(0)->Action, u"set");
    // c now follows a, since b's entry is gone.
    EXPECT_EQ(roster.At(1)->Jid, u"c@p");
    // "del" raises to the reply's timestamp.
    EXPECT_EQ(roster.Timestamp, u"30");
    testsupport::WaitFor([&] { return queue.Count() == 2; });
    // Profiles are asked for the changed and the added friend, not for the deleted or the ignored
    // one.
    EXPECT_EQ(ProfileRequestsFor(), (QStringList { u"a@p"_s, u"c@p"_s }));
}

TEST_F(RosterTest, DeleteByJidRemovesTheLastEqualEntry)
{
    for (const char *name : { "first", "second" }) {
        auto entry = std::make_unique<TRoster>();
        entry->Jid = u"x@p"_s;
        entry->Name = QString::fromLatin1(name);
        roster.Add(std::move(entry));
    }
    // Both entries share the JID, and the later one, "second", is the one removed.
    roster.DeleteByJid(u"x@p"_s);
    ASSERT_EQ(roster.Count(), 1);
    EXPECT_EQ(roster.At(0)->Name, u"first");
}

TEST_F(RosterTest, ProfileReplyOverwritesProfileButNotTheEntry)
{
    roster.Merge(RosterReply(u"10"_s, Friend(u"a@p"_s, u"A"_s, u"10"_s)), RosterMerge::Cache);
    // The reply also names zz@p, which is not in the roster, so it is ignored rather than added.
    roster.MergeUserInfo(
        u"<iq type=\"result\"><query xmlns=\"jabber:iq:userInfo\"><item destJid=\"a@p\">"
        u"<nickName>N &amp; M</nickName><city></city><sex>1</sex><memo>m &amp; m</memo></item>"
        u"<item destJid=\"zz@p\"><nickName>ghost</nickName></item></query></iq>"_s);
    const TRoster *a = roster.At(0);
    EXPECT_EQ(a->NickName, u"N & M");
    EXPECT_EQ(a->city, u""); // an empty element clears the field
    EXPECT_EQ(a->sex, u"1");
    EXPECT_EQ(a->memo, u"m & m");
    // A profile reply replaces every profile field, so fields it lacks end up empty, while the
    // entry's name and timestamp stay as they were.
    EXPECT_EQ(a->age, u""); // missing elements too
    EXPECT_EQ(a->Name, u"A");
    EXPECT_EQ(a->Timestamp, u"10");
    EXPECT_EQ(roster.Count(), 1);
}

TEST_F(RosterTest, ProfilePushOverwritesOnlyNonEmptyFields)
{
    roster.Merge(RosterReply(u"10"_s, Friend(u"a@p"_s, u"A"_s, u"10"_s)), RosterMerge::Cache);
    // A profile push sets only the fields that have text. The empty nickName keeps "nick & co" and
    // age is untouched, while name, timestamp and city change.
    roster.MergeProfilePush(
        u"<presence from=\"a@p/home\" timestamp=\"20\"><x xmlns=\"jabber:x:manage\">"
        u"<item jid=\"a@p/home\"><name>New &amp; name</name><nickName></nickName>"
        u"<timestamp>20</timestamp><city>Beijing</city></item></x></presence>"_s);
    const TRoster *a = roster.At(0);
    EXPECT_EQ(a->Name, u"New & name");
    EXPECT_EQ(a->NickName, u"nick & co");
    EXPECT_EQ(a->Timestamp, u"20");
    EXPECT_EQ(a->city, u"Beijing");
    EXPECT_EQ(a->age, u"30");
}

TEST_F(RosterTest, RosterPushAddsAndRemoves)
{
    roster.Merge(RosterReply(u"50"_s, Friend(u"a@p"_s, u"A"_s, u"50"_s)), RosterMerge::Cache);
    const auto push = [](const QString &timestamp, const QString &item) {
        return u"<iq type=\"set\" timestamp=\""_s + timestamp
            + u"\"><query xmlns=\"jabber:iq:roster\">"_s + item + u"</query></iq>"_s;
    };

    // Removing a JID that is not in the roster returns false and leaves the timestamp at 50.
    EXPECT_FALSE(roster.ApplyRosterPush(
        push(u"60"_s, u"<item jid=\"zz@p\" subscription=\"remove\"></item>"_s)));
    EXPECT_EQ(roster.Timestamp, u"50");

    // The added friend is appended with its name decoded, and its profile is requested.
    EXPECT_TRUE(roster.ApplyRosterPush(push(u"70"_s,
        u"<item jid=\"n@p\" name=\"N &amp; N\" subscription=\"none\" action=\"add\">"
        u"<nickName>nn</nickName></item>"_s)));
    ASSERT_EQ(roster.Count(), 2);
    EXPECT_EQ(roster.At(1)->Name, u"N & N");
    EXPECT_EQ(roster.At(1)->NickName, u"nn");
    testsupport::WaitFor([&] { return queue.Count() == 1; });
    EXPECT_EQ(ProfileRequestsFor(), QStringList { u"n@p"_s });

    // A removal sets the push's timestamp even when it is older.
    EXPECT_TRUE(roster.ApplyRosterPush(
        push(u"40"_s, u"<item jid=\"a@p\" subscription=\"remove\"></item>"_s)));
    EXPECT_EQ(roster.Count(), 1);
    EXPECT_EQ(roster.Timestamp, u"40");
}

TEST_F(RosterTest, DisplayNames)
{
    // bare@p has an empty name and no nick name.
    roster.Merge(
        RosterReply(u"1"_s,
            Friend(u"named@p"_s, u"Named"_s, u"1"_s) + u"<item jid=\"bare@p\" name=\"\"></item>"_s),
        RosterMerge::Cache);
    const struct
    {
        QString jid;
        QString shown;
    } cases[] = {
        { u"named@p"_s, u"Named"_s }, { u"bare@p"_s, u"bare"_s }, // no name, no nick name
        { u"stranger@p"_s, u"stranger"_s }, // not in the roster
        { u"nodomain"_s, QString() }, // no "@", not in the roster
    };
    // The shown name is the entry's name, else its nick name, else the part of the JID before "@".
    // A JID with no "@" and no entry gives an empty string.
    for (const auto &c : cases)
        EXPECT_EQ(roster.DisplayName(c.jid), c.shown) << c.jid.toStdString();
    roster.At(0)->Name.clear();
    EXPECT_EQ(roster.DisplayName(u"named@p"_s), u"nick & co");
}

TEST_F(RosterTest, CacheRoundTripKeepsEveryField)
{
    QTemporaryDir dir;
    auto entry = std::make_unique<TRoster>();
    entry->Jid = u"a@p"_s;
    // The name holds a percent sign, angle brackets, an ampersand and quotes, all of which must
    // survive the file.
    entry->Name = u"100% <A> & \"B\""_s;
    entry->NickName = u"n%25"_s;
    entry->Subscription = u"both"_s;
    entry->Timestamp = u"12"_s;
    int n = 0;
    // Each profile field, reached through its member pointer, gets its own value: v0, v1 and so
    // on. A field saved or loaded in the wrong place would then show up in the check below.
    for (const auto &field : TRoster::ProfileFields())
        (*entry).*field.Member = u"v"_s + QString::number(n++);
    entry->memo = u"memo & 5%"_s;
    roster.Add(std::move(entry));
    roster.SetTimestamp(u"12"_s);
    ASSERT_TRUE(roster.SaveToFile(dir.filePath(u"roster.dat"_s)));

    TRosterList loaded;
    loaded.Pacer = &pacer;
    // The loaded list uses the pacer, but loading queues no profile requests.
    ASSERT_TRUE(loaded.LoadFromFile(dir.filePath(u"roster.dat"_s)));
    ASSERT_EQ(loaded.Count(), 1);
    const TRoster &a = *roster.At(0);
    const TRoster &b = *loaded.At(0);
    EXPECT_EQ(b.Name, a.Name);
    EXPECT_EQ(b.NickName, a.NickName);
    EXPECT_EQ(b.Timestamp, a.Timestamp);
    for (const auto &field : TRoster::ProfileFields())
        EXPECT_EQ(b.*field.Member, a.*field.Member)
            << QString::fromUtf16(field.Element).toStdString();
    EXPECT_EQ(loaded.Timestamp, u"12");
    EXPECT_EQ(queue.Count(), 0);
    // ProfileFields lists 39 fields, and each of them was compared above.
    EXPECT_EQ(TRoster::ProfileFields().size(), 39u);
}

TEST(UserInfoPacerTest, SendsOneRequestPerInterval)
{
    testsupport::EnsureCoreApp();
    TPostDataList queue;
    TSessionHub hub { queue };
    // With an interval of 30, three requests need at least two intervals, so the check allows 55
    // ms, which is 5 ms of slack.
    TUserInfoPacer pacer(hub, 30);
    QElapsedTimer clock;
    clock.start();
    for (const char *jid : { "a@p", "b@p", "c@p" })
        pacer.Request(QString::fromLatin1(jid));
    EXPECT_EQ(queue.Count(), 1); // the first goes out at once
    ASSERT_TRUE(testsupport::WaitFor([&] { return queue.Count() == 3; }));
    EXPECT_GE(clock.elapsed(), 2 * 30 - 5);
    EXPECT_EQ(pacer.Pending(), 0);
    EXPECT_EQ(ChildTextIn(queue.At(2).RequestText, u"destJid"), u"c@p");

    pacer.Request(u"d@p"_s);
    pacer.Request(u"e@p"_s);
    // Clear drops the requests not yet sent. d@p may already have gone out, so at most four
    // requests are queued after the wait.
    pacer.Clear();
    QThread::msleep(80);
    QCoreApplication::processEvents();
    EXPECT_LE(queue.Count(), 4);
}

// ---------------------------------------------------------------------------
// Roster groups

QString GroupItem(const QString &group, const QString &jid, const QString &action = u"add"_s)
{
    // Builds one roster-group item that files a JID under a group with the given action.
    return u"<item action=\""_s + action + u"\"><group>"_s + group + u"</group><jid>"_s + jid
        + u"</jid></item>"_s;
}

// The iq and query timestamps are passed separately, so the tests can see which one the list
// keeps.
QString GroupReply(const QString &iqTimestamp, const QString &queryTimestamp, const QString &items)
{
    return u"<iq type=\"result\" timestamp=\""_s + iqTimestamp
        + u"\"><query xmlns=\"jabber:iq:rosterGroup\" timestamp=\""_s + queryTimestamp + u"\">"_s
        + items + u"</query></iq>"_s;
}

// Renders each group as "name: members", in list order.
QStringList Layout(const TRosterGroupList &groups)
{
    QStringList rows;
    for (int i = 0; i < groups.Count(); ++i)
        rows << groups.At(i)->Name + u": "_s + groups.At(i)->Members.join(u',');
    return rows;
}

TEST(RosterGroupTest, FullMergeFilesMembersOnce)
{
    TRosterGroupList groups;
    // The reply repeats a@p in one group, puts b@p in a group named by a single space, and adds a
    // JID without "@".
    groups.Merge(
        GroupReply(u"5"_s, u"7"_s,
            GroupItem(u"Friends &amp; family"_s, u"a@p"_s)
                + GroupItem(u"Friends &amp; family"_s, u"a@p"_s) + GroupItem(u" "_s, u"b@p"_s)
                + GroupItem(u"Work"_s, u"nobody"_s) + GroupItem(u"Work"_s, u"c@p"_s)),
        false);
    // a@p is filed once, the blank-named group's member goes into 未分类 at the front, and "nobody"
    // is dropped.
    EXPECT_EQ(Layout(groups),
        (QStringList { u"未分类: b@p"_s, u"Friends & family: a@p"_s, u"Work: c@p"_s }));
    // The timestamp is the query's 7, although the iq says 5. In the second merge, the iq's 8 wins
    // over the query's 1.
    EXPECT_EQ(groups.Timestamp, u"7");

    // A second full merge (cache, then server) keeps one unclassified group.
    groups.Merge(GroupReply(u"8"_s, u"1"_s, GroupItem(u"Work"_s, u"d@p"_s)), false);
    // The second full merge adds d@p to Work and creates no second 未分类 group.
    EXPECT_EQ(Layout(groups),
        (QStringList { u"未分类: b@p"_s, u"Friends & family: a@p"_s, u"Work: c@p,d@p"_s }));
    EXPECT_EQ(groups.Timestamp, u"8");
}

TEST(RosterGroupTest, SyncDelRemovesEmptiedGroups)
{
    TRosterGroupList groups;
    groups.Merge(GroupReply(u"1"_s, u"1"_s,
                     GroupItem(u"Work"_s, u"a@p"_s) + GroupItem(u"Work"_s, u"b@p"_s)
                         + GroupItem(u""_s, u"c@p"_s)),
        false);
    // The sync deletes a@p from Work and c@p from 未分类, adds a@p to New, and sends set for zz@p,
    // which adds nothing.
    groups.Merge(
        GroupReply(u"9"_s, u"0"_s,
            GroupItem(u"Work"_s, u"a@p"_s, u"del"_s) + GroupItem(u"未分类"_s, u"c@p"_s, u"del"_s)
                + GroupItem(u"New"_s, u"a@p"_s, u"add"_s)
                + GroupItem(u"Work"_s, u"zz@p"_s, u"set"_s)),
        true);
    // 未分类 is removed once its only member is deleted, while Work keeps b@p.
    EXPECT_EQ(Layout(groups), (QStringList { u"Work: b@p"_s, u"New: a@p"_s }));
    EXPECT_EQ(groups.Timestamp, u"9");
}

TEST(RosterGroupTest, UngroupedFriendsGoToUnclassified)
{
    TRosterGroupList groups(5);
    groups.Merge(GroupReply(u"1"_s, u"1"_s, GroupItem(u"Work"_s, u"a@p"_s)), false);
    // Once the group named Uncategorized is deleted, FileUngrouped recreates it at the end for the
    // roster friends who are in no group.
    groups.DeleteGroup(u"Uncategorized"_s);
    TRosterList roster;
    for (const char *jid : { "a@p", "b@p" }) {
        auto entry = std::make_unique<TRoster>();
        entry->Jid = QString::fromLatin1(jid);
        roster.Add(std::move(entry));
    }
    groups.FileUngrouped(roster);
    // a@p is already in Work, so only b@p lands in Uncategorized.
    EXPECT_EQ(Layout(groups), (QStringList { u"Work: a@p"_s, u"Uncategorized: b@p"_s }));
}

TEST(RosterGroupTest, CacheWritesOneItemPerMemberAndReadsBack)
{
    QTemporaryDir dir;
    TRosterGroupList groups;
    // Index 0 is the 未分类 group, so At(1) below is the first named group. Renaming it to "50% & co"
    // gives the file a raw percent sign and ampersand to write.
    groups.Merge(GroupReply(u"4"_s, u"4"_s,
                     GroupItem(u"50%25 &amp; co"_s, u"a@p"_s) + GroupItem(u"W"_s, u"b@p"_s)),
        false);
    // A group with no members is added to show that it is not written.
    groups.Add(std::make_unique<TRosterGroup>())->Name = u"Lonely"_s;
    groups.At(1)->Name = u"50% & co"_s;
    ASSERT_TRUE(groups.SaveToFile(dir.filePath(u"rosterGroup.dat"_s)));

    TRosterGroupList loaded;
    ASSERT_TRUE(loaded.LoadFromFile(dir.filePath(u"rosterGroup.dat"_s)));
    // The loaded list starts with an empty 未分类 group. Lonely is absent because the file holds one
    // item per member.
    EXPECT_EQ(Layout(loaded), (QStringList { u"未分类: "_s, u"50% & co: a@p"_s, u"W: b@p"_s }));
    EXPECT_FALSE(loaded.CachedText.contains(u"Lonely"));
    // The cached text writes "50% & co" as "50%25 &amp; co" and carries 4 on both the iq and the
    // query.
    EXPECT_TRUE(loaded.CachedText.startsWith(
        u"<iq xmlns=\"jabber:client\" timestamp=\"4\" type=\"result\"><query "
        u"xmlns=\"jabber:iq:rosterGroup\" timestamp=\"4\"><item actionTime=\"\" action=\"add\">"
        u"<group>50%25 &amp; co</group><jid>a@p</jid></item>"_s));
    EXPECT_EQ(loaded.Timestamp, u"4");
}

TEST(RosterStanzaTest, RequestsAreWrittenExactly)
{
    test::UseTestService();
    TPostDataList queue;
    TSessionHub hub { queue };
    TRosterList roster;
    TRosterGroupList groups;
    roster.SetTimestamp(u"11"_s);
    groups.SetTimestamp(u"12"_s);
    // The roster request goes to the test service domain, while the group requests use an empty
    // to. Sync requests carry the sender and the list's timestamp.
    EXPECT_EQ(roster.SendGetAll(hub),
        u"<iq xmlns=\"jabber:client\" id=\"%s\" type=\"get\" to=\"pintaro.test\">"
        u"<query xmlns=\"jabber:iq:roster\"></query></iq>");
    EXPECT_EQ(roster.SendSync(hub, u"me@pintaro.test/r"_s),
        u"<iq xmlns=\"jabber:client\" type=\"sync\" id=\"%s\" to=\"pintaro.test\" "
        u"from=\"me@pintaro.test/r\" timestamp=\"11\"><query xmlns=\"jabber:iq:roster\">"
        u"</query></iq>");
    EXPECT_EQ(groups.SendGetAll(hub),
        u"<iq xmlns=\"jabber:client\" type=\"get\" id=\"%s\" to=\"\">"
        u"<query xmlns=\"jabber:iq:rosterGroup\"></query></iq>");
    EXPECT_EQ(groups.SendSync(hub, u"me@pintaro.test/r"_s),
        u"<iq xmlns=\"jabber:client\" type=\"sync\" id=\"%s\" to=\"\" "
        u"from=\"me@pintaro.test/r\" timestamp=\"12\"><query "
        u"xmlns=\"jabber:iq:rosterGroup\"></query></iq>");
    // Each Send call returns its text and also queues it, so four requests are waiting.
    EXPECT_EQ(queue.Count(), 4);
}

} // namespace
