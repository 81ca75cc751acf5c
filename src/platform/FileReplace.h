#pragma once

// Replacing a file's contents so that a failed write never costs the old
// contents: the new bytes go to a temporary file beside it, which takes the
// file's name only once every byte has reached the disk. A full disk, a
// file-size limit or any other write error leaves the old file as it was,
// byte for byte.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace pintaro {

// False (and the file untouched) when the bytes could not all be written.
bool ReplaceFileContents(const QString &path, const QByteArray &bytes);

} // namespace pintaro
