// Reminders: announced at their alarm time by the service's clock (moved
// through the admin interface), once, across restarts, by chat and SMS.
#include "ContentPeer.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using devtest::Node;
using devtest::StreamClient;

namespace {

using Reminders = devtest::ContentService;

// The alarm is in seconds since the epoch, as inAnHour() provides. The tests use alarmType "1" for
// chat only, ",2" for SMS only and "1,2" for both. content is inserted unescaped, so callers pass
// "&amp;" for "&". eventId 0 asks the service to assign an id, which the reply returns.
QString eventAdd(const QString &content, qint64 alarm, const QString &alarmType)
{
    return u"<iq xmlns=\"jabber:client\" type=\"add\" id=\"%ID%\" to=\"event.localhost\">"
           "<query xmlns=\"jabber:iq:event\"><item><eventId>0</eventId><private>1</private>"
           "<subject></subject><groupId></groupId><prioity></prioity>"
           "<expireTime>4000000000</expireTime><content>%1</content><isCompleted></isCompleted>"
           "<isExpired></isExpired><alarmCount></alarmCount><alarmTime>%2</alarmTime>"
           "<alarmType>%3</alarmType><imageId></imageId></item></query></iq>"_s.arg(
               content, QString::number(alarm), alarmType);
}

// Marks one event completed. The tests expect an error for an unknown id and for another user's
// event.
QString complete(const QString &id)
{
    return u"<iq xmlns=\"jabber:client\" type=\"set\" id=\"%ID%\" to=\"event.localhost\">"
           "<query xmlns=\"jabber:iq:event\"><item><eventId>%1</eventId>"
           "<isCompleted>1</isCompleted></item></query></iq>"_s.arg(id);
}

// The first find() checks that an x child exists before its attribute is read, so a message
// without x is not an announcement and causes no null dereference.
bool isAnnouncement(const Node &n)
{
    return n.name == u"message"_s && n.find(u"x"_s)
        && n.find(u"x"_s)->attr(u"xmlns"_s) == u"jabber:x:eventNotify"_s;
}

// An alarm an hour from now: only a moved clock makes it due.
qint64 inAnHour()
{
    // Every test advances the service clock by at least 3700 seconds, which is 100 seconds past
    // this alarm, so real time never makes it due during a run.
    return QDateTime::currentSecsSinceEpoch() + 3600;
}

TEST_F(Reminders, AnnouncedAtTheAlarmTimeOnceAndNeverWhenCompleted)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    // The escaped "&amp;" arrives as a plain "&" in the announcement body checked below.
    const Node added = alice->request(eventAdd(u"call mum &amp; dad"_s, inAnHour(), u"1"_s));
    ASSERT_EQ(added.attr(u"type"_s), u"result"_s);
    EXPECT_FALSE(added.attr(u"timestamp"_s).isEmpty());
    const QString id = added.childText(u"eventId"_s);
    const QString done
        = alice->request(eventAdd(u"already done"_s, inAnHour(), u"1"_s)).childText(u"eventId"_s);
    ASSERT_EQ(alice->request(complete(done)).attr(u"type"_s), u"result"_s);
    // An id that was never issued is refused rather than ignored.
    EXPECT_EQ(alice->request(complete(u"999999"_s)).attr(u"type"_s), u"error"_s);
    // Before the clock moves, a 300 ms wait must see nothing: neither alarm is due yet.
    EXPECT_FALSE(alice->waitFor(isAnnouncement, 300).has_value());

    // Only the uncompleted reminder may be announced after this 3700-second advance. The completed
    // one shares the same alarm time and must stay silent.
    ASSERT_EQ(admin(u"clock?advance=3700"_s).status, 200);
    const auto announced = alice->waitFor(isAnnouncement);
    ASSERT_TRUE(announced.has_value());
    EXPECT_EQ(announced->childText(u"body"_s), u"call mum & dad"_s);
    EXPECT_EQ(announced->childText(u"eventId"_s), id);
    EXPECT_EQ(announced->attr(u"from"_s), u"event.localhost"_s);
    // The 1500 ms wait is longer than the earlier one so that a repeated scheduler pass would have
    // time to announce again.
    EXPECT_FALSE(
        alice->waitFor(isAnnouncement, 1500).has_value()); // not twice, not the completed one

    // Bob's reminders are his own: alice cannot complete them.
    auto bob = session(u"bob"_s, u"hunter2"_s);
    const QString bobs
        = bob->request(eventAdd(u"bob's"_s, inAnHour(), u"1"_s)).childText(u"eventId"_s);
    // Completion is checked against the owner, so alice gets an error for bob's id even though it
    // exists.
    EXPECT_EQ(alice->request(complete(bobs)).attr(u"type"_s), u"error"_s);
}

TEST_F(Reminders, AnOwnerAwayHearsAtHisNextSignInAndARestartRepeatsNothing)
{
    {
        auto alice = session(u"alice"_s, u"secret"_s);
        ASSERT_EQ(alice->request(eventAdd(u"while away"_s, inAnHour(), u"1"_s)).attr(u"type"_s),
            u"result"_s);
        ASSERT_EQ(alice->request(eventAdd(u"after the restart"_s, inAnHour() + 7200, u"1"_s))
                      .attr(u"type"_s),
            u"result"_s);
        // alice signs out before the clock moves, so her first alarm falls due while she has no
        // session.
        leave(alice);
    }
    // The alarm falls due with nobody signed in. The restart then checks that the pending
    // announcement survives in stored data.
    ASSERT_EQ(admin(u"clock?advance=3700"_s).status, 200);
    server.stop();
    ASSERT_TRUE(server.start(accounts()));
    {
        auto alice = session(u"alice"_s, u"secret"_s);
        const auto kept = alice->waitFor(isAnnouncement);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->childText(u"body"_s), u"while away"_s);
        // Only the overdue reminder arrives at sign-in; the one two hours later is not yet due.
        EXPECT_FALSE(alice->waitFor(isAnnouncement, 300).has_value());
        // The clock starts afresh with the process; the second alarm still waits.
        ASSERT_EQ(admin(u"clock?advance=11000"_s).status, 200);
        const auto later = alice->waitFor(isAnnouncement);
        ASSERT_TRUE(later.has_value());
        EXPECT_EQ(later->childText(u"body"_s), u"after the restart"_s);
        leave(alice); // the service sees what reached the client before the stream ends
    }
    server.stop();
    ASSERT_TRUE(server.start(accounts()));
    // Both reminders were delivered before this restart, so even a 20000-second advance must
    // announce neither again.
    ASSERT_EQ(admin(u"clock?advance=20000"_s).status, 200);
    auto alice = session(u"alice"_s, u"secret"_s);
    EXPECT_FALSE(alice->waitFor(isAnnouncement, 1500).has_value());
}

TEST_F(Reminders, TheSmsChannelGoesToTheOutboxOfABoundNumber)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    // Registers 15900001111 for alice with code QRST. The admin sms-in call below plays the phone
    // sending that code back, which binds the number.
    ASSERT_EQ(alice
                  ->request(u"<iq type=\"add\" id=\"%ID%\"><query xmlns=\"jabber:iq:smsRegister\">"
                            "<item><serviceId>0</serviceId><destJid>alice@localhost</destJid>"
                            "<mobile>15900001111</mobile><code>QRST</code></item></query></iq>"_s)
                  .attr(u"type"_s),
        u"result"_s);
    ASSERT_EQ(admin(u"sms-in?number=15900001111&code=QRST"_s).status, 200);
    // The channel list ",2" has no chat entry, so this reminder may only reach the SMS outbox.
    ASSERT_EQ(alice->request(eventAdd(u"by SMS only"_s, inAnHour(), u",2"_s)).attr(u"type"_s),
        u"result"_s);
    ASSERT_EQ(
        alice->request(eventAdd(u"both"_s, inAnHour(), u"1,2"_s)).attr(u"type"_s), u"result"_s);
    ASSERT_EQ(admin(u"clock?advance=3700"_s).status, 200);

    const auto chat = alice->waitFor(isAnnouncement);
    ASSERT_TRUE(chat.has_value());
    EXPECT_EQ(chat->childText(u"body"_s), u"both"_s);
    EXPECT_FALSE(alice->waitFor(isAnnouncement, 300).has_value()); // the SMS-only one by SMS only
    const QByteArray outbox = admin(u"sms-outbox"_s).body;
    // There is one outbox line per reminder with the SMS channel: "by SMS only" and "both". The
    // fields are tab-separated, starting with the number and the account name.
    EXPECT_EQ(outbox.count('\n'), 2) << outbox.constData();
    EXPECT_TRUE(outbox.contains("15900001111\talice\t")) << outbox.constData();
    EXPECT_TRUE(outbox.contains("by SMS only"));
    EXPECT_TRUE(outbox.contains("both"));
}

TEST_F(Reminders, BadRemindersAreRefused)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    // Every case uses alarm 0, and only the named field is faulty. Content of two spaces counts as
    // empty, and 2001 characters is one over the limit.
    const struct
    {
        const char *what;
        QString stanza;
    } cases[] = {
        { "empty content", eventAdd(u"  "_s, 0, u"1"_s) },
        { "alarm not a number",
            eventAdd(u"x"_s, 0, u"1"_s).replace(u"<alarmTime>0<"_s, u"<alarmTime>soon<"_s) },
        { "channel not a digit", eventAdd(u"x"_s, 0, u"chat"_s) },
        { "content over 2000 characters", eventAdd(QString(2001, u'x'), 0, u"1"_s) },
    };
    // Each stanza must get an iq error. Because the loop uses one session, a refusal evidently
    // does not end the stream.
    for (const auto &c : cases)
        EXPECT_EQ(alice->request(c.stanza).attr(u"type"_s), u"error"_s) << c.what;
}

} // namespace
