#include "platform/Registry.h"

#include "platform/Folders.h"
#include "platform/Locale.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtCore/QStringList>
#include <memory>

namespace pintaro {
namespace {

    const QLatin1StringView kShellFolders(
        "software/microsoft/windows/currentversion/explorer/shell folders");
    const QLatin1StringView kInternational("control panel/international");

    // "\\Software\\Pintaro\\" -> "Software/Pintaro"
    QString GroupOf(const QString &keyPath)
    {
        const QStringList parts = QString(keyPath)
                                      .replace(QLatin1Char('/'), QLatin1Char('\\'))
                                      .split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        return parts.join(QLatin1Char('/'));
    }

    bool UsableName(const QString &name)
    {
        return !name.isEmpty() && !name.contains(QLatin1Char('/'))
            && !name.contains(QLatin1Char('\\'));
    }

    std::unique_ptr<QSettings> Open(int root)
    {
        const QString file = RegistryFile(root);
        if (file.isEmpty())
            return nullptr;
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    }

    QString Entry(const QString &group, const QString &name)
    {
        return group.isEmpty() ? name : group + QLatin1Char('/') + name;
    }

    std::optional<QString> ComputedValue(int root, const QString &group, const QString &name)
    {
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

    bool Save(QSettings &settings)
    {
        settings.sync();
        return settings.status() == QSettings::NoError;
    }

} // namespace

bool IsRegistryRoot(int kind)
{
    return kind >= RegClassesRoot && kind <= RegCurrentConfig;
}

QString RegistryFile(int root)
{
    static const char *const names[]
        = { "classes.ini", "user.ini", "machine.ini", "users.ini", "config.ini" };
    if (!IsRegistryRoot(root))
        return {};
    return ConfigFolder() + QLatin1Char('/') + QLatin1StringView(names[root]);
}

bool RegKeyExists(int root, const QString &keyPath)
{
    auto settings = Open(root);
    if (!settings)
        return false;
    const QString group = GroupOf(keyPath);
    if (group.isEmpty())
        return true;
    settings->beginGroup(group);
    return !settings->childKeys().isEmpty() || !settings->childGroups().isEmpty();
}

bool RegWriteText(int root, const QString &keyPath, const QString &name, const QString &value)
{
    auto settings = Open(root);
    if (!settings || !UsableName(name))
        return false;
    QDir().mkpath(ConfigFolder());
    settings->setValue(Entry(GroupOf(keyPath), name), value);
    return Save(*settings);
}

bool RegWriteBool(int root, const QString &keyPath, const QString &name, bool value)
{
    return RegWriteText(root, keyPath, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<QString> RegReadText(int root, const QString &keyPath, const QString &name)
{
    auto settings = Open(root);
    if (!settings || !UsableName(name))
        return std::nullopt;
    const QString group = GroupOf(keyPath);
    const QVariant stored = settings->value(Entry(group, name));
    if (stored.typeId() == QMetaType::QStringList) // a hand-edited "a, b"
        return stored.toStringList().join(QStringLiteral(", "));
    if (stored.isValid())
        return stored.toString();
    return ComputedValue(root, group, name);
}

std::optional<bool> RegReadBool(int root, const QString &keyPath, const QString &name)
{
    const std::optional<QString> text = RegReadText(root, keyPath, name);
    if (!text)
        return std::nullopt;
    bool isNumber = false;
    const qlonglong number = text->trimmed().toLongLong(&isNumber);
    return isNumber && number != 0;
}

QStringList RegSubkeyNames(int root, const QString &keyPath)
{
    auto settings = Open(root);
    if (!settings)
        return {};
    const QString group = GroupOf(keyPath);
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
    if (!settings->contains(entry))
        return false;
    settings->remove(entry);
    return Save(*settings);
}

} // namespace pintaro
