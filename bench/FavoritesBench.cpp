// Reading large browser stores into the favorites tree, and building the
// upload lists of a large tree.

#include "favorites/StoreReaders.h"
#include "favorites/UploadTree.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// LinkCount is shared by both store readers and the upload-list build; FolderCount is used only by
// the upload-list build.
constexpr int LinkCount = 10000;
constexpr int FolderCount = 500;

// A places database like the browser's (the schema of the browser-made
// fixture) with LinkCount bookmarks in 100 folders of the menu.
QString LargePlaces(const QTemporaryDir &dir)
{
    const QString file = dir.filePath(u"places.sqlite"_s);
    // Copies the fixture database, then makes the copy writable, because QFile::copy keeps the
    // source file's permissions.
    QFile::copy(
        QStringLiteral(PINTARO_BENCH_DATA) + u"/favorites/browser-made/places.sqlite"_s, file);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // All of the roughly 20,100 inserts run in one transaction, so SQLite commits once and not
    // once per statement.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // The 100 folders get ids 100000 to 100099 and positions 10 to 109, and the guids are unique.
    for (int folder = 0; folder < 100; ++folder) {
        const QByteArray sql
            = "INSERT INTO moz_bookmarks(id, type, parent, position, title, guid) VALUES("
            + QByteArray::number(100000 + folder) + ", 2, 2, " + QByteArray::number(10 + folder)
            + ", '文件夹 " + QByteArray::number(folder) + "', 'benchfolder"
            + QByteArray::number(folder) + "')";
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    // Link i gets place id 200000+i and goes into folder 100000 + i%100 at position i/100. Link
    // 1234, for example, lands in folder 100034 at position 12, so each folder ends up with 100
    // links at positions 0 to 99.
    for (int i = 0; i < LinkCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray place = "INSERT INTO moz_places(id, url, guid, url_hash) VALUES("
            + QByteArray::number(200000 + i) + ", 'https://site" + n + ".example/page', 'benchplace"
            + n + "', 0)";
        const QByteArray mark
            = "INSERT INTO moz_bookmarks(type, fk, parent, position, title, guid) VALUES(1, "
            + QByteArray::number(200000 + i) + ", " + QByteArray::number(100000 + i % 100) + ", "
            + QByteArray::number(i / 100) + ", '书签 " + n + "', 'benchmark" + n + "')";
        sqlite3_exec(db, place.constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, mark.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return file;
}

void BM_ReadFirefoxPlaces10k(benchmark::State &state)
{
    // The database is built once, outside the timed loop. Each iteration reads it into a fresh
    // tree and a url list that starts with one "Bookmarks" entry.
    QTemporaryDir dir;
    const QString places = LargePlaces(dir);
    for (auto _ : state) {
        TFavNode top;
        QStringList urls { u"Bookmarks"_s };
        ReadFirefoxPlaces(places, &top, TStoreSink(urls, 0, 1));
        if (urls.size() < LinkCount)
            state.SkipWithError("links missing");
    }
}
BENCHMARK(BM_ReadFirefoxPlaces10k)->Unit(benchmark::kMillisecond);

QByteArray LargeChromiumBookmarks()
{
    // Builds 100 folders of LinkCount/100 = 100 links each under bookmark_bar, plus an empty
    // "other" root. Links are numbered folder*100+i, so their names, addresses and guid suffixes
    // run from 0 to 9999 without repeats.
    QJsonArray folders;
    for (int folder = 0; folder < 100; ++folder) {
        QJsonArray links;
        for (int i = 0; i < LinkCount / 100; ++i) {
            const QString n = QString::number(folder * 100 + i);
            links.append(QJsonObject { { u"type"_s, u"url"_s }, { u"name"_s, u"书签 "_s + n },
                { u"url"_s, u"https://site"_s + n + u".example/page"_s },
                { u"guid"_s, u"00000000-0000-0000-0000-"_s + n },
                { u"date_added"_s, u"13441604112273639"_s } });
        }
        folders.append(QJsonObject { { u"type"_s, u"folder"_s },
            { u"name"_s, u"文件夹 "_s + QString::number(folder) }, { u"children"_s, links } });
    }
    const QJsonObject roots {
        { u"bookmark_bar"_s,
            QJsonObject { { u"type"_s, u"folder"_s }, { u"name"_s, u"Bookmarks bar"_s },
                { u"children"_s, folders } } },
        { u"other"_s, QJsonObject { { u"type"_s, u"folder"_s }, { u"children"_s, QJsonArray() } } }
    };
    return QJsonDocument(QJsonObject { { u"roots"_s, roots }, { u"version"_s, 1 } }).toJson();
}

void BM_ReadChromiumBookmarks10k(benchmark::State &state)
{
    // The JSON text is generated once; only the parse is timed.
    const QByteArray json = LargeChromiumBookmarks();
    for (auto _ : state) {
        TFavNode top;
        QStringList urls { u"Bookmarks"_s };
        ReadChromiumBookmarks(json, &top, TStoreSink(urls, 0, 1));
        if (urls.size() < LinkCount)
            state.SkipWithError("links missing");
    }
}
BENCHMARK(BM_ReadChromiumBookmarks10k)->Unit(benchmark::kMillisecond);

// FolderCount folders, two levels deep, half of them sharing a name with
// another, LinkCount links among them; all checked; 100 account groups.
void BM_BuildUploadLists10kIn500Folders(benchmark::State &state)
{
    TFavNode staging;
    QStringList urls { u"Bookmarks"_s };
    TFavNode *root = staging.Add(TFavNodeKind::Root, u"Firefox"_s);
    TFavNode *outer = nullptr;
    // Every tenth folder (0, 10, 20, …) goes under the root and becomes the parent of the nine
    // folders after it, giving 50 top folders with 9 subfolders each. Names use folder%250, so
    // folder 3 and folder 253 are both called "文件夹 3".
    for (int folder = 0; folder < FolderCount; ++folder) {
        const bool top = folder % 10 == 0;
        TFavNode *parent = top || !outer ? root : outer;
        TFavNode *node
            = parent->Add(TFavNodeKind::Folder, u"文件夹 "_s + QString::number(folder % 250), 0);
        if (top)
            outer = node;
        // Each folder gets LinkCount/FolderCount = 20 links. A link's Data is the index its url is
        // about to take in urls, and index 0 stays "Bookmarks".
        for (int i = 0; i < LinkCount / FolderCount; ++i) {
            TFavNode *link = node->Add(TFavNodeKind::Link, u"书签 & "_s + QString::number(i), 1);
            link->Data = int(urls.size());
            urls.append(
                u"https://site"_s + QString::number(folder * 100 + i) + u".example/?a=1&b=2"_s);
        }
    }
    TFavNode upload;
    int counter = 0;
    // Only this copy of the staging tree is uploaded; its first child, the copied root, is the
    // node that gets checked.
    CopyStagingTree(staging, urls, upload, counter);
    upload.Child(0)->SetChecked(true);
    // The 100 account groups are named "文件夹 0", "文件夹 3" and so on up to "文件夹 297". The folder
    // names only go up to 249, so 84 of the groups (the multiples of 3 from 0 to 249) match a
    // folder name.
    TGroupList account(GroupKindWww);
    for (int i = 0; i < 100; ++i) {
        auto group = std::make_unique<TGroup>();
        group->Kind = GroupKindWww;
        group->GroupId = QString::number(i + 1);
        group->Name = u"文件夹 "_s + QString::number(i * 3);
        account.Add(std::move(group));
    }
    // groups and items are declared outside the loop and reused. The check after each call expects
    // exactly LinkCount items.
    TGroupList groups(GroupKindWww);
    TUploadItems items;
    for (auto _ : state) {
        BuildUploadLists(upload, GroupKindWww, u"0"_s, &account, groups, items);
        if (items.Count() != LinkCount)
            state.SkipWithError("items missing");
    }
}
BENCHMARK(BM_BuildUploadLists10kIn500Folders)->Unit(benchmark::kMillisecond);

} // namespace
