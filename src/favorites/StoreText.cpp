/*
 * Shared text helpers: decoding store bytes as GBK or UTF-8, splitting lines, shortening captions,
 * making labels readable and reading whole files.
 */
#include "favorites/StoreText.h"

#include <QtCore/QFile>
#include <QtCore/QStringDecoder>

namespace pintaro {

QString DecodeAnsi(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    // Without a GBK codec in this Qt build, the bytes fall back to Latin-1, one character per
    // byte.
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

bool IsValidUtf8(const QByteArray &bytes)
{
    // Stateless decoding of the whole buffer reports any invalid sequence through hasError; the
    // decoded text is only produced to drive the check.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

QString DecodeUtf8OrAnsi(const QByteArray &bytes)
{
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return DecodeAnsi(bytes);
}

QStringList SplitStoreLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // Text ending in a line end adds no empty last line: "a\r\nb" gives "a", "", "b", while "a\n"
    // gives just "a".
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QString CleanCaption(const QString &caption, int longest)
{
    QString result = caption;
    // With longest 80, a 100-character caption becomes 36 + 3 + 37 = 76 characters.
    if (result.size() > longest)
        result = result.left(36) + QStringLiteral("...") + result.right(37);
    result.replace(QStringLiteral("&amp;"), QStringLiteral("&&"));
    return result;
}

QString ReadableLabel(const QString &label)
{
    QString result = label;
    if (result.isEmpty())
        return result;
    // The loop starts at 1, so a leading "_" stays; "a__b" becomes "A  B".
    result[0] = result.at(0).toUpper();
    for (qsizetype i = 1; i < result.size(); ++i) {
        if (result.at(i) != u'_')
            continue;
        result[i] = u' ';
        if (i + 1 < result.size())
            result[i + 1] = result.at(i + 1).toUpper();
    }
    return result;
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace pintaro
