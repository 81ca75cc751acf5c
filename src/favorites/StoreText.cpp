#include "favorites/StoreText.h"

#include <QtCore/QFile>
#include <QtCore/QStringDecoder>

namespace pintaro {

QString DecodeAnsi(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

bool IsValidUtf8(const QByteArray &bytes)
{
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
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QString CleanCaption(const QString &caption, int longest)
{
    QString result = caption;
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

QString DecodeHtmlEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const qsizetype end = c == u'&' ? text.indexOf(u';', i + 1) : -1;
        if (end < 0 || end - i > 10) {
            out.append(c);
            continue;
        }
        const QStringView name = QStringView(text).mid(i + 1, end - i - 1);
        QString replacement;
        if (name == u"amp")
            replacement = QStringLiteral("&");
        else if (name == u"lt")
            replacement = QStringLiteral("<");
        else if (name == u"gt")
            replacement = QStringLiteral(">");
        else if (name == u"quot")
            replacement = QStringLiteral("\"");
        else if (name == u"apos")
            replacement = QStringLiteral("'");
        else if (name.startsWith(u'#')) {
            bool ok = false;
            const uint code = name.startsWith(u"#x", Qt::CaseInsensitive)
                ? name.mid(2).toUInt(&ok, 16)
                : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t codePoint = code;
                replacement = QString::fromUcs4(&codePoint, 1);
            }
        }
        if (replacement.isEmpty()) {
            out.append(c);
            continue;
        }
        out.append(replacement);
        i = end;
    }
    return out;
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace pintaro
