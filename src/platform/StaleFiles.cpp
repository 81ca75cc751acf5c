/*
 * Deletes the files of one folder whose names wholly match a pattern and whose modification time
 * lies at or before now minus the given age, counting each successful removal.
 */
#include "platform/StaleFiles.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace pintaro {

int RemoveStaleFiles(
    const QString &folder, const QRegularExpression &pattern, std::chrono::seconds olderThan)
{
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-olderThan.count());
    // anchoredPattern makes the pattern cover the whole name while keeping its options; a pattern
    // lock then matches a file named lock but not lock.old.
    const QRegularExpression whole(
        QRegularExpression::anchoredPattern(pattern.pattern()), pattern.patternOptions());
    int removed = 0;
    const QFileInfoList files
        = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &file : files) {
        if (!whole.match(file.fileName()).hasMatch())
            continue;
        // With the default ten minutes, a file changed nine minutes ago is kept and one changed
        // eleven minutes ago is removed.
        if (file.lastModified().toUTC() > limit)
            continue;
        // A file that cannot be removed is skipped and not counted.
        if (QFile::remove(file.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

} // namespace pintaro
