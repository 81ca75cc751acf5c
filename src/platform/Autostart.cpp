#include "platform/Autostart.h"

#include "platform/Folders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

namespace pintaro {
namespace {

    // One argument of an Exec line: quoted, with the characters that are
    // special inside quotes escaped, then escaped again as a string value of
    // the entry file; "%" starts a field code and is doubled.
    QString ExecArgument(const QString &argument)
    {
        QString quoted;
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        quoted = u'"' + quoted + u'"';
        quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
        return quoted;
    }

} // namespace

QString AutostartEntryPath()
{
    const QString home = PintaroHome();
    const QString folder = home.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/autostart")
        : home + QStringLiteral("/config/autostart");
    return QDir::cleanPath(folder + QStringLiteral("/pintaro.desktop"));
}

bool CreateAutostartEntry(const QString &programPath)
{
    const QString path = AutostartEntryPath();
    if (programPath.contains(u'\n') || programPath.contains(u'\r') || programPath.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // An installed program is named by its command, so the entry still
    // starts it after the package moved it or another version replaced it.
    const QString command = QFileInfo(programPath).fileName();
    const QString found = QStandardPaths::findExecutable(command);
    const bool onPath = !found.isEmpty()
        && QFileInfo(found).canonicalFilePath() == QFileInfo(programPath).canonicalFilePath();
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Pintaro书签\n"
                                         "Exec=%1\n"
                                         "Icon=net.pintaro.Pintaro\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(onPath ? ExecArgument(command) : ExecArgument(programPath));
    file.write(entry.toUtf8());
    // commit() renames even when its own final write fails (a full disk).
    return file.flush() && file.commit();
}

bool RemoveAutostartEntry()
{
    const QString path = AutostartEntryPath();
    return !QFile::exists(path) || QFile::remove(path);
}

bool AutostartEntryExists()
{
    return QFile::exists(AutostartEntryPath());
}

} // namespace pintaro
