/*
 * Stands in for registry roots with one INI file per root, read through QSettings. Reads open a
 * fresh QSettings on every call and turn a backslash key path into a slash group. For a few
 * current-user values, a read falls back to an answer from the platform. Writes and deletes go
 * through ChangeFile: under a lock file, it stages the current bytes in a newly named temporary
 * file, applies the change there, and reads back a renamed check copy before it replaces the real
 * file's contents. SweepRegistryLeftovers removes the files an interrupted save leaves behind.
 */
#include "platform/Registry.h"

#include "platform/FileReplace.h"
#include "platform/Folders.h"
#include "platform/Locale.h"
#include "platform/StaleFiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLockFile>
#include <QtCore/QMap>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryFile>
#include <atomic>
#include <functional>
#include <memory>

namespace pintaro {
namespace {

    // These names are lower-case, and ComputedValue lowers the group before comparing, which makes
    // the match ignore letter case.
    const QLatin1StringView kShellFolders(
        "software/microsoft/windows/currentversion/explorer/shell folders");
    const QLatin1StringView kInternational("control panel/international");

    // "\\Software\\Pintaro\\" -> "Software/Pintaro"
    QString GroupOf(const QString &keyPath)
    {
        // The copy is needed because replace changes the string it works on. Example:
        // "\\Software\\\\Pintaro\\" splits into "Software" and "Pintaro".
        const QStringList parts = QString(keyPath)
                                      .replace(QLatin1Char('/'), QLatin1Char('\\'))
                                      .split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        return parts.join(QLatin1Char('/'));
    }

    bool UsableName(const QString &name)
    {
        // A name holding a slash or backslash would reach into another group once Entry joins it
        // to the group, so such names are refused.
        return !name.isEmpty() && !name.contains(QLatin1Char('/'))
            && !name.contains(QLatin1Char('\\'));
    }

    std::unique_ptr<QSettings> Open(int root)
    {
        const QString file = RegistryFile(root);
        if (file.isEmpty())
            return nullptr;
        // Returns null for an unknown root, for which RegistryFile gives an empty path.
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    }

    QString Entry(const QString &group, const QString &name)
    {
        // An empty group is the root's top level, so the value is stored under its bare name.
        return group.isEmpty() ? name : group + QLatin1Char('/') + name;
    }

    std::optional<QString> ComputedValue(int root, const QString &group, const QString &name)
    {
        // Only the current-user root has values answered by the platform.
        if (root != RegCurrentUser)
            return std::nullopt;
        const QString key = group.toLower();
        const QString value = name.toLower();
        if (key == kShellFolders) {
            if (value == QLatin1StringView("appdata"))
                return DataHomeFolder();
            if (value == QLatin1StringView("desktop"))
                return DesktopFolder();
            if (value == QLatin1StringView("favorites"))
                return FavoritesFolder();
        } else if (key == kInternational && value == QLatin1StringView("icountry")) {
            return SystemCountryCode();
        }
        return std::nullopt;
    }

    // A snapshot of every key and its value, used to compare the staged result with what is read
    // back from disk.
    QMap<QString, QVariant> AllValues(QSettings &settings)
    {
        QMap<QString, QVariant> values;
        for (const QString &key : settings.allKeys())
            values.insert(key, settings.value(key));
        return values;
    }

    // Applies a change to a root's file. QSettings never writes the file
    // itself: on a full disk it replaces the file with a truncated one and
    // reports no error (Qt 6.4). It writes a staging copy beside the file
    // instead; only a copy that reads back with every value is put in the
    // file's place, through a write that is checked to the last byte.
    bool ChangeFile(int root, const std::function<void(QSettings &)> &change)
    {
        const QString file = RegistryFile(root);
        // mkpath creates the config folder before the first save; if it fails, nothing can be
        // saved.
        if (file.isEmpty() || !QDir().mkpath(ConfigFolder()))
            return false;
        // The lock QSettings itself takes while saving: other processes'
        // read-change-write cycles wait for ours.
        QLockFile lock(file + QStringLiteral(".lock"));
        // Waits up to ten seconds for another writer. On timeout, nothing is changed.
        if (!lock.tryLock(10000))
            return false;

        QByteArray current;
        QFile existing(file);
        // A file that exists but cannot be read fails the save, so it is never treated as empty,
        // which would drop all its values.
        if (existing.open(QIODevice::ReadOnly))
            current = existing.readAll();
        else if (existing.exists())
            return false;

        // QSettings keeps what it read of a file by name: the staging copy
        // and its check copy get names no QSettings of this process has
        // seen, so each really reads the disk.
        static std::atomic<quint64> serial { 0 };
        // Example: "user.ini.3.XXXXXX", where QTemporaryFile fills in the Xs. The serial makes the
        // name new within this process.
        QTemporaryFile staging(file + u'.' + QString::number(++serial) + QStringLiteral(".XXXXXX"));
        // A short write or a failed flush abandons the save, and the real file stays as it was.
        if (!staging.open() || staging.write(current) != current.size() || !staging.flush())
            return false;
        staging.close();

        QMap<QString, QVariant> expected;
        {
            QSettings settings(staging.fileName(), QSettings::IniFormat);
            change(settings);
            // sync() writes the change into the staging file. An error here leaves the real file
            // untouched.
            settings.sync();
            if (settings.status() != QSettings::NoError)
                return false;
            expected = AllValues(settings);
        }
        const QString check = staging.fileName() + QStringLiteral(".check");
        // The renamed copy has a name no QSettings of this process has read, so the check below
        // really reads it from disk.
        if (!QFile::rename(staging.fileName(), check))
            return false;
        // From here on, the check copy is removed on every return, whether the save succeeded or
        // not.
        const auto removeCheck = qScopeGuard([&check] { QFile::remove(check); });
        {
            QSettings written(check, QSettings::IniFormat);
            // A value that was lost or changed on its way to disk fails the save.
            if (written.status() != QSettings::NoError || AllValues(written) != expected)
                return false;
        }
        QFile result(check);
        if (!result.open(QIODevice::ReadOnly))
            return false;
        // The checked bytes go into the real file through ReplaceFileContents, and its result is
        // the result of the save.
        return ReplaceFileContents(file, result.readAll());
    }

} // namespace

bool IsRegistryRoot(int kind)
{
    // The roots are the consecutive values 0 to 4.
    return kind >= RegClassesRoot && kind <= RegCurrentConfig;
}

QString RegistryFile(int root)
{
    static const char *const names[]
        = { "classes.ini", "user.ini", "machine.ini", "users.ini", "config.ini" };
    if (!IsRegistryRoot(root))
        return {};
    // The root value indexes names, so the order of names must follow RegistryRootKind.
    return ConfigFolder() + QLatin1Char('/') + QLatin1StringView(names[root]);
}

bool RegKeyExists(int root, const QString &keyPath)
{
    auto settings = Open(root);
    if (!settings)
        return false;
    const QString group = GroupOf(keyPath);
    // An empty path names the root itself, which exists for every known root, even when no file is
    // on disk yet.
    if (group.isEmpty())
        return true;
    settings->beginGroup(group);
    // A key exists when it holds at least one value or subkey.
    return !settings->childKeys().isEmpty() || !settings->childGroups().isEmpty();
}

bool RegWriteText(int root, const QString &keyPath, const QString &name, const QString &value)
{
    if (!UsableName(name))
        return false;
    const QString entry = Entry(GroupOf(keyPath), name);
    return ChangeFile(root, [&](QSettings &settings) { settings.setValue(entry, value); });
}

bool RegWriteBool(int root, const QString &keyPath, const QString &name, bool value)
{
    // A flag is stored as the text "1" or "0", which RegReadBool reads back as a non-zero or zero
    // number.
    return RegWriteText(root, keyPath, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<QString> RegReadText(int root, const QString &keyPath, const QString &name)
{
    auto settings = Open(root);
    if (!settings || !UsableName(name))
        return std::nullopt;
    const QString group = GroupOf(keyPath);
    const QVariant stored = settings->value(Entry(group, name));
    // QSettings reads an unquoted comma list as a string list, so the parts are joined back with
    // ", ".
    if (stored.typeId() == QMetaType::QStringList) // a hand-edited "a, b"
        return stored.toStringList().join(QStringLiteral(", "));
    if (stored.isValid())
        return stored.toString();
    // A stored value always wins; only a missing value falls back to the platform's answer.
    return ComputedValue(root, group, name);
}

std::optional<bool> RegReadBool(int root, const QString &keyPath, const QString &name)
{
    const std::optional<QString> text = RegReadText(root, keyPath, name);
    if (!text)
        return std::nullopt;
    bool isNumber = false;
    const qlonglong number = text->trimmed().toLongLong(&isNumber);
    // Text that is not a number, such as "yes", reads as false, not as missing.
    return isNumber && number != 0;
}

QStringList RegSubkeyNames(int root, const QString &keyPath)
{
    auto settings = Open(root);
    if (!settings)
        return {};
    const QString group = GroupOf(keyPath);
    // With an empty path, the root's top-level groups are listed.
    if (!group.isEmpty())
        settings->beginGroup(group);
    return settings->childGroups();
}

bool RegDeleteValue(int root, const QString &keyPath, const QString &name)
{
    auto settings = Open(root);
    if (!settings || !UsableName(name))
        return false;
    const QString entry = Entry(GroupOf(keyPath), name);
    // A missing value returns false without a save, so the file is not touched.
    if (!settings->contains(entry))
        return false;
    return ChangeFile(root, [&](QSettings &staged) { staged.remove(entry); });
}

int SweepRegistryLeftovers()
{
    // "user.ini.lock", "user.ini.12.AbCdEf", its ".check" and ".lock", and
    // the replace's own temporary "user.ini.XXXXXX".
    static const QRegularExpression leftover(
        QStringLiteral(R"((classes|user|machine|users|config)\.ini\.(lock|[0-9A-Za-z.]+))"));
    return RemoveStaleFiles(ConfigFolder(), leftover);
}

} // namespace pintaro
