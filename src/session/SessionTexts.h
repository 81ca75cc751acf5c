#pragma once

// The bilingual texts of the session layer.

#include <QString>

namespace pintaro {

// Language types: 0 Simplified Chinese, 1-4 Chinese shown in Traditional
// characters, 5 English, 6 and 7 languages without texts.
constexpr int LanguageChinese = 0;
constexpr int LanguageEnglish = 5;

struct TBiText
{
    const char16_t *Zh;
    const char16_t *En;

    QString For(int languageType) const;
};

// The name of the group that holds what belongs to no other group.
inline constexpr TBiText UnclassifiedGroupName{u"未分类", u"Empty"};

} // namespace pintaro
