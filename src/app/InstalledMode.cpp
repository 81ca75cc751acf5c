#include "app/InstalledMode.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace pintaro {

bool UpdatedByPackageManager(const QString &programPath)
{
    const QString folder = QFileInfo(programPath).absolutePath();
    // /usr belongs to the package manager even when root runs the program;
    // /usr/local is the administrator's own.
    const QString clean = QDir::cleanPath(folder) + u'/';
    if (clean.startsWith(QLatin1StringView("/usr/"))
        && !clean.startsWith(QLatin1StringView("/usr/local/")))
        return true;
    return !QFileInfo(folder).isWritable();
}

} // namespace pintaro
