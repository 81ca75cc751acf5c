#pragma once

// Which language the user gets, and the text of a caption in it.
//
// The language type is decided once at start-up from the system's language
// id and the country code of the settings store (its "iCountry"):
//   0 Simplified Chinese (2052)          5 English (every other locale)
//   1 Hong Kong (3076)  2 Macau (5124)   6 Korean (1042): no texts
//   3 Taiwan (1028)     4 Singapore (4100)   7 Japanese (1041): no texts
// Types 1-4 show the Simplified text mapped to Traditional characters. A
// country code other than "86" always gives English, and a program started
// with "Debug" as its first argument gives English on a PRC system too.

#include "foundation/BiText.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <array>
#include <utility>

namespace pintaro {

enum LanguageType {
    LangSimplified = 0,
    LangHongKong = 1,
    LangMacau = 2,
    LangTaiwan = 3,
    LangSingapore = 4,
    LangEnglish = 5,
    LangKorean = 6,
    LangJapanese = 7,
};

// A caption: up to eight (text, type) pairs; in practice the Chinese text
// with type 0 and the English text with type 5.
struct TTextTable
{
    std::array<std::pair<QString, int>, 8> Pairs;

    TTextTable() = default;
    TTextTable(const QString &chinese, const QString &english);
};

// How a window's font is set for the language: the GUI applies it. An empty
// family or a size of 0 leaves that part of the window's font as it is.
struct FontChoice
{
    QString Family;
    int PointSize = 0;
    int Charset = 1; // 134 GB2312, 136 Big5, 1 default
};

class TOSLanguage
{
public:
    struct LocalePair
    {
        QString LocaleId;
        int Type;
    };

    // arguments as QCoreApplication::arguments() gives them: the program
    // first, then its arguments.
    explicit TOSLanguage(const QStringList &arguments = {});
    virtual ~TOSLanguage() = default;

    // The first pair with this locale id, else English.
    int TypeOfLocale(const QString &localeId) const;
    // The whole decision: the locale's type, English unless the country is "86".
    int DecideType(const QString &localeId, const QString &countryCode) const;

    std::array<LocalePair, 8> Pairs;
};

class TLanguage : public TOSLanguage
{
public:
    // Decides from the system's language id and the stored country code.
    explicit TLanguage(const QStringList &arguments = {});
    // Decides from the given ids (tests, and callers that know them).
    TLanguage(const QStringList &arguments, const QString &localeId, const QString &countryCode);

    QString LangId; // the system's language id in decimal
    int Type = LangEnglish;
    // What the system alone decides, before the user's own choice.
    int SystemType = LangEnglish;

    // The user's choice of language, as the settings keep it: "zh" Chinese
    // (the system's Chinese when it has one, else Simplified), "en"
    // English, anything else the system's decision.
    void Choose(const QString &choice);

    QString TextFor(const TTextTable &table) const;
    QString TextFor(const QString &chinese, const QString &english) const;
    QString Text(const TBiText &text) const { return text.For(Type); }
    bool IsChinese() const { return Type >= LangSimplified && Type <= LangSingapore; }

    // The window font for the type, starting from the window's own font.
    FontChoice ApplyFont(const FontChoice &current = {}) const;

    static QString ChineseFontFamily();
    static QString EnglishFontFamily();
};

} // namespace pintaro
