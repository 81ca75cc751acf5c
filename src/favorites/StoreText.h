#pragma once

// Small text rules shared by the bookmark store readers.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace pintaro {

// Bytes in the ANSI code page of the stores' home system (GBK).
QString DecodeAnsi(const QByteArray &bytes);
// UTF-8 when the bytes are valid UTF-8, else the ANSI code page. The stores
// that wrote UTF-8 into files of an ANSI system (Netscape, Mozilla, Opera,
// MSN) are read this way, so a name is decoded once, from its own bytes.
QString DecodeUtf8OrAnsi(const QByteArray &bytes);
bool IsValidUtf8(const QByteArray &bytes);

// A line is the text up to the next CR or LF, so CR LF also yields an empty
// line; the last line counts without a line end.
QStringList SplitStoreLines(const QString &text);

// Longer than longest: the first 36 characters, "..." and the last 37; then
// every "&amp;" becomes "&&".
QString CleanCaption(const QString &caption, int longest);

// The first character upper case; each "_" after it becomes a space and the
// character after it upper case ("john_doe" -> "John Doe").
QString ReadableLabel(const QString &label);

// Reads a whole file; empty when it cannot be read.
QByteArray ReadWholeFile(const QString &path);

} // namespace pintaro
