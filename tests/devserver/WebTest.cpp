// The web site as a browser sees it: signed-in addresses built the client's
// way, the session cookie, forms and their pushes to real signed-in peers.
#include "ContentPeer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using devtest::HttpReply;
using devtest::Node;
using devtest::StreamClient;

namespace {

// Fixture that drives the service's HTTP port with hand-written requests and its stream port
// through StreamClient; server, admin, encoded and session come from devtest::ContentService.
class Web : public devtest::ContentService
{
protected:
    // What a test keeps after a stream sign-in: the open client plus the random key and scrambled
    // key that the web addresses reuse. Tests also build it with a null client to make addresses
    // with forged or mismatched keys.
    struct Signed
    {
        // Holds the stream session open for as long as the test needs it; closing this stream also
        // ends that session's web sign-ins and tokens.
        std::unique_ptr<StreamClient> client;
        QString randKey;
        QString key;
    };

    // A stream session whose random key and scrambled password the test knows.
    Signed signIn(const QString &user, const QString &password, const QString &randKey)
    {
        // The scrambled key is computed once here, so the value sent in the stream authentication
        // is exactly the one later put into the web addresses.
        Signed s { std::make_unique<StreamClient>(), randKey,
            devtest::scramble(password, randKey) };
        // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
        // returning void; a failed connect still lets the test go on and fail later.
        EXPECT_TRUE(s.client->connectTo(server.streamPort()));
        s.client->open();
        // The three values are inserted with arg() and are not XML-escaped, so callers pass plain
        // user names and hexadecimal keys.
        const Node reply = s.client->request(
            u"<iq id=\"%ID%\" type=\"set\"><query xmlns=\"jabber:iq:auth\"><username>%1</username>"
            "<resource>web</resource><password>%2</password><randKey>%3</randKey></query></iq>"_s
                .arg(user, s.key, randKey));
        EXPECT_EQ(reply.attr(u"type"_s), u"result"_s);
        // Presence goes out only after the authentication reply has been checked; the stream
        // itself stays open in the returned client.
        s.client->sendText(u"<presence type=\"offline\"/>"_s);
        return s;
    }

    // For example, action "index" and user "alice" give
    // "/index.jsp?action=index&jid=alice@localhost&randkey=" followed by the random key, then
    // "&key=" and the scrambled key.
    static QString pageAddress(const QString &action, const QString &user, const Signed &s)
    {
        // As the client inserts the values: without URL encoding.
        return u"/index.jsp?action=%1&jid=%2@localhost&randkey=%3&key=%4"_s.arg(
            action, user, s.randKey, s.key);
    }

    // The default Accept-Language prefers Chinese, so pages come back in Chinese unless a test
    // passes another header. Extra header lines must each end with "\r\n" because they are
    // appended unchanged.
    HttpReply web(const QByteArray &method, const QString &target, const QString &cookie = {},
        const QByteArray &language = "zh-CN,zh;q=0.9,en;q=0.8", const QByteArray &form = {},
        const QByteArray &headers = {})
    {
        // The Host value is the same string a test can put into a Referer header to pose as the
        // site's own page.
        QByteArray request = method + ' ' + target.toUtf8() + " HTTP/1.1\r\nHost: " + host()
            + "\r\nAccept-Language: " + language + "\r\n" + headers;
        // An unrelated cookie is sent ahead of the session cookie, so the service has to pick its
        // own cookie out of a list.
        if (!cookie.isEmpty())
            request += "Cookie: theme=blue; " + cookie.toUtf8() + "\r\n";
        // Only POST gets a body; its Content-Length is the byte size of the form, so a multi-byte
        // form is counted in bytes, not characters.
        if (method == "POST")
            request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                + QByteArray::number(form.size()) + "\r\n";
        // The blank line ends the headers; the form, empty for GET, follows directly.
        return devtest::httpExchange(server.httpPort(), request + "\r\n" + form);
    }

    // Loopback address plus the service's HTTP port, used both for the Host header and to build a
    // same-site referrer.
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(server.httpPort()); }

    // A web token from the service over the signed-in stream.
    static QString webToken(StreamClient &client)
    {
        // The service answers over the stream that is already signed in, so a token is tied to
        // that session.
        const Node reply = client.request(
            u"<iq id=\"%ID%\" type=\"get\"><query xmlns=\"pintaro:iq:webToken\"/></iq>"_s);
        EXPECT_EQ(reply.attr(u"type"_s), u"result"_s);
        return reply.childText(u"token"_s);
    }

    // Follows the signed-in address; returns the cookie ("name=value").
    QString signInOnTheWeb(const QString &address)
    {
        // Sent without a cookie and with the default language, as a freshly opened browser would
        // send it.
        const HttpReply reply = web("GET", address);
        EXPECT_EQ(reply.status, 303);
        // Keeps only the part before the first ';'; a header such as "s=abc; HttpOnly;
        // SameSite=Lax" gives "s=abc", the form a browser sends back.
        return reply.headers.value(u"set-cookie"_s).section(u';', 0, 0);
    }

    // Returns the value of the first field named "token" in the page, or an empty string when
    // there is none.
    static QString formToken(const HttpReply &page)
    {
        const QString html = QString::fromUtf8(page.body);
        const qsizetype at = html.indexOf(u"name=\"token\" value=\""_s);
        // 20 is the length of the searched text name="token" value=", so the value starts right
        // after it and runs to the next quote; with value="ab12" the result is "ab12".
        return at < 0 ? QString() : html.mid(at + 20, html.indexOf(u'"', at + 20) - at - 20);
    }
};

// Seeds alice with a bookmark whose name holds markup and whose URL is a javascript: link, and bob
// with one that must never show on alice's page.
TEST_F(Web, ASignedInAddressBecomesASessionCookieWithoutCredentialsInTheAddress)
{
    ASSERT_EQ(admin(u"item?user=alice&kind=1&name="_s + encoded(u"<script>alert(1)</script> 收藏"_s)
                  + u"&url="_s + encoded(u"javascript:alert(2)"_s))
                  .status,
        200);
    ASSERT_EQ(admin(u"item?user=bob&kind=1&name=BobSecret&url=http://bob.example/"_s).status, 200);
    const Signed alice = signIn(u"alice"_s, u"secret"_s, u"0123456789ABCDEF0123456789ABCDEF"_s);

    // The first visit carries the credentials and is answered with a redirect to the same action
    // without them, so the key does not stay in the address.
    const HttpReply first = web("GET", pageAddress(u"index"_s, u"alice"_s, alice));
    ASSERT_EQ(first.status, 303);
    EXPECT_EQ(first.headers.value(u"location"_s), u"/index.jsp?action=index"_s);
    // The full header is kept to check its attributes; only its name=value part is sent back.
    const QString cookie = first.headers.value(u"set-cookie"_s);
    EXPECT_TRUE(cookie.contains(u"HttpOnly"_s)) << cookie.toStdString();
    EXPECT_TRUE(cookie.contains(u"SameSite=Lax"_s)) << cookie.toStdString();

    const HttpReply page = web("GET", u"/index.jsp?action=index"_s, cookie.section(u';', 0, 0));
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.headers.value(u"content-type"_s).startsWith(u"text/html"_s));
    const QString html = QString::fromUtf8(page.body);
    // The markup in the name comes back escaped as text, and the javascript: URL is not turned
    // into a link.
    EXPECT_TRUE(html.contains(u"&lt;script&gt;alert(1)&lt;/script&gt; 收藏"_s));
    EXPECT_FALSE(html.contains(u"<script>"_s));
    EXPECT_FALSE(html.contains(u"href=\"javascript:"_s));
    EXPECT_FALSE(html.contains(u"BobSecret"_s));
    // Expected because web() sends a Chinese Accept-Language by default.
    EXPECT_TRUE(html.contains(u"我的收藏"_s));

    // Without a cookie, or with a wrong key, only the sign-in notice.
    EXPECT_EQ(web("GET", u"/index.jsp?action=index"_s).status, 401);
    // Right random key, but the scrambled value of a guessed password.
    Signed wrong { nullptr, alice.randKey, devtest::scramble(u"guess"_s, alice.randKey) };
    const HttpReply refused = web("GET", pageAddress(u"index"_s, u"alice"_s, wrong));
    EXPECT_EQ(refused.status, 401);
    EXPECT_TRUE(refused.headers.value(u"set-cookie"_s).isEmpty());
    // Alice's real key paired with a different random key is refused, so the key is only accepted
    // together with the random key it was made from.
    Signed otherKey { nullptr, u"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"_s, alice.key };
    EXPECT_EQ(web("GET", pageAddress(u"index"_s, u"alice"_s, otherKey)).status, 401);
}

TEST_F(Web, ASecondSignInNeverSeesTheFirstUsersData)
{
    ASSERT_EQ(admin(u"note?user=alice&content=AliceNote"_s).status, 200);
    ASSERT_EQ(admin(u"note?user=bob&content=BobNote"_s).status, 200);
    const Signed alice = signIn(u"alice"_s, u"secret"_s, u"11111111111111111111111111111111"_s);
    const Signed bob = signIn(u"bob"_s, u"hunter2"_s, u"22222222222222222222222222222222"_s);
    // Alice is signed in on the web and her cookie is kept, as a browser would keep it.
    const QString aliceCookie = signInOnTheWeb(pageAddress(u"note"_s, u"alice"_s, alice));

    // Bob's address in the same browser, which still holds alice's cookie.
    const HttpReply switched = web("GET", pageAddress(u"note"_s, u"bob"_s, bob), aliceCookie);
    // A valid address for another user wins over the cookie already held and sets a new one.
    ASSERT_EQ(switched.status, 303);
    const QString bobCookie = switched.headers.value(u"set-cookie"_s).section(u';', 0, 0);
    const QString bobPage
        = QString::fromUtf8(web("GET", u"/index.jsp?action=note"_s, bobCookie).body);
    EXPECT_TRUE(bobPage.contains(u"BobNote"_s));
    EXPECT_FALSE(bobPage.contains(u"AliceNote"_s));
    // A failed address for bob does not show alice's page either.
    Signed forged { nullptr, bob.randKey, alice.key };
    // Bob's random key with alice's key fails even though alice's cookie is sent; a failed sign-in
    // does not fall back to the existing session.
    const HttpReply forgedPage = web("GET", pageAddress(u"note"_s, u"bob"_s, forged), aliceCookie);
    EXPECT_EQ(forgedPage.status, 401);
    EXPECT_FALSE(forgedPage.body.contains("AliceNote"));
    // An address naming bob without credentials is not answered with alice's data.
    EXPECT_EQ(web("GET", u"/index.jsp?action=note&jid=bob@localhost"_s, aliceCookie).status, 401);
    // The session of a client that signed out no longer opens new web sessions.
    alice.client->sendText(u"</stream:stream>"_s);
    // The server closes the stream in answer to the end tag; waiting for that makes sure the
    // session is gone before the address is tried again.
    ASSERT_TRUE(alice.client->waitClosed());
    // The very address that worked before now gets 401.
    EXPECT_EQ(web("GET", pageAddress(u"note"_s, u"alice"_s, alice)).status, 401);
}

TEST_F(Web, PagesSpeakTheBrowsersLanguage)
{
    const Signed alice = signIn(u"alice"_s, u"secret"_s, u"33333333333333333333333333333333"_s);
    const QString cookie = signInOnTheWeb(pageAddress(u"event"_s, u"alice"_s, alice));
    // Each Accept-Language header with the heading expected on the reminders page.
    const struct
    {
        QByteArray header;
        QString expected;
    } cases[] = {
        { "zh-CN,zh;q=0.9,en;q=0.8", u"我的提醒"_s },
        { "en-US,en;q=0.9,zh-CN;q=0.5", u"My reminders"_s },
        { "de;q=0.3,zh-TW;q=0.8", u"我的提醒"_s },
        { "", u"My reminders"_s },
    };
    // The third case lists German first with a lower weight, so the weights decide, not the order,
    // and zh-TW yields the Chinese page. The empty header is still sent as "Accept-Language:" with
    // no value and gets English.
    for (const auto &c : cases)
        EXPECT_TRUE(
            QString::fromUtf8(web("GET", u"/index.jsp?action=event"_s, cookie, c.header).body)
                .contains(c.expected))
            << c.header.constData();
}

TEST_F(Web, ReminderCompletionNeedsTheFormToken)
{
    ASSERT_EQ(admin(u"event?user=alice&content=WaterPlants"_s).status, 200);
    const Signed alice = signIn(u"alice"_s, u"secret"_s, u"44444444444444444444444444444444"_s);
    const QString cookie = signInOnTheWeb(pageAddress(u"event"_s, u"alice"_s, alice));
    const HttpReply page = web("GET", u"/index.jsp?action=event"_s, cookie);
    // The reminders page carries a form token; without it the completion below could not be
    // posted.
    const QString token = formToken(page);
    ASSERT_FALSE(token.isEmpty());
    const QString html = QString::fromUtf8(page.body);
    // 22 is the length of name="eventId" value=", so the id is the text from there to the next
    // quote.
    const qsizetype at = html.indexOf(u"name=\"eventId\" value=\""_s);
    const QString id = html.mid(at + 22, html.indexOf(u'"', at + 22) - at - 22);

    // Cookie but no token: refused with 403.
    EXPECT_EQ(
        web("POST", u"/index.jsp?action=event"_s, cookie, "zh", "eventId=" + id.toUtf8()).status,
        403);
    // Token but no cookie: 401, so a page token alone is not a session.
    EXPECT_EQ(web("POST", u"/index.jsp?action=event"_s, {}, "zh",
                  "token=" + token.toUtf8() + "&eventId=" + id.toUtf8())
                  .status,
        401);
    // With both the post is accepted and redirected back to the page.
    EXPECT_EQ(web("POST", u"/index.jsp?action=event"_s, cookie, "zh",
                  "token=" + token.toUtf8() + "&eventId=" + id.toUtf8())
                  .status,
        303);
    EXPECT_TRUE(web("GET", u"/index.jsp?action=event"_s, cookie).body.contains("已完成"));
}

TEST_F(Web, ACommentFromTheCommentPageReachesTheSubscribers)
{
    // An address with "/", "?" and "&", opened the way the comment window builds it.
    const QString url = u"http://news.example/read?id=7&page=2"_s;
    // The news address holds "/", "?" and "&", so it is percent-encoded inside the admin query.
    ASSERT_EQ(admin(u"news?user=alice&name=HotNews&url="_s + encoded(url)).status, 200);
    ASSERT_EQ(admin(u"subscribe?user=bob&url="_s + encoded(url)).status, 200);
    // Bob's stream session stays open to receive the comment push.
    auto bob = session(u"bob"_s, u"hunter2"_s);
    const Signed alice = signIn(u"alice"_s, u"secret"_s, u"55555555555555555555555555555555"_s);
    const QString cookie = signInOnTheWeb(pageAddress(u"dig"_s, u"alice"_s, alice));

    // The dig page is fetched without a cookie and still lists the news.
    const QString dig = QString::fromUtf8(web("GET", u"/dig"_s).body);
    EXPECT_TRUE(dig.contains(u"HotNews"_s));
    // The replacements run in this order; the example address becomes
    // "http:%2F%2Fnews.example%2Fread%3Fid=7%3Damp;page=2", and the service has to map that back
    // to the stored news address.
    QString clientPath = u"http://news.example/read?id=7&amp;page=2"_s; // as the push carries it
    clientPath.replace(u"/"_s, u"%2F"_s).replace(u"?"_s, u"%3F"_s).replace(u"&"_s, u"%3D"_s);
    // Comment page path: prefix, converted news address, then "/1".
    const QString commentPage = u"/comment/n/news/"_s + clientPath + u"/1"_s;
    const HttpReply page = web("GET", commentPage, cookie);
    ASSERT_EQ(page.status, 200) << commentPage.toStdString();
    EXPECT_TRUE(page.body.contains("HotNews"));
    const QString token = formToken(page);
    ASSERT_FALSE(token.isEmpty());

    // A comment posted without the page's token is refused.
    EXPECT_EQ(web("POST", commentPage, cookie, "zh", "content=no+token").status, 403);
    // The content is percent-encoded, so the space, the markup and the Chinese characters reach
    // the form unchanged.
    const HttpReply posted = web("POST", commentPage, cookie, "zh",
        "token=" + token.toUtf8() + "&content=" + QUrl::toPercentEncoding(u"好 <b>文章</b>"_s));
    EXPECT_EQ(posted.status, 303);
    // Waits for bob's message carrying an x element in the news-comment namespace; other stanzas
    // on bob's stream are passed over.
    const auto push = bob->waitFor([](const Node &n) {
        return n.name == u"message"_s && n.find(u"x"_s)
            && n.find(u"x"_s)->attr(u"xmlns"_s) == u"jabber:x:newsComment"_s;
    });
    ASSERT_TRUE(push.has_value());
    // The push carries the comment text exactly as typed, markup included; escaping happens only
    // when it is shown as HTML.
    EXPECT_EQ(push->childText(u"content"_s), u"好 <b>文章</b>"_s);
    EXPECT_EQ(push->childText(u"from"_s), u"alice@localhost"_s);
    // Read without a cookie, the comment page shows the new comment escaped.
    const QString after = QString::fromUtf8(web("GET", commentPage).body);
    EXPECT_TRUE(after.contains(u"好 &lt;b&gt;文章&lt;/b&gt;"_s));
    // The dig page's comment count has gone up to one.
    EXPECT_TRUE(QString::fromUtf8(web("GET", u"/dig"_s).body).contains(u"评论 (1)"_s));
    // A news address the service does not know gives 404.
    EXPECT_EQ(web("GET", u"/comment/n/news/http:%2F%2Fnowhere%2F/1"_s).status, 404);
}

TEST_F(Web, AMessageLeftOnAUsersPageIsPushedToHim)
{
    // Bob gets one public and one private bookmark; only the public one may appear on his page.
    ASSERT_EQ(admin(u"item?user=bob&kind=1&name=BobPublic&url=http://pub.example/"_s).status, 200);
    ASSERT_EQ(
        admin(u"item?user=bob&kind=1&name=BobPrivate&url=http://priv.example/&private=1"_s).status,
        200);
    auto bob = session(u"bob"_s, u"hunter2"_s);
    const Signed alice = signIn(u"alice"_s, u"secret"_s, u"66666666666666666666666666666666"_s);
    const QString cookie = signInOnTheWeb(pageAddress(u"index"_s, u"alice"_s, alice));

    // The bare user name and the full address at localhost open the same page.
    for (const QString &path : { u"/bob"_s, u"/bob@localhost"_s }) {
        const HttpReply page = web("GET", path, cookie);
        ASSERT_EQ(page.status, 200) << path.toStdString();
        EXPECT_TRUE(page.body.contains("BobPublic"));
        EXPECT_FALSE(page.body.contains("BobPrivate"));
    }
    // Fetched again only to read the form token for the post below.
    const HttpReply page = web("GET", u"/bob"_s, cookie);
    // The "&" inside the content is percent-encoded, so it stays part of the message instead of
    // starting a new form field.
    const HttpReply left = web("POST", u"/bob"_s, cookie, "zh",
        "token=" + formToken(page).toUtf8()
            + "&content=" + QUrl::toPercentEncoding(u"你好 bob & co"_s));
    EXPECT_EQ(left.status, 303);
    const auto push = bob->waitFor([](const Node &n) {
        return n.name == u"message"_s && n.find(u"x"_s)
            && n.find(u"x"_s)->attr(u"xmlns"_s) == u"jabber:x:briefReview"_s;
    });
    ASSERT_TRUE(push.has_value());
    EXPECT_EQ(push->childText(u"from"_s), u"alice@localhost"_s);
    EXPECT_EQ(push->childText(u"content"_s), u"你好 bob & co"_s);

    // Unknown users and addresses on another domain give 404.
    EXPECT_EQ(web("GET", u"/nobody"_s).status, 404);
    EXPECT_EQ(web("GET", u"/bob@elsewhere"_s).status, 404);
    // Posting to a user's page without a cookie is refused before any token check.
    EXPECT_EQ(web("POST", u"/bob"_s, {}, "zh", "content=x").status, 401);

    // carol is nobody's friend: her message is refused and bob sees no window.
    const Signed carol = signIn(u"carol"_s, u"pw"_s, u"88888888888888888888888888888888"_s);
    const QString carolCookie = signInOnTheWeb(pageAddress(u"index"_s, u"carol"_s, carol));
    // Carol's token comes from her own view of bob's page, so the refusal comes from the
    // friendship rule and not from a missing token.
    const HttpReply stranger = web("POST", u"/bob"_s, carolCookie, "en",
        "token=" + formToken(web("GET", u"/bob"_s, carolCookie)).toUtf8() + "&content=hi");
    EXPECT_EQ(stranger.status, 403);
    EXPECT_TRUE(stranger.body.contains("friends only"));
    // A short wait must pass without any brief-review message reaching bob.
    EXPECT_FALSE(bob->waitFor(
                        [](const Node &n) {
                            return n.name == u"message"_s && n.find(u"x"_s)
                                && n.find(u"x"_s)->attr(u"xmlns"_s) == u"jabber:x:briefReview"_s;
                        },
                        500)
                     .has_value());
}

TEST_F(Web, InvitationForumAndRegisterPages)
{
    const Signed alice = signIn(u"alice"_s, u"secret"_s, u"77777777777777777777777777777777"_s);
    // The invitation page needs no sign-in and names the inviting user.
    const HttpReply invite = web("GET", u"/sendPintaro.jsp?fjid=alice"_s);
    EXPECT_EQ(invite.status, 200);
    EXPECT_TRUE(invite.body.contains("alice"));
    EXPECT_EQ(web("GET", u"/register"_s).status, 200);

    // The scrambled password signs in to the forum only with its random key.
    const QString forumKey = u"/forum/preauth.php?username=alice@localhost&password="_s + alice.key;
    // The scrambled password alone, without its random key, is refused.
    EXPECT_EQ(web("GET", forumKey).status, 401);
    const HttpReply forum = web("GET", forumKey + u"&randkey="_s + alice.randKey);
    ASSERT_EQ(forum.status, 303);
    EXPECT_EQ(forum.headers.value(u"location"_s), u"/forum/"_s);
    const QString cookie = forum.headers.value(u"set-cookie"_s).section(u';', 0, 0);
    EXPECT_TRUE(
        web("GET", u"/forum/"_s, cookie, "en").body.contains("signed in to the forum as alice"));
    // A made-up password is refused as well.
    EXPECT_EQ(web("GET", u"/forum/preauth.php?username=alice@localhost&password=00"_s).status, 401);

    // The client's way: a web token in the password's place, once.
    const QString forumToken
        = u"/forum/preauth.php?username=alice@localhost&password="_s + webToken(*alice.client);
    // A web token in place of the password works on the first use and is refused on the second.
    EXPECT_EQ(web("GET", forumToken).status, 303);
    EXPECT_EQ(web("GET", forumToken).status, 401);
}

TEST_F(Web, AWebTokenSignsInOnceWithinAMinuteAndOnlyFromTheClient)
{
    ASSERT_EQ(admin(u"note?user=alice&content=AliceNote"_s).status, 200);
    const Signed alice = signIn(u"alice"_s, u"secret"_s, u"99999999999999999999999999999999"_s);
    // Builds the note address that signs in with a web token instead of the key pair, for alice
    // unless another user is given.
    auto address = [](const QString &token, const QString &user = u"alice"_s) {
        return u"/index.jsp?action=note&jid=%1@localhost&token=%2"_s.arg(user, token);
    };

    const QString token = webToken(*alice.client);
    // A token has 32 characters.
    ASSERT_EQ(token.size(), 32);
    // "Sec-Fetch-Site: none" is what browsers send for a navigation the user started themselves,
    // such as a typed address, so the sign-in happens at once.
    const HttpReply first = web("GET", address(token), {}, "en", {}, "Sec-Fetch-Site: none\r\n");
    ASSERT_EQ(first.status, 303);
    const QString cookie = first.headers.value(u"set-cookie"_s).section(u';', 0, 0);
    EXPECT_TRUE(web("GET", u"/index.jsp?action=note"_s, cookie).body.contains("AliceNote"));
    // Used once: the same address from the history opens nothing.
    const HttpReply again = web("GET", address(token));
    EXPECT_EQ(again.status, 401);
    EXPECT_TRUE(again.headers.value(u"set-cookie"_s).isEmpty());
    // A token is good for the account whose session asked for it only.
    EXPECT_EQ(web("GET", address(webToken(*alice.client), u"bob"_s)).status, 401);
    // Each request yields a new token.
    EXPECT_NE(webToken(*alice.client), webToken(*alice.client));

    // A minute later it has expired.
    const QString stale = webToken(*alice.client);
    // The service's clock is moved on by 61 seconds, past the minute a token is valid for.
    ASSERT_EQ(admin(u"clock?advance=61"_s).status, 200);
    EXPECT_EQ(web("GET", address(stale)).status, 401);

    // Another site cannot sign the browser in: with a token the user is
    // asked first, with the key pair nothing happens.
    const struct
    {
        // Label printed when a case fails.
        const char *what;
        QByteArray headers;
        bool signsIn;
    } navigations[] = {
        { "from another site", "Sec-Fetch-Site: cross-site\r\n", false },
        { "from a sibling site", "Sec-Fetch-Site: same-site\r\n", false },
        { "from the site itself", "Sec-Fetch-Site: same-origin\r\n", true },
        { "another origin", "Origin: http://evil.example\r\n", false },
        { "an opaque origin", "Origin: null\r\n", false },
        { "another referrer", "Referer: http://evil.example/page\r\n", false },
        { "another port of this host", "Referer: http://127.0.0.1:1/x\r\n", false },
    };
    // Each case takes a new token because a token works once. Cases that must not sign in get the
    // 200 question page with no cookie, and the key-pair address with the same headers gets 401.
    for (const auto &n : navigations) {
        const HttpReply reply
            = web("GET", address(webToken(*alice.client)), {}, "en", {}, n.headers);
        EXPECT_EQ(reply.status, n.signsIn ? 303 : 200) << n.what;
        EXPECT_EQ(reply.headers.value(u"set-cookie"_s).isEmpty(), !n.signsIn) << n.what;
        if (n.signsIn)
            continue;
        EXPECT_TRUE(reply.body.contains("Continue with this account")) << n.what;
        EXPECT_EQ(
            web("GET", pageAddress(u"note"_s, u"alice"_s, alice), {}, "en", {}, n.headers).status,
            401)
            << n.what;
    }

    // The page that asks posts the token back; only a post from the site's own page counts.
    const QString asked = webToken(*alice.client);
    // A cross-site navigation only gets the question page, which holds the token for its form to
    // post back.
    const HttpReply confirm
        = web("GET", address(asked), {}, "en", {}, "Sec-Fetch-Site: cross-site\r\n");
    ASSERT_EQ(confirm.status, 200);
    ASSERT_TRUE(confirm.body.contains(asked.toLatin1()));
    // The confirmation form names the account, the action to open afterwards and the token.
    const QByteArray form = "jid=alice%40localhost&next=note&token=" + asked.toLatin1();
    // The cross-site post is refused but does not use up the token, since the same form sent from
    // the site's own page is then accepted.
    EXPECT_EQ(
        web("POST", u"/signin"_s, {}, "en", form, "Sec-Fetch-Site: cross-site\r\n").status, 401);
    const HttpReply confirmed
        = web("POST", u"/signin"_s, {}, "en", form, "Sec-Fetch-Site: same-origin\r\n");
    EXPECT_EQ(confirmed.status, 303);
    EXPECT_EQ(confirmed.headers.value(u"location"_s), u"/index.jsp?action=note"_s);
    EXPECT_FALSE(confirmed.headers.value(u"set-cookie"_s).isEmpty());
    // A second confirmation with the now used token is refused.
    EXPECT_EQ(
        web("POST", u"/signin"_s, {}, "en", form, "Sec-Fetch-Site: same-origin\r\n").status, 401);
    // A used or unknown token does not even ask.
    EXPECT_EQ(
        web("GET", address(asked), {}, "en", {}, "Sec-Fetch-Site: cross-site\r\n").status, 401);
    // A Referer on this very host and port counts as the site itself and signs in at once.
    const QByteArray ownReferrer = "Referer: http://" + host() + "/dig\r\n";
    EXPECT_EQ(web("GET", address(webToken(*alice.client)), {}, "en", {}, ownReferrer).status, 303);

    // Tokens die with the session that asked for them.
    const QString orphan = webToken(*alice.client);
    // Ending the stream ends the session the token came from.
    alice.client->sendText(u"</stream:stream>"_s);
    ASSERT_TRUE(alice.client->waitClosed());
    // The token was never used, yet it is refused once its session is gone.
    EXPECT_EQ(web("GET", address(orphan)).status, 401);
}

} // namespace
