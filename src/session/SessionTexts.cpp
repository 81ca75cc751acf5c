#include "session/SessionTexts.h"

namespace pintaro {

QString TBiText::For(int languageType) const
{
    switch (languageType) {
    case LanguageEnglish:
        return QString::fromUtf16(En);
    case 6:
    case 7:
        return {};
    default:
        return QString::fromUtf16(Zh);
    }
}

} // namespace pintaro
