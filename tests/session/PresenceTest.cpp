/*
 * Tests HandlePresence, which reads one presence stanza and, through PresenceContext, updates the
 * roster's online list, the roster and its timestamp, the roster groups, or the brief and www
 * group lists. The fixture builds a roster of bob@p and the account's own me@p at timestamp 50,
 * and sets both group lists to 100. Profile requests go through a zero-interval pacer into the
 * hub's queue. A list sync runs the context's callback, which sends from me@p/r, so every outgoing
 * request can be read back from that queue.
 */
#include "session/Presence.h"

#include "SessionTestSupport.h"
#include "foundation/StanzaText.h"
#include "session/Group.h"
#include "session/Roster.h"
#include "session/SessionHub.h"

#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

class PresenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::EnsureCoreApp();
        test::UseTestService();
        // The pacer must be set before any presence can ask for a profile.
        roster.Pacer = &pacer;
        roster.SetTimestamp(u"50"_s);
        for (const char *jid : { "bob@p", "me@p" }) {
            auto entry = std::make_unique<TRoster>();
            entry->Jid = QString::fromLatin1(jid);
            roster.Add(std::move(entry));
        }
        brief.SetTimestamp(u"100"_s);
        www.SetTimestamp(u"100"_s);
    }

    void Handle(const QString &presence) { HandlePresence(presence, context); }

    TPostDataList queue;
    TSessionHub hub { queue };
    TUserInfoPacer pacer { hub, 0 };
    TRosterList roster;
    TRosterGroupList rosterGroups;
    TGroupList brief { GroupKindBrief };
    TGroupList www { GroupKindWww };
    // The last value, me@p, is the account's own JID; presences from it never ask for a profile.
    PresenceContext context { roster, rosterGroups, brief, www,
        [this](TGroupList &list) { list.SendSync(hub, u"me@p/r"_s); }, u"me@p"_s };
};

TEST_F(PresenceTest, OnlineResourcesAreCountedAndRemovedOneByOne)
{
    // Each available presence adds its resource again, so the same resource sent twice is counted
    // twice.
    Handle(u"<presence from=\"bob@p/home\"><status>here</status></presence>"_s);
    Handle(u"<presence from=\"bob@p/home\"><status>here</status></presence>"_s);
    Handle(u"<presence from=\"bob@p/work\"><status>busy</status></presence>"_s);
    ASSERT_TRUE(roster.OnLine.IsOnline(u"bob@p"_s));
    EXPECT_EQ(roster.OnLine.FindOnline(u"bob@p"_s)->Resources,
        (QStringList { u"home"_s, u"home"_s, u"work"_s }));

    // Each unavailable presence removes one matching resource. Bob stays online until the last
    // home entry is gone.
    Handle(u"<presence from=\"bob@p/home\" type=\"unavailable\"/>"_s);
    Handle(u"<presence from=\"bob@p/work\" type=\"unavailable\"/>"_s);
    EXPECT_TRUE(roster.OnLine.IsOnline(u"bob@p"_s));
    Handle(u"<presence from=\"bob@p/home\" type=\"unavailable\"/>"_s);
    EXPECT_FALSE(roster.OnLine.IsOnline(u"bob@p"_s));
    // Presences without a timestamp ask for no profile.
    EXPECT_EQ(queue.Count(), 0);
}

TEST_F(PresenceTest, EmptyStatusDoesNotMarkOnlineButNewerTimestampAsksForProfile)
{
    // The empty status leaves bob offline. But 60 is newer than the roster's 50, so the roster
    // timestamp moves to 60 and one profile request for bob is queued.
    Handle(u"<presence from=\"bob@p/home\" timestamp=\"60\"><status></status></presence>"_s);
    EXPECT_FALSE(roster.OnLine.IsOnline(u"bob@p"_s));
    EXPECT_EQ(roster.Timestamp, u"60");
    ASSERT_EQ(queue.Count(), 1);
    EXPECT_EQ(ChildTextIn(queue.At(0).RequestText, u"destJid"), u"bob@p");
    EXPECT_EQ(queue.At(0).Requester, &hub);

    // Not newer: nothing is asked.
    Handle(u"<presence from=\"bob@p/home\" timestamp=\"59\"><status>x</status></presence>"_s);
    // Own JID, or a JID not in the roster: the timestamp moves, nothing is asked.
    Handle(u"<presence from=\"me@p/r\" timestamp=\"70\"><status>x</status></presence>"_s);
    // After this the roster timestamp is 80, and neither me@p nor zed@p gets a request.
    Handle(u"<presence from=\"zed@p/r\" timestamp=\"80\"><status>x</status></presence>"_s);
    EXPECT_EQ(roster.Timestamp, u"80");
    // Lets the pacer send anything it still holds before the queue is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(queue.Count(), 1);
}

TEST_F(PresenceTest, DelayedUnavailableIsAStatusPresence)
{
    Handle(u"<presence from=\"bob@p/home\"><status>on</status></presence>"_s);
    // An unavailable presence that carries a delay element is handled like an available one: it
    // adds home again instead of removing it.
    Handle(u"<presence from=\"bob@p/home\" type=\"unavailable\"><status>away</status>"
           u"<x xmlns=\"jabber:x:delay\"/></presence>"_s);
    EXPECT_EQ(
        roster.OnLine.FindOnline(u"bob@p"_s)->Resources, (QStringList { u"home"_s, u"home"_s }));
}

TEST_F(PresenceTest, RosterGroupNoticeMergesAsSync)
{
    // A rosterGroup element inside a presence is merged as a sync, so an add creates the group
    // when it doesn't exist.
    Handle(u"<presence from=\"p\"><x xmlns=\"jabber:x:rosterGroup\"><item action=\"add\">"
           u"<group>Work</group><jid>bob@p</jid></item></x></presence>"_s);
    ASSERT_NE(rosterGroups.FindGroup(u"Work"_s), nullptr);
    EXPECT_TRUE(rosterGroups.FindGroup(u"Work"_s)->HasMember(u"bob@p"_s));
}

TEST_F(PresenceTest, ProfileNoticeAppliesOnlyWhenNewerThanTheRoster)
{
    const auto notice = [](const char *timestamp, const char *city) {
        return u"<presence from=\"bob@p\" timestamp=\""_s + QString::fromLatin1(timestamp)
            + u"\"><x xmlns=\"jabber:x:manage\"><item jid=\"bob@p/x\"><city>"_s
            + QString::fromLatin1(city) + u"</city></item></x></presence>"_s;
    };
    // 40 is older than the roster's 50, so the city stays empty. 55 is newer, so it is applied and
    // becomes the roster timestamp.
    Handle(notice("40", "Old"));
    EXPECT_EQ(roster.At(0)->city, u"");
    Handle(notice("55", "New"));
    EXPECT_EQ(roster.At(0)->city, u"New");
    EXPECT_EQ(roster.Timestamp, u"55");
}

TEST_F(PresenceTest, ListTimestampNoticesSyncOnlyBriefAndWwwWhenNewer)
{
    const auto notice = [](const char *column, const char *timestamp) {
        return u"<presence from=\"p\"><x xmlns=\"jabber:x:timestamp\"><column>"_s
            + QString::fromLatin1(column) + u"</column><timestamp>"_s
            + QString::fromLatin1(timestamp) + u"</timestamp></x></presence>"_s;
    };
    // Brief "099" is not taken as newer than 100, and the news column gets no sync, so exactly one
    // brief and one www sync request are expected.
    Handle(notice("iq-briefUserGroup", "099"));
    Handle(notice("iq-briefUserGroup", "101"));
    Handle(notice("iq-wwwUserGroup", "2"));
    Handle(notice("iq-newsGroup", "999"));
    const QStringList sent = test::QueuedRequests(queue);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].contains(u"jabber:iq:briefUserGroup"));
    // The sync carries the sender given by the context's callback.
    EXPECT_TRUE(sent[0].contains(u"type=\"sync\""));
    EXPECT_TRUE(sent[0].contains(u"from=\"me@p/r\""));
    EXPECT_TRUE(sent[1].contains(u"jabber:iq:wwwUserGroup"));
}

} // namespace
