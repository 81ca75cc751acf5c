#include "app/StartupEntry.h"

#include "platform/Folders.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

namespace pintaro {

QString StartupFolder()
{
    // The settings live in <config home>/Pintaro; autostart entries beside it.
    return QFileInfo(ConfigFolder()).absolutePath() + QStringLiteral("/autostart");
}

QString StartupEntryPath()
{
    return StartupFolder() + QStringLiteral("/Pintaro书签.desktop");
}

QString QuoteExecArgument(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%'); // a literal percent sign is written twice
        quoted += c;
    }
    // Inside quotes a backslash is itself escaped once more by the format.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool CreateStartupEntry(const QString &programPath)
{
    if (!QDir().mkpath(StartupFolder()))
        return false;
    QSaveFile file(StartupEntryPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Pintaro书签\n");
    text += QStringLiteral("Exec=") + QuoteExecArgument(programPath) + QLatin1Char('\n');
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    file.write(text.toUtf8());
    return file.commit();
}

bool RemoveStartupEntry()
{
    const QString path = StartupEntryPath();
    return !QFileInfo::exists(path) || QFile::remove(path);
}

} // namespace pintaro
