// The download into Firefox's own bookmark store. Firefox keeps its
// bookmarks in places.sqlite and reads bookmarks.html only when told to
// import it, so the export goes into the database of the default profile,
// while Firefox is closed: a private copy of the database (with its
// write-ahead log folded in) is changed and then renamed over the original,
// and the state before the export stays beside it as a backup. The rows are
// written as Firefox writes them itself: the address hash, twelve-character
// GUIDs, times in microseconds, the origin of every new address.

#include "favorites/ExportWriters.h"
#include "favorites/StoreReaders.h"
#include "favorites/StoreText.h"
#include "favorites/WindowsView.h"
#include "foundation/StanzaText.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryFile>
#include <QtCore/QUrl>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // The folders that hold profiles.ini: that of the registry emulation's
    // AppData first, then this desktop's Firefox as installed natively, by
    // snap or by flatpak.
    struct TFirefoxBase
    {
        QString Folder;
        std::shared_ptr<TWindowsView> View;
    };

    std::vector<TFirefoxBase> FirefoxBases(const QString &homeFolder)
    {
        std::shared_ptr<TWindowsView> emulation = RegistryEmulationView();
        std::vector<TFirefoxBase> bases;
        const QString appData = emulation->ShellFolder(u"AppData"_s);
        if (!appData.isEmpty())
            bases.push_back({ emulation->Join(appData, u"Mozilla\\FireFox"_s), emulation });
        for (const char *folder : { ".mozilla/firefox", "snap/firefox/common/.mozilla/firefox",
                 ".var/app/org.mozilla.firefox/.mozilla/firefox" })
            bases.push_back({ homeFolder + u'/' + QLatin1StringView(folder), emulation });
        return bases;
    }

    // A profile path as profiles.ini and installs.ini give it: below the
    // base when relative.
    QString ProfileFolder(const TFirefoxBase &base, const QString &path, bool relative)
    {
        return relative ? base.View->Join(base.Folder, path) : base.View->LocalPath(path);
    }

    // The default profile named in an ini file: the Default of an install
    // section (installs.ini, or [Install…] in profiles.ini), then a
    // [Profile…] section marked Default=1.
    QString DefaultIn(const TFirefoxBase &base, const QString &iniFile)
    {
        if (!QFileInfo(iniFile).isFile())
            return {};
        QSettings ini(iniFile, QSettings::IniFormat);
        const QStringList groups = ini.childGroups();
        for (const QString &group : groups) {
            if (group.startsWith(u"Profile"_s, Qt::CaseInsensitive))
                continue;
            const QString path = ini.value(group + u"/Default"_s).toString();
            if (path.isEmpty())
                continue;
            // Install sections name relative profiles by their relative path.
            for (const bool relative : { true, false }) {
                QString folder = ProfileFolder(base, path, relative);
                if (QFileInfo(folder).isDir())
                    return folder;
            }
        }
        for (const QString &group : groups) {
            if (!group.startsWith(u"Profile"_s, Qt::CaseInsensitive)
                || ini.value(group + u"/Default"_s).toString() != u"1"_s)
                continue;
            QString folder = ProfileFolder(base, ini.value(group + u"/Path"_s).toString(),
                ini.value(group + u"/IsRelative"_s).toString() == u"1"_s);
            if (QFileInfo(folder).isDir())
                return folder;
        }
        return {};
    }

    QString Guid()
    {
        char bytes[9];
        for (char &byte : bytes)
            byte = char(QRandomGenerator::global()->bounded(256));
        return QString::fromLatin1(
            QByteArray(bytes, sizeof bytes).toBase64(QByteArray::Base64UrlEncoding));
    }

    // One SQLite statement, finalized with the object.
    class TStatement
    {
    public:
        TStatement(sqlite3 *db, const char *sql)
        {
            sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
        }
        ~TStatement() { Finalize(); }
        void Finalize()
        {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
        TStatement(const TStatement &) = delete;
        TStatement &operator=(const TStatement &) = delete;

        TStatement &Bind(int index, qint64 value)
        {
            sqlite3_bind_int64(m_statement, index, value);
            return *this;
        }
        TStatement &Bind(int index, const QString &text)
        {
            if (text.isNull()) {
                sqlite3_bind_null(m_statement, index);
            } else {
                const QByteArray bytes = text.toUtf8();
                sqlite3_bind_text(
                    m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            }
            return *this;
        }
        // Runs the statement; true with a row to read.
        bool Row()
        {
            m_result = sqlite3_step(m_statement);
            return m_result == SQLITE_ROW;
        }
        // Runs a statement that returns nothing; false on an error.
        bool Run()
        {
            Row();
            const bool done = m_result == SQLITE_DONE;
            sqlite3_reset(m_statement);
            return done;
        }
        qint64 Int64(int column) const { return sqlite3_column_int64(m_statement, column); }
        void Reset() { sqlite3_reset(m_statement); }
        bool IsValid() const { return m_statement; }

    private:
        sqlite3_stmt *m_statement = nullptr;
        int m_result = SQLITE_OK;
    };

    class TPlacesFile
    {
    public:
        explicit TPlacesFile(const QString &file)
        {
            if (sqlite3_open_v2(
                    QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr)
                != SQLITE_OK) {
                sqlite3_close(m_db);
                m_db = nullptr;
            }
        }
        ~TPlacesFile() { Close(); }
        TPlacesFile(const TPlacesFile &) = delete;
        TPlacesFile &operator=(const TPlacesFile &) = delete;

        sqlite3 *Handle() const { return m_db; }
        bool Exec(const char *sql)
        {
            return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        // Folds the log into the file and closes it, so the file alone holds
        // everything; false when that failed.
        bool Close()
        {
            if (!m_db)
                return false;
            const bool folded = Exec("PRAGMA wal_checkpoint(TRUNCATE)");
            const bool closed = sqlite3_close(m_db) == SQLITE_OK;
            m_db = nullptr;
            return folded && closed;
        }

    private:
        sqlite3 *m_db = nullptr;
    };

    // Writes the export's rows into an open copy of places.sqlite.
    class TPlacesExport
    {
    public:
        TPlacesExport(sqlite3 *db, qint64 now)
            : m_now(now)
            , m_findPlace(db, "SELECT id FROM moz_places WHERE url_hash = ?1 AND url = ?2")
            , m_countPlace(
                  db, "UPDATE moz_places SET foreign_count = foreign_count + 1 WHERE id = ?1")
            , m_addPlace(db,
                  "INSERT INTO moz_places (url, title, rev_host, hidden, typed, frecency, guid, "
                  "foreign_count, url_hash, origin_id, recalc_frecency, recalc_alt_frecency) "
                  "VALUES (?1, NULL, ?2, 0, 0, 1, ?3, 1, ?4, ?5, 1, 1)")
            , m_addOrigin(db,
                  "INSERT OR IGNORE INTO moz_origins (prefix, host, frecency, recalc_frecency) "
                  "VALUES (?1, ?2, -1, 1)")
            , m_findOrigin(db, "SELECT id FROM moz_origins WHERE prefix = ?1 AND host = ?2")
            , m_addBookmark(db,
                  "INSERT INTO moz_bookmarks (type, fk, parent, position, title, dateAdded, "
                  "lastModified, guid, syncStatus, syncChangeCounter) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7, 0, 1)")
            , m_db(db)
        {
        }

        // Finalizes the statements, so that the database can close.
        void Finish()
        {
            for (TStatement *statement : { &m_findPlace, &m_countPlace, &m_addPlace, &m_addOrigin,
                     &m_findOrigin, &m_addBookmark })
                statement->Finalize();
        }

        bool IsValid() const
        {
            return m_findPlace.IsValid() && m_countPlace.IsValid() && m_addPlace.IsValid()
                && m_addOrigin.IsValid() && m_findOrigin.IsValid() && m_addBookmark.IsValid();
        }

        // The folder of the bookmarks menu; 0 when the file has none.
        qint64 MenuFolder()
        {
            TStatement menu(m_db, "SELECT id FROM moz_bookmarks WHERE guid = 'menu________'");
            return menu.Row() ? menu.Int64(0) : 0;
        }

        // Opens a new folder as the last entry of parent.
        bool OpenFolder(qint64 parent, const QString &title)
        {
            const qint64 id = AddBookmark(2, 0, parent, title);
            if (id == 0)
                return false;
            m_folders.push_back({ id, 0 });
            return true;
        }
        bool OpenFolder(const QString &title) { return OpenFolder(m_folders.back().Id, title); }
        void CloseFolder() { m_folders.pop_back(); }

        bool AddLink(const QString &address, const QString &title)
        {
            QUrl url(address.trimmed(), QUrl::TolerantMode);
            if (!url.isValid() || url.scheme().isEmpty())
                return true; // not an address Firefox can open: left out
            if (!url.host().isEmpty() && url.path().isEmpty())
                url.setPath(u"/"_s);
            const QByteArray spec = url.toEncoded();
            const qint64 place = Place(url, spec);
            return place != 0 && AddBookmark(1, place, m_folders.back().Id, title) != 0;
        }

        // The parent of the export changed: Firefox's view and sync see it.
        bool Touch(qint64 folder)
        {
            TStatement touch(m_db,
                "UPDATE moz_bookmarks SET lastModified = ?1, "
                "syncChangeCounter = syncChangeCounter + 1 WHERE id = ?2");
            touch.Bind(1, m_now).Bind(2, folder);
            return touch.Run();
        }

    private:
        struct TFolder
        {
            qint64 Id;
            qint64 Next;
        };

        qint64 AddBookmark(int type, qint64 place, qint64 parent, const QString &title)
        {
            qint64 position = 0;
            if (!m_folders.empty() && m_folders.back().Id == parent) {
                position = m_folders.back().Next++;
            } else {
                TStatement count(m_db, "SELECT COUNT(*) FROM moz_bookmarks WHERE parent = ?1");
                count.Bind(1, parent);
                position = count.Row() ? count.Int64(0) : 0;
            }
            m_addBookmark.Bind(1, type).Bind(3, parent).Bind(4, position).Bind(5, title);
            if (place)
                m_addBookmark.Bind(2, place);
            else
                m_addBookmark.Bind(2, QString()); // a folder points at no address
            m_addBookmark.Bind(6, m_now).Bind(7, Guid());
            return m_addBookmark.Run() ? sqlite3_last_insert_rowid(m_db) : 0;
        }

        qint64 Origin(const QUrl &url)
        {
            if (url.host().isEmpty())
                return 0;
            const QString prefix = url.scheme() + u"://"_s;
            QString host = QString::fromLatin1(QUrl::toAce(url.host()));
            if (url.port() != -1)
                host += u':' + QString::number(url.port());
            m_addOrigin.Bind(1, prefix).Bind(2, host);
            if (!m_addOrigin.Run())
                return 0;
            m_findOrigin.Bind(1, prefix).Bind(2, host);
            const qint64 id = m_findOrigin.Row() ? m_findOrigin.Int64(0) : 0;
            m_findOrigin.Reset();
            return id;
        }

        qint64 Place(const QUrl &url, const QByteArray &spec)
        {
            const QString text = QString::fromLatin1(spec);
            const qint64 hash = FirefoxUrlHash(spec);
            m_findPlace.Bind(1, hash).Bind(2, text);
            if (m_findPlace.Row()) {
                const qint64 id = m_findPlace.Int64(0);
                m_findPlace.Reset();
                m_countPlace.Bind(1, id);
                return m_countPlace.Run() ? id : 0;
            }
            m_findPlace.Reset();
            QString reversed;
            const QString host = QString::fromLatin1(QUrl::toAce(url.host())).toLower();
            for (qsizetype i = host.size() - 1; i >= 0; --i)
                reversed += host.at(i);
            const qint64 origin = Origin(url);
            m_addPlace.Bind(1, text).Bind(2, reversed + u'.').Bind(3, Guid()).Bind(4, hash);
            if (origin)
                m_addPlace.Bind(5, origin);
            else
                m_addPlace.Bind(5, QString());
            return m_addPlace.Run() ? sqlite3_last_insert_rowid(m_db) : 0;
        }

        qint64 m_now;
        TStatement m_findPlace, m_countPlace, m_addPlace, m_addOrigin, m_findOrigin, m_addBookmark;
        sqlite3 *m_db;
        std::vector<TFolder> m_folders;
    };

    // Size and time of the database and its log: the state a copy was
    // taken from.
    QString FileState(const QString &places)
    {
        QString state;
        for (const QString &file : { places, places + u"-wal"_s }) {
            const QFileInfo info(file);
            state += info.exists() ? QString::number(info.size()) + u'@'
                    + QString::number(info.lastModified().toMSecsSinceEpoch()) + u';'
                                   : u"-;"_s;
        }
        return state;
    }

    bool CopyInto(const QString &from, const QString &to)
    {
        QFile::remove(to);
        return QFile::copy(from, to);
    }

} // namespace

qint64 FirefoxUrlHash(const QByteArray &url)
{
    // Firefox's string hash: per byte, rotate left by 5, mix in the byte and
    // multiply by the golden ratio (32 bits). Only the first 1500 bytes
    // count. An address with a scheme carries the low 16 bits of its
    // scheme's hash above the 32 bits of its own.
    const auto hash = [](QByteArrayView bytes) {
        quint32 value = 0;
        for (const char c : bytes)
            value = 0x9E3779B9u * (((value << 5) | (value >> 27)) ^ quint32(quint8(c)));
        return value;
    };
    const QByteArrayView text = QByteArrayView(url).first(std::min<qsizetype>(url.size(), 1500));
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return hash(text);
    return (qint64(hash(text.first(colon)) & 0xFFFF) << 32) + qint64(hash(text));
}

QString FirefoxProfileFolder(const QString &homeFolder)
{
    const std::vector<TFirefoxBase> bases = FirefoxBases(homeFolder);
    for (const TFirefoxBase &base : bases) {
        for (const QString &ini : { u"/installs.ini"_s, u"/profiles.ini"_s }) {
            QString folder = DefaultIn(base, base.Folder + ini);
            if (!folder.isEmpty())
                return folder;
        }
    }
    // No default named: the first profile listed.
    for (const TFirefoxBase &base : bases) {
        const QString ini = base.Folder + u"/profiles.ini"_s;
        if (!QFileInfo(ini).isFile())
            continue;
        for (const TProfileEntry &profile : ReadProfileList(DecodeUtf8OrAnsi(ReadWholeFile(ini)))) {
            QString folder = ProfileFolder(base, profile.Path, profile.IsRelative);
            if (QFileInfo(folder).isDir())
                return folder;
        }
    }
    return {};
}

bool FirefoxProfileInUse(const QString &profileFolder)
{
    // A running Firefox links "lock" to its host and process, "IP:+PID";
    // the link outlives a Firefox that crashed.
    QByteArray raw(256, '\0');
    const ssize_t size = ::readlink(
        QFile::encodeName(profileFolder + u"/lock"_s).constData(), raw.data(), size_t(raw.size()));
    raw.truncate(size > 0 ? qsizetype(size) : 0);
    const qsizetype plus = raw.lastIndexOf('+');
    if (plus < 0)
        return false;
    bool ok = false;
    const qint64 pid = raw.mid(plus + 1).toLongLong(&ok);
    return ok && pid > 0 && QFileInfo::exists(u"/proc/%1"_s.arg(pid));
}

TFirefoxExport WriteFirefoxPlaces(const TFavNode &top, const QString &profileFolder,
    const QString &ungroupedName, const QDateTime &now, bool checkRunning, const TAdvance &advance)
{
    const QString places = profileFolder + u"/places.sqlite"_s;
    if (profileFolder.isEmpty() || !QFileInfo(places).isFile())
        return TFirefoxExport::NoProfile;
    const auto inUse = [&] {
        return FirefoxProfileInUse(profileFolder) || (checkRunning && IsFirefoxRunning());
    };
    if (inUse())
        return TFirefoxExport::FirefoxRunning;

    // The private copy sits beside the original so that it can take its
    // name in one rename.
    QTemporaryFile work(places + u".pintaro-XXXXXX"_s);
    if (!work.open())
        return TFirefoxExport::Failed;
    work.close();
    const QString copy = work.fileName();
    const auto removeCompanions = [&copy] {
        for (const char *suffix : { "-wal", "-shm", "-journal" })
            QFile::remove(copy + QLatin1StringView(suffix));
    };
    removeCompanions();
    const QString before = FileState(places);
    if (!CopyInto(places, copy)
        || (QFileInfo::exists(places + u"-wal"_s)
            && !CopyInto(places + u"-wal"_s, copy + u"-wal"_s)))
        return removeCompanions(), TFirefoxExport::Failed;
    {
        // Opening the copy with its log and closing it folds the log in.
        TPlacesFile folded(copy);
        if (!folded.Handle() || !folded.Exec("PRAGMA quick_check") || !folded.Close())
            return removeCompanions(), TFirefoxExport::Failed;
    }
    const QString backup = places + u".pintaro-backup"_s;
    if (!CopyInto(copy, backup + u".new"_s)
        || ::rename(QFile::encodeName(backup + u".new"_s).constData(),
               QFile::encodeName(backup).constData())
            != 0)
        return removeCompanions(), TFirefoxExport::Failed;

    const qint64 microseconds = now.toMSecsSinceEpoch() * 1000;
    bool written = false;
    {
        TPlacesFile database(copy);
        // The statements end before the database closes.
        TPlacesExport writer(database.Handle(), microseconds);
        const qint64 menu = database.Handle() && writer.IsValid() ? writer.MenuFolder() : 0;
        if (menu != 0 && database.Exec("BEGIN IMMEDIATE")) {
            bool ok = writer.OpenFolder(menu, now.toString(u"yyyy-MM-dd HH:mm:ss"_s));
            WalkExport(top, ungroupedName, advance,
                { [&](const TFavNode &node) {
                     ok = ok && writer.AddLink(ServiceText(node.Record.Url), node.Record.Title);
                 },
                    [&](const TFavNode &node) { ok = ok && writer.OpenFolder(node.Record.Title); },
                    [&] { writer.CloseFolder(); } });
            ok = ok && writer.Touch(menu);
            written = ok ? database.Exec("COMMIT") : (database.Exec("ROLLBACK"), false);
        }
        writer.Finish();
        written = database.Close() && written;
    }
    // Firefox must not have started, nor written, while the copy was made.
    if (!written || inUse() || FileState(places) != before)
        return removeCompanions(),
               written ? TFirefoxExport::FirefoxRunning : TFirefoxExport::Failed;

    // The log and shared memory of the original belong to the old file: a
    // log left beside the new one would be played into it.
    for (const char *suffix : { "-wal", "-shm" })
        QFile::remove(places + QLatin1StringView(suffix));
    if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(places).constData()) != 0)
        return removeCompanions(), TFirefoxExport::Failed;
    work.setAutoRemove(false);
    return TFirefoxExport::Written;
}

} // namespace pintaro
