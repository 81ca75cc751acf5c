/*
 * Reads and writes the cache files and gives the list base its timestamp handling.
 * ReadCacheDocument checks the length prefix against the compressed size, inflates into a buffer
 * of exactly that size, and hands the text back only if it parses as XML with a root element.
 * LoadFromFile stores that text and passes it to the subclass's MergeCachedDocument. SaveToFile
 * goes the other way, through the subclass's CacheDocument and WriteCacheDocument, which prefixes
 * the length and hands the bytes to ReplaceFileContents.
 */
#include "session/MirvexList.h"

#include "foundation/StanzaText.h"
#include "platform/FileReplace.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QtEndian>
#include <zlib.h>

namespace pintaro {

namespace {

    // Size of the length prefix that comes before the zlib stream.
    constexpr int HeaderSize = 4;
    // deflate cannot shrink data by more than about 1:1032; a length field
    // beyond that is damage, and must not make us allocate gigabytes.
    constexpr qint64 MaxExpansion = 1100;

    // Reads every token. It is true only when at least one start element appeared and the reader
    // ended without error, so an empty text fails.
    bool IsWellFormed(const QString &document)
    {
        QXmlStreamReader reader(document);
        bool sawRoot = false;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement)
                sawRoot = true;
        }
        return sawRoot && !reader.hasError();
    }

} // namespace

std::optional<QString> ReadCacheDocument(const QString &path)
{
    if (path.trimmed().isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (data.size() < HeaderSize)
        return std::nullopt;
    // Decoded as little-endian whatever the host's byte order, matching the writer.
    const qint32 length = qFromLittleEndian<qint32>(data.constData());
    const qint64 compressedSize = data.size() - HeaderSize;
    // Worked example: a 100-byte file holds 96 compressed bytes, so any claimed length above 96 *
    // 1100 + 64 = 105664 is refused before any allocation.
    if (length <= 0 || length > compressedSize * MaxExpansion + 64)
        return std::nullopt;

    // The buffer is exactly the claimed size. A stream that inflates to more fails uncompress, and
    // one that inflates to less leaves plainSize short; both are refused below.
    QByteArray plain(length, Qt::Uninitialized);
    uLongf plainSize = uLongf(length);
    const int rc = uncompress(reinterpret_cast<Bytef *>(plain.data()), &plainSize,
        reinterpret_cast<const Bytef *>(data.constData() + HeaderSize), uLong(compressedSize));
    if (rc != Z_OK || plainSize != uLongf(length))
        return std::nullopt;

    // fromUtf8 substitutes invalid byte sequences instead of failing, so the well-formedness check
    // is the only test of the content.
    QString document = QString::fromUtf8(plain);
    if (!IsWellFormed(document))
        return std::nullopt;
    return document;
}

bool WriteCacheDocument(const QString &path, const QString &document)
{
    const QByteArray plain = document.toUtf8();
    // compressBound is the worst case, so compress2 cannot run out of room. It then writes the
    // real size back into packedSize, and the resize below trims the buffer to the header plus
    // that size.
    uLongf packedSize = compressBound(uLong(plain.size()));
    QByteArray packed(qsizetype(packedSize) + HeaderSize, Qt::Uninitialized);
    // The length counts UTF-8 bytes, not QString characters: "é" is one character but two bytes.
    // The reader checks the inflated size against this count.
    qToLittleEndian<qint32>(qint32(plain.size()), packed.data());
    const int rc = compress2(reinterpret_cast<Bytef *>(packed.data() + HeaderSize), &packedSize,
        reinterpret_cast<const Bytef *>(plain.constData()), uLong(plain.size()),
        Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        return false;
    packed.resize(qsizetype(packedSize) + HeaderSize);

    // The result of the replacement is the whole result; a failed compression has already returned
    // false.
    return ReplaceFileContents(path, packed);
}

void TMirvexList::SetTimestamp(const QString &text)
{
    // A text that is not blank is stored as given, untrimmed; only an empty or all-whitespace text
    // becomes "0".
    Timestamp = text.trimmed().isEmpty() ? QStringLiteral("0") : text;
}

void TMirvexList::RaiseTimestamp(const QString &text)
{
    // Worked example: with Timestamp "9", the text "10" does not raise it, because "10" sorts
    // before "9". An empty text never raises it either.
    if (Timestamp < text)
        SetTimestamp(text);
}

bool TMirvexList::LoadFromFile(const QString &path)
{
    const std::optional<QString> document = ReadCacheDocument(path);
    if (!document)
        return false;
    // Only a document that passed every check gets here, so a failed load leaves both CachedText
    // and the list as they were.
    CachedText = *document;
    MergeCachedDocument(*document);
    return true;
}

bool TMirvexList::SaveToFile(const QString &path) const
{
    // Writes what CacheDocument produces now; CachedText still holds the last loaded text, not the
    // saved one.
    return WriteCacheDocument(path, CacheDocument());
}

} // namespace pintaro
