/*
 * Returns a bilingual text's string for a language type; types 1 to 4 get the Chinese text
 * converted to traditional characters.
 */
#include "session/SessionTexts.h"

#include "platform/ChineseConverter.h"

namespace pintaro {

QString TBiText::For(int languageType) const
{
    switch (languageType) {
    case LanguageEnglish:
        return QString::fromUtf16(En);
    case 1:
    case 2:
    case 3:
    case 4:
        return SimplifiedToTraditional(QString::fromUtf16(Zh));
    case LanguageChinese:
        return QString::fromUtf16(Zh);
    // Any other language type gives an empty string.
    default:
        return {};
    }
}

} // namespace pintaro
