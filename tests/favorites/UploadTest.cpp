// The upload tree and the lists built from it, and the dropped bookmark file.

#include "TreeText.h"
#include "favorites/FavHtml.h"
#include "favorites/UploadTree.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// root "Store" > folder "A" > folder "News" > links; folder "B" > folder "News";
// a link directly below the root.
struct TUploadFixture
{
    // The staging tree is built first and copied once at the end, so CopyStagingTree sees the
    // whole tree and every test starts from the same upload tree and counter; the "-" folder with
    // its child "gone" and the link with neither title nor address are there to show what the copy
    // drops.
    TUploadFixture()
    {
        TFavNode *root = staging.Add(TFavNodeKind::Root, u"Store"_s);
        TFavNode *a = root->Add(TFavNodeKind::Folder, u"A & B"_s, 0);
        TFavNode *news1 = a->Add(TFavNodeKind::Folder, u"News"_s, 0);
        AddLink(news1, u"n1"_s, u"http://n1/?q=c++&x=%20"_s);
        AddLink(news1, u"dup"_s, u" http://n1/?q=c++&x=%20 "_s);
        TFavNode *b = root->Add(TFavNodeKind::Folder, u"B"_s, 0);
        TFavNode *news2 = b->Add(TFavNodeKind::Folder, u"News"_s, 0);
        AddLink(news2, u"n2"_s, u"www.n2.cn"_s);
        AddLink(root, u"top"_s, u"http://top/"_s);
        root->Add(TFavNodeKind::Folder, u"-"_s, 0)->Add(TFavNodeKind::Folder, u"gone"_s, 0);
        AddLink(root, QString(), QString());
        CopyStagingTree(staging, urls, upload, counter);
    }
    // Each link's Data is its index in urls, so with "Bookmarks" at index 0 the first link, n1,
    // gets 1 and dup gets 2.
    void AddLink(TFavNode *parent, const QString &title, const QString &url)
    {
        TFavNode *link = parent->Add(TFavNodeKind::Link, title, 1);
        link->Data = int(urls.size());
        urls.append(url);
    }
    // Walks the whole upload tree and keeps the first match in ForEachBelow order, or nullptr when
    // no node has the title; of the two "News" folders this is the one below "A & B", which the
    // first test relies on.
    TFavNode *Find(const QString &title)
    {
        TFavNode *found = nullptr;
        ForEachBelow(upload, [&](TFavNode &node) {
            if (!found && node.Record.Title == title)
                found = &node;
        });
        return found;
    }

    TFavNode staging;
    // Index 0 holds "Bookmarks", so link addresses start at index 1.
    QStringList urls { u"Bookmarks"_s };
    TFavNode upload;
    // Next free id; the copy leaves it at 9 and ImportDroppedFile goes on from there.
    int counter = 0;
    // Filled by BuildUploadLists together with items; as the end of the third test shows, a later
    // call with nothing checked leaves both empty instead of keeping the earlier entries.
    TGroupList groups { GroupKindBrief };
    TUploadItems items;
};

} // namespace

TEST(UploadTreeTest, CopyGivesRecordsAndLeavesOutSeparatorsAndEmptyLinks)
{
    TUploadFixture f;
    // "dup" is still here with its spaces: the copy neither trims nor merges addresses, and only
    // the upload lists drop the repeat.
    EXPECT_EQ(TreeText(f.upload),
        u"Store(A & B(News(n1=http://n1/?q=c++&x=%20,dup= http://n1/?q=c++&x=%20 )),"
        "B(News(n2=www.n2.cn)),top=http://top/)"_s);
    // Child 0 of the holding node is the copied store root; it gets id "0", which is also the
    // ParentId of the folders directly below it.
    const TFavNode *root = f.upload.Child(0);
    EXPECT_EQ(root->Record.Kind, RrdKindRoot);
    EXPECT_EQ(root->ImageIndex, UploadImageRoot);
    EXPECT_EQ(root->Record.Id, u"0"_s);
    const TFavNode *a = f.Find(u"A & B"_s);
    const TFavNode *news = f.Find(u"News"_s);
    EXPECT_EQ(a->Record.ParentId, u"0"_s); // below a store root
    EXPECT_EQ(news->Record.ParentId, a->Record.Id);
    EXPECT_EQ(news->Child(0)->Record.ParentId, news->Record.Id);
    EXPECT_EQ(news->Child(0)->Record.Kind, RrdKindLink);
    EXPECT_EQ(news->Child(0)->ImageIndex, UploadImageLink);
    EXPECT_EQ(f.counter, 9); // the separator folder and the empty link took no id
}

TEST(UploadTreeTest, CheckingOneNestedLinkUploadsTheFoldersOnTheWayThenTheLink)
{
    TUploadFixture f;
    // Checking a link updates its ancestors: "B" holds nothing else, so it becomes Checked, while
    // "Store" still has unchecked children and is only PartlyChecked.
    f.Find(u"n2"_s)->SetChecked(true);
    EXPECT_EQ(f.Find(u"B"_s)->State, TCheckState::Checked); // its only link
    EXPECT_EQ(f.Find(u"Store"_s)->State, TCheckState::PartlyChecked);

    // With nullptr for the account list no existing group can be reused, so each folder on the way
    // to the link becomes a new group, parents before children, so each ParentId names a group
    // already listed.
    BuildUploadLists(f.upload, GroupKindWww, u"1"_s, nullptr, f.groups, f.items);
    ASSERT_EQ(f.groups.Count(), 2);
    EXPECT_EQ(f.groups.At(0)->Name, u"B"_s);
    EXPECT_EQ(f.groups.At(0)->ParentId, u"0"_s);
    EXPECT_EQ(f.groups.At(1)->Name, u"News"_s);
    EXPECT_EQ(f.groups.At(1)->ParentId, f.groups.At(0)->GroupId);
    EXPECT_EQ(f.groups.At(1)->Kind, GroupKindWww);
    ASSERT_EQ(f.items.Count(), 1);
    const TUploadItem &item = f.items.Items[0];
    EXPECT_EQ(item.GroupId, f.groups.At(1)->GroupId);
    EXPECT_EQ(item.Url, u"http://www.n2.cn"_s);
    // The description is the folder path, each name set between single spaces: " B " then " News
    // ".
    EXPECT_EQ(item.Desc, u" B  News "_s);
    EXPECT_EQ(item.Private, u"1"_s);
    EXPECT_EQ(item.Kind, GroupKindWww);
    // True here, where the item is alone in its group; in the next test two items sharing one
    // group are false.
    EXPECT_TRUE(item.IsSingle);
    // Local ids can never be mistaken for the service's numbers.
    EXPECT_TRUE(f.groups.At(0)->GroupId.startsWith(u'L'));
}

TEST(UploadTreeTest, SameNamedFoldersBecomeOneGroupAndAccountGroupsAreReused)
{
    TUploadFixture f;
    // Checking the store root checks every node below it.
    f.upload.Child(0)->SetChecked(true);
    TGroupList account(GroupKindBrief);
    auto existing = std::make_unique<TGroup>();
    existing->Kind = GroupKindBrief;
    existing->GroupId = u"7"_s;
    existing->Name = u"A & B"_s; // the account keeps names unescaped
    account.Add(std::move(existing));

    // The account list lets a folder whose name matches an account group take that group's id
    // instead of becoming a new group, although upload texts are escaped and the account's names
    // are not.
    BuildUploadLists(f.upload, GroupKindBrief, u"0"_s, &account, f.groups, f.items);
    // "A & B" is the account's group 7; the two "News" folders are one group.
    ASSERT_EQ(f.groups.Count(), 2);
    // Group 7 itself is not listed; "News" points at it, and the second "News" below "B" adds no
    // group of its own.
    EXPECT_EQ(f.groups.At(0)->Name, u"News"_s);
    EXPECT_EQ(f.groups.At(0)->ParentId, u"7"_s);
    EXPECT_EQ(f.groups.At(1)->Name, u"B"_s);
    const QString news = f.groups.At(0)->GroupId;

    // The same address twice is uploaded once, and "+" and "%" stay as written.
    ASSERT_EQ(f.items.Count(), 3);
    EXPECT_EQ(f.items.Items[0].Name, u"n1"_s);
    // Only "&" is escaped, as "&amp;".
    EXPECT_EQ(f.items.Items[0].Url, u"http://n1/?q=c++&amp;x=%20"_s);
    EXPECT_EQ(f.items.Items[0].GroupId, news);
    EXPECT_EQ(f.items.Items[0].Desc, u" A &amp; B  News "_s);
    EXPECT_EQ(f.items.Items[1].Name, u"n2"_s);
    EXPECT_EQ(f.items.Items[1].GroupId, news);
    EXPECT_EQ(f.items.Items[2].Name, u"top"_s);
    // "top" sits directly below the root, so its group is the root's "0" and it has no folder path
    // to describe.
    EXPECT_EQ(f.items.Items[2].GroupId, u"0"_s);
    EXPECT_EQ(f.items.Items[2].Desc, QString());
    EXPECT_FALSE(f.items.Items[1].IsSingle);
    EXPECT_TRUE(f.items.Items[2].IsSingle);

    // After unchecking everything, a second call must not keep the first call's groups or items.
    f.upload.Child(0)->SetChecked(false);
    BuildUploadLists(f.upload, GroupKindBrief, u"0"_s, &account, f.groups, f.items);
    EXPECT_EQ(f.groups.Count() + f.items.Count(), 0);
}

TEST(UploadTreeTest, DropsOnlyOnAFolderThatIsNotAlreadyTheParentNorBelowTheNode)
{
    TUploadFixture f;
    TFavNode *a = f.Find(u"A & B"_s);
    TFavNode *b = f.Find(u"B"_s);
    TFavNode *news1 = a->Child(0);
    TFavNode *n1 = news1->Child(0);
    TFavNode *top = f.Find(u"top"_s);
    EXPECT_FALSE(CanDropOn(*n1, *news1)); // already its parent
    EXPECT_FALSE(CanDropOn(*n1, *top)); // a link
    EXPECT_FALSE(CanDropOn(*a, *news1)); // below the dragged folder
    EXPECT_FALSE(CanDropOn(*a, *a)); // itself
    EXPECT_FALSE(CanDropOn(*f.upload.Child(0), *b)); // store roots stay
    n1->SetChecked(true);
    // The move makes n1 the first child of "B", points its ParentId at "B" and recomputes both
    // folders' states: "B" now holds a checked and an unchecked link, and the old "News" has no
    // checked link left.
    ASSERT_TRUE(DropOn(*n1, *b));
    EXPECT_EQ(b->Child(0), n1);
    EXPECT_EQ(n1->Record.ParentId, b->Record.Id);
    EXPECT_EQ(b->State, TCheckState::PartlyChecked);
    EXPECT_EQ(news1->State, TCheckState::Unchecked);

    // Deleting a folder removes its whole subtree, so "dup", two levels below, goes with it.
    DeleteNode(*a);
    EXPECT_EQ(f.Find(u"A & B"_s), nullptr);
    EXPECT_EQ(f.Find(u"dup"_s), nullptr);
}

TEST(FavHtmlTest, DroppedFileAddsEachAddressOnceBelowANewFolder)
{
    QTemporaryDir dir;
    TUploadFixture f;
    // The folder is named after the file without its extension, even an upper-case one.
    const QString path = dir.filePath(u"Export 2024.HTM"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // No byte-order mark, UTF-8 declared in the meta line as every
        // browser's export does.
        file.write(QStringLiteral(
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
            "<DT><H3>folders are not kept</H3>\n"
            "<DT><a href=\"http://new/\" TAGS=\"t1,t2\">新的 &amp; 好的</a>\n"
            "<DT><A HREF=\"http://new/\">again</A>\n"
            "<DT><A HREF=\"http://top/\">already imported</A>\n"
            "<DT><A HREF=\"http://split/\"\n ADD_DATE=\"1\">split</A>\n"
            "no anchor here</A>\n"
            "<DT><A>no address</A>\n")
                       .toUtf8());
    }
    const QString text = u"notes.txt"_s;
    TFavNode *folder
        = ImportDroppedFile(f.upload, { dir.filePath(text), u"file://"_s + path }, f.counter);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->Record.Title, u"Export 2024"_s);
    // Ids go on from the fixture's counter of 9, and the new folder sits directly below the store
    // root "0".
    EXPECT_EQ(folder->Record.Id, u"9"_s);
    EXPECT_EQ(folder->Record.ParentId, u"0"_s);
    EXPECT_EQ(folder->Record.Kind, RrdKindFolder);
    EXPECT_EQ(TreeText(*folder), u"新的 & 好的=http://new/"_s);
    const Rrd_Node &link = folder->Child(0)->Record;
    EXPECT_EQ(link.Tags, u"t1,t2"_s);
    EXPECT_EQ(link.ParentId, u"9"_s);
    EXPECT_EQ(link.Id, u"12"_s);
    EXPECT_EQ(f.counter, 12 + 1); // no later node can take a link's id

    // When no listed file is imported, no folder is made and nullptr comes back.
    EXPECT_EQ(ImportDroppedFile(f.upload, { dir.filePath(text) }, f.counter), nullptr);
}

TEST(FavHtmlTest, FilesWithoutDeclarationAreReadInTheAnsiCodePage)
{
    // With neither a charset declaration nor a byte-order mark, the bytes are read in the ANSI
    // code page.
    EXPECT_EQ(
        TFavHtml::DecodeFile(QByteArray("<A HREF=\"x\">\xd0\xc2</A>")), u"<A HREF=\"x\">新</A>"_s);
    // A leading UTF-8 byte-order mark selects UTF-8 and does not stay in the text.
    EXPECT_EQ(
        TFavHtml::DecodeFile(QByteArray("\xef\xbb\xbf") + QStringLiteral("新").toUtf8()), u"新"_s);
}
