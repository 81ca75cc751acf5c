// Which profile of a browser the window on the screen belongs to. A
// running browser marks its profile with a lock that names its process id
// (Firefox: the symbolic link "lock" -> "address:+pid"; Chromium: the link
// "SingletonLock" -> "host-pid"), and the window carries the same id in
// _NET_WM_PID, so the two meet without guessing when both are there.

#include "collect/BrowserStores.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>

namespace pintaro {
namespace {

    constexpr qint64 MaxSmallFile = 4 << 20;

    QByteArray ReadSmallFile(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.read(MaxSmallFile);
    }

    // The NUL-separated strings of /proc/<pid>/cmdline or environ.
    QStringList ProcessStrings(qint64 pid, const char *what)
    {
        QStringList strings;
        if (pid <= 0)
            return strings;
        const QByteArray raw
            = ReadSmallFile(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1StringView(what)));
        for (const QByteArray &part : raw.split('\0')) {
            if (!part.isEmpty())
                strings.append(QString::fromLocal8Bit(part));
        }
        return strings;
    }

    // The value of "--name=value" or "-name value" / "--name value".
    QString OptionValue(const QStringList &arguments, const QStringList &names)
    {
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            for (const QString &name : names) {
                if (arguments[i].startsWith(name + u'='))
                    return arguments[i].mid(name.size() + 1);
                if (arguments[i] == name && i + 1 < arguments.size())
                    return arguments[i + 1];
            }
        }
        return {};
    }

    bool ProcessIsAlive(qint64 pid)
    {
        return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
    }

    // The process id at the end of a lock link's target, after the last
    // '+' (Firefox) or '-' (Chromium); 0 when there is none.
    qint64 LockPid(const QString &lockPath)
    {
        const QString name = QFileInfo(lockPath).symLinkTarget().section(u'/', -1);
        const qsizetype cut = std::max(name.lastIndexOf(u'+'), name.lastIndexOf(u'-'));
        bool ok = false;
        const qint64 pid = cut < 0 ? 0 : name.mid(cut + 1).toLongLong(&ok);
        return ok ? pid : 0;
    }

    // Each home's folders of a profile root; "$XDG_CONFIG_HOME/" stands for
    // the home's configuration folder (and the one named by the variable,
    // for the user's own home).
    QStringList RootFolders(const QString &rootTemplate, const QStringList &homes)
    {
        static const QString xdg = QStringLiteral("$XDG_CONFIG_HOME/");
        QStringList folders;
        for (const QString &home : homes) {
            if (!rootTemplate.startsWith(xdg)) {
                folders.append(QDir::cleanPath(home + u'/' + rootTemplate));
                continue;
            }
            const QString rest = rootTemplate.mid(xdg.size());
            const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
            if (!configHome.isEmpty() && home == QDir::homePath())
                folders.append(QDir::cleanPath(configHome + u'/' + rest));
            folders.append(QDir::cleanPath(home + QStringLiteral("/.config/") + rest));
        }
        return folders;
    }

    QStringList ExistingRoots(const LinuxBrowser &browser, const QStringList &homes)
    {
        QStringList roots;
        for (const QString &root : browser.ProfileRoots) {
            for (const QString &folder : RootFolders(root, homes)) {
                if (!roots.contains(folder) && QFileInfo(folder).isDir())
                    roots.append(folder);
            }
        }
        return roots;
    }

    // Sections of an INI file as key/value maps; enough for profiles.ini
    // and installs.ini, which hold nothing but plain "key=value" lines.
    QMap<QString, QMap<QString, QString>> ReadIni(const QString &path)
    {
        QMap<QString, QMap<QString, QString>> sections;
        QString section;
        for (const QByteArray &rawLine : ReadSmallFile(path).split('\n')) {
            const QString line = QString::fromUtf8(rawLine).trimmed();
            if (line.startsWith(u'[') && line.endsWith(u']')) {
                section = line.mid(1, line.size() - 2);
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            if (equals > 0 && !line.startsWith(u';') && !line.startsWith(u'#'))
                sections[section][line.left(equals).trimmed()] = line.mid(equals + 1).trimmed();
        }
        return sections;
    }

    QString ProfileFolder(const QString &root, const QString &path, bool relative)
    {
        return QDir::cleanPath(relative ? root + u'/' + path : path);
    }

    struct ProfileChoice
    {
        QStringList OfProcess; // locked by the window's process
        QStringList Running; // locked by some running process
        QStringList Defaults; // what the browser starts with
        void Add(const QString &folder, qint64 windowPid, const QString &lockName)
        {
            const qint64 pid = LockPid(folder + u'/' + lockName);
            if (pid > 0 && pid == windowPid && !OfProcess.contains(folder))
                OfProcess.append(folder);
            else if (ProcessIsAlive(pid) && !Running.contains(folder))
                Running.append(folder);
        }
        QStringList Best() const
        {
            return !OfProcess.isEmpty() ? OfProcess : !Running.isEmpty() ? Running : Defaults;
        }
    };

    void AddFirefoxRoot(const QString &root, qint64 pid, ProfileChoice &choice)
    {
        const auto profiles = ReadIni(root + QStringLiteral("/profiles.ini"));
        for (auto section = profiles.cbegin(); section != profiles.cend(); ++section) {
            const QString path = section->value(QStringLiteral("Path"));
            if (section.key().startsWith(u"Profile") && !path.isEmpty()) {
                const QString folder = ProfileFolder(
                    root, path, section->value(QStringLiteral("IsRelative")) != u"0");
                choice.Add(folder, pid, QStringLiteral("lock"));
                if (section->value(QStringLiteral("Default")) == u"1")
                    choice.Defaults.append(folder);
            }
        }
        // The profile an installation starts with wins over the old default.
        const auto installs = ReadIni(root + QStringLiteral("/installs.ini"));
        for (const auto &install : installs) {
            const QString path = install.value(QStringLiteral("Default"));
            if (!path.isEmpty())
                choice.Defaults.prepend(ProfileFolder(root, path, !QDir::isAbsolutePath(path)));
        }
        choice.Defaults.removeDuplicates();
    }

    // The profiles of a Chromium user data folder that were last in use.
    QStringList ChromiumProfiles(const QString &userData, const QString &profileOption)
    {
        if (!profileOption.isEmpty())
            return { QDir::cleanPath(userData + u'/' + profileOption) };
        // Some browsers of the family keep a single profile in the folder itself.
        if (QFileInfo::exists(userData + QStringLiteral("/History")))
            return { userData };
        const QJsonObject profile
            = QJsonDocument::fromJson(ReadSmallFile(userData + QStringLiteral("/Local State")))
                  .object()
                  .value(u"profile")
                  .toObject();
        QStringList names;
        for (const auto &name : profile.value(u"last_active_profiles").toArray())
            names.append(name.toString());
        names.append(profile.value(u"last_used").toString());
        names.append(QStringLiteral("Default"));
        QStringList folders;
        for (const QString &name : std::as_const(names)) {
            if (name.isEmpty() || name.contains(u'/') || name == u"..")
                continue;
            const QString folder = userData + u'/' + name;
            if (!folders.contains(folder) && QFileInfo(folder).isDir())
                folders.append(folder);
        }
        return folders;
    }

    QStringList FirefoxProfilesInUse(
        const LinuxBrowser &browser, qint64 pid, const QStringList &homes)
    {
        const QString named = OptionValue(ProcessStrings(pid, "cmdline"),
            { QStringLiteral("-profile"), QStringLiteral("--profile") });
        if (!named.isEmpty() && QFileInfo(named).isDir())
            return { QDir::cleanPath(named) };
        ProfileChoice choice;
        for (const QString &root : ExistingRoots(browser, homes))
            AddFirefoxRoot(root, pid, choice);
        return choice.Best();
    }

    QStringList ChromiumProfilesInUse(
        const LinuxBrowser &browser, qint64 pid, const QStringList &homes)
    {
        const QStringList arguments = ProcessStrings(pid, "cmdline");
        const QString profileOption
            = OptionValue(arguments, { QStringLiteral("--profile-directory") });
        const QString named = OptionValue(arguments, { QStringLiteral("--user-data-dir") });
        if (!named.isEmpty() && QFileInfo(named).isDir())
            return ChromiumProfiles(QDir::cleanPath(named), profileOption);
        ProfileChoice choice;
        for (const QString &root : ExistingRoots(browser, homes)) {
            choice.Add(root, pid, QStringLiteral("SingletonLock"));
            choice.Defaults.append(root);
        }
        QStringList profiles;
        for (const QString &userData : choice.Best())
            profiles += ChromiumProfiles(userData, profileOption);
        return profiles;
    }

} // namespace

QStringList HomesForProcess(qint64 pid, const QStringList &homes)
{
    QStringList all;
    for (const QString &variable : ProcessStrings(pid, "environ")) {
        if (variable.startsWith(u"HOME="))
            all.append(QDir::cleanPath(variable.mid(5)));
    }
    for (const QString &home : homes) {
        if (!home.isEmpty() && !all.contains(QDir::cleanPath(home)))
            all.append(QDir::cleanPath(home));
    }
    return all;
}

QStringList ProfilesInUse(const LinuxBrowser &browser, qint64 pid, const QStringList &homes)
{
    return browser.Family == BrowserFamily::Firefox ? FirefoxProfilesInUse(browser, pid, homes)
                                                    : ChromiumProfilesInUse(browser, pid, homes);
}

} // namespace pintaro
