/*
 * Converts Chinese text between Simplified and Traditional characters through OpenCC, with one
 * converter per direction, each opened on first use from its configuration and kept for the rest
 * of the process. Convert encodes the text to UTF-8 and holds that converter's mutex for the
 * OpenCC call. It then decodes and frees OpenCC's result. When the converter failed to open, the
 * text is empty or the conversion fails, the input comes back unchanged.
 */
#include "platform/ChineseConverter.h"

#include <QtCore/QMutex>
#include <opencc/opencc.h>

namespace pintaro {
namespace {

    // opencc_open reports failure with this value rather than with null.
    const opencc_t kNoConverter = reinterpret_cast<opencc_t>(-1);

    // Opened once and kept for the life of the process; one conversion at a time.
    struct Converter
    {
        QMutex mutex;
        opencc_t handle = kNoConverter;
        explicit Converter(const char *config) { handle = opencc_open(config); }
    };

    Converter &Shared()
    {
        // Never deleted, so the converter stays valid until the process exits.
        static Converter *converter = new Converter("s2t.json");
        return *converter;
    }

    Converter &ToSimplified()
    {
        static Converter *converter = new Converter("t2s.json");
        return *converter;
    }

    QString Convert(Converter &converter, const QString &text)
    {
        if (converter.handle == kNoConverter || text.isEmpty())
            return text;
        const QByteArray utf8 = text.toUtf8();
        QMutexLocker lock(&converter.mutex);
        char *converted
            = opencc_convert_utf8(converter.handle, utf8.constData(), size_t(utf8.size()));
        if (converted == nullptr)
            return text;
        QString result = QString::fromUtf8(converted);
        opencc_convert_utf8_free(converted);
        return result;
    }

} // namespace

bool ChineseConverterAvailable()
{
    // Tests only the Simplified-to-Traditional converter.
    return Shared().handle != kNoConverter;
}

QString SimplifiedToTraditional(const QString &text)
{
    return Convert(Shared(), text);
}

QString TraditionalToSimplified(const QString &text)
{
    return Convert(ToSimplified(), text);
}

} // namespace pintaro
