/*
 * Reads a Firefox places database into the favorites tree through a sink, working on a private
 * copy of the file. All bookmark rows are loaded first, ordered by parent and position, and
 * indexed two ways: child rows per parent, and folder ids per GUID. Tag names are then collected
 * per address, and each of the four known root folders that has content is walked depth-first. The
 * walk creates a sink folder for each Firefox folder and a link for each web bookmark.
 */
#include "favorites/StoreReaders.h"
#include "platform/DatabaseCopy.h"

#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSet>

namespace pintaro {

namespace {

    struct TPlacesRow
    {
        qint64 Id = 0;
        int Type = 0; // 1 bookmark, 2 folder, 3 separator
        qint64 Parent = 0;
        qint64 Place = 0;
        QString Title;
        QString Url;
        QString Guid;
    };

    struct TPlaces
    {
        std::vector<TPlacesRow> Rows;
        // Each list holds indexes into Rows, already in position order because the query sorts by
        // parent, then position, then id.
        QHash<qint64, std::vector<size_t>> Children; // folder id -> rows by position
        QHash<QString, qint64> FolderByGuid;
    };

    bool LoadPlaces(const TDatabaseCopy &database, TPlaces &places)
    {
        TDatabaseQuery query(database,
            "SELECT b.id, b.type, b.parent, b.fk, b.title, p.url, b.guid "
            "FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk "
            "ORDER BY b.parent, b.position, b.id");
        while (query.Next()) {
            TPlacesRow row;
            row.Id = query.Int64(0);
            row.Type = int(query.Int64(1));
            row.Parent = query.Int64(2);
            row.Place = query.Int64(3);
            row.Title = query.Text(4);
            row.Url = query.Text(5);
            row.Guid = query.Text(6);
            // The index is taken before the push_back, so it is this row's own index.
            places.Children[row.Parent].push_back(places.Rows.size());
            if (row.Type == 2 && !row.Guid.isEmpty())
                places.FolderByGuid.insert(row.Guid, row.Id);
            places.Rows.push_back(std::move(row));
        }
        return query.Finished();
    }

    // Tag folders hold one bookmark per tagged place.
    QHash<qint64, QStringList> TagsByPlace(const TPlaces &places)
    {
        QHash<qint64, QStringList> tags;
        // Without a tags root the id is -1; it has no children, so the result is empty.
        const qint64 tagRoot = places.FolderByGuid.value(QStringLiteral("tags________"), -1);
        for (size_t tagRow : places.Children.value(tagRoot)) {
            const TPlacesRow &tag = places.Rows[tagRow];
            if (tag.Type != 2)
                continue;
            for (size_t entry : places.Children.value(tag.Id))
                tags[places.Rows[entry].Place].append(tag.Title);
        }
        return tags;
    }

    bool IsWebLink(const TPlacesRow &row)
    {
        // "place:" addresses are the browser's saved searches, not pages.
        return row.Type == 1 && !row.Url.isEmpty()
            && !row.Url.startsWith(QLatin1StringView("place:"));
    }

    // Adds the content of folder under node; a folder met twice (a broken
    // database can loop) is not read again.
    void AddFolderContent(const TPlaces &places, qint64 folder, TFavNode *node,
        const TStoreSink &sink, const QHash<qint64, QStringList> &tags)
    {
        struct TLevel
        {
            const std::vector<size_t> *Rows;
            size_t Next;
            TFavNode *Node;
        };
        // A static empty list, so that rowsOf can return a pointer for a folder with no children.
        static const std::vector<size_t> none;
        QSet<qint64> seen { folder };
        const auto rowsOf = [&](qint64 id) {
            const auto it = places.Children.constFind(id);
            return it == places.Children.constEnd() ? &none : &*it;
        };
        // An explicit stack of levels, one per open folder, keeps the walk's depth off the call
        // stack.
        std::vector<TLevel> stack { { rowsOf(folder), 0, node } };
        while (!stack.empty()) {
            // level is a reference into the stack and is not used after the push_back below, which
            // may move the stack's elements.
            TLevel &level = stack.back();
            if (level.Next >= level.Rows->size()) {
                stack.pop_back();
                continue;
            }
            const TPlacesRow &row = places.Rows[(*level.Rows)[level.Next++]];
            TFavNode *under = level.Node;
            // A folder already seen falls through to IsWebLink, which refuses type 2, so it is
            // skipped.
            if (row.Type == 2 && !seen.contains(row.Id)) {
                seen.insert(row.Id);
                stack.push_back({ rowsOf(row.Id), 0, sink.AddFolder(under, row.Title) });
            } else if (IsWebLink(row)) {
                // A bookmark with no title shows its address instead.
                sink.AddLink(under, row.Title.isEmpty() ? row.Url : row.Title, row.Url,
                    tags.value(row.Place).join(u','));
            }
        }
    }

} // namespace

bool ReadFirefoxPlaces(const QString &placesFile, TFavNode *under, const TStoreSink &sink)
{
    if (!QFileInfo(placesFile).isFile())
        return false;
    // The browser holds the file open and locked: read a private copy.
    const TDatabaseCopy database(placesFile);
    TPlaces places;
    if (!database.IsOpen() || !LoadPlaces(database, places))
        return false;
    const QHash<qint64, QStringList> tags = TagsByPlace(places);

    static const struct
    {
        const char *Guid;
        const char *Caption;
    } folders[] = {
        { "menu________", "Bookmarks Menu" },
        { "toolbar_____", "Bookmarks Toolbar" },
        { "unfiled_____", "Other Bookmarks" },
        { "mobile______", "Mobile Bookmarks" },
    };
    for (const auto &special : folders) {
        const qint64 id = places.FolderByGuid.value(QLatin1StringView(special.Guid), -1);
        // Roots that are missing or empty add no captioned folder.
        if (id < 0 || places.Children.value(id).empty())
            continue;
        TFavNode *folder = sink.AddFolder(under, QString::fromLatin1(special.Caption));
        AddFolderContent(places, id, folder, sink, tags);
    }
    // True once the database has loaded, even if no root held anything.
    return true;
}

} // namespace pintaro
