#include "session/Outbox.h"

#include "SessionTestSupport.h"
#include "foundation/StanzaText.h"
#include "link/PostData.h"
#include "session/AccountStore.h"
#include "session/SessionHub.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

TEST(Outbox, KeepsWhatChangesTheAccountAndNamesIt)
{
    const struct
    {
        QString Stanza;
        bool Kept;
        QString Label;
    } cases[] = {
        { u"<iq xmlns=\"jabber:client\" type=\"add\" id=\"%s\"><query "
          u"xmlns=\"jabber:iq:briefUser\">"
          "<item><briefName>Tea &amp; 茶</briefName><briefURL>http://t/</briefURL></item></query></iq>"_s,
            true, u"Tea & 茶"_s },
        { u"<iq type=\"add\" id=\"%s\"><query xmlns=\"jabber:iq:note\"><item><content>&lt;p&gt;x"
          "&lt;/p&gt;</content><abstract>Call   Li</abstract></item></query></iq>"_s,
            true, u"Call Li"_s },
        { u"<iq type=\"set\" id=\"%s\"><query xmlns=\"jabber:iq:event\"><item><eventId>12</eventId>"
          "<isCompleted>1</isCompleted></item></query></iq>"_s,
            true, u"12"_s },
        { u"<iq type=\"remove\" id=\"%s\"><query xmlns=\"jabber:iq:newsUserView\"><item>"
          "<url>http://n/</url></item></query></iq>"_s,
            true, QString() },
        { u"<message type=\"headline\" id=\"%s\" to=\"bob@p.t\"><body>look here</body></message>"_s,
            true, u"look here"_s },
        // Queries, the sign-in and the SMS code exchange go straight out.
        { u"<iq type=\"get\" id=\"%s\"><query xmlns=\"jabber:iq:briefUser\"/></iq>"_s, false, {} },
        { u"<iq id=\"%s\" type=\"set\"><query xmlns=\"jabber:iq:auth\"/></iq>"_s, false, {} },
        { u"<iq type=\"add\" id=\"%s\"><query xmlns=\"jabber:iq:msgBind\"/></iq>"_s, false, {} },
        { u"<presence type=\"offline\"/>"_s, false, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Stanza.toStdString());
        EXPECT_EQ(TOutbox::Keeps(c.Stanza), c.Kept);
        if (c.Kept) {
            EXPECT_EQ(TOutbox::LabelOf(c.Stanza), c.Label);
        }
    }
}

TEST(Outbox, EntriesOutliveTheRunInFilingOrderUntilRemoved)
{
    testsupport::EnsureCoreApp();
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"ann"_s);
    const QStringList stanzas { u"<iq type=\"add\" id=\"%s\"><a/></iq>"_s,
        u"<iq type=\"add\" id=\"%s\"><b/></iq>"_s, u"<iq type=\"add\" id=\"%s\"><c/></iq>"_s };
    {
        TAccountStore store;
        ASSERT_TRUE(store.Open(folder));
        TOutbox outbox;
        EXPECT_TRUE(outbox.Attach(&store));
        QList<qint64> keys;
        for (const QString &stanza : stanzas)
            keys << outbox.File(stanza).Key;
        outbox.Remove(keys[1]);
        EXPECT_FALSE(outbox.Attach(&store)) << "a reconnect keeps the list as it is";
        EXPECT_EQ(outbox.Count(), 2);
    }
    TAccountStore store;
    ASSERT_TRUE(store.Open(folder));
    TOutbox outbox;
    ASSERT_TRUE(outbox.Attach(&store));
    const QList<TOutboxEntry> entries = outbox.Entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].Stanza, stanzas[0]);
    EXPECT_EQ(entries[1].Stanza, stanzas[2]);
    EXPECT_LT(entries[0].Key, entries[1].Key);

    // A later filing comes after them, also after the next start.
    outbox.File(u"<iq type=\"add\" id=\"%s\"><d/></iq>"_s);
    outbox.Remove(entries[0].Key);
    TAccountStore other;
    ASSERT_TRUE(other.Open(folder));
    TOutbox fresh;
    ASSERT_TRUE(fresh.Attach(&other));
    ASSERT_EQ(fresh.Count(), 2);
    EXPECT_EQ(fresh.Entries()[0].Stanza, stanzas[2]);
    EXPECT_TRUE(fresh.Entries()[1].Stanza.contains(u"<d/>"));
}

// Without a database (it could not be opened) the run still keeps what
// waits, in memory.
TEST(Outbox, WithoutAStoreEntriesWaitInMemory)
{
    TOutbox outbox;
    outbox.Attach(nullptr);
    const TOutboxEntry first = outbox.File(u"<iq type=\"add\" id=\"%s\"><a/></iq>"_s);
    outbox.File(u"<iq type=\"add\" id=\"%s\"><b/></iq>"_s);
    EXPECT_EQ(first.Row, 0);
    ASSERT_EQ(outbox.Count(), 2);
    outbox.Remove(first.Key);
    EXPECT_TRUE(outbox.Entries()[0].Stanza.contains(u"<b/>"));
}

// One run of the program for the outbox: its database, its queue and hub;
// sends what waits with ids as the transport would and takes replies.
struct TRun
{
    explicit TRun(const QString &folder)
    {
        testsupport::EnsureCoreApp();
        EXPECT_TRUE(store.Open(folder));
        hub.AttachOutbox(&store);
        hub.ResendOutbox();
    }
    // What goes out now, "%s" filled in, by id.
    QMap<QString, QString> SendAll()
    {
        QMap<QString, QString> sent;
        queue.ResetSend();
        while (queue.NextToSend()) {
            const TPostData entry = queue.CopyCurrent();
            const QString id = QString::number(++nextId);
            const QString text = QString(entry.RequestText).replace(u"%s"_s, id);
            queue.SetCurrentSent(id, text);
            sent.insert(id, text);
        }
        return sent;
    }
    void Answer(const QString &id, const QString &type, const QString &query = {})
    {
        queue.FileStanza(
            u"<iq type=\"%1\" id=\"%2\"><query>%3</query></iq>"_s.arg(type, id, query));
        hub.DrainQueue();
    }

    TAccountStore store;
    TPostDataList queue;
    TSessionHub hub { queue };
    int nextId = 0;
};

QString GroupStanza(const QString &name, const QString &parent)
{
    return u"<iq type=\"add\" id=\"%s\"><query xmlns=\"jabber:iq:briefUserGroup\"><item>"
           "<groupId>0</groupId><groupParentId>%1</groupParentId><groupName>%2</groupName>"
           "</item></query></iq>"_s.arg(parent, name);
}

QString ItemStanza(const QString &name, const QString &group)
{
    return u"<iq type=\"add\" id=\"%s\"><query xmlns=\"jabber:iq:briefUserBatch\"><item>"
           "<groupId>%1</groupId><briefName>%2</briefName></item></query></iq>"_s.arg(group, name);
}

// "name@group" for an item, "name^parent" for a group, as sent.
QStringList Shown(const QMap<QString, QString> &sent)
{
    QStringList shown;
    for (const QString &text : sent) {
        EXPECT_FALSE(text.contains(TOutbox::ProvidedId)) << text.toStdString();
        const QString group = ChildTextIn(text, u"groupName");
        shown << (group.isEmpty()
                ? ChildTextIn(text, u"briefName") + u'@' + ChildTextIn(text, u"groupId")
                : group + u'^' + ChildTextIn(text, u"groupParentId"));
    }
    return shown;
}

// Tea > (Green > (b), a): filed at once, the program ends before any answer.
// The next start sends only Tea; whatever its answer, everything else goes
// once, with Tea's id or as the upload goes without the group, also after
// another start in between.
TEST(Outbox, WhatNeedsANewGroupsIdWaitsForItAcrossRestartsAndIsNeverLost)
{
    const struct
    {
        const char *Name;
        QString Type, Query, Existing;
        QStringList AfterTea, AfterGreen, ToldNotSaved;
    } cases[] = {
        { "made", u"result"_s, u"<item><groupId>41</groupId></item>"_s, {},
            { u"Green^41"_s, u"a@41"_s }, { u"b@42"_s }, {} },
        { "refused", u"error"_s, u"<error>forbidden</error>"_s, u"7"_s, { u"a@0"_s, u"b@0"_s }, {},
            { u"Green"_s } },
        { "exists, found by name", u"error"_s, u"<error>have exists.</error>"_s, u"7"_s,
            { u"Green^7"_s, u"a@7"_s }, { u"b@42"_s }, {} },
        { "exists, not found", u"error"_s, u"<error>have exists.</error>"_s, {},
            { u"a@0"_s, u"b@0"_s }, {}, { u"Green"_s } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"ann"_s);
        {
            TRun first(folder);
            const qint64 tea = first.hub.Reserve(GroupStanza(u"Tea"_s, u"0"_s), 0, nullptr);
            const qint64 green
                = first.hub.Reserve(GroupStanza(u"Green"_s, TOutbox::ProvidedId), tea, nullptr);
            first.hub.Reserve(ItemStanza(u"a"_s, TOutbox::ProvidedId), tea, nullptr);
            first.hub.Reserve(ItemStanza(u"b"_s, TOutbox::ProvidedId), green, nullptr);
            EXPECT_EQ(Shown(first.SendAll()), QStringList { u"Tea^0"_s });
            EXPECT_EQ(first.hub.OutboxCount(), 4);
        }
        QStringList told;
        {
            TRun second(folder);
            second.hub.ExistingId = [&c](const QString &request) {
                EXPECT_EQ(ChildTextIn(request, u"groupName"), u"Tea"_s);
                return c.Existing;
            };
            QObject::connect(&second.hub, &TSessionHub::OutboxOutcome,
                [&told](const QString &label, bool delivered, const QString &) {
                    if (!delivered && label != u"Tea")
                        told << label;
                });
            const QMap<QString, QString> sent = second.SendAll();
            ASSERT_EQ(Shown(sent), QStringList { u"Tea^0"_s });
            second.Answer(sent.firstKey(), c.Type, c.Query);
            EXPECT_EQ(Shown(second.SendAll()), c.AfterTea);
        }
        EXPECT_EQ(told, c.ToldNotSaved);
        // Neither answered: the next start sends them again as they now are.
        TRun third(folder);
        const QMap<QString, QString> sent = third.SendAll();
        ASSERT_EQ(Shown(sent), c.AfterTea);
        for (auto it = sent.begin(); it != sent.end(); ++it)
            third.Answer(it.key(), u"result"_s,
                it->contains(u"Green"_s) ? u"<item><groupId>42</groupId></item>"_s : QString());
        const QMap<QString, QString> last = third.SendAll();
        EXPECT_EQ(Shown(last), c.AfterGreen);
        for (auto it = last.begin(); it != last.end(); ++it)
            third.Answer(it.key(), u"result"_s);
        EXPECT_EQ(third.hub.OutboxCount(), 0);
    }
}

// The upload window files everything at the start and sends it itself as
// it goes: the hub sends none of it while the window lives, takes each of
// its sends as the entry filed (no second one), and sends what is left
// once the window has gone.
TEST(Outbox, WhatItsCallerSendsLaterGoesOnceEvenWhenTheCallerGoes)
{
    QTemporaryDir dir;
    TRun run(dir.filePath(u"ann"_s));
    auto window = std::make_unique<QObject>();
    const qint64 tea = run.hub.Reserve(GroupStanza(u"Tea"_s, u"0"_s), 0, window.get());
    run.hub.Reserve(ItemStanza(u"a"_s, TOutbox::ProvidedId), tea, window.get());
    run.hub.Reserve(ItemStanza(u"b"_s, TOutbox::ProvidedId), tea, window.get());
    run.hub.Reserve(ItemStanza(u"c"_s, u"0"_s), 0, window.get());
    run.hub.ResendOutbox(); // a reconnect meanwhile
    EXPECT_TRUE(run.SendAll().isEmpty());

    int heard = 0;
    run.hub.Send(MakeRequest(
        GroupStanza(u"Tea"_s, u"0"_s), [&heard](const TIqReply &) { ++heard; }, window.get()));
    EXPECT_EQ(run.hub.OutboxCount(), 4);
    const QMap<QString, QString> tea1 = run.SendAll();
    ASSERT_EQ(Shown(tea1), QStringList { u"Tea^0"_s });
    run.Answer(tea1.firstKey(), u"result"_s, u"<item><groupId>41</groupId></item>"_s);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(run.SendAll().isEmpty()) << "the window sends its items itself";

    run.hub.Send(MakeRequest(ItemStanza(u"a"_s, u"41"_s), {}, window.get()));
    EXPECT_EQ(run.hub.OutboxCount(), 3);
    EXPECT_EQ(Shown(run.SendAll()), QStringList { u"a@41"_s });
    window.reset(); // closed before sending b and c
    EXPECT_EQ(Shown(run.SendAll()), (QStringList { u"b@41"_s, u"c@0"_s }));
    EXPECT_EQ(run.hub.OutboxCount(), 3);
}

// A table an older build made (no provider column) loads and takes
// waiting requests; one whose provider is missing goes without the group.
TEST(Outbox, AnOlderTableLoadsAndARequestWithoutItsProviderGoesUngrouped)
{
    testsupport::EnsureCoreApp();
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"ann"_s);
    const QString old = ItemStanza(u"old"_s, u"5"_s);
    {
        TAccountStore store;
        ASSERT_TRUE(store.Open(folder));
        QSqlQuery query(store.Database());
        ASSERT_TRUE(
            query.exec(u"CREATE TABLE outbox_requests (id INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, stanza TEXT NOT NULL, label TEXT NOT NULL DEFAULT '', "
                       "filed_at INTEGER NOT NULL)"_s));
        ASSERT_TRUE(
            query.exec(u"INSERT INTO schema_versions (feature, version) VALUES ('outbox', 1)"_s));
        query.prepare(
            u"INSERT INTO outbox_requests (stanza, label, filed_at) VALUES (?, 'old', 1)"_s);
        query.addBindValue(old);
        ASSERT_TRUE(query.exec());
    }
    {
        TAccountStore store;
        ASSERT_TRUE(store.Open(folder));
        TOutbox outbox;
        ASSERT_TRUE(outbox.Attach(&store));
        ASSERT_EQ(outbox.Count(), 1);
        EXPECT_EQ(outbox.Entries()[0].Stanza, old);
        const qint64 tea = outbox.File(GroupStanza(u"Tea"_s, u"0"_s)).Key;
        const TOutboxEntry a = outbox.File(ItemStanza(u"a"_s, TOutbox::ProvidedId), tea);
        EXPECT_EQ(a.Provider, tea);
        outbox.File(ItemStanza(u"b"_s, TOutbox::ProvidedId), tea);
        // Tea's row goes without its answer having been seen.
        QSqlQuery query(store.Database());
        ASSERT_TRUE(query.exec(u"DELETE FROM outbox_requests WHERE stanza LIKE '%Tea%'"_s));
    }
    TAccountStore store;
    ASSERT_TRUE(store.Open(folder));
    TOutbox outbox;
    ASSERT_TRUE(outbox.Attach(&store));
    ASSERT_EQ(outbox.Count(), 3);
    EXPECT_EQ(outbox.Entries()[1].Stanza, ItemStanza(u"a"_s, u"0"_s));
    EXPECT_FALSE(TOutbox::Waits(outbox.Entries()[2]));
    EXPECT_EQ(outbox.Entries()[2].Provider, 0);
}

// A window still open when the hub goes (at the end of the program) goes
// with it; what it had filed stays for the next start.
TEST(Outbox, AWindowThatGoesWithTheHubLeavesWhatItFiledForTheNextStart)
{
    testsupport::EnsureCoreApp();
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"ann"_s);
    {
        auto run = std::make_unique<TRun>(folder);
        auto *window = new QObject;
        QObject::connect(&run->hub, &QObject::destroyed, window, [window] { delete window; });
        run->hub.Reserve(ItemStanza(u"a"_s, u"0"_s), 0, window);
        run.reset();
    }
    TRun next(folder);
    EXPECT_EQ(Shown(next.SendAll()), QStringList { u"a@0"_s });
}

} // namespace
