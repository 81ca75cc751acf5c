// What the notification windows read out of pushed messages, and the rules
// of the received-items rows and their counter.

#include "notify/ReceivedStanzas.h"

#include "LocalZone.h"
#include "collect/CopyFor.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "link/SelfInfo.h"
#include "notify/CommentRules.h"
#include "notify/ReceivedRows.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// The signed-in user; items whose srcJid is this address are not shown.
const QString Me = u"bob@localhost"_s;

// The element prefix is "www" for the wwwUser namespace and "brief" for every other one, so even
// an unknown namespace gets briefName and briefURL; the name and address are entity-escaped, so
// the reader must decode once to get "Tea & more".
QString Share(const QString &ns, const QString &from, const QString &src, const QString &type,
    const QString &timestamp = u"0"_s)
{
    const QString prefix = ns == u"jabber:x:wwwUser" ? u"www"_s : u"brief"_s;
    return u"<message from=\"%1\" to=\"bob@localhost\" type=\"headline\"><body>b</body>"
           "<x xmlns=\"%2\" type=\"%3\" timestamp=\"%4\"><%5Name>Tea &amp; more</%5Name>"
           "<%5URL>http://tea.example/?a=1&amp;b=2</%5URL><srcJid>%6</srcJid></x></message>"_s.arg(
               from, ns, type, timestamp, prefix, src);
}

// The service's web site on port 8080 and its image host, for the time of a
// test.
class ServiceHosts
{
public:
    // Copies the current service settings, points the web site at port 8080 and the image upload
    // at the given scheme, and restores the copy in the destructor.
    explicit ServiceHosts(const QString &imageScheme)
        : m_before(Service())
    {
        ServiceConfig config = m_before;
        config.WebSiteUrl = u"http://pintaro.example:8080/"_s;
        config.ImageUploadUrl = imageScheme + u"://img.pintaro.example/tmpImg/uploadTmpImage.php"_s;
        SetService(config);
    }
    ~ServiceHosts() { SetService(m_before); }

private:
    ServiceConfig m_before;
};

} // namespace

TEST(ReceivedItem, ReadsOnlySentSharesOfOthers)
{
    struct Case
    {
        const char *what;
        QString stanza;
        bool row;
        QString sender;
        QString title;
    };
    // The sender is the message's from address without its resource, not srcJid, as the www case
    // with carol as srcJid shows. srcJid equal to Me, a type other than "send", an iq and an empty
    // message give no row; an unknown namespace gives a row with a sender but no title.
    const Case cases[] = {
        { "brief with resource",
            Share(u"jabber:x:briefUser"_s, u"alice@localhost/Pintaro"_s, u"alice@localhost"_s,
                u"send"_s),
            true, u"alice@localhost"_s, u"Tea & more"_s },
        { "www without resource",
            Share(u"jabber:x:wwwUser"_s, u"alice@localhost"_s, u"carol@localhost"_s, u"send"_s),
            true, u"alice@localhost"_s, u"Tea & more"_s },
        { "own item", Share(u"jabber:x:briefUser"_s, u"alice@localhost/P"_s, Me, u"send"_s), false,
            {}, {} },
        { "not send",
            Share(
                u"jabber:x:briefUser"_s, u"alice@localhost/P"_s, u"alice@localhost"_s, u"accept"_s),
            false, {}, {} },
        { "unknown namespace",
            Share(u"jabber:x:other"_s, u"alice@localhost/P"_s, u"alice@localhost"_s, u"send"_s),
            true, u"alice@localhost"_s, QString() },
        { "an iq", u"<iq type=\"set\"><x type=\"send\"/></iq>"_s, false, {}, {} },
        { "no elements", u"<message/>"_s, false, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto info = ReadReceivedItem(c.stanza, Me);
        ASSERT_EQ(info.has_value(), c.row);
        if (!c.row)
            continue;
        EXPECT_EQ(info->Sender, c.sender);
        EXPECT_EQ(info->Title, c.title);
        // The address is checked only where a title is expected.
        if (!c.title.isEmpty()) {
            EXPECT_EQ(info->Url, u"http://tea.example/?a=1&b=2"_s);
        }
    }
}

TEST(ReceivedItem, TimeZeroIsNowAndSecondsShowOnTheLocalClock)
{
    testsupport::LocalZone berlin("Europe/Berlin");
    const auto now = ReadReceivedItem(
        Share(u"jabber:x:briefUser"_s, u"a@localhost"_s, u"a@localhost"_s, u"send"_s), Me);
    ASSERT_TRUE(now);
    // Timestamp "0" means the time of reading, so the date part is today's date.
    EXPECT_EQ(now->TimeText.left(10), QDate::currentDate().toString(u"yyyy-MM-dd"_s));
    const struct
    {
        const char *seconds, *shown;
    } cases[] = {
        { "0000000001", "1970-01-01 01:00:01" },
        { "1700000000", "2023-11-14 23:13:20" }, // 06:13:20 next day in China
        { "1690000000", "2023-07-22 06:26:40" }, // summer time
        { "oops", "1899-12-30 00:00:00" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        const auto fixed
            = ReadReceivedItem(Share(u"jabber:x:briefUser"_s, u"a@localhost"_s, u"a@localhost"_s,
                                   u"send"_s, QString::fromLatin1(c.seconds)),
                Me);
        ASSERT_TRUE(fixed);
        EXPECT_EQ(fixed->TimeText, QString::fromLatin1(c.shown));
    }
}

TEST(ReceivedItem, BothNamespacesAreAWwwItem)
{
    const QString both = u"<message from=\"a@localhost/P\"><x xmlns=\"jabber:x:briefUser\" "
                         "type=\"send\"><srcJid>a@localhost</srcJid></x><x "
                         "xmlns=\"jabber:x:wwwUser\" type=\"send\"/></message>"_s;
    EXPECT_EQ(ReceivedItemKind(both), 0);
    EXPECT_EQ(ReceivedItemKind(Share(u"jabber:x:briefUser"_s, u"a@l"_s, u"a@l"_s, u"send"_s)), 1);
    EXPECT_EQ(ReceivedItemKind(Share(u"jabber:x:wwwUser"_s, u"a@l"_s, u"a@l"_s, u"send"_s)), 0);
}

// What a friend types comes back as typed, for every kind of shared thing:
// the sender's own builder writes the message, the reader reads it.
TEST(SharedTexts, EveryKindReadsBackWhatWasSent)
{
    const ServiceHosts hosts(u"http"_s);
    TSelfInfo alice;
    alice.Jid = u"alice@localhost"_s;
    // Percent signs, a plus, an ampersand, markup characters, entities meant to stay literal,
    // Chinese text, an emoji and an encoded query.
    const QString awkward[] = { u"100% 免费"_s, u"%25 stays %25"_s, u"a+b=c"_s, u"Li & Wang"_s,
        u"x<y> \"q\" 'a'"_s, u"&amp; &lt; as typed"_s, u"中文 🍵 emoji"_s,
        u"https://www.baidu.com/s?wd=%E4%B8%AD&ie=utf-8"_s };
    for (const QString &text : awkward) {
        SCOPED_TRACE(text.toStdString());
        // The replace adds a from attribute with a resource at the first "<message " in
        // CopyMessage's output.
        const auto relayed = [&](const TShare &share) {
            // The service sets the sender's full address on what it relays.
            return CopyMessage(share, Me, alice)
                .replace(u"<message "_s, u"<message from=\"alice@localhost/P\" "_s);
        };
        for (const quint8 kind : { ItemBrief, ItemWww }) {
            TShare share;
            share.ShareKind = kind;
            // The item's name and address, like the note's content, are escaped before the message
            // is built; the reminder's fields below are given as typed. All must read back as the
            // original text.
            share.Item.Name = EscapeText(text);
            share.Item.Url = EscapeText(text);
            const auto item = ReadReceivedItem(relayed(share), Me);
            ASSERT_TRUE(item);
            EXPECT_EQ(item->Title, text);
            EXPECT_EQ(item->Url, text);
        }
        TShare note;
        note.ShareKind = ItemNote;
        note.Note.Content = EscapeText(text);
        EXPECT_EQ(ReadReceivedNote(relayed(note))->Content, text);

        TShare reminder;
        reminder.ShareKind = ItemReminder;
        reminder.Reminder.Content = text;
        reminder.Reminder.SDesc = text;
        const auto received = ReadReceivedReminder(relayed(reminder), Me);
        ASSERT_TRUE(received);
        EXPECT_EQ(received->Pending.Content, text);
        EXPECT_EQ(received->Pending.SDesc, text);
    }

    // A picture's address, with the "%" of its name.
    TShare picture;
    picture.ShareKind = ItemPicture;
    // The address keeps "%20", while the title is its last path part decoded to "a b.jpg".
    const QString address = u"http://img.pintaro.example/tmpImg/a%20b.jpg"_s;
    picture.Note.Content = EscapeText(address);
    const QString message = CopyMessage(picture, Me, alice)
                                .replace(u"<message "_s, u"<message from=\"alice@localhost/P\" "_s);
    const auto shown = ReadReceivedPicture(message);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->Url, address);
    EXPECT_EQ(shown->Title, u"a b.jpg"_s);
    EXPECT_EQ(shown->Sender, u"alice@localhost"_s);
    EXPECT_TRUE(shown->Picture);
}

TEST(SharedTexts, EntitiesAreReadOnceAndServiceTextsKeepTheirPercent)
{
    const struct
    {
        // Each row gives the raw text, what SharedText returns and what ServiceText returns. Both
        // decode one level of entities, so "&amp;apos;" becomes "&apos;", not an apostrophe. Hex
        // and decimal references to the same character both decode. An unknown entity, "&#0;", a
        // lone "&" and a reference to a lone surrogate are left as written. Only SharedText turns
        // "%25" into "%".
        const char16_t *raw, *shared, *service;
    } cases[] = {
        { u"&amp;apos; &amp;lt;", u"&apos; &lt;", u"&apos; &lt;" },
        { u"100%25 &#x4E2D;&#20013;", u"100% 中中", u"100%25 中中" },
        { u"&bogus; &#0; & alone", u"&bogus; &#0; & alone", u"&bogus; &#0; & alone" },
        { u"&#xD800;&#x1F375;", u"&#xD800;🍵", u"&#xD800;🍵" },
    };
    for (const auto &c : cases) {
        const QString raw = QString::fromUtf16(c.raw);
        SCOPED_TRACE(raw.toStdString());
        EXPECT_EQ(SharedText(raw), QString::fromUtf16(c.shared));
        EXPECT_EQ(ServiceText(raw), QString::fromUtf16(c.service));
    }
    // A reply holds the text the service stored: "%25" there is what was typed.
    const auto review = ReadReview(u"<message type=\"headline\"><x><from>c@l</from>"
                                   "<content>50%25 &amp; more</content></x></message>"_s);
    ASSERT_TRUE(review);
    EXPECT_EQ(review->Content, u"50%25 & more"_s);
}

TEST(ReceivedPicture, OnlyFromTheServicesOwnHosts)
{
    // Accepted: the web site's host on port 8080 over http, and the image host over https in any
    // letter case. Refused: the web site's host without its port, the image host over http, other
    // hosts, a file address and an empty one.
    const ServiceHosts hosts(u"https"_s);
    const auto picture = [](const QString &address, const QString &type = u"send"_s) {
        return ReadReceivedPicture(
            u"<message from=\"a@localhost/P\"><body>b</body>"
            "<x xmlns=\"jabber:x:img\" type=\"%1\" timestamp=\"0\">"
            "<item><content>%2</content></item></x></message>"_s.arg(type, address));
    };
    const struct
    {
        const char *address;
        bool taken;
    } cases[] = {
        { "http://pintaro.example:8080/tmpImg/0a.jpg", true },
        { "https://IMG.pintaro.example/tmpImg/0a.jpg", true },
        { "http://pintaro.example/tmpImg/0a.jpg", false }, // another port
        { "http://img.pintaro.example/tmpImg/0a.jpg", false }, // not https
        { "http://evil.example/tmpImg/0a.jpg", false },
        { "file:///etc/passwd", false },
        { "", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(picture(QString::fromLatin1(c.address)).has_value(), c.taken);
    }
    // No picture is read from this message of type "accept".
    EXPECT_FALSE(picture(u"http://pintaro.example:8080/a.jpg"_s, u"accept"_s));
    // The receipt goes to the sender and carries an x of type "accept".
    const QString receipt = PictureReceiptStanza(u"a@localhost"_s);
    EXPECT_EQ(AttributeIn(receipt, u"message", u"to"), u"a@localhost"_s);
    EXPECT_EQ(AttributeIn(receipt, u"x", u"type"), u"accept"_s);
}

TEST(ReceivedRows, CounterAndCollectRules)
{
    TReceivedRows rows;
    // Names are "Frame" followed by a counter from 1; the second argument is the history id, 7
    // here. Every added row is unread.
    const QString first = rows.Add({});
    const QString second = rows.Add({}, 7);
    EXPECT_EQ(first, u"Frame1"_s);
    EXPECT_EQ(second, u"Frame2"_s);
    EXPECT_EQ(rows.Unread(), 2);

    EXPECT_TRUE(rows.MarkRead(first));
    // MarkRead returns true only when it turns an unread row read.
    EXPECT_FALSE(rows.MarkRead(first)); // a second click changes nothing
    EXPECT_EQ(rows.Unread(), 1);

    // Collecting takes the row out at once, with what the dialog needs.
    const std::optional<TReceivedRows::Row> collected = rows.Collect(second);
    ASSERT_TRUE(collected);
    EXPECT_EQ(collected->Name, second);
    EXPECT_EQ(collected->HistoryId, 7);
    EXPECT_FALSE(rows.Collect(second)); // "Have exist!"
    EXPECT_FALSE(rows.MarkRead(second));
    EXPECT_EQ(rows.Unread(), 0); // it was unread
    ASSERT_EQ(rows.Count(), 1);

    ASSERT_TRUE(rows.Collect(first)); // read already: the count stays
    EXPECT_EQ(rows.Unread(), 0);
    EXPECT_EQ(rows.Count(), 0);
    EXPECT_EQ(rows.Add({}), u"Frame3"_s); // names never repeat
}

TEST(ReceivedRows, ClosingKeepsTheUnreadRows)
{
    TReceivedRows rows;
    const QString read = rows.Add({});
    const QString unread = rows.Add({}, 7);
    rows.MarkRead(read);
    // DropRead removes the read rows and returns their names; unread rows stay with their history
    // id.
    EXPECT_EQ(rows.DropRead(), QStringList { read });
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.Rows()[0].Name, unread);
    EXPECT_EQ(rows.Rows()[0].HistoryId, 7);
    EXPECT_EQ(rows.Unread(), 1);
    EXPECT_TRUE(rows.DropRead().isEmpty());
}

// A flood of unread items is bounded: the oldest read rows go first, then
// the oldest unread ones, and the counter follows.
TEST(ReceivedRows, TheOldestGoPastTheBoundReadOnesFirst)
{
    TReceivedRows rows;
    // Four rows in the order a, b, c, d; c is marked read before b.
    const QString a = rows.Add({}), b = rows.Add({}), c = rows.Add({}), d = rows.Add({});
    rows.MarkRead(c);
    rows.MarkRead(b);
    // The argument is the number of rows to keep. From four to three, the oldest read row, b,
    // goes, although it was marked read after c; from three to two, c. With no read row left, from
    // two to one the oldest unread, a, goes and the count falls from 2 to 1. A single row is not
    // dropped when five may stay.
    EXPECT_EQ(rows.DropOldest(3), QStringList { b });
    EXPECT_EQ(rows.DropOldest(2), QStringList { c });
    EXPECT_EQ(rows.Unread(), 2);
    EXPECT_EQ(rows.DropOldest(1), QStringList { a });
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.Rows()[0].Name, d);
    EXPECT_EQ(rows.Unread(), 1);
    EXPECT_TRUE(rows.DropOldest(5).isEmpty());
}

// Many rows changing one by one keep the counter right; how long a change
// takes in the window is BM_ReceivedItemsRowChange's figure.
TEST(ReceivedRows, ChangesOverFiveHundredRowsKeepTheCounter)
{
    TReceivedRows rows;
    QStringList names;
    // Five hundred rows, all unread.
    for (int i = 0; i < 500; ++i)
        names << rows.Add({ u"a@x"_s, u"a@x"_s, u"t"_s, u"u"_s, u"now"_s });
    // From the newest back, every other one read before it is collected.
    int unread = 500;
    // From row 499 down, even rows are marked read, the counter falling there, then collected; odd
    // rows are collected unread, the counter falling at Collect. Count equals i after each.
    for (int i = 499; i >= 0; --i) {
        if (i % 2 == 0) {
            ASSERT_TRUE(rows.MarkRead(names[i]));
            --unread;
            ASSERT_EQ(rows.Unread(), unread);
        }
        ASSERT_TRUE(rows.Collect(names[i]));
        if (i % 2 == 1)
            --unread;
        ASSERT_EQ(rows.Unread(), unread);
        ASSERT_EQ(rows.Count(), i);
    }
    EXPECT_EQ(rows.Unread(), 0);
}

TEST(ReceivedNote, SenderTimeAndContent)
{
    // The sender is the from address without its resource, and the content is entity-decoded.
    const auto note = ReadReceivedNote(
        u"<message from=\"alice@localhost/P\"><x xmlns=\"jabber:x:note\" type=\"send\" "
        "timestamp=\"0\"><content>Li &amp; Wang</content></x></message>"_s);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->Sender, u"alice@localhost"_s);
    EXPECT_EQ(note->Content, u"Li & Wang"_s);
    // A note x with no content, type or sender gives no note.
    EXPECT_FALSE(ReadReceivedNote(u"<message><x xmlns=\"jabber:x:note\"/></message>"_s));
}

TEST(Review, OnlyHeadlines)
{
    // The body lacks the opening message tag, so each test adds one with its own type.
    const QString body = u"<x xmlns=\"jabber:x:briefReview\"><from>carol@localhost</from>"
                         "<reviewId>17</reviewId><content>hi &lt;3</content></x></message>"_s;
    const auto review = ReadReview(u"<message type=\"headline\">"_s + body);
    ASSERT_TRUE(review);
    EXPECT_EQ(review->Author, u"carol@localhost"_s);
    EXPECT_EQ(review->ReviewId, u"17"_s);
    EXPECT_EQ(review->Content, u"hi <3"_s);
    // The same review in a chat message is refused.
    EXPECT_FALSE(ReadReview(u"<message type=\"chat\">"_s + body));
}

TEST(Reminder, FillOfTheReminderPage)
{
    testsupport::LocalZone china("Asia/Shanghai");
    struct Case
    {
        QString expire, alarmTime, alarmType;
        bool noDue, chat, sms;
        int hour, minute;
    };
    // 1700000000 is 2023-11-15 06:13:20 in UTC+8.
    const Case cases[] = {
        { u"4000000000"_s, u"1700000000"_s, u"1,2"_s, true, true, true, 6, 13 },
        { u"1700000000"_s, u"1700000000"_s, u",2"_s, false, false, true, 6, 13 },
        { u"1700000000"_s, u"1700000000"_s, u""_s, false, false, false, 6, 13 },
    };
    for (const Case &c : cases) {
        const QString stanza
            = u"<message from=\"a@localhost/P\"><x xmlns=\"jabber:x:event\" "
              "type=\"send\"><eventId>9</eventId><content>Call &amp; go</content>"
              "<sDesc>k</sDesc><expireTime>%1</expireTime><alarmTime>%2</alarmTime>"
              "<alarmType>%3</alarmType><srcJid>a@localhost</srcJid></x></message>"_s.arg(
                  c.expire, c.alarmTime, c.alarmType);
        const auto reminder = ReadReceivedReminder(stanza, Me);
        ASSERT_TRUE(reminder);
        EXPECT_EQ(reminder->SourceJid, u"a@localhost"_s);
        const TReminderPageFill fill = ReminderPageFillFor(reminder->Pending);
        EXPECT_EQ(fill.Content, u"Call & go"_s);
        EXPECT_EQ(fill.NoDueDate, c.noDue);
        if (!c.noDue) {
            EXPECT_EQ(fill.EndDate, QDate(2023, 11, 15));
        }
        EXPECT_EQ(fill.RemindDate, QDate(2023, 11, 15));
        EXPECT_EQ(fill.Hour, c.hour);
        EXPECT_EQ(fill.Minute, c.minute);
        EXPECT_EQ(fill.CheckChat, c.chat);
        EXPECT_EQ(fill.CheckSms, c.sms);
        // Changing srcJid to bob@localhost, Me, makes the reminder refused: the user's own
        // reminder does not come back.
        EXPECT_FALSE(
            ReadReceivedReminder(QString(stanza).replace(u"<srcJid>a@"_s, u"<srcJid>bob@"_s), Me));
    }
    // Per the comment, an empty alarm time falls on today.
    const auto now = ReminderPageFillFor(TPending {}); // alarmTime "0": now
    EXPECT_EQ(now.RemindDate, QDate::currentDate());
}

TEST(Reminder, ThePageShowsTheUsersOwnDayAndHour)
{
    testsupport::LocalZone berlin("Europe/Berlin");
    TPending pending;
    // 22:13:20 UTC, 23:13:20 on the 14th in Berlin.
    pending.ExpireTime = u"1700000000"_s; // 2023-11-15 06:13:20 in China
    // 22:00:00 UTC, 23:00 on the 14th in Berlin.
    pending.AlarmTime = u"1699999200"_s; // 06:00:00 there
    const TReminderPageFill fill = ReminderPageFillFor(pending);
    EXPECT_EQ(fill.EndDate, QDate(2023, 11, 14));
    EXPECT_EQ(fill.RemindDate, QDate(2023, 11, 14));
    EXPECT_EQ(fill.Hour, 23);
    EXPECT_EQ(fill.Minute, 0);
    // Saved again from the page, the reminder keeps its moment.
    TPending again;
    again.SetTimes(fill.EndDate, fill.RemindDate, fill.Hour, fill.Minute);
    // 23:00 on 2023-11-14 in Berlin is 1699999200; the page's second 59 makes 1699999259.
    EXPECT_EQ(again.AlarmTime, u"1699999259"_s); // the page's alarms go at second 59
}

TEST(CommentRules, LengthInAnsiBytesAndPageAddress)
{
    // Whitespace-only text is empty. The length is counted in ANSI bytes, two per Chinese
    // character: 1023 characters are 2046 bytes and pass, 1100 are 2200 and fail. In ASCII 2047
    // bytes pass and 2048 fail.
    EXPECT_EQ(CommentRefusal(u"  "_s)->Zh, EmptyCommentText.Zh);
    EXPECT_EQ(CommentRefusal(QString(1100, u'中'))->Zh, CommentTooLongText.Zh);
    EXPECT_EQ(CommentRefusal(QString(1023, u'中')), std::nullopt); // 2046 bytes
    EXPECT_EQ(CommentRefusal(QString(2048, u'a'))->Zh, CommentTooLongText.Zh);
    EXPECT_EQ(CommentRefusal(QString(2047, u'a')), std::nullopt);
    // The news address is percent-encoded into the comment page path after "comment/n/news/", with
    // "/1" at the end; the person page appends the part of the address before "@".
    EXPECT_EQ(CommentPageUrl(u"http://site/"_s, u"http://n.example/a?b=1&c=2"_s),
        u"http://site/comment/n/news/http:%2F%2Fn.example%2Fa%3Fb=1%3Dc=2/1"_s);
    EXPECT_EQ(PersonPageUrl(u"http://site/"_s, u"alice@localhost"_s), u"http://site/alice"_s);
}

TEST(PushedComment, AddressAsCarriedAndLongTextsCut)
{
    const auto comment = [](const QString &url, const QString &content) {
        return ReadPushedComment(
            u"<message type=\"headline\"><x xmlns=\"jabber:x:newsComment\"><from>a@localhost</from>"
            "<content>%1</content><newsURL>%2</newsURL><newsName>N &amp; M</newsName></x></message>"_s
                .arg(content, url));
    };
    const auto read = comment(u"http://n.example/?a=1&amp;b=2"_s, u"x &lt;y&gt;"_s);
    ASSERT_TRUE(read);
    // The news address keeps its entities, unlike the content and news name.
    EXPECT_EQ(read->NewsUrl, u"http://n.example/?a=1&amp;b=2"_s); // names the window as sent
    EXPECT_EQ(read->Content, u"x <y>"_s);
    EXPECT_EQ(read->NewsName, u"N & M"_s);
    // A blank news address gives no comment.
    EXPECT_FALSE(comment(u"  "_s, u"c"_s)); // no item to show it in

    const QString emoji = u"😀"_s; // two UTF-16 units
    struct Case
    {
        QString content;
        qsizetype kept; // characters before the "…"
    };
    // A text of exactly MaxCommentKept stays whole. One character more is cut to MaxCommentKept.
    // When the cut falls between the two halves of an emoji, the high half goes too, leaving
    // MaxCommentKept - 1.
    const Case cases[] = {
        { QString(MaxCommentKept, u'x'), MaxCommentKept },
        { QString(MaxCommentKept + 1, u'x'), MaxCommentKept },
        // The cut falls inside a pair: the half goes too.
        { QString(MaxCommentKept - 1, u'x') + emoji + u"tail"_s, MaxCommentKept - 1 },
    };
    for (const Case &c : cases) {
        const QString shown = comment(u"u"_s, c.content)->Content;
        if (c.content.size() <= MaxCommentKept) {
            EXPECT_EQ(shown, c.content);
            continue;
        }
        // One more unit than kept for the ellipsis, and the unit before it is never a lone high
        // surrogate.
        EXPECT_EQ(shown.size(), c.kept + 1);
        EXPECT_TRUE(shown.endsWith(u"…"_s));
        EXPECT_FALSE(shown.at(shown.size() - 2).isHighSurrogate());
    }
}
