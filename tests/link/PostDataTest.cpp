/*
 * Tests the request queue that producers, the link worker and the dispatcher share. SendNext and
 * DeliverAll repeat the call orders the worker and dispatcher use: pick the current entry, copy
 * it, mark it sent, then delete it if no reply is awaited; reset delivery, take each entry, then
 * purge. The tests cover id templates and the sorting of received stanzas into replies, incoming
 * entries or nothing. They also cover matching replies only against ids sent on the current
 * connection, send order around incoming entries, and reconnect handling. Finally come ticket
 * withdrawal and a four-producer stress run.
 */
#include "link/PostData.h"

#include "TestApp.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

void Pump()
{
    // Posted events are sent first, so queued IncomingQueued slots run before this returns.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Sends the next unsent entry the way the worker does: fills in the id.
QString SendNext(TPostDataList &list, const QString &id)
{
    if (!list.NextToSend())
        return {};
    // Works on a copy, then writes the filled-in text back. Entries that need an id take the new
    // one; the others keep the id they were queued with.
    const TPostData entry = list.CopyCurrent();
    QString text = entry.RequestText;
    text.replace(u"%s"_s, id);
    list.SetCurrentSent(entry.NeedsId ? id : entry.Id, text);
    if (!entry.AwaitsReply)
        list.DeleteCurrent();
    return text;
}

// Each delivered entry, as the dispatcher hands it on.
std::vector<TPostData> DeliverAll(TPostDataList &list)
{
    std::vector<TPostData> taken;
    // Delivery only covers entries from ResetDelivery onward, and PurgeDelivered removes what was
    // taken, which leaves the list empty afterwards in the tests below.
    list.ResetDelivery();
    while (list.NextDelivery())
        taken.push_back(list.TakeDelivery());
    list.PurgeDelivered();
    return taken;
}

class PostDataTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::EnsureCoreApp(); }
};

} // namespace

TEST_F(PostDataTest, RequestIdComesFromTheIqTemplate)
{
    TPostDataList list;
    const QObject window;
    list.PostRequest(&window, uR"(<iq type="get" id="%s" to="x"><query/></iq>)"_s);
    list.PostRequest(nullptr, uR"(<iq type="set" id="%s"/>)"_s, false, false);
    ASSERT_EQ(list.Count(), 2);
    // Until it is sent, a posted request keeps the template placeholder "%s" as its Id.
    EXPECT_EQ(list.At(0).Id, u"%s"_s);
    EXPECT_EQ(list.At(0).Requester, &window);
    EXPECT_TRUE(list.At(0).AwaitsReply);
    EXPECT_TRUE(list.At(1).Id.isEmpty()) << "no id without NeedsId";
    EXPECT_FALSE(list.At(1).AwaitsReply);

    // Blank text with id "k" still yields an entry with NeedsId false.
    list.QueueText(u"  "_s, u"k"_s, false);
    EXPECT_FALSE(list.At(2).NeedsId) << "a blank keep-alive needs no id";
}

struct FilingCase
{
    const char *name;
    QString stanza;
    int answers; // index of the request it answers, -1 for none
    bool incoming; // filed as a new incoming entry
};

TEST_F(PostDataTest, ReceivedStanzasAreClassifiedAndMatched)
{
    const std::vector<FilingCase> cases = {
        { "double-quoted reply", uR"(<iq type="result" id="2"/>)"_s, 1, false },
        { "single-quoted reply", u"<iq type='result' id='1'><q/></iq>"_s, 0, false },
        { "unmatched reply", uR"(<iq type="result" id="9"/>)"_s, -1, true },
        { "id compared with case", uR"(<iq type="result" id="A"/>)"_s, -1, true },
        { "iq without id answers no blank entry", uR"(<iq type="set"><q/></iq>)"_s, -1, true },
        { "message", uR"(<message from="b"><body>hi</body></message>)"_s, -1, true },
        { "presence", uR"(<presence from="b"/>)"_s, -1, true },
        { "error reply", uR"(<iq type="error" id="2"><error/></iq>)"_s, 1, false },
        { "<iq inside a message body", u"<message><body>x<iq</body></message>"_s, -1, true },
        // A friend's message that carries a reply to our own request: a
        // message it stays, and it answers nothing.
        { "iq inside a message",
            u"<message type='headline' from='f@x'><iq id='1' "
            u"type='result'><query xmlns='jabber:iq:versionCtl'/></iq>"
            u"</message>"_s,
            -1, true },
        { "iq inside a presence", u"<presence><iq type='result' id='2'/></presence>"_s, -1, true },
        { "a get is no reply", uR"(<iq type="get" id="1"/>)"_s, -1, true },
        { "a set is no reply", uR"(<iq type="set" id="2"/>)"_s, -1, true },
        { "iq without type", uR"(<iq id="1"/>)"_s, -1, true },
        { "id of an inner element", uR"(<iq type="result"><item id="1"/></iq>)"_s, -1, true },
        { "no kind is dropped", u"<stream:features/>"_s, -1, false },
    };
    for (const FilingCase &c : cases) {
        SCOPED_TRACE(c.name);
        TPostDataList list;
        // Entries 1, 2, a blank one and a are sent in order with the same ids they were queued
        // with, so matching can be checked by id, case included: "A" must not match "a".
        list.QueueText(uR"(<iq type="get" id="1"/>)"_s, u"1"_s, true);
        list.QueueText(uR"(<iq type="get" id="2"/>)"_s, u"2"_s, true);
        // The blank entry's id stays empty, so an iq without an id must not match it.
        list.QueueText(u" "_s, QString(), true); // an entry without id waits too
        list.QueueText(uR"(<iq type="get" id="a"/>)"_s, u"a"_s, true);
        for (const QString id : { u"1"_s, u"2"_s, QString(), u"a"_s })
            SendNext(list, id);
        list.FileStanza(c.stanza);
        // At most one of the four entries is answered, and it is the one the case names.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(list.At(i).Answered, i == c.answers) << "entry " << i;
        if (c.answers >= 0) {
            EXPECT_EQ(list.At(c.answers).ReplyText, c.stanza);
        }
        // A case that answers nothing and is not incoming is dropped entirely, as stream:features
        // shows.
        ASSERT_EQ(list.Count(), c.incoming ? 5 : 4);
        if (c.incoming) {
            const TPostData filed = list.At(4);
            EXPECT_TRUE(filed.Incoming && filed.Answered);
            EXPECT_TRUE(filed.RequestText.isEmpty());
            EXPECT_EQ(filed.ReplyText, c.stanza);
        }
    }
}

// Once a request is answered, a second reply with the same id becomes a new incoming entry, and
// the first reply text is kept.
TEST_F(PostDataTest, ReplyToAnAnsweredRequestIsFiledAsIncoming)
{
    TPostDataList list;
    list.QueueText(uR"(<iq id="1"/>)"_s, u"1"_s, true);
    SendNext(list, u"1"_s);
    list.FileStanza(uR"(<iq type="result" id="1"/>)"_s);
    list.FileStanza(uR"(<iq type="result" id="1"><again/></iq>)"_s);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(0).ReplyText, uR"(<iq type="result" id="1"/>)"_s);
    EXPECT_TRUE(list.At(1).Incoming);
}

// A single read holds the second reply first, a message and the first reply, with whitespace
// around them. Each reply still reaches its own requester, and the read produces exactly one
// IncomingQueued notice.
TEST_F(PostDataTest, RepliesInAnyOrderReachTheirOwnWindows)
{
    TPostDataList list;
    QStringList toFirst, toSecond;
    int queuedPosts = 0;
    const QObject first, second;
    QObject dispatcher;
    QObject::connect(
        &list, &TPostDataList::IncomingQueued, &dispatcher,
        [&] {
            ++queuedPosts;
            for (const TPostData &entry : DeliverAll(list)) {
                const QString exchange = entry.RequestText + u" -> "_s + entry.ReplyText;
                if (entry.Requester == &first)
                    toFirst << exchange;
                else if (entry.Requester == &second)
                    toSecond << exchange;
            }
        },
        Qt::QueuedConnection);

    list.PostRequest(&first, uR"(<iq type="get" id="%s"><a/></iq>)"_s);
    list.PostRequest(&second, uR"(<iq type="get" id="%s"><b/></iq>)"_s);
    EXPECT_EQ(SendNext(list, u"16"_s), uR"(<iq type="get" id="16"><a/></iq>)"_s);
    EXPECT_EQ(SendNext(list, u"17"_s), uR"(<iq type="get" id="17"><b/></iq>)"_s);
    EXPECT_FALSE(list.NextToSend());

    // Both replies and a pushed message in one read, second reply first.
    list.FileIncoming(u" <iq type='result' id='17'><b2/></iq>\r\n"
                      u"<message from='c'><body>m</body></message>"
                      u"<iq type=\"result\" id=\"16\"><a2/></iq>"_s);
    // Three entries: the two answered requests and the message.
    EXPECT_EQ(list.Count(), 3);
    Pump();
    EXPECT_EQ(queuedPosts, 1) << "one notice per received text";
    EXPECT_EQ(toFirst,
        QStringList {
            uR"(<iq type="get" id="16"><a/></iq> -> <iq type="result" id="16"><a2/></iq>)"_s });
    EXPECT_EQ(toSecond,
        QStringList {
            uR"(<iq type="get" id="17"><b/></iq> -> <iq type='result' id='17'><b2/></iq>)"_s });
    // The message has no requester, so it goes to neither window, but it is purged all the same.
    EXPECT_EQ(list.Count(), 0) << "delivered entries are purged";

    // Even an empty text produces a notice.
    list.FileIncoming(QString());
    Pump();
    EXPECT_EQ(queuedPosts, 2);
}

TEST_F(PostDataTest, OnlyARequestSentOnThisConnectionIsAnswered)
{
    TPostDataList list;
    list.PostRequest(nullptr, uR"(<iq type="get" id="%s"><old/></iq>)"_s);
    SendNext(list, u"5"_s);
    list.PostRequest(nullptr, uR"(<iq type="get" id="%s"><kept/></iq>)"_s);
    // After the drop, the sent <old/> request is gone and the unsent <kept/> one remains with its
    // template id.
    list.DropForReconnect(); // the connection ends before the reply comes

    // Neither the late reply of the old connection nor a reply naming the
    // kept request's template id answers anything.
    list.FileStanza(uR"(<iq type="result" id="5"/>)"_s);
    list.FileStanza(uR"(<iq type="result" id="%s"/>)"_s);
    // Three entries: the kept request plus the two replies, both filed as incoming.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_FALSE(list.At(0).Answered);
    EXPECT_TRUE(list.At(1).Incoming && list.At(2).Incoming);

    // Sent on the new connection, it takes its reply.
    EXPECT_EQ(SendNext(list, u"1"_s), uR"(<iq type="get" id="1"><kept/></iq>)"_s);
    list.FileStanza(uR"(<iq type="result" id="1"/>)"_s);
    EXPECT_TRUE(list.At(0).Answered);
}

TEST_F(PostDataTest, SendingGoesInOrderAndSkipsIncoming)
{
    TPostDataList list;
    list.FileStanza(u"<presence/>"_s);
    list.QueueText(u"<a/>"_s, QString(), false);
    list.QueueText(u"<b/>"_s, u"b"_s, true);
    // The incoming presence is skipped by sending, and <a/>, which awaits no reply, is deleted
    // once sent.
    EXPECT_EQ(SendNext(list, u"1"_s), u"<a/>"_s);
    EXPECT_EQ(list.Count(), 2) << "a fire-and-forget entry goes once sent";
    EXPECT_EQ(SendNext(list, u"2"_s), u"<b/>"_s);
    EXPECT_TRUE(list.At(1).Sent);
    EXPECT_FALSE(list.NextToSend());
}

TEST_F(PostDataTest, SendCursorFollowsItsEntryWhenTheDispatcherPurges)
{
    TPostDataList list;
    list.FileStanza(u"<presence/>"_s);
    list.QueueText(u"<keepalive/>"_s, QString(), false);
    list.QueueText(u"<bookmark/>"_s, QString(), true);
    // The send cursor sits on the keep-alive at index 1; the dispatcher then purges the presence
    // at index 0 in front of it.
    ASSERT_TRUE(list.NextToSend());
    EXPECT_EQ(DeliverAll(list).size(), 1u); // purges the presence in front
    {
        // CurrentToSend is read under the list's own mutex, and it must still name the keep-alive
        // after the purge shifted positions.
        QMutexLocker lock(&list.Lock());
        ASSERT_NE(list.CurrentToSend(), nullptr);
        EXPECT_EQ(list.CurrentToSend()->RequestText, u"<keepalive/>"_s);
    }
    list.DeleteCurrent();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0).RequestText, u"<bookmark/>"_s);
}

TEST_F(PostDataTest, ReconnectKeepsUnsentRequestsBehindTheNewAuthentication)
{
    TPostDataList list;
    list.QueueText(u"<auth-old/>"_s, u"auth"_s, true);
    list.PostRequest(nullptr, uR"(<iq type="get" id="%s"><sent/></iq>)"_s);
    SendNext(list, u"1"_s);
    SendNext(list, u"2"_s);
    list.PostRequest(nullptr, uR"(<iq type="set" id="%s"><bookmark1/></iq>)"_s);
    list.FileStanza(u"<message><body>x</body></message>"_s);
    list.PostRequest(nullptr, uR"(<iq type="set" id="%s"><bookmark2/></iq>)"_s);

    list.DropForReconnect();
    // QueueFirst puts the new authentication in front of the bookmarks that were kept.
    list.QueueFirst(u"<auth-new/>"_s, u"auth"_s, true);

    EXPECT_EQ(SendNext(list, u"1"_s), u"<auth-new/>"_s);
    // The kept bookmarks replace "%s" with the ids of this connection, 2 and 3.
    EXPECT_EQ(SendNext(list, u"2"_s), uR"(<iq type="set" id="2"><bookmark1/></iq>)"_s);
    EXPECT_EQ(SendNext(list, u"3"_s), uR"(<iq type="set" id="3"><bookmark2/></iq>)"_s);
    // Only the new authentication and the two bookmarks remain; the old authentication, the sent
    // request and the filed message are gone.
    EXPECT_EQ(list.Count(), 3);
    list.FileStanza(uR"(<iq type="result" id="3"/>)"_s);
    EXPECT_TRUE(list.At(2).Answered) << "kept requests match replies by their new id";

    // ClearAll leaves nothing to send or deliver.
    list.ClearAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.NextToSend());
}

// A reply that arrived before the connection ended is still delivered (its
// request would otherwise go again); the outbox takes back what has none.
TEST_F(PostDataTest, AnsweredBeforeTheEndIsKeptAndUnansweredCanBeWithdrawn)
{
    TPostDataList list;
    // The last argument is the ticket. Tickets 7 and 8 are sent, only 7 is answered before the
    // drop, and 9 and 10 are never sent.
    list.PostRequest(nullptr, uR"(<iq type="add" id="%s"><answered/></iq>)"_s, true, true, 7);
    list.PostRequest(nullptr, uR"(<iq type="add" id="%s"><lost/></iq>)"_s, true, true, 8);
    list.PostRequest(nullptr, uR"(<iq type="get" id="%s"><query/></iq>)"_s, true, true, 9);
    SendNext(list, u"1"_s);
    SendNext(list, u"2"_s);
    list.PostRequest(nullptr, uR"(<iq type="add" id="%s"><unsent/></iq>)"_s, true, true, 10);
    list.FileStanza(uR"(<iq type="result" id="1"/>)"_s);

    list.DropForReconnect();
    // The sent but unanswered 8 has gone with the drop; the answered 7 and the unsent 9 and 10 are
    // still live.
    EXPECT_EQ(list.LiveTickets(), (QSet<quint64> { 7, 9, 10 }));
    // 8 is already gone and 10 is withdrawn. Only 7 comes back, because it is answered and stays
    // queued for delivery.
    EXPECT_EQ(list.WithdrawUnanswered({ 7, 8, 10 }), QSet<quint64> { 7 });
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(1).RequestText, uR"(<iq type="get" id="%s"><query/></iq>)"_s);
    const std::vector<TPostData> delivered = DeliverAll(list);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].Ticket, 7u);
}

TEST_F(PostDataTest, ProducersWorkerAndDispatcherShareTheQueue)
{
    constexpr int producers = 4;
    constexpr int perProducer = 150;
    // 4 producers posting 150 requests each give 600 requests, each expecting one reply and one
    // notice.
    constexpr int total = producers * perProducer;
    TPostDataList list;
    // The worker's notices cross to this thread, one per received text.
    int notices = 0;
    bool noticesOnThisThread = true;
    QObject receiver;
    QObject::connect(
        &list, &TPostDataList::IncomingQueued, &receiver,
        [&] {
            ++notices;
            noticesOnThisThread &= QThread::currentThread() == receiver.thread();
        },
        Qt::QueuedConnection);
    const QObject owners[producers];
    std::vector<std::unique_ptr<QThread>> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back(QThread::create([&list, &owners, p] {
            for (int i = 0; i < perProducer; ++i)
                list.PostRequest(
                    &owners[p], uR"(<iq type="get" id="%s"><q n="%1"/></iq>)"_s.arg(p * 1000 + i));
        }));
    }
    // stop lets the worker give up once the main loop's 20 s deadline has passed.
    std::atomic<bool> stop { false };
    // The worker sends with ids 1, 2, 3 and so on, and files each sent text, with its type changed
    // to result, as the reply.
    threads.emplace_back(QThread::create([&] {
        int nextId = 1;
        int sent = 0;
        while (sent < total && !stop) {
            const QString id = QString::number(nextId);
            const QString text = SendNext(list, id);
            if (text.isEmpty()) {
                QThread::yieldCurrentThread();
                continue;
            }
            ++nextId;
            ++sent;
            // The server echoes the payload back.
            QString reply = text;
            reply.replace(u"type=\"get\""_s, u"type=\"result\""_s);
            list.FileIncoming(reply);
        }
    }));
    for (auto &t : threads)
        t->start();

    int delivered = 0;
    bool mismatch = false;
    const QDeadlineTimer deadline(20000);
    while (delivered < total && !deadline.hasExpired()) {
        for (const TPostData &entry : DeliverAll(list)) {
            ++delivered;
            // The payload is everything after the first '>'. For <iq type="get" id="3"><q
            // n="1002"/></iq> it is <q n="1002"/></iq>, which the echoed reply must end with.
            const QString payload = entry.RequestText.section(u'>', 1);
            mismatch |= entry.Incoming || !entry.ReplyText.endsWith(payload);
        }
        QThread::yieldCurrentThread();
    }
    stop = true;
    for (auto &t : threads)
        t->wait();
    // Drains the queued notices so they can be counted on this thread.
    Pump();
    EXPECT_EQ(delivered, total);
    EXPECT_FALSE(mismatch);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(notices, total);
    EXPECT_TRUE(noticesOnThisThread);
}
