// The upload's requests and the order of the upload: one group in flight,
// each child sent with the id the service gave its parent, the items after
// the last group; a refused group takes its subgroups along and its links
// go ungrouped. The replies are the service's, written out here.

#include "favorites/UploadSequence.h"

#include "TreeText.h"
#include "favorites/FavoritesRequests.h"
#include "foundation/StanzaText.h"
#include "session/Outbox.h"

#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Keeps what is sent; the test answers.
class Recorder : public TRequestSender
{
public:
    // Each request is kept so a test can reply to it later by index; the returned stanza serves as
    // the sent text.
    std::vector<std::unique_ptr<TRequest>> Sent;
    QStringList Stanzas;

    QString Send(std::unique_ptr<TRequest> request) override
    {
        Stanzas << request->Stanza();
        Sent.push_back(std::move(request));
        return Stanzas.last();
    }
    // The reply carries the original stanza, an iq of the given type with query as its body, and
    // the type again.
    void Answer(int index, const QString &type, const QString &query = {})
    {
        Sent[size_t(index)]->Reply({ Stanzas[index],
            u"<iq type=\"%1\" id=\"1\"><query>%2</query></iq>"_s.arg(type, query), type });
    }
};

// A query body that reports the id of a newly made group, as the service does.
QString GroupCreated(const QString &id)
{
    return u"<item action=\"add\"><groupId>%1</groupId></item>"_s.arg(id);
}

// A > (B > (link b), link a), C (link c): all chosen.
struct TTree
{
    // Ids are numbered 1 to 6 in creation order, and each node's parent id is copied from its
    // parent's Record; checking top marks every node chosen.
    TTree()
    {
        TFavNode *a = Folder(&top, u"A"_s);
        TFavNode *b = Folder(a, u"B"_s);
        Link(b, u"b"_s);
        Link(a, u"a"_s);
        TFavNode *c = Folder(&top, u"C"_s);
        Link(c, u"c"_s);
        top.SetChecked(true);
    }
    TFavNode *Folder(TFavNode *parent, const QString &title)
    {
        TFavNode *node = parent->Add(TFavNodeKind::Folder, title, 0);
        node->Record = { QString::number(++ids), parent->Record.Id, title, {}, {}, {}, 0 };
        return node;
    }
    void Link(TFavNode *parent, const QString &title)
    {
        TFavNode *node = parent->Add(TFavNodeKind::Link, title, 1);
        node->Record = { QString::number(++ids), parent->Record.Id, title,
            u"http://"_s + title + u".example/"_s, {}, {}, 1 };
    }
    TFavNode top;
    int ids = 0;
};

QString Field(const QString &stanza, const char16_t *name)
{
    return ChildTextIn(stanza, name);
}

} // namespace

// A brief group id goes out as given, while a www item's local id such as "L5" is sent as "0".
// Single items use the plain namespace and the others the Batch one, and the name is sent as
// given, already escaped.
TEST(UploadRequestsTest, ItemStanzasNameTheirNamespaceAndNeverALocalGroupId)
{
    struct TCase
    {
        int Kind;
        bool Single;
        QString GroupId;
        QString Namespace, SentGroupId, NameTag;
    };
    const TCase cases[] = {
        { GroupKindBrief, true, u"12"_s, u"jabber:iq:briefUser"_s, u"12"_s, u"briefName"_s },
        { GroupKindBrief, false, u"12"_s, u"jabber:iq:briefUserBatch"_s, u"12"_s, u"briefName"_s },
        { GroupKindWww, false, u"L5"_s, u"jabber:iq:wwwUserBatch"_s, u"0"_s, u"wwwName"_s },
        { GroupKindWww, true, u"0"_s, u"jabber:iq:wwwUser"_s, u"0"_s, u"wwwName"_s },
    };
    for (const TCase &c : cases) {
        TUploadItem item { c.Kind, u"Tea &amp; more"_s, u"http://tea.example/"_s, c.GroupId, u"1"_s,
            {}, c.Single };
        const QString stanza = ItemAddStanza(item);
        SCOPED_TRACE(stanza.toStdString());
        EXPECT_EQ(AttributeIn(stanza, u"query", u"xmlns"), c.Namespace);
        EXPECT_EQ(AttributeIn(stanza, u"iq", u"type"), u"add"_s);
        EXPECT_EQ(Field(stanza, u"groupId"), c.SentGroupId);
        EXPECT_EQ(ChildTextIn(stanza, c.NameTag), u"Tea &amp; more"_s);
        EXPECT_EQ(Field(stanza, u"private"), u"1"_s);
        // An imported link is no friend's: its source travels empty.
        EXPECT_TRUE(stanza.contains(u"<srcJid></srcJid>"_s));
    }
}

TEST(UploadRequestsTest, RepliesAreReadAsTheServiceWritesThem)
{
    const auto reply = [](const QString &type, const QString &query) {
        return TIqReply { {}, u"<iq type=\"%1\"><query>%2</query></iq>"_s.arg(type, query), type };
    };
    EXPECT_EQ(CreatedGroupId(reply(u"result"_s, GroupCreated(u"17"_s))), u"17"_s);
    EXPECT_EQ(CreatedGroupId(reply(u"result"_s, GroupCreated(u"L3"_s))), QString());
    EXPECT_EQ(CreatedGroupId(reply(u"error"_s, GroupCreated(u"17"_s))), QString());
    const QString counts = u"<item><counts>4</counts></item><item><counts> 301 </counts></item>"_s;
    EXPECT_EQ(NavigationCountOf(reply(u"result"_s, counts)), 301);
    EXPECT_EQ(NavigationCountOf(reply(u"result"_s, u"<item><counts>many</counts></item>"_s)), 0);
    EXPECT_EQ(NavigationCountOf(reply(u"error"_s, counts)), 0);

    const auto items = ReadExportItems(
        u"<iq type=\"result\"><query xmlns=\"jabber:iq:wwwUser\"><item><wwwId>1</wwwId>"
        "<groupId></groupId><private>1</private><wwwName>Tea &amp; more</wwwName>"
        "<wwwDesc>a &lt;b&gt;</wwwDesc><wwwURL>tea.example/?a=1&amp;b=2</wwwURL></item>"
        "</query></iq>"_s);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Name, u"Tea & more"_s);
    EXPECT_EQ(items[0].Desc, u"a <b>"_s);
    EXPECT_EQ(items[0].Url, u"http://tea.example/?a=1&amp;b=2"_s);
    EXPECT_EQ(items[0].GroupId, u"0"_s);
    EXPECT_EQ(items[0].Private, u"1"_s);
}

TEST(UploadSequenceTest, EachChildGoesWithTheServiceIdOfItsParentAndItemsComeLast)
{
    TTree tree;
    Recorder service;
    TGroupList account(GroupKindBrief);
    TUploadSequence upload(service);
    upload.AccountGroups = &account;
    int finished = 0;
    upload.OnFinished = [&finished] { ++finished; };
    upload.Build(tree.top, GroupKindBrief, u"0"_s);
    // Three groups plus three links.
    ASSERT_EQ(upload.Expected(), 6);
    upload.Start();

    // One group at a time: A, then B under A's service id, then C.
    ASSERT_EQ(service.Stanzas.size(), 1);
    EXPECT_EQ(Field(service.Stanzas[0], u"groupName"), u"A"_s);
    EXPECT_EQ(Field(service.Stanzas[0], u"groupParentId"), u"0"_s);
    service.Answer(0, u"result"_s, GroupCreated(u"101"_s));
    ASSERT_EQ(service.Stanzas.size(), 2);
    EXPECT_EQ(Field(service.Stanzas[1], u"groupName"), u"B"_s);
    EXPECT_EQ(Field(service.Stanzas[1], u"groupParentId"), u"101"_s);
    service.Answer(1, u"result"_s, GroupCreated(u"102"_s));
    ASSERT_EQ(service.Stanzas.size(), 3);
    EXPECT_EQ(Field(service.Stanzas[2], u"groupName"), u"C"_s);
    service.Answer(2, u"result"_s, GroupCreated(u"103"_s));

    // Then every item at once, in tree order, the last one single.
    ASSERT_EQ(service.Stanzas.size(), 6);
    QStringList items;
    for (int i = 3; i < 6; ++i)
        items << Field(service.Stanzas[i], u"briefName") + u'@'
                + Field(service.Stanzas[i], u"groupId") + u'@'
                + AttributeIn(service.Stanzas[i], u"query", u"xmlns").mid(10);
    // mid(10) drops the ten-character "jabber:iq:" prefix. Each link carries its group's service
    // id, and only the last item, c, uses the single namespace.
    EXPECT_EQ(items.join(u' '), u"b@102@briefUserBatch a@101@briefUserBatch c@103@briefUser"_s);
    EXPECT_EQ(account.Count(), 3);
    // The account list learns each made group, with B's parent as A's service id.
    EXPECT_EQ(account.FindByName(u"B"_s, 0)->ParentId, u"101"_s);

    // OnFinished fires once, only after every item reply, error or not.
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(finished, 0);
        service.Answer(i, i == 4 ? u"error"_s : u"result"_s); // a refused item still counts
    }
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(upload.Running());
}

// Refusing A means B is never sent, and b and a go out with group id 0.
TEST(UploadSequenceTest, ARefusedGroupTakesItsSubgroupsAlongAndItsLinksGoUngrouped)
{
    TTree tree;
    Recorder service;
    TUploadSequence upload(service);
    int finished = 0;
    upload.OnFinished = [&finished] { ++finished; };
    upload.Build(tree.top, GroupKindWww, u"1"_s);
    upload.Start();
    service.Answer(0, u"error"_s); // A
    ASSERT_EQ(service.Stanzas.size(), 2);
    EXPECT_EQ(Field(service.Stanzas[1], u"groupName"), u"C"_s); // B is never sent
    service.Answer(1, u"result"_s, GroupCreated(u"7"_s));
    ASSERT_EQ(service.Stanzas.size(), 5);
    QStringList groups;
    for (int i = 2; i < 5; ++i)
        groups << Field(service.Stanzas[i], u"wwwName") + u'@'
                + Field(service.Stanzas[i], u"groupId");
    EXPECT_EQ(groups.join(u' '), u"b@0 a@0 c@7"_s);
    // Expected shrinks from 6 to 5 because B was dropped along with A.
    EXPECT_EQ(upload.Expected(), 5); // three items and the two groups sent
    for (int i = 2; i < 5; ++i)
        service.Answer(i, u"result"_s);
    EXPECT_EQ(finished, 1);
}

// Everything is filed at the start; as the groups are answered (and their
// ids put in as the outbox does), each request the upload then sends is
// exactly one filed before, and nothing filed is left over, also when a
// group is refused.
TEST(UploadSequenceTest, EverythingIsFiledAtTheStartAsItWillGoOnceItsGroupsIdIsIn)
{
    // The same upload run once with A made (6 stanzas sent) and once with A refused (5 sent, B
    // dropped).
    const struct
    {
        const char *Name;
        QString ATypes;
        int Sent;
    } cases[] = { { "A made", u"result"_s, 6 }, { "A refused", u"error"_s, 5 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TTree tree;
        Recorder service;
        TOutbox filed;
        TUploadSequence upload(service);
        // Every stanza is filed before anything is sent, with a non-null owner, and the outbox key
        // is returned.
        upload.FileAhead = [&filed](const QString &stanza, qint64 provider, QObject *owner) {
            EXPECT_NE(owner, nullptr);
            return filed.File(stanza, provider).Key;
        };
        upload.Build(tree.top, GroupKindBrief, u"0"_s);
        upload.Start();
        // All six are filed even when A will be refused.
        ASSERT_EQ(filed.Count(), 6);
        int waiting = 0;
        for (const TOutboxEntry &entry : filed.Entries())
            waiting += TOutbox::Waits(entry) ? 1 : 0;
        EXPECT_EQ(waiting, 4); // B, b and a wait for A, c for C

        const QHash<QString, QString> answers { { u"A"_s, u"101"_s }, { u"B"_s, u"102"_s },
            { u"C"_s, u"103"_s } };
        // The size is re-read each pass, because answering a group makes the upload send more
        // stanzas into the same list.
        for (int i = 0; i < service.Stanzas.size(); ++i) {
            const QString &stanza = service.Stanzas[i];
            const QList<TOutboxEntry> entries = filed.Entries();
            const auto match = std::find_if(entries.begin(), entries.end(),
                [&stanza](const TOutboxEntry &entry) { return entry.Stanza == stanza; });
            // After its group id is resolved, each sent stanza must equal a filed one character
            // for character.
            ASSERT_NE(match, entries.end()) << stanza.toStdString();
            const QString group = Field(stanza, u"groupName");
            const bool refused = group == u"A"_s && c.ATypes == u"error"_s;
            // A refused group is resolved with an empty id, so its waiting entries are settled
            // without one.
            if (!group.isEmpty())
                filed.Resolve(match->Key, refused ? QString() : answers.value(group));
            // Removed before the answer, so the stanzas that answer triggers are matched only
            // against entries still filed.
            filed.Remove(match->Key);
            if (group.isEmpty())
                service.Answer(i, u"result"_s);
            else
                service.Answer(i, refused ? u"error"_s : u"result"_s,
                    refused ? QString() : GroupCreated(answers.value(group)));
        }
        EXPECT_EQ(service.Stanzas.size(), c.Sent);
        // Nothing filed may be left over, whether A was made or refused.
        EXPECT_EQ(filed.Count(), 0);
        EXPECT_FALSE(upload.Running());
    }
}
