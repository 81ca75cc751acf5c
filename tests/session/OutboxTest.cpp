/*
 * Tests TOutbox, the list of outgoing stanzas that are held until they are removed. Keeps decides
 * which stanzas are filed, and LabelOf names a kept stanza for display. File adds an entry under a
 * key and Remove drops one by that key. Attach binds the list to a TAccountStore, whose database
 * carries entries across runs. Entries come back in filing order, and with a null store they are
 * kept in memory only.
 */
#include "session/Outbox.h"

#include "SessionTestSupport.h"
#include "session/AccountStore.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

TEST(Outbox, KeepsWhatChangesTheAccountAndNamesIt)
{
    // Labels are taken from the item name, from the note abstract with its run of spaces collapsed
    // to one, from the event id, or from the message body. The news view removal has no label, so
    // LabelOf gives a null string.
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
        // Only kept stanzas are checked for a label.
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
        // This store closes at the end of the block, so the second half reads only what reached
        // the database.
        TAccountStore store;
        ASSERT_TRUE(store.Open(folder));
        TOutbox outbox;
        EXPECT_TRUE(outbox.Attach(&store));
        QList<qint64> keys;
        // Keys are recorded in filing order, so the middle entry can be removed by its key.
        for (const QString &stanza : stanzas)
            keys << outbox.File(stanza).Key;
        outbox.Remove(keys[1]);
        // A second Attach to the same store returns false and leaves the two remaining entries as
        // they are.
        EXPECT_FALSE(outbox.Attach(&store)) << "a reconnect keeps the list as it is";
        EXPECT_EQ(outbox.Count(), 2);
    }
    TAccountStore store;
    ASSERT_TRUE(store.Open(folder));
    TOutbox outbox;
    // A new store on the same folder restores the two entries left from the first run, a and then
    // c, with keys rising in filing order.
    ASSERT_TRUE(outbox.Attach(&store));
    const QList<TOutboxEntry> entries = outbox.Entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].Stanza, stanzas[0]);
    EXPECT_EQ(entries[1].Stanza, stanzas[2]);
    EXPECT_LT(entries[0].Key, entries[1].Key);

    // A later filing comes after them, also after the next start.
    outbox.File(u"<iq type=\"add\" id=\"%s\"><d/></iq>"_s);
    // Filing d and then removing a leaves c followed by d, and a third store opened on the folder
    // sees the same order.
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
    // With a null store, File and Remove still work on the in-memory list, and the first entry
    // gets row 0.
    outbox.Attach(nullptr);
    const TOutboxEntry first = outbox.File(u"<iq type=\"add\" id=\"%s\"><a/></iq>"_s);
    outbox.File(u"<iq type=\"add\" id=\"%s\"><b/></iq>"_s);
    EXPECT_EQ(first.Row, 0);
    ASSERT_EQ(outbox.Count(), 2);
    outbox.Remove(first.Key);
    EXPECT_TRUE(outbox.Entries()[0].Stanza.contains(u"<b/>"));
}

} // namespace
