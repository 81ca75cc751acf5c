#pragma once

// Where the bookmark stores of Windows browsers are looked for. A view
// answers the few registry values, shell folders and paths the readers need:
// the program's registry emulation (its "Shell Folders" point at this
// desktop's folders) or a Wine prefix, whose registry files and drive_c hold
// the stores of browsers run under Wine.

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>
#include <optional>

namespace pintaro {

class TWindowsView
{
public:
    virtual ~TWindowsView() = default;

    // Registry roots as in platform/Registry.h (1 current user, 2 local machine).
    virtual std::optional<QString> ReadText(
        int root, const QString &key, const QString &name) const = 0;
    virtual QStringList SubkeyNames(int root, const QString &key) const = 0;
    // The Windows directory; empty when this view has none.
    virtual QString WindowsFolder() const = 0;
    // A path as a store or the registry writes it ("C:\\Documents\\x") as a
    // path of this computer, with "\\" made "/" and every component matched
    // without regard to letter case, as Windows does.
    virtual QString LocalPath(const QString &windowsPath) const = 0;
    // Added to the store roots this view gives ("" or " (Wine)").
    virtual QString RootSuffix() const = 0;

    // A registry value that cannot be read counts as empty.
    QString Value(int root, const QString &key, const QString &name) const
    {
        return ReadText(root, key, name).value_or(QString());
    }
    // The "AppData" and "Favorites" shell folders of the current user.
    QString ShellFolder(const QString &name) const;
    // base + relative (either may use "\\" or "/"), as a local path.
    QString Join(const QString &base, const QString &relative) const;
};

// The program's own registry emulation. Its Windows directory is the value
// "SystemRoot" of "Software\\Microsoft\\Windows NT\\CurrentVersion" of the
// local machine, when set.
std::unique_ptr<TWindowsView> RegistryEmulationView();

// A Wine prefix: the registry files user.reg and system.reg, the drive
// letters of dosdevices/ (C: is drive_c). Without the shell folders in
// user.reg, the usual folders of drive_c/users/<user> stand in.
class TWinePrefixView : public TWindowsView
{
public:
    explicit TWinePrefixView(const QString &prefix, const QString &userName = QString());

    std::optional<QString> ReadText(
        int root, const QString &key, const QString &name) const override;
    QStringList SubkeyNames(int root, const QString &key) const override;
    QString WindowsFolder() const override;
    QString LocalPath(const QString &windowsPath) const override;
    QString RootSuffix() const override { return QStringLiteral(" (Wine)"); }

    bool Exists() const;

private:
    using Values = QHash<QString, QString>; // lower-case value name -> text
    struct TKey
    {
        QString Path; // as written, for subkey names
        Values Entries;
    };
    using Hive = QHash<QString, TKey>; // lower-case key path -> key

    static Hive LoadHive(const QString &file);
    const Hive *HiveOf(int root) const;
    QString FallbackShellFolder(const QString &name) const;

    QString m_prefix;
    QString m_userName;
    Hive m_user;
    Hive m_machine;
};

// The Wine prefix of this user: $WINEPREFIX, else ~/.wine.
QString DefaultWinePrefix();

// path, with each component that does not exist as written replaced by an
// entry of its folder of the same name in another letter case.
QString ResolveCaseless(const QString &path);

// Parses one value text of a Wine registry file ("\\", "\"", "\n", "\xHHHH"
// escapes); for tests and the fuzz target.
QString UnescapeWineRegText(QStringView text);

} // namespace pintaro
