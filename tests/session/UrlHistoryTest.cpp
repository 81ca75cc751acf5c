/*
 * Tests the URL history list with typed URLs kept in a map and a real hub and queue, but nothing
 * sent. Stanza texts are compared word for word. Replies are handed straight to HandleReply, as
 * the hub would, to check how gets, removes and adds change the list, the typed URLs and the
 * notices, which are captured in English. The last test writes through the browser typed-URL store
 * and reads the value back from the settings store.
 */
#include "session/UrlHistory.h"

#include "SessionTestSupport.h"
#include "foundation/RegEdit.h"
#include "foundation/StanzaText.h"
#include "session/SessionHub.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Keeps typed URLs in a QMap that the tests can set and inspect directly; an absent name reads as
// an empty string, and DeleteValue reports whether anything was removed.
class MapTypedUrls : public TypedUrlStore
{
public:
    QMap<QString, QString> values;
    QString ReadText(const QString &name) override { return values.value(name); }
    void WriteText(const QString &name, const QString &value) override { values[name] = value; }
    bool DeleteValue(const QString &name) override { return values.remove(name) > 0; }
};

QString GetReply(std::initializer_list<std::pair<const char *, const char *>> entries)
{
    QString items;
    for (const auto &[id, url] : entries) {
        items += u"<item><historyId>"_s + QString::fromLatin1(id) + u"</historyId><url>"_s
            + QString::fromLatin1(url) + u"</url></item>"_s;
    }
    return u"<iq type=\"result\"><query xmlns=\"jabber:iq:urlHistory\">"_s + items
        + u"</query></iq>"_s;
}

class UrlHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::UseTestService();
        // Notices are recorded in English so they can be compared with English text.
        history.ShowNotice = [this](const TBiText &text) { notices << text.For(LanguageEnglish); };
    }

    TPostDataList queue;
    TSessionHub hub { queue };
    MapTypedUrls typed;
    // Declared after the hub and the typed store it is built from.
    TUrlHistoryList history { hub, typed };
    QStringList notices;
};

TEST_F(UrlHistoryTest, StanzasAreWrittenExactly)
{
    TUrlHistory stanza;
    stanza.Url = u"http://a.test/"_s;
    stanza.HistoryId = u"42"_s;
    // The add always writes historyId 0 even though the entry holds 42, and uses the given JID as
    // destJid; the id stays as the "%s" placeholder for the transport to fill.
    EXPECT_EQ(stanza.SendAdd(hub, u"me@pintaro.test"_s),
        u"<iq xmlns=\"jabber:client\" type=\"add\" id=\"%s\" to=\"brief.pintaro.test\">"
        u"<query xmlns=\"jabber:iq:urlHistory\"><item><historyId>0</historyId>"
        u"<destJid>me@pintaro.test</destJid><url>http://a.test/</url></item></query></iq>");
    EXPECT_EQ(stanza.SendGetAll(hub),
        u"<iq xmlns=\"jabber:client\" type=\"get\" id=\"%s\" to=\"brief.pintaro.test\">"
        u"<query xmlns=\"jabber:iq:urlHistory\"><item></item></query></iq>");
    EXPECT_EQ(stanza.SendRemove(hub),
        u"<iq xmlns=\"jabber:client\" type=\"remove\" id=\"%s\" to=\"brief.pintaro.test\">"
        u"<query xmlns=\"jabber:iq:urlHistory\"><item><historyId>42</historyId></item>"
        u"</query></iq>");
}

// An identical second reply is appended as a second entry, with no notice and no write to the
// typed URLs.
TEST_F(UrlHistoryTest, GetRepliesAppendWithoutClearing)
{
    history.HandleReply(u"get"_s, {}, GetReply({ { "1", "http://a/" } }), u"result"_s);
    history.HandleReply(u"get"_s, {}, GetReply({ { "1", "http://a/" } }), u"result"_s);
    EXPECT_EQ(history.Count(), 2);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(typed.values.isEmpty());
}

TEST_F(UrlHistoryTest, DownloadWritesAfterExistingTypedUrlsInReverse)
{
    history.HandleReply(u"get"_s, {}, GetReply({ { "9", "http://old/" } }), u"result"_s);
    typed.values = { { u"url1"_s, u"http://mine/"_s } };
    // Download empties the list and queues one get.
    history.Download();
    EXPECT_EQ(history.Count(), 0);
    ASSERT_EQ(queue.Count(), 1);

    history.HandleReply(u"get"_s, queue.At(0).RequestText,
        GetReply({ { "1", "http://a/" }, { "2", "http://b/" } }), u"result"_s);
    EXPECT_EQ(typed.values,
        (QMap<QString, QString> { { u"url1"_s, u"http://mine/"_s }, { u"url2"_s, u"http://b/"_s },
            { u"url3"_s, u"http://a/"_s } }));
    EXPECT_EQ(notices, QStringList { u"Download Url History Success"_s });
    EXPECT_FALSE(history.WriteTypedUrlsPending);

    // The next get (the sign-in's) writes nothing.
    history.HandleReply(u"get"_s, {}, GetReply({ { "3", "http://c/" } }), u"result"_s);
    EXPECT_EQ(typed.values.size(), 3);
}

// With entries 5 and 6 and typed URLs url1, url2 and url4, four requests are queued: removes for 5
// and 6, then adds for url1 and url2. url4 is not sent because url3 is missing.
TEST_F(UrlHistoryTest, UploadRemovesServerCopyThenAddsTypedUrls)
{
    history.HandleReply(
        u"get"_s, {}, GetReply({ { "5", "http://x/" }, { "6", "http://y/" } }), u"result"_s);
    typed.values = { { u"url1"_s, u"http://one/"_s }, { u"url2"_s, u"http://two/"_s },
        { u"url4"_s, u"http://gap/"_s } };
    history.Upload(u"me@p"_s);
    const QStringList sent = test::QueuedRequests(queue);
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(ChildTextIn(sent[0], u"historyId"), u"5");
    EXPECT_TRUE(sent[1].contains(u"type=\"remove\""));
    EXPECT_EQ(ChildTextIn(sent[2], u"url"), u"http://one/");
    EXPECT_EQ(ChildTextIn(sent[3], u"url"), u"http://two/");
    EXPECT_TRUE(history.UploadNoticePending);

    // Replies: a removal drops its entry, an add appends with the server's id.
    history.HandleReply(u"remove"_s, sent[0], u"<iq type=\"result\"/>"_s, u"result"_s);
    history.HandleReply(u"add"_s, sent[2],
        u"<iq type=\"result\"><query><item><historyId>70</historyId></item>"
        u"</query></iq>"_s,
        u"result"_s);
    history.HandleReply(u"add"_s, sent[3],
        u"<iq type=\"result\"><query><item><historyId>71</historyId></item>"
        u"</query></iq>"_s,
        u"result"_s);
    ASSERT_EQ(history.Count(), 3);
    EXPECT_EQ(history.At(0).HistoryId, u"6");
    EXPECT_EQ(history.At(1).HistoryId, u"70");
    EXPECT_EQ(history.At(1).Url, u"http://one/");
    EXPECT_EQ(notices, QStringList { u"Upload Url History Success"_s }); // once
}

// With no typed URLs only the one remove is queued, and the error notice is shown right away
// instead of waiting for replies.
TEST_F(UrlHistoryTest, UploadWithoutTypedUrlsStillRemovesAndReportsError)
{
    history.HandleReply(u"get"_s, {}, GetReply({ { "5", "http://x/" } }), u"result"_s);
    history.Upload(u"me@p"_s);
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_EQ(notices, QStringList { u"Url History Error"_s });
    EXPECT_FALSE(history.UploadNoticePending);
}

TEST_F(UrlHistoryTest, ClearDeletesUntilTheFirstGapAndErrorsShowANotice)
{
    // Deletion stops at the missing url3, so url4 stays.
    typed.values = { { u"url1"_s, u"a"_s }, { u"url2"_s, u"b"_s }, { u"url4"_s, u"d"_s } };
    history.ClearTypedUrls();
    EXPECT_EQ(typed.values.keys(), QStringList { u"url4"_s });
    // Between them, the error reply and the reply of type "other" add exactly one notice and no
    // entries.
    history.HandleReply(u"add"_s, {}, u"<iq type=\"error\"/>"_s, u"error"_s);
    history.HandleReply(u"get"_s, {}, u"<iq type=\"other\"/>"_s, u"other"_s);
    EXPECT_EQ(
        notices, (QStringList { u"Clear Local Url History Successed"_s, u"Url History Error"_s }));
    EXPECT_EQ(history.Count(), 0);
}

} // namespace

#include "platform/Folders.h"

#include <QTemporaryDir>

namespace {

// Runs with the home set to a temporary folder and cleared again at the end. A value written
// through the store is read back through TRegEdit at the browser's TypedUrls key; a second delete
// of the same name returns false, and reading it then gives an empty string.
TEST(BrowserTypedUrlsTest, LiveInTheSettingsStoreUnderTheBrowserKey)
{
    QTemporaryDir home;
    pintaro::SetPintaroHome(home.path());
    auto store = BrowserTypedUrls();
    store->WriteText(u"url1"_s, u"http://a/"_s);
    EXPECT_EQ(TRegEdit(u"Software\\Microsoft\\Internet Explorer\\TypedUrls"_s).ReadText(u"url1"_s),
        u"http://a/");
    EXPECT_TRUE(store->DeleteValue(u"url1"_s));
    EXPECT_FALSE(store->DeleteValue(u"url1"_s));
    EXPECT_EQ(store->ReadText(u"url1"_s), u"");
    pintaro::SetPintaroHome({});
}

} // namespace
