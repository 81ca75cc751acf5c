#pragma once

// The program's one way to a caption in the user's language: every caption
// and message is a pair of a Chinese and an English text, kept in constant
// tables beside the code that shows it, and picked by the language type the
// language object decided at start.

#include <QString>
#include <QStringView>

namespace pintaro {

// Language types: 0 Simplified Chinese, 1-4 Chinese shown in Traditional
// characters, 5 English, 6 and 7 languages without texts.
constexpr int LanguageChinese = 0;
constexpr int LanguageEnglish = 5;

// The text of a pair for a language type (empty for types without texts).
QString TextOfType(QStringView chinese, QStringView english, int languageType);

struct TBiText
{
    const char16_t *Zh;
    const char16_t *En;

    QString For(int languageType) const { return TextOfType(Zh, En, languageType); }
};

} // namespace pintaro
