/*
 * Each folder function asks PintaroHome() first, where the in-process override (guarded by a
 * mutex) beats the PINTARO_HOME variable, and falls back to Qt's writable standard locations only
 * when both are empty. Paths are joined with a slash and then normalised by cleanPath, so a home
 * of "/h/" gives "/h//config" and then "/h/config".
 */
#include "platform/Folders.h"

#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtCore/QStandardPaths>

namespace pintaro {
namespace {

    QMutex homeMutex;
    QString homeOverride;

    // cleanPath also drops a trailing slash and any "." parts, so every folder comes back in one
    // canonical form.
    QString Under(const QString &home, const QString &child)
    {
        return QDir::cleanPath(home + QLatin1Char('/') + child);
    }

} // namespace

void SetPintaroHome(const QString &folder)
{
    QMutexLocker lock(&homeMutex);
    homeOverride = folder;
}

QString PintaroHome()
{
    {
        QMutexLocker lock(&homeMutex);
        if (!homeOverride.isEmpty())
            return homeOverride;
    }
    return qEnvironmentVariable("PINTARO_HOME");
}

QString ConfigFolder()
{
    const QString home = PintaroHome();
    if (!home.isEmpty())
        return Under(home, QStringLiteral("config"));
    return Under(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
        QStringLiteral("Pintaro"));
}

QString DataHomeFolder()
{
    const QString home = PintaroHome();
    if (!home.isEmpty())
        return Under(home, QStringLiteral("data"));
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString DesktopFolder()
{
    const QString home = PintaroHome();
    if (!home.isEmpty())
        return Under(home, QStringLiteral("Desktop"));
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString FavoritesFolder()
{
    QString folder = Under(DataHomeFolder(), QStringLiteral("Pintaro/Favorites"));
    // mkpath also succeeds when the folder already exists; its result is not checked, so the path
    // is returned even when it could not be created.
    QDir().mkpath(folder);
    return folder;
}

} // namespace pintaro
