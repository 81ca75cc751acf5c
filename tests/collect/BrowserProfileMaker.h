/*
 * Builds browser profile files for the tests, byte for byte. WriteFile puts bytes on disk and
 * creates any missing folders. MozLz4 wraps the JSON from FirefoxSessionJson in the compressed
 * session-store format. SnssWriter gathers Chromium session commands in its public bytes, and
 * HistoryDatabase creates a Firefox or Chromium history database with one page and one visit per
 * Add. MakeFirefoxRoot lays out the ini files and the profile folder. Times come in as
 * microseconds since 1970 and are turned into each store's own unit: milliseconds in the Firefox
 * session, a count from 1601 for Chromium, unchanged for places.sqlite.
 */
#pragma once

// Browser profiles written the way the browsers write them, for the tests
// and the benchmark: Firefox's profiles.ini, installs.ini, mozLz40 session
// store and places.sqlite; Chromium's SNSS session file, History database
// and Local State. The table layouts are those of the real browsers.

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QtEndian>
#include <lz4.h>
#include <sqlite3.h>

namespace testsupport {

// One open tab to write into a session store. A null Title (QString()) means the tab has no title
// at all, and FirefoxSessionJson then leaves out the title key; an empty but non-null title is
// written as an empty string.
struct FakeTab
{
    QString Url;
    QString Title;
    qint64 LastActiveUs = 0; // since 1970
};

// Microseconds from 1601 to 1970, added to Unix times wherever Chromium's stores count from 1601
// (SNSS times and the History database).
constexpr qint64 WindowsEpochOffsetUs = 11644473600000000LL;

// Creates any missing parent folders, then replaces the file's contents; true only when the open
// succeeded and every byte was written.
inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// Layout: the 8-byte magic including its terminating NUL, then the uncompressed size as 32-bit
// little-endian at bytes 8 to 11, then one raw LZ4 block. For 1000 bytes of JSON the size field
// holds e8 03 00 00, the field the damage tests alter.
inline QByteArray MozLz4(const QByteArray &json)
{
    QByteArray out("mozLz40", 8);
    char size[4];
    qToLittleEndian<quint32>(quint32(json.size()), size);
    out.append(size, 4);
    // The buffer is sized to LZ4's worst case and only the written prefix is appended, so the file
    // ends exactly where the block does.
    QByteArray block(LZ4_compressBound(int(json.size())), Qt::Uninitialized);
    const int written
        = LZ4_compress_default(json.constData(), block.data(), int(json.size()), int(block.size()));
    out.append(block.constData(), written);
    return out;
}

// One window; each tab has its page as the last of `history` entries.
// `selected` counts from 1 (0: the store names no tab in front).
inline QByteArray FirefoxSessionJson(
    const QList<FakeTab> &tabs, int backEntries = 0, int selected = 1)
{
    QJsonArray tabArray;
    for (const FakeTab &tab : tabs) {
        QJsonArray entries;
        // The backEntries earlier pages come first, told apart by their ?back=i suffix, so the
        // current page is always the last entry.
        for (int i = 0; i < backEntries; ++i) {
            entries.append(QJsonObject {
                { QStringLiteral("url"), tab.Url + QStringLiteral("?back=") + QString::number(i) },
                { QStringLiteral("title"),
                    QStringLiteral("Earlier page ") + QString::number(i) } });
        }
        QJsonObject current { { QStringLiteral("url"), tab.Url } };
        if (!tab.Title.isNull())
            current.insert(QStringLiteral("title"), tab.Title);
        entries.append(current);
        // index is 1-based and points at the last entry: with backEntries 3 it is 4, the text the
        // tests replace to move a tab back. lastAccessed is in milliseconds, with the microseconds
        // truncated.
        tabArray.append(QJsonObject { { QStringLiteral("entries"), entries },
            { QStringLiteral("index"), entries.size() },
            { QStringLiteral("lastAccessed"), double(tab.LastActiveUs / 1000) } });
    }
    // A single window; selectedWindow is always 1, while the window's selected value is passed
    // through as given, 0 included.
    const QJsonObject session {
        { QStringLiteral("version"), QJsonArray { QStringLiteral("sessionrestore"), 1 } },
        { QStringLiteral("windows"),
            QJsonArray { QJsonObject { { QStringLiteral("tabs"), tabArray },
                { QStringLiteral("selected"), selected } } } },
        { QStringLiteral("selectedWindow"), 1 }, { QStringLiteral("_closedWindows"), QJsonArray {} }
    };
    // Compact output has no spaces, so "index":4 appears literally and can be changed by plain
    // string replacement.
    return QJsonDocument(session).toJson(QJsonDocument::Compact);
}

// Chromium's session commands: a 16-bit size, the command id, the payload.
class SnssWriter
{
public:
    // The 8-byte header, the magic and a four-byte field; commands follow it directly.
    SnssWriter()
        : bytes("SNSS\x03\0\0\0", 8)
    {
    }

    // Frames one command as a 16-bit little-endian size that counts the id byte plus the payload,
    // then the id, then the payload. A 12-byte payload is framed as 0d 00, id, payload.
    void Command(quint8 id, const QByteArray &payload)
    {
        char size[2];
        qToLittleEndian<quint16>(quint16(payload.size() + 1), size);
        bytes.append(size, 2);
        bytes.append(char(id));
        bytes.append(payload);
    }
    // Concatenates the values as 4 little-endian bytes each, in order.
    static QByteArray Ints(std::initializer_list<qint32> values)
    {
        QByteArray out;
        for (const qint32 value : values) {
            char raw[4];
            qToLittleEndian(value, raw);
            out.append(raw, 4);
        }
        return out;
    }
    // An id, four zero bytes, then the time moved to the count from 1601 as 64-bit little-endian,
    // 16 bytes in all. The tests use it for tab ids and for window ids alike.
    static QByteArray IdAndTime(qint32 id, qint64 timeUs)
    {
        QByteArray out = Ints({ id, 0 });
        char raw[8];
        qToLittleEndian<qint64>(timeUs + WindowsEpochOffsetUs, raw);
        out.append(raw, 8);
        return out;
    }
    // Writes command 6. Its body holds the tab id, the navigation index, the URL as
    // length-prefixed UTF-8, the title as a count of UTF-16 units and then those units, fixed
    // filler fields and the time. Every string keeps the 4-byte alignment the reader steps
    // through, so any change here shifts all later fields.
    void Navigation(
        qint32 tab, qint32 index, const QString &url, const QString &title, qint64 timeUs)
    {
        QByteArray body = Ints({ tab, index });
        AppendBytes(body, url.toUtf8());
        body += Ints({ qint32(title.size()) });
        for (const QChar c : title) {
            char raw[2];
            qToLittleEndian<quint16>(c.unicode(), raw);
            body.append(raw, 2);
        }
        Pad(body);
        AppendBytes(body, QByteArray("page-state"));
        body += Ints({ 1, 0 }); // transition, type mask
        AppendBytes(body, {}); // referrer
        body += Ints({ 0 }); // referrer policy
        AppendBytes(body, url.toUtf8()); // original request
        body += Ints({ 0 }); // user agent override
        char raw[8];
        qToLittleEndian<qint64>(timeUs + WindowsEpochOffsetUs, raw);
        body.append(raw, 8);
        // The body is prefixed with its own size as a 32-bit integer, inside the payload whose
        // size Command adds again.
        QByteArray payload = Ints({ qint32(body.size()) });
        Command(6, payload + body);
    }
    // A window with tabs; the tab ids are window*100 + position.
    void Window(qint32 window, const QList<FakeTab> &tabs, int selected)
    {
        // For each tab, in this order: attach it to the window, give its position, write its page
        // as navigation 0, select navigation 0 and stamp the look time. Window 1's tabs get ids
        // 100 and 101, window 2's first tab 200; the tests address tabs by these ids.
        for (qsizetype i = 0; i < tabs.size(); ++i) {
            const qint32 tab = window * 100 + qint32(i);
            Command(0, Ints({ window, tab }));
            Command(2, Ints({ tab, qint32(i) }));
            Navigation(tab, 0, tabs[i].Url, tabs[i].Title, tabs[i].LastActiveUs);
            Command(7, Ints({ tab, 0 }));
            Command(21, IdAndTime(tab, tabs[i].LastActiveUs));
        }
        // Names the selected tab by its 0-based position in the window, the same command the tests
        // send later with Ints({ 2, 1 }) to pick another tab.
        Command(8, Ints({ window, selected }));
    }

    // Everything written so far, header included; the tests pass it to the reader and may keep
    // appending commands afterwards.
    QByteArray bytes;

private:
    // Adds zero bytes up to the next multiple of 4, and nothing when the size is already aligned.
    static void Pad(QByteArray &out)
    {
        while (out.size() % 4)
            out.append('\0');
    }
    // A 32-bit length, the bytes, then padding: a 9-byte URL takes 4 + 9 + 3 = 16 bytes. An empty
    // value writes just a zero length.
    static void AppendBytes(QByteArray &out, const QByteArray &value)
    {
        out += Ints({ qint32(value.size()) });
        out += value;
        Pad(out);
    }
};

// A history database with the browsers' own table layouts.
class HistoryDatabase
{
public:
    enum Kind { Places, ChromiumHistory };

    // Creates the parent folders, the database file and the tables, so the path should hold no
    // earlier database; FindPageTest removes old files first. Places uses the write-ahead log, so
    // its newest rows can sit in the -wal file.
    HistoryDatabase(const QString &path, Kind kind)
        : kind(kind)
    {
        QDir().mkpath(QFileInfo(path).path());
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        Exec(kind == Places
                ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
                  "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title "
                  "LONGVARCHAR,"
                  " rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 "
                  "NOT NULL,"
                  " typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL,"
                  " last_visit_date INTEGER, guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL,"
                  " url_hash INTEGER DEFAULT 0 NOT NULL, description TEXT, preview_image_url TEXT,"
                  " site_name TEXT, origin_id INTEGER, recalc_frecency INTEGER NOT NULL DEFAULT 0,"
                  " alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0);"
                  "CREATE INDEX moz_places_url_hashindex ON moz_places (url_hash);"
                  "CREATE INDEX moz_places_hostindex ON moz_places (rev_host);"
                  "CREATE INDEX moz_places_frecencyindex ON moz_places (frecency);"
                  "CREATE INDEX moz_places_lastvisitdateindex ON moz_places (last_visit_date);"
                  "CREATE UNIQUE INDEX moz_places_guid_uniqueindex ON moz_places (guid);"
                  "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER,"
                  " place_id INTEGER, visit_date INTEGER, visit_type INTEGER, session INTEGER,"
                  " source INTEGER DEFAULT 0 NOT NULL, triggeringPlaceId INTEGER);"
                  "CREATE INDEX moz_historyvisits_placedateindex ON moz_historyvisits (place_id, "
                  "visit_date);"
                  "CREATE INDEX moz_historyvisits_dateindex ON moz_historyvisits (visit_date);"
                : "PRAGMA synchronous=OFF;"
                  "CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT,url LONGVARCHAR,"
                  "title LONGVARCHAR,visit_count INTEGER DEFAULT 0 NOT NULL,typed_count INTEGER"
                  " DEFAULT 0 NOT NULL,last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 "
                  "NOT NULL);"
                  "CREATE INDEX urls_url_index ON urls (url);"
                  "CREATE TABLE visits(id INTEGER PRIMARY KEY AUTOINCREMENT,url INTEGER NOT NULL,"
                  "visit_time INTEGER NOT NULL,from_visit INTEGER,transition INTEGER DEFAULT 0 NOT "
                  "NULL,"
                  "segment_id INTEGER,visit_duration INTEGER DEFAULT 0 NOT NULL);"
                  "CREATE INDEX visits_url_index ON visits (url);"
                  "CREATE INDEX visits_time_index ON visits (visit_time);");
        // Each page is inserted together with one visit; for Places the GUID and the URL hash are
        // bound as parameters 4 and 5.
        const char *insertPage = kind == Places
            ? "INSERT INTO moz_places (url, title, rev_host, visit_count, frecency, "
              "last_visit_date,"
              " guid, url_hash) VALUES (?1, ?2, 'moc.elpmaxe.', 1, 100, ?3, ?4, ?5)"
            : "INSERT INTO urls (url, title, visit_count, last_visit_time) VALUES (?1, ?2, 1, ?3)";
        // The visit points at last_insert_rowid(), so it has to run on this connection right after
        // the page insert.
        const char *insertVisit = kind == Places
            ? "INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) VALUES "
              "(last_insert_rowid(), ?1, 1)"
            : "INSERT INTO visits (url, visit_time) VALUES (last_insert_rowid(), ?1)";
        sqlite3_prepare_v2(db, insertPage, -1, &pageStatement, nullptr);
        sqlite3_prepare_v2(db, insertVisit, -1, &visitStatement, nullptr);
    }
    // Finalizes both statements before closing the connection. The tests end the object's scope so
    // the files are complete before they are read.
    ~HistoryDatabase()
    {
        sqlite3_finalize(pageStatement);
        sqlite3_finalize(visitStatement);
        sqlite3_close(db);
    }
    // Not copyable: a copy would finalize and close the same handles twice.
    HistoryDatabase(const HistoryDatabase &) = delete;
    HistoryDatabase &operator=(const HistoryDatabase &) = delete;

    void Exec(const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    void Add(const QString &url, const QString &title, qint64 visitUs)
    {
        const QByteArray urlUtf8 = url.toUtf8();
        const QByteArray titleUtf8 = title.toUtf8();
        // Places keeps Unix microseconds. Chromium counts from 1601, so Noon is stored as Noon
        // plus the offset and the reader has to subtract it.
        const qint64 stored = kind == Places ? visitUs : visitUs + WindowsEpochOffsetUs;
        sqlite3_bind_text(
            pageStatement, 1, urlUtf8.constData(), int(urlUtf8.size()), SQLITE_TRANSIENT);
        // A null title is stored as SQL NULL, not as an empty string.
        if (title.isNull())
            sqlite3_bind_null(pageStatement, 2);
        else
            sqlite3_bind_text(
                pageStatement, 2, titleUtf8.constData(), int(titleUtf8.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(pageStatement, 3, stored);
        if (kind == Places) {
            // GUIDs must be unique under moz_places_guid_uniqueindex, so the counter is
            // left-padded with 'g' to 12 characters; the first page gets ggggggggggg1.
            const QByteArray guid = QByteArray::number(++added).rightJustified(12, 'g');
            sqlite3_bind_text(
                pageStatement, 4, guid.constData(), int(guid.size()), SQLITE_TRANSIENT);
            // The url_hash column gets qHash of the UTF-8 URL.
            sqlite3_bind_int64(pageStatement, 5, qint64(qHash(urlUtf8)));
        }
        // Resetting after each step lets the statements be bound again on the next Add, which
        // overwrites every parameter.
        sqlite3_step(pageStatement);
        sqlite3_reset(pageStatement);
        sqlite3_bind_int64(visitStatement, 1, stored);
        sqlite3_step(visitStatement);
        sqlite3_reset(visitStatement);
    }

    sqlite3 *db = nullptr;

private:
    Kind kind;
    sqlite3_stmt *pageStatement = nullptr;
    sqlite3_stmt *visitStatement = nullptr;
    // Pages inserted so far; it feeds the GUID counter.
    qint64 added = 0;
};

// A Firefox root with one profile listed in profiles.ini and named as the
// installation's default in installs.ini; returns the profile folder.
inline QString MakeFirefoxRoot(const QString &root, const QString &profileName)
{
    // Overwrites any profiles.ini already at root with a single relative profile named default
    // whose Path is profileName.
    WriteFile(root + QStringLiteral("/profiles.ini"),
        QStringLiteral("[Profile0]\nName=default\nIsRelative=1\nPath=%1\n\n[General]\n"
                       "StartWithLastProfile=1\nVersion=2\n")
            .arg(profileName)
            .toUtf8());
    // installs.ini names the same folder as Default and marks it Locked=1.
    WriteFile(root + QStringLiteral("/installs.ini"),
        QStringLiteral("[3B6073811A6ABF12]\nDefault=%1\nLocked=1\n").arg(profileName).toUtf8());
    // Only the folder is created; callers add the session and history files inside it.
    QDir().mkpath(root + u'/' + profileName);
    return root + u'/' + profileName;
}

} // namespace testsupport
