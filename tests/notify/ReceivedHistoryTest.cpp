// The received history in the account's database: what arrives is kept with
// its unread state across a restart, the oldest records go beyond the
// limit, and nothing is written while no account is signed in.

#include "notify/ReceivedHistory.h"

#include "TestApp.h"
#include "link/PostData.h"
#include "session/AccountStore.h"
#include "session/SessionHub.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Folder gives each account its own directory under one temporary directory, so opening "bob"
// twice in a test reaches the same stored data.
class ReceivedHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::EnsureCoreApp(); }
    QTemporaryDir dir;
    QString Folder(const char *account) const { return dir.filePath(QString::fromLatin1(account)); }
};

// A fixed send time lets the stored Time be compared exactly after a restart.
const QDateTime SentAt = QDateTime::fromSecsSinceEpoch(1700000000);

} // namespace

TEST_F(ReceivedHistoryTest, KeepsWhatArrivedAndItsUnreadStateAfterARestart)
{
    // Percent signs, markup characters, an ampersand, Chinese text, an emoji and an encoded
    // address must come back as an equal map.
    const QMap<QString, QString> brief { { u"title"_s, u"100% 免费 <b> & 🍵"_s },
        { u"url"_s, u"https://www.baidu.com/s?wd=%E4%B8%AD"_s },
        { u"sourceJid"_s, u"alice@localhost"_s } };
    qint64 first = 0;
    {
        TAccountStore store;
        ASSERT_TRUE(store.Open(Folder("bob")));
        TReceivedHistory history(store);
        int changes = 0;
        QObject::connect(&history, &TReceivedHistory::Changed, [&] { ++changes; });
        first = history.Record(received::Brief, u"alice@localhost"_s, SentAt, brief);
        const qint64 second = history.Record(received::Note, u"carol@localhost"_s,
            SentAt.addSecs(60), { { u"content"_s, u"hi"_s } });
        ASSERT_GT(first, 0);
        ASSERT_GT(second, first);
        history.MarkRead(second);
        history.MarkRead(second); // read already: no change signalled
        // Three changes: the two Record calls and the first MarkRead; the repeated MarkRead
        // signals nothing.
        EXPECT_EQ(changes, 3);
        // Only the first record, the Brief one, is still unread.
        EXPECT_EQ(history.UnreadCount(), 1);
    }
    // The program starts again.
    TAccountStore store;
    // A new store and history on the same folder, after the block destroyed the first ones.
    ASSERT_TRUE(store.Open(Folder("bob")));
    TReceivedHistory history(store);
    const QList<TReceivedRecord> records = history.Recent();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].Kind, received::Note); // newest first
    EXPECT_FALSE(records[0].Unread);
    const TReceivedRecord &kept = records[1];
    EXPECT_EQ(kept.Id, first);
    EXPECT_EQ(kept.Kind, received::Brief);
    EXPECT_EQ(kept.Sender, u"alice@localhost"_s);
    EXPECT_EQ(kept.Time, SentAt);
    EXPECT_EQ(kept.Fields, brief);
    EXPECT_TRUE(kept.Unread);
    history.MarkAllRead();
    EXPECT_EQ(history.UnreadCount(), 0);
    EXPECT_FALSE(history.Find(first)->Unread);
    // An id that was never handed out finds nothing.
    EXPECT_FALSE(history.Find(first + 100));
}

TEST_F(ReceivedHistoryTest, KeepsOnlyTheNewestRecords)
{
    TAccountStore store;
    ASSERT_TRUE(store.Open(Folder("bob")));
    TReceivedHistory history(store);
    qint64 last = 0;
    // Five more than Kept: the five oldest, titled "0" to "4", are dropped, so the oldest left is
    // titled "5" and the newest is the last id returned.
    for (int i = 0; i < TReceivedHistory::Kept + 5; ++i)
        last = history.Record(
            received::Www, u"a@l"_s, SentAt, { { u"title"_s, QString::number(i) } });
    const QList<TReceivedRecord> records = history.Recent();
    ASSERT_EQ(records.size(), TReceivedHistory::Kept);
    EXPECT_EQ(records.first().Id, last);
    EXPECT_EQ(records.last().Fields.value(u"title"_s), u"5"_s);
}

TEST_F(ReceivedHistoryTest, EachAccountHasItsOwnAndNoneWithoutOne)
{
    TAccountStore store;
    TPostDataList queue;
    TSessionHub hub(queue);
    TReceivedHistory *history = new TReceivedHistory(store);
    history->InstallOn(hub);
    ASSERT_EQ(TReceivedHistory::Of(hub), history);
    // Not signed in yet: nothing to write to.
    EXPECT_EQ(RecordReceived(hub, received::Reply, u"a@l"_s, SentAt, {}), 0);
    EXPECT_TRUE(history->Recent().isEmpty());

    ASSERT_TRUE(store.Open(Folder("ann")));
    EXPECT_GT(RecordReceived(hub, received::Reply, u"a@l"_s, SentAt, {}), 0);
    // Opening bob switches the store to bob's folder, which has none of ann's records; ann's reply
    // is back after reopening ann, and bob's picture is not among hers.
    ASSERT_TRUE(store.Open(Folder("bob")));
    EXPECT_TRUE(history->Recent().isEmpty());
    EXPECT_GT(RecordReceived(hub, received::Picture, u"a@l"_s, SentAt, {}), 0);
    ASSERT_TRUE(store.Open(Folder("ann")));
    ASSERT_EQ(history->Recent().size(), 1);
    EXPECT_EQ(history->Recent()[0].Kind, received::Reply);
}
