#include "platform/FileReplace.h"

#include <QtCore/QSaveFile>

namespace pintaro {

bool ReplaceFileContents(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The last buffered block is written by flush(). commit() would flush it
    // too, but (Qt 6.4) still renames the file into place when that write
    // fails, leaving a truncated file where the good one was.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace pintaro
