// Items, news comments, notes, reminders, SMS binding and messages, through
// the real stream with the client's stanzas, and pushes between two real
// signed-in peers.
#include "ContentPeer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using devtest::Node;
using devtest::StreamClient;

namespace {

using Content = devtest::ContentService;

// Values go into the XML unescaped, so callers pass text that is already escaped. extra is
// inserted between briefName and briefURL, for example a briefDesc element.
QString briefAdd(const QString &ns, const QString &name, const QString &url,
    const QString &group = u"0"_s, const QString &extra = {})
{
    // The multi-argument arg fills %1 to %5 in one pass, so a "%25" or "%2541" inside a value is
    // not treated as a marker. %ID% is not a numbered marker and is left untouched.
    return u"<iq xmlns=\"jabber:client\" type=\"add\" id=\"%ID%\" to=\"brief.localhost\">"
           "<query xmlns=\"%1\"><item><briefId>0</briefId><srcJid></srcJid><groupId>%2</groupId>"
           "<groupName></groupName><private>0</private><briefName>%3</briefName>%5"
           "<briefURL>%4</briefURL></item></query></iq>"_s.arg(ns, group, name, url, extra);
}

// A site entry that is always private (1), in group 0.
QString wwwAdd(const QString &name, const QString &url)
{
    return u"<iq xmlns=\"jabber:client\" type=\"add\" id=\"%ID%\" to=\"www.localhost\">"
           "<query xmlns=\"jabber:iq:wwwUser\"><item><wwwId>0</wwwId><srcJid></srcJid>"
           "<groupId>0</groupId><private>1</private><wwwName>%1</wwwName>"
           "<wwwURL>%2</wwwURL></item></query></iq>"_s.arg(name, url);
}

// An empty item asks for every entry of that list.
QString fetchAll(const QString &ns)
{
    return u"<iq xmlns=\"jabber:client\" type=\"get\" id=\"%ID%\" to=\"brief.localhost\">"
           "<query xmlns=\"%1\"><item></item></query></iq>"_s.arg(ns);
}

QString count(const QString &ns, const QString &jid = u"alice@localhost"_s)
{
    return u"<iq xmlns=\"jabber:client\" type=\"get\" id=\"%ID%\" to=\"www.localhost\">"
           "<query xmlns=\"%1\"><item><destJid>%2</destJid></item></query></iq>"_s.arg(ns, jid);
}

// The reply lists per-module timestamps as children named "iq-" plus the list name.
QString manage()
{
    return u"<iq xmlns=\"jabber:client\" id=\"%ID%\" type=\"get\" to=\"\">"
           "<query xmlns=\"jabber:iq:manage\"></query></iq>"_s;
}

TEST_F(Content, BriefAddFetchAllCountAndDuplicate)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    // The list's timestamp before any add; a new account already has a nonzero one.
    const QString before = alice->request(manage()).childText(u"iq-briefUser"_s);
    ASSERT_NE(before, u"0"_s);

    // As the collect dialog escapes: "&" as "&amp;", "%" as "%25".
    const Node added
        = alice->request(briefAdd(u"jabber:iq:briefUser"_s, u"Tom &amp; Jerry 100%25 中文"_s,
            u"http://e.com/?a=1&amp;b=%2541"_s, u"0"_s, u"<briefDesc>cartoon cat</briefDesc>"_s));
    // A successful add reports the list's new timestamp, which must be later than the previous one
    // and match the module list afterwards.
    ASSERT_EQ(added.attr(u"type"_s), u"result"_s);
    const QString stamp = added.attr(u"timestamp"_s);
    EXPECT_GT(stamp, before);
    EXPECT_EQ(alice->request(manage()).childText(u"iq-briefUser"_s), stamp);

    // Same address, different name, batch namespace: refused as a duplicate, so duplicates are
    // found by address, and across both namespaces.
    const Node again = alice->request(briefAdd(
        u"jabber:iq:briefUserBatch"_s, u"Other name"_s, u"http://e.com/?a=1&amp;b=%2541"_s));
    EXPECT_EQ(again.attr(u"type"_s), u"error"_s);
    EXPECT_EQ(again.childText(u"error"_s), u"have exists."_s);

    ASSERT_EQ(
        alice->request(wwwAdd(u"Site"_s, u"http://site.example/"_s)).attr(u"type"_s), u"result"_s);
    const Node all = alice->request(fetchAll(u"jabber:iq:briefUser"_s));
    ASSERT_EQ(all.all(u"item"_s).size(), 1);
    const Node &item = *all.all(u"item"_s).first();
    // Entities and percent escapes come back decoded one level: "100%25" becomes "100%", and
    // "%2541" in the address becomes "%41" rather than "A".
    EXPECT_EQ(item.childText(u"briefName"_s), u"Tom & Jerry 100% 中文"_s);
    EXPECT_EQ(item.childText(u"briefURL"_s), u"http://e.com/?a=1&b=%41"_s);
    EXPECT_EQ(item.childText(u"briefDesc"_s), u"cartoon cat"_s);
    EXPECT_EQ(item.childText(u"groupId"_s), u"0"_s);
    EXPECT_EQ(item.childText(u"private"_s), u"0"_s);
    EXPECT_FALSE(item.childText(u"briefId"_s).isEmpty());
    const Node sites = alice->request(fetchAll(u"jabber:iq:wwwUser"_s));
    ASSERT_EQ(sites.all(u"item"_s).size(), 1);
    EXPECT_EQ(sites.childText(u"wwwURL"_s), u"http://site.example/"_s);
    EXPECT_EQ(sites.childText(u"private"_s), u"1"_s);

    // The count is read from the last item of the sum reply; the site added above is counted
    // separately by the www sum.
    EXPECT_EQ(alice->request(count(u"jabber:iq:briefUserSum"_s))
                  .all(u"item"_s)
                  .last()
                  ->childText(u"counts"_s),
        u"1"_s);
    EXPECT_EQ(alice->request(count(u"jabber:iq:wwwUserSum"_s)).childText(u"counts"_s), u"1"_s);
    // Alice asking for bob's count gets an error.
    EXPECT_EQ(alice->request(count(u"jabber:iq:wwwUserSum"_s, u"bob@localhost"_s)).attr(u"type"_s),
        u"error"_s);
    // Another user's list is his own.
    auto bob = session(u"bob"_s, u"hunter2"_s);
    // Alice's brief is not in bob's list.
    EXPECT_TRUE(bob->request(fetchAll(u"jabber:iq:briefUser"_s)).all(u"item"_s).isEmpty());
}

TEST_F(Content, BadItemsGetAClearErrorAndStoreNothing)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    // Valid id, group and private fields; each case adds one fault to these or replaces them.
    const QString good = u"<briefId>0</briefId><groupId>0</groupId><private>0</private>"_s;
    struct Case
    {
        const char *what;
        QString item;
    };
    const Case cases[] = {
        { "unknown element",
            good + u"<briefName>n</briefName><briefURL>http://a/</briefURL><evil>x</evil>"_s },
        { "missing address", good + u"<briefName>n</briefName>"_s },
        { "empty address", good + u"<briefName>n</briefName><briefURL> </briefURL>"_s },
        { "address of 100 KB",
            good + u"<briefName>n</briefName><briefURL>http://a/"_s + QString(100 * 1024, u'x')
                + u"</briefURL>"_s },
        { "private is neither 0 nor 1",
            u"<private>yes</private><briefName>n</briefName><briefURL>http://a/</briefURL>"_s },
        { "group id not a number",
            u"<groupId>abc</groupId><briefName>n</briefName><briefURL>http://a/</briefURL>"_s },
        { "field twice",
            good
                + u"<briefName>n</briefName><briefName>m</briefName><briefURL>http://b/</briefURL>"_s },
        { "nested element",
            good + u"<briefName><b>n</b></briefName><briefURL>http://c/</briefURL>"_s },
        { "two items in one request",
            good
                + u"<briefName>n</briefName><briefURL>http://d/</briefURL></item><item>"
                  "<briefName>m</briefName><briefURL>http://e/</briefURL>"_s },
    };
    // Each case must come back as bad-request with a non-empty text naming the problem.
    for (const Case &c : cases) {
        const Node reply = alice->request(
            u"<iq type=\"add\" id=\"%ID%\"><query xmlns=\"jabber:iq:briefUser\"><item>"_s + c.item
            + u"</item></query></iq>"_s);
        EXPECT_EQ(reply.attr(u"type"_s), u"error"_s) << c.what;
        EXPECT_NE(reply.find(u"bad-request"_s), nullptr) << c.what;
        EXPECT_FALSE(reply.childText(u"text"_s).isEmpty()) << c.what;
    }
    // A query without any item is refused too.
    const Node noItem = alice->request(
        u"<iq type=\"add\" id=\"%ID%\"><query xmlns=\"jabber:iq:briefUser\"/></iq>"_s);
    EXPECT_EQ(noItem.attr(u"type"_s), u"error"_s);
    // None of the refused adds left an entry behind.
    EXPECT_TRUE(alice->request(fetchAll(u"jabber:iq:briefUser"_s)).all(u"item"_s).isEmpty());
    // A valid add still works after the refusals, so they left the session usable.
    EXPECT_EQ(
        alice->request(briefAdd(u"jabber:iq:briefUser"_s, u"n"_s, u"http://a/"_s)).attr(u"type"_s),
        u"result"_s);
}

TEST_F(Content, EveryListOfANewAccountHasATimestamp)
{
    ASSERT_EQ(admin(u"user?name=dave&password=pw"_s).status, 200);
    auto dave = session(u"dave"_s, u"pw"_s);
    const Node modules = dave->request(manage());
    // All ten lists of a fresh account must carry a timestamp that is neither empty nor "0".
    for (const QString &list : { u"iq-briefUserGroup"_s, u"iq-wwwUserGroup"_s, u"iq-newsGroup"_s,
             u"iq-rosterGroup"_s, u"iq-roster"_s, u"iq-briefUser"_s, u"iq-wwwUser"_s,
             u"iq-newsUser"_s, u"iq-note"_s, u"iq-event"_s }) {
        const QString stamp = modules.childText(list);
        EXPECT_FALSE(stamp.isEmpty() || stamp == u"0"_s) << list.toStdString();
    }
    // The full group reply names the same timestamp, so the next sign-in asks nothing.
    const Node groups = dave->request(
        u"<iq xmlns=\"jabber:client\" type=\"get\" id=\"%ID%\" to=\"brief.localhost\">"
        "<query xmlns=\"jabber:iq:briefUserGroup\"><item/></query></iq>"_s);
    EXPECT_EQ(groups.attr(u"timestamp"_s), modules.childText(u"iq-briefUserGroup"_s));
    // A second session sees the same group timestamp, so signing in again changed nothing.
    auto again = session(u"dave"_s, u"pw"_s);
    EXPECT_EQ(again->request(manage()).childText(u"iq-briefUserGroup"_s),
        modules.childText(u"iq-briefUserGroup"_s));
}

// A news entry in group 1 with status 0; duplicates are refused by address.
QString newsAdd(const QString &name, const QString &url)
{
    return u"<iq xmlns=\"jabber:client\" type=\"add\" id=\"%ID%\" to=\"news.localhost\">"
           "<query xmlns=\"jabber:iq:newsUser\"><item><newsId>0</newsId><groupId>1</groupId>"
           "<status>0</status><srcJid></srcJid><newsName>%1</newsName><newsURL>%2</newsURL>"
           "</item></query></iq>"_s.arg(name, url);
}

// Adds a comment to the news at url; the target domain can be overridden.
QString commentAdd(
    const QString &url, const QString &content, const QString &to = u"newscomment.localhost"_s)
{
    return u"<iq xmlns=\"jabber:client\" type=\"add\" id=\"%ID%\" to=\"%3\">"
           "<query xmlns=\"jabber:iq:newsComment\"><item><commentId>0</commentId><url>%1</url>"
           "<content>%2</content></item></query></iq>"_s.arg(url, content, to);
}

// type "add" subscribes jid to comments on url, "remove" cancels; only the signed-in account can
// be named, as bob's try for alice shows.
QString view(const QString &type, const QString &jid, const QString &url)
{
    return u"<iq xmlns=\"jabber:client\" type=\"%1\" id=\"%ID%\" to=\"newscomment.localhost\">"
           "<query xmlns=\"jabber:iq:newsUserView\"><item><destJid>%2</destJid><url>%3</url>"
           "<name>News</name></item></query></iq>"_s.arg(type, jid, url);
}

// Matches pushed comment messages by their x child's namespace.
bool isComment(const Node &n)
{
    return n.name == u"message"_s && n.find(u"x"_s)
        && n.find(u"x"_s)->attr(u"xmlns"_s) == u"jabber:x:newsComment"_s;
}

TEST_F(Content, NewsCommentsReachEverySubscriberButTheirAuthor)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    auto bob = session(u"bob"_s, u"hunter2"_s);
    const QString url = u"http://news.example/a?x=1&amp;y=2"_s;
    ASSERT_EQ(alice->request(newsAdd(u"Big &amp; news"_s, url)).attr(u"type"_s), u"result"_s);
    // The same address cannot be added to the news list twice.
    EXPECT_EQ(alice->request(newsAdd(u"Again"_s, url)).attr(u"type"_s), u"error"_s);
    for (auto *who : { alice.get(), bob.get() }) {
        const QString jid = who == alice.get() ? u"alice@localhost"_s : u"bob@localhost"_s;
        ASSERT_EQ(who->request(view(u"add"_s, jid, url)).attr(u"type"_s), u"result"_s);
    }
    EXPECT_EQ(bob->request(view(u"add"_s, u"alice@localhost"_s, url)).attr(u"type"_s), u"error"_s);
    // Carol subscribes and goes away before the comment.
    {
        auto carol = session(u"carol"_s, u"pw"_s);
        ASSERT_EQ(
            carol->request(view(u"add"_s, u"carol@localhost"_s, url)).attr(u"type"_s), u"result"_s);
        // leave waits until the stream is closed, so carol is offline when the comment is posted.
        leave(carol);
    }

    ASSERT_EQ(alice->request(commentAdd(url, u"first &amp; best"_s)).attr(u"type"_s), u"result"_s);
    const auto push = bob->waitFor(isComment);
    ASSERT_TRUE(push.has_value());
    EXPECT_EQ(push->attr(u"type"_s), u"headline"_s);
    EXPECT_EQ(push->attr(u"from"_s), u"newscomment.localhost"_s);
    EXPECT_EQ(push->childText(u"from"_s), u"alice@localhost"_s);
    EXPECT_EQ(push->childText(u"content"_s), u"first & best"_s);
    EXPECT_EQ(push->childText(u"newsURL"_s), u"http://news.example/a?x=1&y=2"_s);
    EXPECT_EQ(push->childText(u"newsName"_s), u"Big & news"_s);
    // The author gets no push within 300 ms.
    EXPECT_FALSE(alice->waitFor(isComment, 300).has_value());

    auto carol = session(u"carol"_s, u"pw"_s);
    // Carol's push was held while she was away and arrives after she signs in.
    const auto kept = carol->waitFor(isComment);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->childText(u"content"_s), u"first & best"_s);

    // After cancelling, bob hears of no more comments; nobody recommended the other address.
    ASSERT_EQ(
        bob->request(view(u"remove"_s, u"bob@localhost"_s, url)).attr(u"type"_s), u"result"_s);
    ASSERT_EQ(carol->request(commentAdd(url, u"second"_s)).attr(u"type"_s), u"result"_s);
    // Bob's subscription is gone, so carol's second comment reaches only alice; waitFor with no
    // time given here is the default wait.
    EXPECT_FALSE(bob->waitFor(isComment, 500).has_value());
    EXPECT_TRUE(alice->waitFor(isComment).has_value());
    // A comment on an address nobody added is refused with item-not-found.
    const Node unknown = alice->request(commentAdd(u"http://nobody.example/"_s, u"x"_s));
    EXPECT_EQ(unknown.attr(u"type"_s), u"error"_s);
    EXPECT_NE(unknown.find(u"item-not-found"_s), nullptr);
    // Content made only of whitespace is refused.
    EXPECT_EQ(alice->request(commentAdd(url, u"  "_s)).attr(u"type"_s), u"error"_s);
}

TEST_F(Content, NotesAreStoredWithATimestamp)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    // %1 appears three times, and arg replaces every occurrence of the lowest marker. The
    // styleContent text is sent as-is.
    const QString noteAdd
        = u"<iq xmlns=\"jabber:client\" type=\"add\" id=\"%ID%\" to=\"note.localhost\">"
          "<query xmlns=\"jabber:iq:note\"><item><noteId>0</noteId><private>1</private>"
          "<groupId>0</groupId><alarmDate>0</alarmDate><alarmType>0</alarmType>"
          "<content>%1</content><styleContent>$lt;P$gt;%1$lt;/P$gt;</styleContent>"
          "<abstract>%1</abstract><music></music></item></query></iq>"_s;
    const Node added = alice->request(noteAdd.arg(u"Buy milk 100%25"_s));
    ASSERT_EQ(added.attr(u"type"_s), u"result"_s);
    EXPECT_FALSE(added.attr(u"timestamp"_s).isEmpty());
    EXPECT_EQ(alice->request(manage()).childText(u"iq-note"_s), added.attr(u"timestamp"_s));
    // A note whose content is a single space is refused.
    EXPECT_EQ(alice->request(noteAdd.arg(u" "_s)).attr(u"type"_s), u"error"_s);
}

TEST_F(Content, AnAnswerReachesThePersonAndTheCopyToOneselfStaysStored)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    auto bob = session(u"bob"_s, u"hunter2"_s);
    const QString answer
        = u"<iq xmlns=\"jabber:client\" type=\"add\" id=\"%ID%\" to=\"brief.localhost\">"
          "<query xmlns=\"jabber:iq:briefReview\"><item><reviewId>0</reviewId>"
          "<destJid>%1</destJid><srcJid>alice@localhost</srcJid><parentId>0</parentId>"
          "<content>thanks &amp; see you</content><ipFrom>127.0.0.1</ipFrom></item></query></iq>"_s;
    // The same answer is sent to bob and to alice herself; both are accepted.
    ASSERT_EQ(alice->request(answer.arg(u"bob@localhost"_s)).attr(u"type"_s), u"result"_s);
    ASSERT_EQ(alice->request(answer.arg(u"alice@localhost"_s)).attr(u"type"_s), u"result"_s);
    auto isReview = [](const Node &n) {
        return n.name == u"message"_s && n.find(u"x"_s)
            && n.find(u"x"_s)->attr(u"xmlns"_s) == u"jabber:x:briefReview"_s;
    };
    const auto pushed = bob->waitFor(isReview);
    ASSERT_TRUE(pushed.has_value());
    EXPECT_EQ(pushed->attr(u"type"_s), u"headline"_s);
    EXPECT_EQ(pushed->childText(u"from"_s), u"alice@localhost"_s);
    EXPECT_EQ(pushed->childText(u"content"_s), u"thanks & see you"_s);
    EXPECT_FALSE(pushed->childText(u"reviewId"_s).isEmpty());
    // Alice gets no push for her copy to herself, and bob gets his only once.
    EXPECT_FALSE(alice->waitFor(isReview, 300).has_value());
    EXPECT_FALSE(bob->waitFor(isReview, 300).has_value()); // once only

    // The message window asks who wrote: the person's nickname, not one's own module list.
    const QString nickname = u"<iq id=\"%ID%\" type=\"get\"><query xmlns=\"jabber:iq:manage\">"
                             "<item><jid>%1</jid></item></query></iq>"_s;
    const Node bobsName = bob->request(nickname.arg(u"alice@localhost"_s));
    EXPECT_EQ(bobsName.childText(u"nickName"_s), u"alice"_s);
    // The reply gives only the asked person's nickname; it carries no module list.
    EXPECT_EQ(bobsName.find(u"iq-roster"_s), nullptr);
    EXPECT_EQ(
        alice->request(nickname.arg(u"carol@localhost"_s)).childText(u"nickName"_s), u"carol"_s);
    EXPECT_EQ(alice->request(nickname.arg(u"nobody@localhost"_s)).attr(u"type"_s), u"error"_s);

    EXPECT_EQ(alice->request(answer.arg(u"nobody@localhost"_s)).attr(u"type"_s), u"error"_s);
    // Nobody leaves a stranger a message, nor a stranger anybody.
    auto carol = session(u"carol"_s, u"pw"_s);
    // Alice and carol are not friends, so the answer is refused with forbidden.
    const Node toStranger = alice->request(answer.arg(u"carol@localhost"_s));
    EXPECT_EQ(toStranger.attr(u"type"_s), u"error"_s);
    EXPECT_NE(toStranger.find(u"forbidden"_s), nullptr);
    // Carol writing to bob, with whom she is not friends, is refused too.
    const Node fromStranger = carol->request(
        QString(answer).replace(u"<srcJid>alice@"_s, u"<srcJid>carol@"_s).arg(u"bob@localhost"_s));
    EXPECT_NE(fromStranger.find(u"forbidden"_s), nullptr);
    EXPECT_FALSE(carol->waitFor(isReview, 300).has_value());
    EXPECT_FALSE(bob->waitFor(isReview, 300).has_value());
    // An answer whose srcJid names another account than the sender's is refused.
    EXPECT_EQ(alice
                  ->request(QString(answer)
                                .replace(u"<srcJid>alice@"_s, u"<srcJid>carol@"_s)
                                .arg(u"bob@localhost"_s))
                  .attr(u"type"_s),
        u"error"_s);
}

// Wraps inner item fields in an SMS-registration iq of the given type.
QString sms(const QString &type, const QString &inner)
{
    return u"<iq xmlns=\"jabber:client\" type=\"%1\" id=\"%ID%\" to=\"sms.localhost\">"
           "<query xmlns=\"jabber:iq:smsRegister\"><item>%2</item></query></iq>"_s.arg(type, inner);
}

TEST_F(Content, SmsBindingThroughTheSimulatedPhone)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    const QString me = u"<destJid>alice@localhost</destJid>"_s;
    const Node never = alice->request(sms(u"get"_s, me));
    EXPECT_EQ(never.attr(u"type"_s), u"error"_s);
    // An account that never registered a number gets error code 705.
    EXPECT_EQ(never.find(u"error"_s)->attr(u"code"_s), u"705"_s);

    ASSERT_EQ(alice
                  ->request(sms(u"add"_s,
                      u"<serviceId>0</serviceId>"_s + me
                          + u"<mobile>13912345678</mobile><code>ABCD</code>"_s))
                  .attr(u"type"_s),
        u"result"_s);
    // After the add the status is 0, and a wrong code from the phone does not change it.
    EXPECT_EQ(alice->request(sms(u"get"_s, me)).childText(u"status"_s), u"0"_s);
    EXPECT_EQ(admin(u"sms-in?number=13912345678&code=WXYZ"_s).body.trimmed(), "ok unmatched");
    EXPECT_EQ(alice->request(sms(u"get"_s, me)).childText(u"status"_s), u"0"_s);
    // A new code ("set") replaces the old one.
    ASSERT_EQ(alice->request(sms(u"set"_s, me + u"<mobile>13912345678</mobile><code>EFGH</code>"_s))
                  .attr(u"type"_s),
        u"result"_s);
    // After the set the status reads 9.
    EXPECT_EQ(alice->request(sms(u"get"_s, me)).childText(u"status"_s), u"9"_s);
    // The replaced code no longer matches.
    EXPECT_EQ(admin(u"sms-in?number=13912345678&code=abcd"_s).body.trimmed(), "ok unmatched");
    // The new code, sent in lower case, binds; so codes match regardless of case.
    EXPECT_EQ(admin(u"sms-in?number=13912345678&code=efgh"_s).body.trimmed(), "ok bound alice");
    EXPECT_EQ(alice->request(sms(u"get"_s, me)).childText(u"status"_s), u"1"_s);

    const Node modules = alice->request(manage());
    EXPECT_EQ(modules.childText(u"isSMS"_s), u"1"_s);
    EXPECT_EQ(modules.childText(u"handset"_s), u"13912345678"_s);
    const Node own
        = alice->request(u"<iq id=\"%ID%\" type=\"get\"><query xmlns=\"jabber:iq:userInfo\"><item>"
                         "<destJid>alice@localhost</destJid></item></query></iq>"_s);
    EXPECT_EQ(own.childText(u"isSMS"_s), u"1"_s);
    EXPECT_EQ(own.childText(u"handset"_s), u"13912345678"_s);
    auto bob = session(u"bob"_s, u"hunter2"_s);
    const Node seenByFriend
        = bob->request(u"<iq id=\"%ID%\" type=\"get\"><query xmlns=\"jabber:iq:userInfo\"><item>"
                       "<destJid>alice@localhost</destJid></item></query></iq>"_s);
    // A friend's view of alice's information does not include her number.
    EXPECT_TRUE(seenByFriend.childText(u"handset"_s).isEmpty());
    // A number already bound to alice cannot be registered by bob.
    EXPECT_EQ(bob->request(sms(u"add"_s,
                               u"<destJid>bob@localhost</destJid><mobile>13912345678</mobile>"
                               "<code>ABCD</code>"_s))
                  .attr(u"type"_s),
        u"error"_s); // that number is alice's

    // Removing a number that is not alice's is refused; removing hers clears the binding and
    // isSMS.
    EXPECT_EQ(
        alice->request(sms(u"remove"_s, me + u"<mobile>13900000000</mobile>"_s)).attr(u"type"_s),
        u"error"_s);
    ASSERT_EQ(
        alice->request(sms(u"remove"_s, me + u"<mobile>13912345678</mobile>"_s)).attr(u"type"_s),
        u"result"_s);
    EXPECT_EQ(alice->request(sms(u"get"_s, me)).find(u"error"_s)->attr(u"code"_s), u"705"_s);
    EXPECT_EQ(alice->request(manage()).childText(u"isSMS"_s), u"0"_s);
    // Alice cannot read bob's registration.
    EXPECT_EQ(alice->request(sms(u"get"_s, u"<destJid>bob@localhost</destJid>"_s)).attr(u"type"_s),
        u"error"_s);
}

} // namespace

namespace {

// The same stanzas over HTTP binding: the add and its answer travel in one
// exchange, a push waits for the next poll.
TEST_F(Content, ItemsAndPushesOverHttpBinding)
{
    // Posts body to the binding path and parses the reply body as one document.
    auto post = [&](const QString &body) {
        return devtest::parseDocument(
            devtest::httpPost(server.httpPort(), u"/JHB/"_s, body.toUtf8()).body);
    };
    // The first body has no sid; the reply carries the new session's sid.
    const QString sid = post(
        u"<body rid=\"1\" to=\"localhost\" xmlns=\"http://jabber.org/protocol/httpbind\"/>"_s)
                            .attr(u"sid"_s);
    ASSERT_FALSE(sid.isEmpty());
    // Wraps stanzas in a body for this session; each post below uses the next rid, 2 to 6.
    auto wrap = [&](int rid, const QString &stanzas) {
        return u"<body rid=\"%1\" sid=\"%2\" xmlns=\"http://jabber.org/protocol/httpbind\">%3</body>"_s
            .arg(QString::number(rid), sid, stanzas);
    };
    ASSERT_EQ(post(wrap(2, devtest::authStanza(u"1"_s, u"bob"_s, u"hunter2"_s, u"web"_s)))
                  .child(u"iq"_s)
                  ->attr(u"type"_s),
        u"result"_s);
    // The reply to the presence is not checked.
    post(wrap(3, u"<presence type=\"offline\"/>"_s));
    // These stanzas go through a plain HTTP post, so %ID% is replaced by hand.
    const Node added = post(wrap(
        4, QString(wwwAdd(u"Over HTTP"_s, u"http://http.example/"_s)).replace(u"%ID%"_s, u"2"_s)));
    ASSERT_NE(added.child(u"iq"_s), nullptr);
    EXPECT_EQ(added.child(u"iq"_s)->attr(u"type"_s), u"result"_s);
    EXPECT_FALSE(added.child(u"iq"_s)->attr(u"timestamp"_s).isEmpty());
    const Node sites
        = post(wrap(5, QString(fetchAll(u"jabber:iq:wwwUser"_s)).replace(u"%ID%"_s, u"3"_s)));
    EXPECT_EQ(sites.childText(u"wwwName"_s), u"Over HTTP"_s);

    auto alice = session(u"alice"_s, u"secret"_s);
    // Alice sends an answer to bob over the stream while bob is signed in only through HTTP
    // binding.
    alice->request(
        u"<iq type=\"add\" id=\"%ID%\"><query xmlns=\"jabber:iq:briefReview\"><item>"
        "<destJid>bob@localhost</destJid><parentId>0</parentId><content>polled</content></item></query></iq>"_s);
    // An empty body is the poll that picks up the push.
    const Node polled = post(wrap(6, {}));
    ASSERT_NE(polled.find(u"x"_s), nullptr);
    EXPECT_EQ(polled.find(u"x"_s)->attr(u"xmlns"_s), u"jabber:x:briefReview"_s);
    EXPECT_EQ(polled.childText(u"content"_s), u"polled"_s);
}

} // namespace

namespace {

// With the disk full, every item the service acknowledged is there after a
// restart and every one it refused is not.
TEST(ContentFullDisk, EveryAcknowledgedItemSurvivesARestartAndNoFailureIsAcknowledged)
{
    devtest::ServerProcess server;
    const QStringList accounts = devtest::ContentService::accounts();
    ASSERT_TRUE(server.start(accounts)) << server.errors().toStdString();
    server.stop();
    // The limit is the data size or 32 KiB, whichever is larger, plus 24 KiB; data of 10 KiB gives
    // 32 + 24 = 56 KiB.
    server.setFileSizeLimit(std::max<qint64>(server.dataBytes(), 32 * 1024) + 24 * 1024);
    ASSERT_TRUE(server.start(accounts)) << server.errors().toStdString();

    QStringList acknowledged, refused;
    {
        StreamClient alice;
        ASSERT_TRUE(alice.connectTo(server.streamPort()));
        alice.open();
        ASSERT_EQ(alice.signIn(u"alice"_s, u"secret"_s), u"result"_s);
        const QString padding(600, u'x');
        // 80 adds with a 600-character description each, so the limit is reached. Every third one
        // (i = 0, 3, …, 78, 27 in all) goes through the admin command, the rest through the
        // stream.
        for (int i = 0; i < 80; ++i) {
            const QString name = u"item%1"_s.arg(i);
            const QString url = u"http://full.example/"_s + QString::number(i);
            bool stored = false, failed = false;
            if (i % 3 == 0) {
                const auto reply = devtest::admin(server,
                    u"item?user=alice&kind=1&name=%1&url=%2&desc=%3"_s.arg(name, url, padding));
                stored = reply.status == 200;
                // Only a status of 400 or more counts as a refusal; anything else between 200 and
                // 400 counts as no answer.
                failed = reply.status >= 400;
            } else {
                const Node reply = alice.request(briefAdd(u"jabber:iq:briefUserBatch"_s, name, url,
                    u"0"_s, u"<briefDesc>"_s + padding + u"</briefDesc>"_s));
                stored = reply.attr(u"type"_s) == u"result"_s;
                failed = reply.attr(u"type"_s) == u"error"_s;
            }
            if (stored)
                acknowledged << name;
            else if (failed)
                refused << name;
            else
                ADD_FAILURE() << "no answer to the add of " << name.toStdString();
        }
    }
    ASSERT_FALSE(acknowledged.isEmpty());
    // At least one refusal shows the limit was actually reached.
    ASSERT_FALSE(refused.isEmpty()) << "the limit never bit";

    server.stop();
    server.setFileSizeLimit(0);
    ASSERT_TRUE(server.start(accounts)) << server.errors().toStdString();
    StreamClient again;
    ASSERT_TRUE(again.connectTo(server.streamPort()));
    again.open();
    ASSERT_EQ(again.signIn(u"alice"_s, u"secret"_s), u"result"_s);
    QStringList stored;
    // The reply is held: a range over the items of a temporary would read freed nodes.
    const Node reply = again.request(fetchAll(u"jabber:iq:briefUser"_s));
    for (const Node *item : reply.all(u"item"_s))
        stored << item->childText(u"briefName"_s);
    // QStringList equality depends on order, so the fetch must return exactly the acknowledged
    // items in the order they were added.
    EXPECT_EQ(stored, acknowledged);
}

} // namespace
