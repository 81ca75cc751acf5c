// Sharing with friends: who gets a copy, the rich and the plain forms of
// every kind, and shares that wait for their save's reply.

#include "collect/CopyFor.h"

#include "CollectTestSupport.h"
#include "link/SelfInfo.h"

#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

TEST(Recipients, SeparatorsAndJidCharacters)
{
    const std::pair<QString, QStringList> cases[] = {
        { u"bob@pintaro.test;carol@pintaro.test;"_s,
            { u"bob@pintaro.test"_s, u"carol@pintaro.test"_s } },
        { u" bob@p.t , carol@p.t\tdan@p.t\n"_s, { u"bob@p.t"_s, u"carol@p.t"_s, u"dan@p.t"_s } },
        // "-" and "+" belong to the local part: never another person.
        { u"li-ming@p.t;wang+work@p.t"_s, { u"li-ming@p.t"_s, u"wang+work@p.t"_s } },
        { u"a.b_c%msn.com@gw.p.t"_s, { u"a.b_c%msn.com@gw.p.t"_s } },
        // A piece with a character no JID holds is skipped whole.
        { u"bob@p.t;李明@p.t;x\"y@p.t;carol@p.t"_s, { u"bob@p.t"_s, u"carol@p.t"_s } },
        // Each friend once, however often ticked or typed.
        { u"bob@p.t;carol@p.t;Bob@p.t;bob@p.t;"_s, { u"bob@p.t"_s, u"carol@p.t"_s } },
        // What a Chinese input method types between addresses.
        { u"bob@p.t，carol@p.t；dan@p.t、eve@p.t\u3000fay@p.t"_s,
            { u"bob@p.t"_s, u"carol@p.t"_s, u"dan@p.t"_s, u"eve@p.t"_s, u"fay@p.t"_s } },
        { u" ;;, \t"_s, {} },
        { QString(), {} },
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(ParseRecipients(text), expected) << text.toStdString();
}

// SetRecipients adds to the list rather than replacing it and skips addresses already there, so
// the second call leaves 10000 entries in first-seen order.
TEST(Recipients, TenThousandJidsEachOnce)
{
    QString text;
    for (int i = 0; i < 10000; ++i)
        text += u"friend%1@p.t;"_s.arg(i);
    TSelfInfo self;
    TCopyFor share(self);
    share.SetRecipients(text);
    share.SetRecipients(text); // the same friends again add nothing
    ASSERT_EQ(share.Recipients.size(), 10000);
    EXPECT_EQ(share.Recipients.last(), u"friend9999@p.t");
}

// A gateway contact has a '%' in the part before '@'. A '%' after the '@', or no '@' at all, does
// not count.
TEST(Recipients, GatewayContactsHaveAPercentBeforeTheAt)
{
    EXPECT_TRUE(IsGatewayContact(u"li%msn.com@msn.p.t"_s));
    EXPECT_FALSE(IsGatewayContact(u"li@msn%p.t"_s));
    EXPECT_FALSE(IsGatewayContact(u"li%msn.com"_s));
    EXPECT_FALSE(IsGatewayContact(u"li@p.t"_s));
}

namespace {

class Sharing : public ::testing::Test
{
protected:
    // Uses the pintaro.test service names. FullName, Nickname and the Jid's user part are the
    // display names tried in that order, as DisplayNameFallsBackToNicknameThenUserPart shows.
    void SetUp() override
    {
        test::UseCollectService();
        self.Jid = u"alice@pintaro.test"_s;
        self.Nickname = u"Ally"_s;
        self.FullName = u"李华"_s;
    }

    // A share of the given kind whose name is already escaped, whose address lacks a scheme and
    // whose timestamp is fixed, so the expected texts below can spell each of them out.
    TShare Brief(quint8 kind = ItemBrief)
    {
        TShare s;
        s.ShareKind = kind;
        s.Item.Name = u"Page &amp; more"_s;
        s.Item.SetUrl(u"example.com/a"_s);
        s.Item.Timestamp = u"1252684799"_s;
        return s;
    }

    TSelfInfo self;
};

const QString Friend = u"bob@pintaro.test"_s;
// The '%' before '@' makes this a gateway contact, which receives the plain form instead of the
// rich one.
const QString Gateway = u"bob%msn.com@msn.pintaro.test"_s;
const QString Footer = u"[本导航工具由 www.pintaro.testPintaro 提供]"_s;

} // namespace

// A friend gets the rich form: a body line plus an x element in the kind's own namespace. A
// gateway contact gets only a body of CRLF-separated lines ending in Footer. The expected texts
// keep id="%s" as CopyMessage returns it.
TEST_F(Sharing, RichAndPlainFormsOfEveryKind)
{
    TShare note;
    note.ShareKind = ItemNote;
    // In the rich note, the styled text has '<' and '>' turned into $lt; and $gt;, while '&' in
    // the plain text becomes &amp; in both content and abstract.
    note.Note.SetFromEditor(u"Hi & bye"_s, u"<i>Hi</i>"_s, QString(), true);
    note.Note.Timestamp = u"77"_s;
    TShare picture;
    picture.ShareKind = ItemPicture;
    picture.Item.Timestamp = u"0"_s;
    picture.Note.Content = u"http://img.example/p.jpg"_s;
    TShare reminder;
    reminder.ShareKind = ItemReminder;
    reminder.Reminder.Content = u"Call"_s;
    reminder.Reminder.SDesc = u"work"_s;
    reminder.Reminder.ExpireTime = u"1252684799"_s;
    reminder.Reminder.AlarmTime = u"1252537559"_s;
    // Without keywords, the rich form leaves out the sDesc element rather than sending it empty.
    TShare bare = reminder;
    bare.Reminder.SDesc.clear();

    // Prefixes shared by the non-brief cases, since only the brief puts xmlns before type. The
    // plain prefix names the sender as FullName followed by the Jid in brackets.
    const QString rich = u"<message type=\"headline\" xmlns=\"jabber:client\" id=\"%s\" to=\""_s
        + Friend + u"\">"_s;
    const QString plain = u"<message type=\"headline\" xmlns=\"jabber:client\" id=\"%s\" to=\""_s
        + Gateway + u"\"><body>李华[alice@pintaro.test]"_s;
    // The plain reminder shows times as UTC+8 wall clock. ExpireTime 1252684799 is 15:59:59 UTC,
    // shown as 23:59:59, and AlarmTime lies 147240 s (40 h 54 min) earlier, shown as 07:05:59 the
    // day before. The rich reminder carries timestamp 0 whatever its times.
    const struct
    {
        const char *name;
        TShare share;
        QString to, expected;
    } cases[] = {
        { "brief: xmlns before type", Brief(), Friend,
            u"<message xmlns=\"jabber:client\" type=\"headline\" id=\"%s\" to=\"bob@pintaro.test\">"
            "<body>李华发送给你一个收藏！</body>"
            "<x xmlns=\"jabber:x:briefUser\" type=\"send\" timestamp=\"1252684799\"><item>"
            "<briefId>0</briefId><groupId>0</groupId><briefName>Page &amp; more</briefName>"
            "<briefURL>http://example.com/a</briefURL><srcJid>alice@pintaro.test</srcJid>"
            "</item></x></message>"_s },
        { "www", Brief(ItemWww), Friend,
            rich
                + u"<body>李华发送给你一个收藏！</body>"
                  "<x xmlns=\"jabber:x:wwwUser\" type=\"send\" timestamp=\"1252684799\"><item>"
                  "<wwwId>0</wwwId><groupId>0</groupId><wwwName>Page &amp; more</wwwName>"
                  "<wwwURL>http://example.com/a</wwwURL><srcJid>alice@pintaro.test</srcJid>"
                  "</item></x></message>"_s },
        { "note", note, Friend,
            rich
                + u"<body>李华发送给你一个便笺！</body>"
                  "<x xmlns=\"jabber:x:note\" type=\"send\" timestamp=\"77\"><item>"
                  "<noteId>0</noteId><groupId>0</groupId><content>Hi &amp; bye</content>"
                  "<styleContent>$lt;i$gt;Hi$lt;/i$gt;</styleContent>"
                  "<abstract>Hi &amp; bye</abstract></item></x></message>"_s },
        { "picture: the bare address as body", picture, Friend,
            rich
                + u"<body>http://img.example/p.jpg</body>"
                  "<x xmlns=\"jabber:x:img\" type=\"send\" timestamp=\"0\"><item>"
                  "<content>http://img.example/p.jpg</content></item></x></message>"_s },
        { "reminder: Private and prioity, timestamp 0", reminder, Friend,
            rich
                + u"<body>李华发送给你一个提醒！</body>"
                  "<x xmlns=\"jabber:x:event\" type=\"send\" timestamp=\"0\"><item>"
                  "<eventId>0</eventId><Private>0</Private><subject></subject><groupId></groupId>"
                  "<prioity></prioity><expireTime>1252684799</expireTime><content>Call</content>"
                  "<sDesc>work</sDesc><isCompleted></isCompleted><isExpired></isExpired>"
                  "<alarmCount></alarmCount><alarmTime>1252537559</alarmTime>"
                  "<alarmType>1</alarmType><imageId></imageId><srcJid>alice@pintaro.test</srcJid>"
                  "</item></x></message>"_s },
        { "reminder without keywords", bare, Friend,
            rich
                + u"<body>李华发送给你一个提醒！</body>"
                  "<x xmlns=\"jabber:x:event\" type=\"send\" timestamp=\"0\"><item>"
                  "<eventId>0</eventId><Private>0</Private><subject></subject><groupId></groupId>"
                  "<prioity></prioity><expireTime>1252684799</expireTime><content>Call</content>"
                  "<isCompleted></isCompleted><isExpired></isExpired>"
                  "<alarmCount></alarmCount><alarmTime>1252537559</alarmTime>"
                  "<alarmType>1</alarmType><imageId></imageId><srcJid>alice@pintaro.test</srcJid>"
                  "</item></x></message>"_s },
        { "plain brief", Brief(), Gateway,
            u"<message xmlns=\"jabber:client\" type=\"headline\" id=\"%s\" to=\""_s + Gateway
                + u"\"><body>李华[alice@pintaro.test]发送给你一个收藏！\r\n标题:Page &amp; more\r\n"
                  "Url:http://example.com/a\r\n"_s
                + Footer + u"</body></message>"_s },
        { "plain www", Brief(ItemWww), Gateway,
            plain + u"发送给你一个收藏！\r\n标题:Page &amp; more\r\nUrl:http://example.com/a\r\n"_s
                + Footer + u"</body></message>"_s },
        { "plain note", note, Gateway,
            plain + u"发送给你一个便笺！\r\n内容:Hi &amp; bye\r\n"_s + Footer
                + u"</body></message>"_s },
        { "plain picture", picture, Gateway,
            plain + u"发送给你一个图片！\r\n内容:http://img.example/p.jpg\r\n"_s + Footer
                + u"</body></message>"_s },
        { "plain reminder: times in UTC+8", reminder, Gateway,
            plain
                + u"发送给你一个提醒！\r\n到期:2009-09-11 23:59:59\r\n提醒:2009-09-10 07:05:59\r\n"
                  "内容:Call\r\n"_s
                + Footer + u"</body></message>"_s },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CopyMessage(c.share, c.to, self), c.expected) << c.name;

    // For kinds with no copy form, SendShare files nothing and returns an empty list even with a
    // recipient set.
    for (quint8 kind : { ItemNone, ItemNews, ItemNewsComment }) {
        TShare other = Brief(kind);
        other.Recipients = { Friend };
        test::RecordingSender sender;
        EXPECT_TRUE(SendShare(other, self, sender).isEmpty()) << int(kind);
        EXPECT_TRUE(sender.Requests.empty());
    }
}

// With FullName cleared the body uses the Nickname; with both cleared it uses the Jid's user part,
// alice.
TEST_F(Sharing, DisplayNameFallsBackToNicknameThenUserPart)
{
    self.FullName.clear();
    EXPECT_TRUE(
        CopyMessage(Brief(), Friend, self).contains(u"<body>Ally发送给你一个收藏！</body>"));
    self.Nickname.clear();
    EXPECT_TRUE(
        CopyMessage(Brief(), Friend, self).contains(u"<body>alice发送给你一个收藏！</body>"));
}

// SendCopies files one message per recipient in the order given and returns the same texts it
// filed. None of them awaits a reply and, with no save made, the timestamp is 0. Afterwards the
// recipients are cleared and the kind is ItemNone, so a second call files nothing.
TEST_F(Sharing, SendCopiesFilesOneMessagePerFriendWithoutAwaitingRepliesAndEmptiesTheShare)
{
    TCopyFor copyFor(self);
    copyFor.ResetShare();
    copyFor.ShareKind = ItemWww;
    copyFor.Item.Name = u"Site"_s;
    copyFor.Item.SetUrl(u"site.example"_s);
    copyFor.SetRecipients(u"bob@pintaro.test;carol@pintaro.test;"_s);
    test::RecordingSender sender;
    const QStringList sent = copyFor.SendCopies(sender);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sender.Texts(), sent);
    EXPECT_TRUE(sent[0].contains(u"to=\"bob@pintaro.test\""));
    EXPECT_TRUE(sent[1].contains(u"to=\"carol@pintaro.test\""));
    EXPECT_TRUE(sent[0].contains(u"timestamp=\"0\"")); // copy only: nothing was saved
    for (const auto &request : sender.Requests)
        EXPECT_FALSE(request->AwaitsReply);

    EXPECT_TRUE(copyFor.Recipients.isEmpty());
    EXPECT_EQ(copyFor.ShareKind, ItemNone);
    EXPECT_TRUE(copyFor.SendCopies(sender).isEmpty());
    EXPECT_EQ(sender.Requests.size(), 2u);
}

// ResetShare clears the note and item and sets the item's timestamp back to "0", but leaves the
// reminder's fields as they were.
TEST_F(Sharing, ResetShareKeepsTheReminder)
{
    TCopyFor copyFor(self);
    copyFor.Reminder.Content = u"keep"_s;
    copyFor.Note.Content = u"drop"_s;
    copyFor.Item.Name = u"drop"_s;
    copyFor.ShareKind = ItemReminder;
    copyFor.ResetShare();
    EXPECT_EQ(copyFor.Reminder.Content, u"keep");
    EXPECT_TRUE(copyFor.Note.Content.isEmpty());
    EXPECT_TRUE(copyFor.Item.Name.isEmpty());
    EXPECT_EQ(copyFor.Item.Timestamp, u"0");
}

// Two saves whose replies arrive after both were made: each reply sends its
// own save's copies, stamped with its own timestamp, once.
TEST_F(Sharing, EverySaveKeepsItsOwnShareUntilItsReply)
{
    // Three saves are filed, each with a handler from CopiesOnSaved that holds the share as it was
    // then; no copy is filed before a reply arrives. Replies come out of order: the note's result
    // with timestamp 222 sends carol's copy, the refused www save sends none, and the brief's
    // result with 111 sends bob's copy. Its repeat sends no second copy, though the caller's own
    // handler runs again.
    TCopyFor copyFor(self);
    test::RecordingSender sender;

    copyFor.ResetShare();
    copyFor.ShareKind = ItemBrief;
    copyFor.Item.Name = u"First"_s;
    copyFor.Item.SetUrl(u"first.example"_s);
    copyFor.SetRecipients(u"bob@pintaro.test;"_s);
    TUrl first;
    first.Kind = ItemBrief;
    QStringList outcomes;
    first.SendAdd(sender, copyFor.CopiesOnSaved(sender, [&](const TIqReply &reply) {
        outcomes << u"first "_s + reply.Type;
    }));

    copyFor.ResetShare();
    copyFor.ShareKind = ItemNote;
    copyFor.Note.Content = u"Second"_s;
    copyFor.SetRecipients(u"carol@pintaro.test;"_s);
    TNote second;
    second.SendAdd(sender, copyFor.CopiesOnSaved(sender));

    copyFor.ResetShare();
    copyFor.ShareKind = ItemWww;
    copyFor.SetRecipients(u"dan@pintaro.test"_s);
    TUrl refused;
    refused.Kind = ItemWww;
    refused.SendAdd(sender, copyFor.CopiesOnSaved(sender));
    ASSERT_EQ(sender.Requests.size(), 3u);

    sender.Answer(1, u"<iq type='result' id='2' timestamp='222'/>"_s);
    sender.Answer(2, u"<iq type='error' id='3'><error>have exists.</error></iq>"_s);
    sender.Answer(0, u"<iq type='result' id='1' timestamp='111'/>"_s);
    sender.Answer(0, u"<iq type='result' id='1' timestamp='111'/>"_s); // a repeated reply

    // The first three texts are the saves, so only copies follow.
    const QStringList texts = sender.Texts().mid(3);
    ASSERT_EQ(texts.size(), 2) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts[0].contains(u"to=\"carol@pintaro.test\""));
    EXPECT_TRUE(texts[0].contains(u"jabber:x:note\" type=\"send\" timestamp=\"222\""));
    EXPECT_TRUE(texts[0].contains(u"<content>Second</content>"));
    EXPECT_TRUE(texts[1].contains(u"to=\"bob@pintaro.test\""));
    EXPECT_TRUE(texts[1].contains(u"jabber:x:briefUser\" type=\"send\" timestamp=\"111\""));
    EXPECT_TRUE(texts[1].contains(u"<briefName>First</briefName>"));
    EXPECT_EQ(outcomes, (QStringList { u"first result"_s, u"first result"_s }));
    // Cleared, although dan was the last recipient set and that save was refused.
    EXPECT_TRUE(copyFor.Recipients.isEmpty());
}

// A result reply with no timestamp attribute still sends the copy, with timestamp set empty rather
// than "0". The handler files it as soon as it is called.
TEST_F(Sharing, AResultWithoutTimestampSendsAnEmptyOne)
{
    TCopyFor copyFor(self);
    copyFor.ResetShare();
    copyFor.ShareKind = ItemBrief;
    copyFor.SetRecipients(u"bob@pintaro.test"_s);
    test::RecordingSender sender;
    TReplyHandler onSaved = copyFor.CopiesOnSaved(sender);
    onSaved(TIqReply { QString(), u"<iq type='result' id='1'/>"_s, u"result"_s });
    ASSERT_EQ(sender.Requests.size(), 1u);
    EXPECT_TRUE(sender.Texts()[0].contains(u"type=\"send\" timestamp=\"\""));
}
