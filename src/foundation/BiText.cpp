/*
 * Picks one text of a Chinese/English pair by language type: Simplified as given, types 1-4
 * converted to Traditional, English, otherwise empty.
 */
#include "foundation/BiText.h"

#include "platform/ChineseConverter.h"

namespace pintaro {

QString TextOfType(QStringView chinese, QStringView english, int languageType)
{
    switch (languageType) {
    case LanguageChinese:
        return chinese.toString();
    case 1:
    case 2:
    case 3:
    case 4:
        return SimplifiedToTraditional(chinese.toString());
    case LanguageEnglish:
        return english.toString();
    default:
        return {};
    }
}

} // namespace pintaro
