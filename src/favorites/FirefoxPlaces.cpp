#include "favorites/StoreReaders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <memory>
#include <sqlite3.h>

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
        QHash<qint64, std::vector<size_t>> Children; // folder id -> rows by position
        QHash<QString, qint64> FolderByGuid;
    };

    // The browser keeps the database open with an exclusive lock and writes
    // through a log: a copy of both, opened privately, shows what the
    // browser shows and leaves its files alone.
    QString PrivateCopy(const QString &placesFile, const QTemporaryDir &dir)
    {
        const QString copy = dir.filePath(QStringLiteral("places.sqlite"));
        if (!QFile::copy(placesFile, copy))
            return QString();
        const QString wal = placesFile + QStringLiteral("-wal");
        if (QFileInfo::exists(wal))
            QFile::copy(wal, copy + QStringLiteral("-wal"));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        QFile::setPermissions(copy + QStringLiteral("-wal"), QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }

    QString ColumnText(sqlite3_stmt *statement, int column)
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
    }

    bool LoadPlaces(const QString &database, TPlaces &places)
    {
        sqlite3 *raw = nullptr;
        const QByteArray path = QFile::encodeName(database);
        const int opened = sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
        if (opened != SQLITE_OK)
            return false;
        sqlite3_stmt *rawStatement = nullptr;
        const char *query = "SELECT b.id, b.type, b.parent, b.fk, b.title, p.url, b.guid "
                            "FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk "
                            "ORDER BY b.parent, b.position, b.id";
        if (sqlite3_prepare_v2(db.get(), query, -1, &rawStatement, nullptr) != SQLITE_OK)
            return false;
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(
            rawStatement, &sqlite3_finalize);
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
            TPlacesRow row;
            row.Id = sqlite3_column_int64(statement.get(), 0);
            row.Type = sqlite3_column_int(statement.get(), 1);
            row.Parent = sqlite3_column_int64(statement.get(), 2);
            row.Place = sqlite3_column_int64(statement.get(), 3);
            row.Title = ColumnText(statement.get(), 4);
            row.Url = ColumnText(statement.get(), 5);
            row.Guid = ColumnText(statement.get(), 6);
            places.Children[row.Parent].push_back(places.Rows.size());
            if (row.Type == 2 && !row.Guid.isEmpty())
                places.FolderByGuid.insert(row.Guid, row.Id);
            places.Rows.push_back(std::move(row));
        }
        return step == SQLITE_DONE;
    }

    // Tag folders hold one bookmark per tagged place.
    QHash<qint64, QStringList> TagsByPlace(const TPlaces &places)
    {
        QHash<qint64, QStringList> tags;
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
        static const std::vector<size_t> none;
        QSet<qint64> seen { folder };
        const auto rowsOf = [&](qint64 id) {
            const auto it = places.Children.constFind(id);
            return it == places.Children.constEnd() ? &none : &*it;
        };
        std::vector<TLevel> stack { { rowsOf(folder), 0, node } };
        while (!stack.empty()) {
            TLevel &level = stack.back();
            if (level.Next >= level.Rows->size()) {
                stack.pop_back();
                continue;
            }
            const TPlacesRow &row = places.Rows[(*level.Rows)[level.Next++]];
            TFavNode *under = level.Node;
            if (row.Type == 2 && !seen.contains(row.Id)) {
                seen.insert(row.Id);
                stack.push_back({ rowsOf(row.Id), 0, sink.AddFolder(under, row.Title) });
            } else if (IsWebLink(row)) {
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
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString copy = PrivateCopy(placesFile, dir);
    TPlaces places;
    if (copy.isEmpty() || !LoadPlaces(copy, places))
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
        if (id < 0 || places.Children.value(id).empty())
            continue;
        TFavNode *folder = sink.AddFolder(under, QString::fromLatin1(special.Caption));
        AddFolderContent(places, id, folder, sink, tags);
    }
    return true;
}

} // namespace pintaro
