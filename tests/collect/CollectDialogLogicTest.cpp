// The collect dialog's checks, friend lists, capture selection, reply rules
// and picture upload, without a widget.

#include "../app/TinyHttpServer.h"
#include "CollectTestSupport.h"
#include "TestApp.h"
#include "collect/CaptureSelection.h"
#include "collect/CollectActions.h"
#include "collect/CollectChecks.h"
#include "collect/CollectTexts.h"
#include "collect/FriendTree.h"
#include "collect/PictureUpload.h"
#include "collect/ScreenFit.h"
#include "link/SelfInfo.h"
#include "session/Group.h"
#include "session/Manage.h"
#include "session/Roster.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;
namespace ct = collecttext;

namespace {

// Builds a string of count copies of one CJK character, so the length limits can be probed with
// wide characters; for example Chinese(256) is 256 characters long.
QString Chinese(int count)
{
    return QString(count, QChar(u'中'));
}

// Gives the Chinese wording of an optional notice, or an empty string when there is none, so a
// passing check compares equal to an empty expected Notice.
QString Zh(const std::optional<TBiText> &text)
{
    return text ? text->For(LanguageChinese) : QString();
}

} // namespace

// Each case runs its fields through CheckBookmarkFields with the case's keyword limit and scheme
// rule, and an empty Notice means the fields pass. The 300-character name with an empty address
// gets the name-length notice, not the empty-field one, so length is checked before emptiness.
TEST(CollectChecks, BookmarkFieldsInTheOrderThePageChecksThem)
{
    // A valid http address, used wherever the address is not the thing meant to fail.
    const QString ok = u"http://a.example/"_s;
    // The cases show that fields are trimmed before any check: a padded name and address pass, and
    // so does an address wrapped in tab and CRLF. An address of 1025 characters is too long.
    // Required accepts http in upper case and ftp but rejects file and a bare host, while Any
    // accepts file. A field of blanks counts as empty.
    struct Case
    {
        TBookmarkFields Fields;
        SchemeRule Scheme;
        // Bound for the third field. The CommentLimit cases check that same field against a larger
        // bound, where 1024 passes and 1025 fails, and they still give the keyword notice.
        int KeywordLimit;
        QString Notice;
    } cases[] = {
        { { Chinese(256), ok, {} }, SchemeRule::Required, KeywordLimit, {} },
        { { Chinese(256) + u"a"_s, ok, {} }, SchemeRule::Required, KeywordLimit, u"名称过长！"_s },
        { { u"  n  "_s, u"  "_s + ok + u"  "_s, Chinese(512) }, SchemeRule::Required, KeywordLimit,
            {} },
        { { u"n"_s, ok, Chinese(512) + u"x"_s }, SchemeRule::Required, KeywordLimit,
            u"关键词过长！"_s },
        { { u"n"_s, ok, Chinese(1024) }, SchemeRule::Any, CommentLimit, {} },
        { { u"n"_s, ok, Chinese(1025) }, SchemeRule::Any, CommentLimit, u"关键词过长！"_s },
        { { u"n"_s, u"http://"_s + QString(1018, u'a'), {} }, SchemeRule::Required, KeywordLimit,
            u"URL过长！"_s },
        { { Chinese(300), u""_s, {} }, SchemeRule::Required, KeywordLimit, u"名称过长！"_s },
        { { u"  "_s, ok, {} }, SchemeRule::Required, KeywordLimit, u"名称和URL不能为空！"_s },
        { { u"n"_s, u" "_s, {} }, SchemeRule::Any, KeywordLimit, u"名称和URL不能为空！"_s },
        { { u"n"_s, u"HTTPS://A.EXAMPLE"_s, {} }, SchemeRule::Required, KeywordLimit, {} },
        { { u"n"_s, u"ftp://f.example"_s, {} }, SchemeRule::Required, KeywordLimit, {} },
        { { u"n"_s, u"file:///etc/passwd"_s, {} }, SchemeRule::Required, KeywordLimit,
            u"URL无效！"_s },
        { { u"n"_s, u"file:///etc/passwd"_s, {} }, SchemeRule::Any, KeywordLimit, {} },
        { { u"n"_s, u"a.example"_s, {} }, SchemeRule::Required, KeywordLimit, u"URL无效！"_s },
        // Control characters inside an address, on every page; around it they are trimmed.
        { { u"n"_s, ok + u"a\x01b"_s, {} }, SchemeRule::Required, KeywordLimit, u"URL无效！"_s },
        { { u"n"_s, ok + u"\x1b[31m"_s, {} }, SchemeRule::Any, KeywordLimit, u"URL无效！"_s },
        { { u"n"_s, ok + u"a\tb"_s, {} }, SchemeRule::Any, KeywordLimit, u"URL无效！"_s },
        { { u"n"_s, ok + u"a\u0085b"_s, {} }, SchemeRule::Any, KeywordLimit, u"URL无效！"_s },
        { { u"n"_s, u"\t"_s + ok + u"\r\n"_s, {} }, SchemeRule::Required, KeywordLimit, {} },
    };
    // On failure the message prints a shortened name and address so the failing case can be found.
    for (const Case &c : cases)
        EXPECT_EQ(Zh(CheckBookmarkFields(c.Fields, c.KeywordLimit, c.Scheme)), c.Notice)
            << c.Fields.Name.left(20).toStdString() << " | "
            << c.Fields.Address.left(30).toStdString();
}

// KeywordsWithoutPlaceholder turns the placeholder text of either language into an empty string
// and leaves real keywords as they are, so the hint shown in an empty box is never taken as
// keywords.
TEST(CollectChecks, ThePlaceholderOfEitherLanguageIsNoKeyword)
{
    EXPECT_EQ(KeywordsWithoutPlaceholder(ct::KeywordPlaceholder.For(LanguageChinese)), u"");
    EXPECT_EQ(KeywordsWithoutPlaceholder(ct::KeywordPlaceholder.For(LanguageEnglish)), u"");
    EXPECT_EQ(KeywordsWithoutPlaceholder(u"娱乐 学习"_s), u"娱乐 学习");
}

// DisplayAddress decodes percent escapes only when every escape decodes exactly. A plus sign
// stays, upper-case UTF-8 escapes decode, and a stray or broken escape keeps the whole address
// encoded. Lower-case hex, an escaped slash, an escaped control character and bytes that are not
// UTF-8 are all left as typed, and an empty address stays empty.
TEST(CollectChecks, AnAddressIsShownDecodedOnlyWhereTheDecodingIsExact)
{
    const struct
    {
        QString Address, Shown;
    } cases[] = {
        { u"http://a.example/c++?q=a+b"_s, u"http://a.example/c++?q=a+b"_s },
        { u"http://a.example/%E4%B8%AD%20x"_s, u"http://a.example/中 x"_s },
        { u"http://a.example/100%"_s, u"http://a.example/100%"_s },
        { u"http://a.example/%zz/%E4"_s, u"http://a.example/%zz/%E4"_s },
        { u"http://a.example/a%2Fb"_s, u"http://a.example/a%2Fb"_s }, // would change the path
        { u"http://a.example/%e4%b8%ad"_s, u"http://a.example/%e4%b8%ad"_s },
        { u"http://a.example/%0A"_s, u"http://a.example/%0A"_s },
        { u"http://a.example/%FF"_s, u"http://a.example/%FF"_s }, // not UTF-8
        { u""_s, u""_s },
    };
    for (const auto &c : cases)
        EXPECT_EQ(DisplayAddress(c.Address), c.Shown) << c.Address.toStdString();
}

TEST(CollectChecks, NewGroupNames)
{
    // Two existing brief groups, against which CheckNewGroupNames finds duplicates.
    TGroupList groups(GroupKindBrief);
    for (const QString &name : { u"新闻"_s, u"Games"_s }) {
        auto g = std::make_unique<TGroup>();
        g->Kind = GroupKindBrief;
        g->Name = name;
        groups.Add(std::move(g));
    }
    // Clears tells whether the failure empties the input field. The duplicate-name failures keep
    // the text, while the reserved-name, length and blank failures clear it.
    const struct
    {
        QString Text;
        int Language;
        QString Notice; // empty: accepted
        bool Clears;
    } cases[] = {
        { u" 未分类 "_s, LanguageChinese, u"组名不能使用“未分类”！"_s, true },
        { u"未分类"_s, LanguageEnglish, {}, true }, // the other language's name passes rule 1
        { Chinese(32), LanguageChinese, {}, true },
        { Chinese(33), LanguageChinese, u"名称不能大于64个字符"_s, true },
        { Chinese(16) + u","_s + Chinese(16), LanguageChinese, u"名称不能大于64个字符"_s, true },
        { u"   "_s, LanguageChinese, u"组名不能未空！"_s, true },
        { u"Travel;新闻"_s, LanguageChinese, u"组名“新闻”已经存在！"_s, false },
        { u"my Games"_s, LanguageChinese, u"组名“Games”已经存在！"_s, false },
        { u"games"_s, LanguageChinese, {}, true }, // case-sensitive
    };
    // CheckNewGroupNames returns an optional failure. The reserved name is refused after trimming,
    // and only in the window's language. With 32 CJK characters the text passes and with 33 it
    // fails, and the comma-joined 33-character text also fails on length. An existing name found
    // inside the text is reported by that name, and matching is case-sensitive.
    for (const auto &c : cases) {
        const auto failure = CheckNewGroupNames(c.Text, groups, c.Language);
        EXPECT_EQ(failure ? failure->Notice : QString(), c.Notice) << c.Text.toStdString();
        // ClearField is only meaningful when the check failed, so it is compared only then.
        if (failure)
            EXPECT_EQ(failure->ClearField, c.Clears) << c.Text.toStdString();
    }
    // GroupNamesToSend splits on semicolons and commas and keeps the empty pieces: "a,,b" gives
    // three names and a trailing comma gives an empty last one. Spaces do not split.
    EXPECT_EQ(GroupNamesToSend(u"a;b"_s), QStringList({ u"a"_s, u"b"_s }));
    EXPECT_EQ(GroupNamesToSend(u"a,,b"_s), QStringList({ u"a"_s, u""_s, u"b"_s }));
    EXPECT_EQ(GroupNamesToSend(u"a,"_s), QStringList({ u"a"_s, u""_s }));
    EXPECT_EQ(GroupNamesToSend(u"two words"_s), QStringList({ u"two words"_s }));
}

TEST(CollectChecks, ReminderLimitAndWeekdayLink)
{
    // Seventy CJK characters fit and seventy-one do not, while 140 ASCII letters still fit.
    EXPECT_TRUE(ReminderTextFits(Chinese(70)));
    EXPECT_FALSE(ReminderTextFits(Chinese(71)));
    EXPECT_TRUE(ReminderTextFits(QString(140, u'a')));
    // 2024-01-01 is a Monday: three days later is a Thursday.
    EXPECT_EQ(WeekdayLinkText(QDate(2024, 1, 1), LanguageChinese), u"周四");
    // The same three-day step from a Thursday lands on Sunday, and here it is named in English.
    EXPECT_EQ(WeekdayLinkText(QDate(2024, 1, 4), LanguageEnglish), u"Sunday");
}

TEST(FriendTree, GroupsOnlineFirstAndCaptions)
{
    TRosterList roster;
    // Five roster entries, each with an upper-case initial as its display name.
    for (const QString &jid : { u"a@x"_s, u"b@x"_s, u"c@x"_s, u"d@x"_s, u"e@x"_s }) {
        auto r = std::make_unique<TRoster>();
        r->Jid = jid;
        r->Name = jid.left(1).toUpper();
        roster.Add(std::move(r));
    }
    // Marks three of the five online, each with a resource.
    roster.OnLine.SetOnline(u"b@x"_s, u"r"_s);
    roster.OnLine.SetOnline(u"c@x"_s, u"r"_s);
    roster.OnLine.SetOnline(u"e@x"_s, u"r"_s);
    TRosterGroupList groups;
    const auto group = [&](const QString &name, const QStringList &members) {
        auto g = std::make_unique<TRosterGroup>();
        g->Name = name;
        g->Members = members;
        groups.Add(std::move(g));
    };
    // Work holds all five entries, Gone holds only jids absent from the roster, and Old holds one
    // roster entry and one stranger.
    group(u"Work"_s, { u"a@x"_s, u"b@x"_s, u"c@x"_s, u"d@x"_s, u"e@x"_s });
    group(u"Gone"_s, { u"z@x"_s, u"y@x"_s });
    group(u"Old"_s, { u"a@x"_s, u"nobody@x"_s });

    // BuildFriendTree defaults to Chinese captions. A group caption is the name followed by
    // online/total, counting only members found in the roster, which is why Old reads 0/1. Online
    // friends come first (E, C, B), then offline ones (A, D).
    const auto tree = BuildFriendTree(groups, roster);
    ASSERT_EQ(tree.size(), 2u) << "a group of members missing from the roster is left out";
    EXPECT_EQ(tree[0].Caption, u"Work(3/5)");
    QStringList captions;
    for (const auto &f : tree[0].Friends)
        captions << f.Caption;
    EXPECT_EQ(captions,
        QStringList({ u"E(在线)"_s, u"C(在线)"_s, u"B(在线)"_s, u"A(离线)"_s, u"D(离线)"_s }));
    EXPECT_EQ(tree[1].Caption, u"Old(0/1)");
    // An English window says it in English.
    const auto english = BuildFriendTree(groups, roster, LanguageEnglish);
    EXPECT_EQ(english[0].Friends.front().Caption, u"E (online)");
    EXPECT_EQ(english[0].Friends.back().Caption, u"D (offline)");
    // RecipientsText joins the jids of the checked entries, each followed by a semicolon.
    // Unchecked entries are dropped and duplicates are kept.
    EXPECT_EQ(RecipientsText({ { u"a@x"_s, true }, { u"b@x"_s, false }, { u"a@x"_s, true } }),
        u"a@x;a@x;");
}

TEST(CaptureSelection, DrawingNormalisesAndHandlesFollowTheRules)
{
    // Pressing, moving and releasing draws a rectangle and fixes it. Dragging from the
    // bottom-right to the top-left still gives a normalised Area.
    TCaptureSelection s;
    s.LeftPress({ 200, 150 });
    s.MouseMove({ 100, 50 });
    s.Release();
    EXPECT_TRUE(s.Fixed);
    EXPECT_EQ(s.Area(), QRect(100, 50, 100, 100)) << "dragged from bottom-right to top-left";

    // Handles 1 to 7 sit at the corners and at the top, right and bottom midpoints, and are hit
    // within about three pixels. A point at the left midpoint, four pixels outside, hits nothing.
    // Handle 0 means no handle. Its cursor is then a sizing cursor on an edge, Move inside and
    // Arrow outside. The two diagonal corner pairs share a cursor.
    const struct
    {
        QPoint At;
        int Handle;
        CaptureCursor Cursor;
    } points[] = {
        { { 100, 50 }, 1, CaptureCursor::SizeTopLeft },
        { { 153, 47 }, 2, CaptureCursor::SizeVertical },
        { { 203, 53 }, 3, CaptureCursor::SizeTopRight },
        { { 200, 100 }, 4, CaptureCursor::SizeHorizontal },
        { { 197, 147 }, 5, CaptureCursor::SizeTopLeft },
        { { 150, 150 }, 6, CaptureCursor::SizeVertical },
        { { 100, 150 }, 7, CaptureCursor::SizeTopRight },
        { { 96, 100 }, 0, CaptureCursor::Arrow },
        { { 100, 120 }, 0, CaptureCursor::SizeHorizontal }, // left edge away from its handle
        { { 130, 50 }, 0, CaptureCursor::SizeVertical },
        { { 130, 120 }, 0, CaptureCursor::Move },
        { { 250, 120 }, 0, CaptureCursor::Arrow },
    };
    for (const auto &p : points) {
        EXPECT_EQ(s.HandleAt(p.At), p.Handle) << p.At.x() << "," << p.At.y();
        EXPECT_EQ(s.CursorAt(p.At), p.Cursor) << p.At.x() << "," << p.At.y();
    }
    // Only a point inside the fixed rectangle allows capturing.
    EXPECT_TRUE(s.CanCapture({ 130, 120 }));
    EXPECT_FALSE(s.CanCapture({ 250, 120 }));

    // The top-left handle dragged past the bottom-right corner.
    s.LeftPress({ 100, 50 });
    // Dragging the top-left handle past the opposite corner at (200,150) leaves a 5 by 5 rectangle
    // ending at that corner, rather than inverting it.
    s.MouseMove({ 300, 260 });
    s.Release();
    EXPECT_EQ(s.Area(), QRect(195, 145, 5, 5));

    // The top handle moves only while the mouse is between left and right.
    TCaptureSelection t;
    // Selection from (10,10) to (110,110); the press at (60,10) grabs the top handle.
    t.LeftPress({ 10, 10 });
    t.MouseMove({ 110, 110 });
    t.Release();
    t.LeftPress({ 60, 10 });
    // At x 300 the mouse is right of the rectangle, so the top edge stays at 10.
    t.MouseMove({ 300, 0 });
    EXPECT_EQ(t.SelTop, 10);
    // Back between the edges, the top moves by the mouse's step since the last move, from y 0 to y
    // 5, giving 10 + 5 = 15, not the mouse's own y.
    t.MouseMove({ 60, 5 });
    EXPECT_EQ(t.SelTop, 15) << "moved by the step made between the edges";
    t.Release();
    // The whole rectangle moves from inside.
    t.LeftPress({ 50, 50 });
    t.MouseMove({ 60, 70 });
    t.Release();
    EXPECT_EQ(t.Area(), QRect(20, 35, 100, 95));

    // Right press: clears a rectangle, closes without one.
    EXPECT_FALSE(t.RightPress());
    EXPECT_FALSE(t.Fixed);
    EXPECT_TRUE(t.RightPress());
    // PanelLeftAfterHover flips the panel between a left offset of 5 and the screen width less
    // 163: 5 becomes 861 on a 1024-wide screen, and 861 becomes 5.
    EXPECT_EQ(PanelLeftAfterHover(5, 1024), 1024 - 163);
    EXPECT_EQ(PanelLeftAfterHover(1024 - 163, 1024), 5);
}

namespace {

// Shared setup for the action tests: the collect service, the own identity, a sender that records
// requests and lets each be answered, and Chinese actions whose notices are gathered in a list.
struct ActionsFixture
{
    ActionsFixture()
    {
        test::UseCollectService();
        self.Jid = u"me@pintaro.test"_s;
        self.FullName = u"me"_s;
        actions.Notice = [this](const QString &text) { notices << text; };
    }
    TSelfInfo self;
    test::RecordingSender sender;
    // Declared after self and sender so that both are constructed before actions, which is built
    // with them.
    TCollectActions actions { sender, self, LanguageChinese };
    QStringList notices;

    // A result reply carrying the given timestamp. The reply's id is fixed, and Answer chooses the
    // request by its index.
    QString Result(const QString &stamp = u"77"_s) const
    {
        return u"<iq type='result' id='1' timestamp='%1'/>"_s.arg(stamp);
    }
    // Keeps only the message stanzas among the sent texts, dropping the iq requests.
    QStringList Messages() const
    {
        QStringList messages;
        for (const QString &t : sender.Texts())
            if (t.startsWith(u"<message"))
                messages << t;
        return messages;
    }
};

} // namespace

TEST(CollectReplies, EachSaveKeepsItsOwnShareUntilItsReply)
{
    ActionsFixture f;
    TItemSave first;
    first.Kind = ItemBrief;
    first.GroupId = u"5"_s;
    first.Name = u"Tea & more"_s;
    first.Address = u" tea.example "_s;
    first.Recipients = u"bob@pintaro.test;"_s;
    f.actions.SaveItem(first);
    TItemSave second = first;
    second.Kind = ItemWww;
    second.Name = u"Second"_s;
    second.Recipients = u"carol@pintaro.test"_s;
    f.actions.SaveItem(second);
    ASSERT_EQ(f.sender.Requests.size(), 2u);
    const QString add = f.sender.Texts()[0];
    EXPECT_TRUE(add.contains(u"jabber:iq:briefUser"));
    EXPECT_TRUE(add.contains(u"Tea &amp; more")) << add.toStdString();
    EXPECT_TRUE(add.contains(u"http://tea.example<")) << add.toStdString();

    // The replies come back in reverse order. Each shared message must still carry its own save's
    // recipients and the timestamp from its own reply.
    f.sender.Answer(1, f.Result(u"88"_s));
    f.sender.Answer(0, f.Result(u"77"_s));
    const QStringList messages = f.Messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(
        messages[0].contains(u"carol@pintaro.test") && messages[0].contains(u"timestamp=\"88\""))
        << messages[0].toStdString();
    EXPECT_TRUE(
        messages[1].contains(u"bob@pintaro.test") && messages[1].contains(u"timestamp=\"77\""))
        << messages[1].toStdString();
    // One success notice comes for each confirmed save.
    EXPECT_EQ(f.notices, QStringList({ u"添加成功！"_s, u"添加成功！"_s }));
}

// The dialog closes on saving: while the connection is down the user hears
// that the save waits, with the name he typed; its answer, however late,
// brings the one outcome notice and nothing else.
TEST(CollectReplies, ASaveWhileDisconnectedSaysItWaitsAndALateAnswerIsTheOnlyOutcome)
{
    testsupport::EnsureCoreApp();
    // Pumps the event loop for the given milliseconds, so any timer or queued notice would have
    // fired.
    const auto settle = [](int ms) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    // Named is the name as the notice shows it, trimmed, as the item's padded name shows.
    const struct
    {
        const char *Kind;
        std::function<void(TCollectActions &)> Save;
        QString Named;
    } cases[] = {
        { "item",
            [](TCollectActions &a) {
                a.SaveItem(
                    { ItemBrief, u"1"_s, {}, u" Tea 茶 "_s, u"http://t.example"_s, {}, true, {} });
            },
            u"Tea 茶"_s },
        { "note",
            [](TCollectActions &a) {
                a.SaveNote(u"My note"_s, u"<p>My note</p>"_s, {}, false, {});
            },
            u"My note"_s },
        { "reminder",
            [](TCollectActions &a) {
                TPending reminder;
                reminder.Content = u"Call Li"_s;
                reminder.SetNoDueDate();
                a.SaveReminder(reminder, {});
            },
            u"Call Li"_s },
    };
    // Offline, the waiting notice with the name comes at once, nothing more comes while settling,
    // and the late answer adds only the success notice. Online, nothing is shown until the answer
    // comes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        ActionsFixture offline;
        offline.sender.Online = false;
        c.Save(offline.actions);
        EXPECT_EQ(offline.notices, QStringList { u"连接恢复后发送："_s + c.Named });
        settle(100);
        offline.sender.Answer(0, offline.Result());
        EXPECT_EQ(
            offline.notices, QStringList({ u"连接恢复后发送："_s + c.Named, u"添加成功！"_s }));

        ActionsFixture online;
        c.Save(online.actions);
        settle(100);
        EXPECT_TRUE(online.notices.isEmpty()) << online.notices.join(u'|').toStdString();
        online.sender.Answer(0, online.Result());
        EXPECT_EQ(online.notices, QStringList { u"添加成功！"_s });
    }
}

// A brief save is reported as existing only for the reply text "Have Exists."; other error text
// gives a failure notice with the name and the server's text. Any error on a recommendation counts
// as existing, and a reminder accepts the lower-case text with its period.
TEST(CollectReplies, NoticesByKindAndErrorText)
{
    const struct
    {
        const char *What;
        std::function<void(TCollectActions &)> Save;
        QString Reply;
        QString Notice; // empty: none
    } cases[] = {
        { "brief exists",
            [](TCollectActions &a) {
                a.SaveItem({ ItemBrief, u"1"_s, {}, u"n"_s, u"http://a"_s });
            },
            u"<iq type='error'><error code='409'>Have Exists.</error></iq>"_s,
            u"该收藏已经存在！"_s },
        { "brief other",
            [](TCollectActions &a) {
                a.SaveItem({ ItemBrief, u"1"_s, {}, u"n"_s, u"http://a"_s });
            },
            u"<iq type='error'><error code='409'>have exists</error></iq>"_s,
            u"保存失败！ n: have exists"_s },
        { "news any error",
            [](TCollectActions &a) {
                a.SaveRecommendation({ u"1"_s, u"g"_s, u"n"_s, u"http://a"_s, {}, false });
            },
            u"<iq type='error'><error code='500'>boom</error></iq>"_s, u"该收藏已经存在！"_s },
        { "note saved",
            [](TCollectActions &a) { a.SaveNote(u"hi"_s, u"<p>hi</p>"_s, {}, true, {}); },
            u"<iq type='result' timestamp='5'/>"_s, u"添加成功！"_s },
        { "reminder exists",
            [](TCollectActions &a) {
                TPending p;
                p.Content = u"c"_s;
                p.SetNoDueDate();
                a.SaveReminder(p, {});
            },
            u"<iq type='error'><error>have exists.</error></iq>"_s, u"该收藏已经存在！"_s },
    };
    for (const auto &c : cases) {
        ActionsFixture f;
        c.Save(f.actions);
        ASSERT_FALSE(f.sender.Requests.empty()) << c.What;
        f.sender.Answer(0, c.Reply);
        // value(0) gives an empty string when no notice came, which matches an empty expected
        // Notice.
        EXPECT_EQ(f.notices.value(0), c.Notice) << c.What;
    }
}

TEST(CollectReplies, RecommendationWithCommentAndSubscription)
{
    ActionsFixture f;
    // The comment is trimmed and XML-escaped. With the last flag set, a third request follows the
    // add and the comment.
    f.actions.SaveRecommendation(
        { u"3"_s, u"科技"_s, u"N & M"_s, u"http://n.example"_s, u" good & short "_s, true });
    const QStringList sent = f.sender.Texts();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_TRUE(sent[0].contains(u"jabber:iq:newsUser"));
    EXPECT_TRUE(sent[1].contains(u"jabber:iq:newsComment"));
    EXPECT_TRUE(sent[1].contains(u"good &amp; short")) << sent[1].toStdString();
    EXPECT_TRUE(sent[2].contains(u"jabber:iq:newsUserView"));
}

TEST(CollectReplies, AnEmptyNoteIsRefusedWhateverItsHtml)
{
    ActionsFixture f;
    // Text of only whitespace is refused even though the HTML holds a picture. Nothing is sent,
    // and a notice says the note is empty.
    EXPECT_FALSE(f.actions.SaveNote(
        u" \n "_s, u"<html><body><img src='a.png'></body></html>"_s, {}, true, {}));
    EXPECT_TRUE(f.sender.Requests.empty());
    EXPECT_EQ(f.notices, QStringList({ u"便签内容不能为空！"_s }));
    // Copying with a recipient list of blanks is refused with a notice asking for friends to copy
    // to.
    EXPECT_FALSE(f.actions.CopyNoteOnly(u"text"_s, u"<p>text</p>"_s, u" "_s));
    EXPECT_EQ(f.notices.last(), u"请选择抄送好友！");
}

TEST(CollectReplies, CopyOnlyAndPictureGoAtOnce)
{
    ActionsFixture f;
    f.actions.CopyItemOnly(ItemWww, u"Site"_s, u"site.example"_s, u"bob@pintaro.test"_s);
    f.actions.SendPictureAddress(
        u"http://img.example/1.jpg"_s, u"bob@pintaro.test;carol@pintaro.test"_s);
    const QStringList messages = f.Messages();
    // Three messages: one for the copied site and one for each of the picture's two recipients.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(
        messages[0].contains(u"jabber:x:wwwUser") && messages[0].contains(u"http://site.example"));
    EXPECT_TRUE(messages[1].contains(u"jabber:x:img") && messages[1].contains(u"1.jpg"));
    EXPECT_TRUE(f.notices.isEmpty());
}

TEST(CollectReplies, GroupAddsJoinTheListOnlyWhenConfirmed)
{
    ActionsFixture f;
    TGroupList list(GroupKindBrief);
    int changed = 0;
    f.actions.GroupsChanged = [&](int kind) {
        EXPECT_EQ(kind, GroupKindBrief);
        ++changed;
    };
    // Sends one request per name, with the ampersand escaped.
    f.actions.AddGroups(GroupKindBrief, u"A&B;Two words"_s, list);
    ASSERT_EQ(f.sender.Requests.size(), 2u);
    EXPECT_TRUE(f.sender.Texts()[0].contains(u"A&amp;B"));
    // Only the confirmed name joins the list, with the group id and timestamp taken from the
    // reply. The refused one adds nothing, gives no notice and does not call GroupsChanged.
    f.sender.Answer(0,
        u"<iq type='result'><query><item timestamp='9'><groupId>41</groupId></item></query></iq>"_s);
    f.sender.Answer(1, u"<iq type='error'><error>no</error></iq>"_s);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0)->GroupId, u"41");
    EXPECT_EQ(list.At(0)->Name, u"A&B");
    EXPECT_EQ(list.At(0)->Timestamp, u"9");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(f.notices, QStringList({ u"添加成功！"_s }));
}

TEST(CollectReplies, SmsBindingStateAfterSignIn)
{
    {
        ActionsFixture f;
        TManage manage;
        int shown = -1;
        // A non-empty bound number is passed, so state 2 is reported without any query.
        f.actions.CheckSmsBinding(manage, u"1"_s, [&](int state) { shown = state; });
        EXPECT_TRUE(f.sender.Requests.empty()) << "a bound number needs no query";
        EXPECT_EQ(shown, 2);
    }
    const struct
    {
        QString Reply;
        int State;
    } cases[] = {
        { u"<iq type='result'><status> 9 </status></iq>"_s, 1 },
        { u"<iq type='result'><status>1</status></iq>"_s, 2 },
        { u"<iq type='error'><error code='705'/></iq>"_s, 0 },
        { u"<iq type='result'><status>x</status></iq>"_s, 7 },
    };
    // With no number known, an SMS registration query is sent. A trimmed status of 9 maps to 1,
    // status 1 maps to 2, and an error maps to 0. A non-numeric status reports the state already
    // held in manage, here 7.
    for (const auto &c : cases) {
        ActionsFixture f;
        TManage manage;
        manage.SmsBindState = 7;
        int shown = -1;
        f.actions.CheckSmsBinding(manage, QString(), [&](int state) { shown = state; });
        ASSERT_EQ(f.sender.Requests.size(), 1u);
        EXPECT_TRUE(f.sender.Texts()[0].contains(u"jabber:iq:smsRegister"));
        f.sender.Answer(0, c.Reply);
        EXPECT_EQ(shown, c.State) << c.Reply.toStdString();
    }
}

namespace {

// Done records that the callback ran, so a failure can be told apart from a timeout of the loop.
struct UploadOutcome
{
    bool Done = false, Ok = false;
    QString Address;
};

// The callback writes into this local outcome, so the loop pumps events until it has run or 20
// seconds have passed.
UploadOutcome Upload(const QString &file, const TUploadSettings &settings)
{
    UploadOutcome outcome;
    QObject owner;
    UploadPicture(file, u"me@pintaro.test"_s, settings, &owner, [&](bool ok, const QString &a) {
        outcome = { true, ok, a };
    });
    QDeadlineTimer deadline(20000);
    while (!outcome.Done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return outcome;
}

} // namespace

TEST(PictureUpload, SucceedsOnlyWithAJpgAnswer)
{
    testsupport::EnsureCoreApp();
    // The file holds the JPEG start and end markers around a few bytes.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"PintaroUserImg.jpg"_s);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("\xff\xd8jpegbytes\xff\xd9");
    out.close();

    // Three answers: a .jpg address, a .png address, and a 50 MiB body that ends in .jpg.
    TinyHttpServer server;
    server.Serve("/tmpImg/uploadTmpImage.php", { 200, "http://img.example/u/1.jpg" });
    server.Serve("/png", { 200, "http://img.example/u/1.png" });
    server.Serve("/big", { 200, QByteArray(50 * 1024 * 1024, 'j') + ".jpg" });
    TUploadSettings settings;
    settings.UploadUrl = QString::fromLatin1(server.BaseUrl()) + u"/tmpImg/uploadTmpImage.php"_s;

    // The first upload sends the file name, the user's jid and the agent header, with no key
    // header because SessionKey is still empty. The body is a multipart field named userfile
    // holding the file's bytes.
    UploadOutcome ok = Upload(file, settings);
    EXPECT_TRUE(ok.Ok);
    EXPECT_EQ(ok.Address, u"http://img.example/u/1.jpg");
    ASSERT_EQ(server.RequestHeaders.size(), 1);
    const QByteArray head = server.RequestHeaders[0];
    EXPECT_TRUE(head.contains("File-Name: PintaroUserImg.jpg")) << head.toStdString();
    EXPECT_TRUE(head.contains("Mirvex-JID: me@pintaro.test"));
    EXPECT_TRUE(head.contains("User-Agent: Mirvex/1.0"));
    EXPECT_FALSE(head.contains("Mirvex-Key")) << "no key before the service handed one out";
    EXPECT_TRUE(server.Bodies[0].contains("name=\"userfile\"; filename=\"PintaroUserImg.jpg\""));
    EXPECT_TRUE(server.Bodies[0].contains("Content-Type: image/form-data"));
    EXPECT_TRUE(server.Bodies[0].contains("jpegbytes"));

    // Once SessionKey is set, it is sent in the key header.
    settings.SessionKey = u"0123456789abcdef0123456789abcdef"_s;
    ASSERT_TRUE(Upload(file, settings).Ok);
    EXPECT_TRUE(
        server.RequestHeaders.last().contains("Mirvex-Key: 0123456789abcdef0123456789abcdef"));

    settings.UploadUrl = QString::fromLatin1(server.BaseUrl()) + u"/png"_s;
    EXPECT_FALSE(Upload(file, settings).Ok) << "another extension is a failed upload";
    settings.UploadUrl = QString::fromLatin1(server.BaseUrl()) + u"/big"_s;
    // The callback still runs for the oversized answer, reporting failure.
    const UploadOutcome big = Upload(file, settings);
    EXPECT_TRUE(big.Done);
    EXPECT_FALSE(big.Ok) << "an answer far longer than an address";

    // A store that accepts the connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    settings.UploadUrl = u"http://127.0.0.1:%1/x"_s.arg(silent.serverPort());
    settings.TimeoutMs = 500;
    const UploadOutcome hung = Upload(file, settings);
    EXPECT_TRUE(hung.Done);
    EXPECT_FALSE(hung.Ok);

    // A file that does not exist fails too; the settings still point at the silent server.
    EXPECT_FALSE(Upload(dir.filePath(u"gone.jpg"_s), settings).Ok);
}

// Entries that would reach nobody are named, in the order typed: pieces
// that are no address and addresses of people who are no friends.
TEST(RecipientChecks, NamesWhatReachesNoFriend)
{
    // Only these two jids count as friends.
    const auto friends
        = [](const QString &jid) { return jid == u"bob@p.t" || jid == u"carol@p.t"; };
    const std::pair<QString, QStringList> cases[] = {
        { u"bob@p.t，carol@p.t"_s, {} },
        { u"bob@p.t；carol@p.t；"_s, {} },
        { u"bob@p.t，mallory@p.t"_s, { u"mallory@p.t"_s } },
        { u"bob，carol@p.t"_s, { u"bob"_s } },
        { u"李明@p.t;bob@p.t;x\"y@p.t"_s, { u"李明@p.t"_s, u"x\"y@p.t"_s } },
        { u"  "_s, {} },
    };
    // Full-width commas and semicolons separate entries as the ASCII ones do, and a trailing
    // separator adds nothing. A piece without a domain and jids outside the friend set are named
    // in typed order. Text of blanks names none.
    for (const auto &[text, strangers] : cases)
        EXPECT_EQ(RecipientsNotFriends(text, friends), strangers) << text.toStdString();
}

// The picture of the whole desktop holds every monitor; the capture tool
// shows one screen's piece of it. Geometries in desktop coordinates, which
// a scale factor of 2 halves against the pixels.
TEST(CaptureScreens, EachScreenMapsToItsPixelsOfTheDesktop)
{
    // ScreenPieceOfDesktop takes the screen's offset from the desktop origin and scales it by
    // picture size over desktop size. At 2x, (960,0,960,540) doubles to (1920,0,1920,1080). With
    // the desktop starting at x -1280, a screen at -1280 maps to x 0. A screen off the picture
    // gives an empty rectangle.
    const struct
    {
        const char *Case;
        QSize Picture;
        QRect Desktop, Screen, Piece;
    } cases[] = {
        { "one screen", { 1920, 1080 }, { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 },
            { 0, 0, 1920, 1080 } },
        { "right of two", { 3840, 1080 }, { 0, 0, 3840, 1080 }, { 1920, 0, 1920, 1080 },
            { 1920, 0, 1920, 1080 } },
        { "left of two", { 3840, 1080 }, { 0, 0, 3840, 1080 }, { 0, 0, 1920, 1080 },
            { 0, 0, 1920, 1080 } },
        { "right of two at 2x", { 3840, 1080 }, { 0, 0, 1920, 540 }, { 960, 0, 960, 540 },
            { 1920, 0, 1920, 1080 } },
        { "smaller one below, desktop starting left of 0", { 2560, 2464 }, { -1280, 0, 2560, 2464 },
            { -1280, 1440, 1280, 1024 }, { 0, 1440, 1280, 1024 } },
        { "not on the picture", { 1920, 1080 }, { 0, 0, 1920, 1080 }, { 1920, 0, 1280, 1024 }, {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScreenPieceOfDesktop(c.Picture, c.Desktop, c.Screen), c.Piece) << c.Case;
}

// FitOnScreen shifts the wanted rectangle into the area: 3600 + 609 passes 3840, so x becomes
// 3231, and x 100 rises to 1920. A rectangle taller than the area is cut to its height and moved
// to its top. An empty area leaves the rectangle unchanged.
TEST(DialogPlace, FitsTheScreenItOpensOn)
{
    const QRect second(1920, 0, 1920, 1040); // a second monitor, panel below
    const struct
    {
        const char *Case;
        QRect Wanted, Area, Fitted;
    } cases[] = {
        { "inside stays", { 2000, 100, 609, 377 }, second, { 2000, 100, 609, 377 } },
        { "past the right edge comes back", { 3600, 100, 609, 377 }, second,
            { 3840 - 609, 100, 609, 377 } },
        { "left of the screen", { 100, 100, 609, 377 }, second, { 1920, 100, 609, 377 } },
        // 2x on a 1080-pixel screen: 540 high, less the panel.
        { "taller than the screen", { 0, 200, 609, 550 }, { 0, 0, 960, 520 }, { 0, 0, 609, 520 } },
        { "no screen known", { 5, 5, 609, 377 }, {}, { 5, 5, 609, 377 } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(FitOnScreen(c.Wanted, c.Area), c.Fitted) << c.Case;

    // A place survives the round trip through text, negative coordinates included. Empty text, one
    // number, non-numbers and three numbers all give no place.
    EXPECT_EQ(PlaceFromText(PlaceToText({ -1500, 37 })), QPoint(-1500, 37));
    for (const QString &bad : { u""_s, u"12"_s, u"a,b"_s, u"1,2,3"_s })
        EXPECT_FALSE(PlaceFromText(bad).has_value()) << bad.toStdString();
}
