// Every request of the collecting core, as whole texts: element and
// attribute order, explicit end tags, and the elements left out when empty.

#include "CollectTestSupport.h"
#include "LocalZone.h"
#include "collect/BriefReview.h"
#include "collect/MSGBind.h"
#include "collect/NewsComment.h"
#include "collect/Note.h"
#include "collect/Pending.h"
#include "collect/Url.h"

#include <functional>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Compares every request builder of the collecting core with its complete expected stanza text,
// then checks that each Send method files exactly its builder's text and passes the reply on. The
// fixture calls UseCollectService before each test and keeps the Shanghai zone for the fixture's
// whole life, so the reminder seconds come out as written. Item and WithDesc build TUrl values
// with a pre-escaped name and an address without a scheme. Cases holds a name, a builder lambda
// and the expected text for each request, with the id attribute left as the literal "%s" that the
// built text carries.
class CollectStanzas : public ::testing::Test
{
protected:
    void SetUp() override { test::UseCollectService(); }
    // The reminder page's days and hours are local: in China they are the
    // service's own seconds.
    testsupport::LocalZone china { "Asia/Shanghai" };
};

// Reset runs after Kind and IsSingle are set, and the expected texts still differ by kind and by
// single or batch, so Reset keeps both; it clears only the fields set afterwards. In the built
// name the existing entity stays, and angle brackets become square brackets.
TUrl Item(quint8 kind, bool single)
{
    TUrl u;
    u.Kind = kind;
    u.IsSingle = single;
    u.Reset();
    u.GroupId = u"12"_s;
    u.Name = u"Page &amp; <more>"_s;
    u.SetUrl(u"example.com/a?b=1&amp;c=2"_s);
    return u;
}

// The www stanzas never write the group name that this adds, while the brief and news stanzas
// write the source jid when it is set.
TUrl WithDesc(TUrl u)
{
    u.Desc = u"two words"_s;
    u.GroupName = u"Reading"_s;
    u.SrcJid = u"bob@pintaro.test"_s;
    return u;
}

// A reminder with no due date gets a fixed expireTime and, after SetNoDueDate, an empty alarmTime.
TPending Reminder()
{
    TPending r;
    r.Content = u"Call Li & Wang"_s;
    r.SetNoDueDate();
    return r;
}

// Every expected text except the nickname query starts with this prefix, followed by the iq type.
const QString Iq = u"<iq xmlns=\"jabber:client\" type=\""_s;

struct Case
{
    const char *name;
    std::function<QString()> build;
    QString expected;
};

const std::vector<Case> &Cases()
{
    // The rows show the defaults the builders write. Ids are 0, and the source jid is 0 when
    // empty. A brief always writes its groupName element, even when it is empty. Description
    // elements appear only when Desc is set. Single or batch picks the namespace for brief and
    // www, but not for news.
    static const std::vector<Case> cases = {
        { "brief add, single, no description, empty group name",
            [] { return Item(ItemBrief, true).AddStanza(); },
            Iq
                + u"add\" id=\"%s\" to=\"brief.t\"><query xmlns=\"jabber:iq:briefUser\"><item>"
                  "<briefId>0</briefId><srcJid>0</srcJid><groupId>12</groupId><groupName></"
                  "groupName>"
                  "<private>0</private><briefName>Page &amp; [more]</briefName>"
                  "<briefURL>http://example.com/a?b=1&amp;c=2</briefURL></item></query></iq>"_s },
        { "brief add, batch, with description",
            [] { return WithDesc(Item(ItemBrief, false)).AddStanza(); },
            Iq
                + u"add\" id=\"%s\" to=\"brief.t\"><query xmlns=\"jabber:iq:briefUserBatch\"><item>"
                  "<briefId>0</briefId><srcJid>bob@pintaro.test</srcJid><groupId>12</groupId>"
                  "<groupName>Reading</groupName><private>0</private>"
                  "<briefName>Page &amp; [more]</briefName><briefDesc>two words</briefDesc>"
                  "<briefURL>http://example.com/a?b=1&amp;c=2</briefURL></item></query></iq>"_s },
        { "www add, single, with description, no group name",
            [] { return WithDesc(Item(ItemWww, true)).AddStanza(); },
            Iq
                + u"add\" id=\"%s\" to=\"www.t\"><query xmlns=\"jabber:iq:wwwUser\"><item>"
                  "<wwwId>0</wwwId><srcJid>bob@pintaro.test</srcJid><groupId>12</groupId>"
                  "<private>0</private><wwwName>Page &amp; [more]</wwwName>"
                  "<wwwDesc>two words</wwwDesc><wwwURL>http://example.com/a?b=1&amp;c=2</wwwURL>"
                  "</item></query></iq>"_s },
        { "www add, batch, no description", [] { return Item(ItemWww, false).AddStanza(); },
            Iq
                + u"add\" id=\"%s\" to=\"www.t\"><query xmlns=\"jabber:iq:wwwUserBatch\"><item>"
                  "<wwwId>0</wwwId><srcJid>0</srcJid><groupId>12</groupId><private>0</private>"
                  "<wwwName>Page &amp; [more]</wwwName>"
                  "<wwwURL>http://example.com/a?b=1&amp;c=2</wwwURL></item></query></iq>"_s },
        { "news add: one namespace whatever IsSingle says",
            [] { return Item(ItemNews, false).AddStanza(); },
            Iq
                + u"add\" id=\"%s\" to=\"news.t\"><query xmlns=\"jabber:iq:newsUser\"><item>"
                  "<newsId>0</newsId><groupId>12</groupId><status>0</status><srcJid>0</srcJid>"
                  "<newsName>Page &amp; [more]</newsName>"
                  "<newsURL>http://example.com/a?b=1&amp;c=2</newsURL></item></query></iq>"_s },
        { "news add with description", [] { return WithDesc(Item(ItemNews, true)).AddStanza(); },
            Iq
                + u"add\" id=\"%s\" to=\"news.t\"><query xmlns=\"jabber:iq:newsUser\"><item>"
                  "<newsId>0</newsId><groupId>12</groupId><status>0</status>"
                  "<srcJid>bob@pintaro.test</srcJid><newsName>Page &amp; [more]</newsName>"
                  "<newsDesc>two "
                  "words</newsDesc><newsURL>http://example.com/a?b=1&amp;c=2</newsURL>"
                  "</item></query></iq>"_s },
        { "news comment add",
            [] {
                // A TUrl news comment goes to news.t and puts url, destJid and content in that
                // order, unlike the TNewsComment request, which goes to comment.t.
                TUrl u = Item(ItemNewsComment, true);
                u.DestJid = u"alice@pintaro.test"_s;
                u.Content = u"Good read"_s;
                return u.AddStanza();
            },
            Iq
                + u"add\" id=\"%s\" to=\"news.t\"><query xmlns=\"jabber:iq:newsComment\"><item>"
                  "<commentId>0</commentId><url>http://example.com/a?b=1&amp;c=2</url>"
                  "<destJid>alice@pintaro.test</destJid><content>Good read</content>"
                  "</item></query></iq>"_s },
        { "fetch all briefs", [] { return Item(ItemBrief, true).GetAllStanza(); },
            Iq
                + u"get\" id=\"%s\" to=\"brief.t\"><query xmlns=\"jabber:iq:briefUser\">"
                  "<item></item></query></iq>"_s },
        { "fetch all www", [] { return Item(ItemWww, true).GetAllStanza(); },
            Iq
                + u"get\" id=\"%s\" to=\"www.t\"><query xmlns=\"jabber:iq:wwwUser\">"
                  "<item></item></query></iq>"_s },
        { "count of briefs goes to the www service",
            [] {
                TUrl u;
                u.Kind = ItemBrief;
                u.DestJid = u"alice@pintaro.test"_s;
                return u.SumStanza();
            },
            Iq
                + u"get\" id=\"%s\" to=\"www.t\"><query xmlns=\"jabber:iq:briefUserSum\"><item>"
                  "<destJid>alice@pintaro.test</destJid></item></query></iq>"_s },
        { "count of www",
            [] {
                TUrl u;
                u.Kind = ItemWww;
                u.DestJid = u"alice@pintaro.test"_s;
                return u.SumStanza();
            },
            Iq
                + u"get\" id=\"%s\" to=\"www.t\"><query xmlns=\"jabber:iq:wwwUserSum\"><item>"
                  "<destJid>alice@pintaro.test</destJid></item></query></iq>"_s },
        { "note: noteId always 0, keywords as typed with their leading blank",
            [] {
                // NoteId 77 is ignored because the stanza always writes noteId 0. In styleContent,
                // angle brackets are written as $lt; and $gt;, and the entity already in the HTML
                // is escaped again. sDesc is written as typed, leading blank and bare "&"
                // included.
                TNote n;
                n.NoteId = u"77"_s;
                n.SetFromEditor(u"Hi & bye"_s, u"<p>Hi &amp; bye</p>"_s, u" tag & more"_s, true);
                return n.AddStanza();
            },
            Iq
                + u"add\" id=\"%s\" to=\"note.t\"><query xmlns=\"jabber:iq:note\"><item>"
                  "<noteId>0</noteId><private>0</private><groupId>0</groupId>"
                  "<alarmDate>0</alarmDate><alarmType>0</alarmType><content>Hi &amp; bye</content>"
                  "<styleContent>$lt;p$gt;Hi &amp;amp; bye$lt;/p$gt;</styleContent>"
                  "<abstract>Hi &amp; bye</abstract><music></music><sDesc> tag & more</sDesc>"
                  "</item></query></iq>"_s },
        { "note: blank keywords send no sDesc",
            [] {
                // Keywords that are only blanks leave out the sDesc element, and false makes the
                // note private.
                TNote n;
                n.SetFromEditor(u"x"_s, u"<b>x</b>"_s, u"   "_s, false);
                return n.AddStanza();
            },
            Iq
                + u"add\" id=\"%s\" to=\"note.t\"><query xmlns=\"jabber:iq:note\"><item>"
                  "<noteId>0</noteId><private>1</private><groupId>0</groupId>"
                  "<alarmDate>0</alarmDate><alarmType>0</alarmType><content>x</content>"
                  "<styleContent>$lt;b$gt;x$lt;/b$gt;</styleContent><abstract>x</abstract>"
                  "<music></music></item></query></iq>"_s },
        { "reminder without due date: every empty element but sDesc",
            [] { return Reminder().AddStanza(); },
            Iq
                + u"add\" id=\"%s\" to=\"event.t\"><query xmlns=\"jabber:iq:event\"><item>"
                  "<eventId>0</eventId><private>0</private><subject></subject><groupId></groupId>"
                  "<prioity></prioity><expireTime>4000000000</expireTime>"
                  "<content>Call Li & Wang</content><isCompleted></isCompleted>"
                  "<isExpired></isExpired><alarmCount></alarmCount><alarmTime></alarmTime>"
                  "<alarmType>1</alarmType><imageId></imageId></item></query></iq>"_s },
        { "reminder due on a day, with keywords, SMS only",
            [] {
                // sDesc sits right after content and is written only when set. The reminder's
                // content, unlike the note's, keeps a bare "&". The alarm channel text goes out
                // exactly as AlarmChannels returns it, leading comma included.
                TPending r = Reminder();
                r.Private = u"1"_s;
                r.SDesc = u"work"_s;
                r.SetTimes(QDate(2009, 9, 11), QDate(2009, 9, 10), 7, 5);
                r.AlarmType = AlarmChannels(false, true, true);
                return r.AddStanza();
            },
            Iq
                + u"add\" id=\"%s\" to=\"event.t\"><query xmlns=\"jabber:iq:event\"><item>"
                  "<eventId>0</eventId><private>1</private><subject></subject><groupId></groupId>"
                  "<prioity></prioity><expireTime>1252684799</expireTime>"
                  "<content>Call Li & Wang</content><sDesc>work</sDesc>"
                  "<isCompleted></isCompleted><isExpired></isExpired><alarmCount></alarmCount>"
                  "<alarmTime>1252537559</alarmTime><alarmType>,2</alarmType><imageId></imageId>"
                  "</item></query></iq>"_s },
        { "reminder completion",
            [] {
                // A completion carries only the event id and the completed flag, sent as a set.
                TPending r;
                r.EventId = u"311"_s;
                r.IsCompleted = u"1"_s;
                return r.CompleteStanza();
            },
            Iq
                + u"set\" id=\"%s\" to=\"event.t\"><query xmlns=\"jabber:iq:event\"><item>"
                  "<eventId>311</eventId><isCompleted>1</isCompleted></item></query></iq>"_s },
        { "SMS bind",
            [] {
                // The three values are the destination jid, the mobile number and the code. Bind
                // adds a fixed serviceId 0 ahead of them.
                TMSGBind b { u"alice@pintaro.test"_s, u"13912345678"_s, u"QXAB"_s };
                return b.BindStanza();
            },
            Iq
                + u"add\" id=\"%s\" to=\"sms.t\"><query xmlns=\"jabber:iq:smsRegister\"><item>"
                  "<serviceId>0</serviceId><destJid>alice@pintaro.test</destJid>"
                  "<mobile>13912345678</mobile><code>QXAB</code></item></query></iq>"_s },
        { "SMS query",
            [] {
                // A query needs only the destination jid.
                TMSGBind b { u"alice@pintaro.test"_s, u"13912345678"_s, u"QXAB"_s };
                return b.QueryStanza();
            },
            Iq
                + u"get\" id=\"%s\" to=\"sms.t\"><query xmlns=\"jabber:iq:smsRegister\"><item>"
                  "<destJid>alice@pintaro.test</destJid></item></query></iq>"_s },
        { "SMS unbind",
            [] {
                // Unbind sends the jid and the mobile number, but not the code.
                TMSGBind b { u"alice@pintaro.test"_s, u"13912345678"_s, u"QXAB"_s };
                return b.UnbindStanza();
            },
            Iq
                + u"remove\" id=\"%s\" to=\"sms.t\"><query xmlns=\"jabber:iq:smsRegister\"><item>"
                  "<destJid>alice@pintaro.test</destJid><mobile>13912345678</mobile>"
                  "</item></query></iq>"_s },
        { "SMS confirm",
            [] {
                // Confirm sends all three values under the set type.
                TMSGBind b { u"alice@pintaro.test"_s, u"13912345678"_s, u"QXAB"_s };
                return b.ConfirmStanza();
            },
            Iq
                + u"set\" id=\"%s\" to=\"sms.t\"><query xmlns=\"jabber:iq:smsRegister\"><item>"
                  "<destJid>alice@pintaro.test</destJid><mobile>13912345678</mobile>"
                  "<code>QXAB</code></item></query></iq>"_s },
        { "answer to a review",
            [] {
                // The three values are the destination jid, the parent id and the content.
                // AnswerStanza takes the destination and source separately and adds reviewId 0 and
                // a fixed ipFrom.
                TBriefReview r { u"bob@pintaro.test"_s, u"45"_s, u"Yes & no"_s };
                return r.AnswerStanza(r.DestJid, u"alice@pintaro.test"_s);
            },
            Iq
                + u"add\" id=\"%s\" to=\"brief.t\"><query xmlns=\"jabber:iq:briefReview\"><item>"
                  "<reviewId>0</reviewId><destJid>bob@pintaro.test</destJid>"
                  "<srcJid>alice@pintaro.test</srcJid><parentId>45</parentId>"
                  "<content>Yes & no</content><ipFrom>127.0.0.1</ipFrom></item></query></iq>"_s },
        { "nickname query: id and type only",
            [] { return NicknameQueryStanza(u"bob@pintaro.test"_s); },
            u"<iq id=\"%s\" type=\"get\"><query xmlns=\"jabber:iq:manage\"><item>"
            "<jid>bob@pintaro.test</jid></item></query></iq>"_s },
        { "news comment through the gateway",
            [] {
                // This request goes to comment.t and, with no DestJid set, carries no destJid
                // element.
                TNewsComment c;
                c.Url = u"http://news.example/1"_s;
                c.Content = u"Nice"_s;
                return c.AddStanza();
            },
            Iq
                + u"add\" id=\"%s\" to=\"comment.t\"><query xmlns=\"jabber:iq:newsComment\"><item>"
                  "<commentId>0</commentId><url>http://news.example/1</url><content>Nice</content>"
                  "</item></query></iq>"_s },
        { "cancel new-comment notices",
            [] {
                // Cancel and subscribe use the newsUserView namespace with destJid before url,
                // differing only in the iq type and the name element.
                TNewsComment c;
                c.Url = u"http://news.example/1"_s;
                c.DestJid = u"alice@pintaro.test"_s;
                return c.CancelStanza();
            },
            Iq
                + u"remove\" id=\"%s\" to=\"comment.t\"><query xmlns=\"jabber:iq:newsUserView\">"
                  "<item><destJid>alice@pintaro.test</destJid><url>http://news.example/1</url>"
                  "</item></query></iq>"_s },
        { "subscribe to new-comment notices",
            [] {
                TNewsComment c;
                c.Url = u"http://news.example/1"_s;
                c.DestJid = u"alice@pintaro.test"_s;
                // The name is written exactly as given, so an entity that is already escaped stays
                // single-escaped.
                c.Name = u"A &amp; B"_s;
                return c.SubscribeStanza();
            },
            Iq
                + u"add\" id=\"%s\" to=\"comment.t\"><query xmlns=\"jabber:iq:newsUserView\">"
                  "<item><destJid>alice@pintaro.test</destJid><url>http://news.example/1</url>"
                  "<name>A &amp; B</name></item></query></iq>"_s },
    };
    return cases;
}

} // namespace

TEST_F(CollectStanzas, EveryRequestAsAWholeText)
{
    // Each row's lambda builds a fresh object, so no row depends on another, and the row's name is
    // printed on failure.
    for (const Case &c : Cases())
        EXPECT_EQ(c.build(), c.expected) << c.name;
}

TEST_F(CollectStanzas, RequestsUndefinedForAKindAreNotFiled)
{
    // A request that a kind does not define returns an empty text and files nothing with the
    // sender.
    test::RecordingSender sender;
    TUrl note;
    note.Kind = ItemNote;
    EXPECT_TRUE(note.SendAdd(sender).isEmpty());
    TUrl news;
    news.Kind = ItemNews;
    EXPECT_TRUE(news.SendGetAll(sender).isEmpty());
    EXPECT_TRUE(news.SendSum(sender).isEmpty());
    EXPECT_TRUE(sender.Requests.empty());
}

// Every Send files the stanza its builder makes, kept until its reply comes,
// and hands the reply to its handler.
TEST_F(CollectStanzas, SendFilesTheBuiltStanzaAndRoutesItsReply)
{
    // The objects are declared before the lambdas that capture them by reference, and they outlive
    // the loop.
    TUrl brief = Item(ItemBrief, true);
    TNote note;
    TPending reminder = Reminder();
    TMSGBind bind { u"alice@pintaro.test"_s, u"13912345678"_s, u"QXAB"_s };
    TNewsComment comment;
    using Send = std::function<QString(TRequestSender &, TReplyHandler)>;
    const std::vector<std::pair<Send, QString>> sends = {
        { [&](TRequestSender &s, TReplyHandler h) { return brief.SendAdd(s, h); },
            brief.AddStanza() },
        { [&](TRequestSender &s, TReplyHandler h) { return brief.SendGetAll(s, h); },
            brief.GetAllStanza() },
        { [&](TRequestSender &s, TReplyHandler h) { return brief.SendSum(s, h); },
            brief.SumStanza() },
        { [&](TRequestSender &s, TReplyHandler h) { return note.SendAdd(s, h); },
            note.AddStanza() },
        { [&](TRequestSender &s, TReplyHandler h) { return reminder.SendAdd(s, h); },
            reminder.AddStanza() },
        { [&](TRequestSender &s, TReplyHandler h) { return reminder.SendComplete(s, h); },
            reminder.CompleteStanza() },
        { [&](TRequestSender &s, TReplyHandler h) { return bind.SendBind(s, h); },
            bind.BindStanza() },
        { [&](TRequestSender &s, TReplyHandler h) { return bind.SendQuery(s, h); },
            bind.QueryStanza() },
        { [&](TRequestSender &s, TReplyHandler h) { return bind.SendUnbind(s, h); },
            bind.UnbindStanza() },
        { [&](TRequestSender &s, TReplyHandler h) { return bind.SendConfirm(s, h); },
            bind.ConfirmStanza() },
        { [&](TRequestSender &s, TReplyHandler h) { return comment.SendAdd(s, h); },
            comment.AddStanza() },
        { [&](TRequestSender &s, TReplyHandler h) { return comment.SendCancel(s, h); },
            comment.CancelStanza() },
        { [&](TRequestSender &s, TReplyHandler h) { return comment.SendSubscribe(s, h); },
            comment.SubscribeStanza() },
        { [&](TRequestSender &s, TReplyHandler h) {
             return SendNicknameQuery(s, u"bob@pintaro.test"_s, h);
         },
            NicknameQueryStanza(u"bob@pintaro.test"_s) },
    };
    // Each send gets a fresh sender. It must file one request, equal to what the builder returns
    // and marked as waiting for a reply, and answering it must reach the handler with the reply's
    // type.
    for (size_t i = 0; i < sends.size(); ++i) {
        test::RecordingSender sender;
        QString answered;
        const QString filed
            = sends[i].first(sender, [&](const TIqReply &reply) { answered = reply.Type; });
        ASSERT_EQ(sender.Requests.size(), 1u) << i;
        EXPECT_EQ(filed, sends[i].second) << i;
        EXPECT_TRUE(sender.Requests[0]->AwaitsReply) << i;
        sender.Answer(0, u"<iq type='result' id='1'/>"_s);
        EXPECT_EQ(answered, u"result") << i;
    }
    // Without a handler the request is still kept for its reply.
    test::RecordingSender sender;
    // Called with no handler argument, the request is still marked as waiting, so its reply is not
    // left unmatched.
    brief.SendAdd(sender);
    EXPECT_TRUE(sender.Requests[0]->AwaitsReply);
}

TEST_F(CollectStanzas, AnAnswerGoesToThePersonThenToTheUserHimself)
{
    test::RecordingSender sender;
    // Parent id "0" is passed through unchanged into both filed stanzas.
    TBriefReview answer { u"bob@pintaro.test"_s, u"0"_s, u"Thanks"_s };
    int replies = 0;
    // SendAnswer files two stanzas: first to the other person, then to the user, using the same
    // source. Both replies reach the one handler, which is why the count reaches 2 even though the
    // second reply is an error.
    const QStringList filed
        = answer.SendAnswer(sender, u"alice@pintaro.test"_s, [&](const TIqReply &) { ++replies; });
    ASSERT_EQ(filed.size(), 2);
    EXPECT_EQ(sender.Texts(), filed);
    EXPECT_EQ(filed[0], answer.AnswerStanza(u"bob@pintaro.test"_s, u"alice@pintaro.test"_s));
    EXPECT_EQ(filed[1], answer.AnswerStanza(u"alice@pintaro.test"_s, u"alice@pintaro.test"_s));
    EXPECT_TRUE(filed[1].contains(u"<parentId>0</parentId>"));
    sender.Answer(0, u"<iq type='result'/>"_s);
    sender.Answer(1, u"<iq type='error'/>"_s);
    EXPECT_EQ(replies, 2);
}
