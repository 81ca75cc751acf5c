/*
 * Decides the user's language type once at construction and answers captions and fonts for it.
 * TOSLanguage maps a decimal locale id to a type through its table of eight pairs. TLanguage adds
 * the country test and keeps the system's decision in SystemType so that Choose can return to it.
 * TextFor, Text, IsChinese and ApplyFont all read the current Type that Choose may change.
 */
#include "foundation/Language.h"

#include "foundation/RegEdit.h"
#include "foundation/Settings.h"
#include "platform/ChineseConverter.h"
#include "platform/Locale.h"

namespace pintaro {

// Only the first two slots are filled; the other six keep a null text with type 0.
TTextTable::TTextTable(const QString &chinese, const QString &english)
{
    Pairs[0] = { chinese, LangSimplified };
    Pairs[1] = { english, LangEnglish };
}

TOSLanguage::TOSLanguage(const QStringList &arguments)
    : Pairs { { { QStringLiteral("2052"), LangSimplified }, { QStringLiteral("1028"), LangTaiwan },
        { QStringLiteral("3076"), LangHongKong }, { QStringLiteral("4100"), LangSingapore },
        { QStringLiteral("5124"), LangMacau }, { QStringLiteral("1042"), LangKorean },
        { QStringLiteral("1041"), LangJapanese }, { QStringLiteral("9999"), LangEnglish } } }
{
    // Debug moves the Simplified entry to id "9999". "2052" then matches no pair and falls to
    // English, while "9999" now meets this slot before the English one and gives Simplified.
    if (arguments.size() > 1 && arguments[1] == QLatin1StringView("Debug"))
        Pairs[0].LocaleId = QStringLiteral("9999");
}

int TOSLanguage::TypeOfLocale(const QString &localeId) const
{
    for (const LocalePair &pair : Pairs) {
        if (pair.LocaleId == localeId)
            return pair.Type;
    }
    return LangEnglish;
}

int TOSLanguage::DecideType(const QString &localeId, const QString &countryCode) const
{
    const int type = TypeOfLocale(localeId);
    // The locale is looked up even when the country discards it: locale "1028" gives 5 with
    // country "1" and 3 with country "86".
    return countryCode == QLatin1StringView("86") ? type : int(LangEnglish);
}

TLanguage::TLanguage(const QStringList &arguments)
    : TLanguage(arguments, QString::number(SystemLanguageId()),
        TRegEdit(QString(settings::InternationalKey)).ReadText(settings::Country))
{
}

// SystemType is initialised from Type, which works because Type is declared before it and so is
// already decided.
TLanguage::TLanguage(
    const QStringList &arguments, const QString &localeId, const QString &countryCode)
    : TOSLanguage(arguments)
    , LangId(localeId)
    , Type(DecideType(localeId, countryCode))
    , SystemType(Type)
{
}

void TLanguage::Choose(const QString &choice)
{
    // For "zh" a system type of 1 to 4 is kept, so Taiwan 3 stays 3, while English 5, Korean 6 or
    // Japanese 7 become Simplified 0.
    if (choice == QLatin1StringView("zh"))
        Type = SystemType >= LangSimplified && SystemType <= LangSingapore ? SystemType
                                                                           : LangSimplified;
    else if (choice == QLatin1StringView("en"))
        Type = LangEnglish;
    else
        Type = SystemType;
}

QString TLanguage::TextFor(const TTextTable &table) const
{
    // Traditional types read slot 0 whatever type it carries and convert it, so they never look
    // for a text of their own type.
    if (Type >= LangHongKong && Type <= LangSingapore)
        return SimplifiedToTraditional(table.Pairs[0].first);
    for (const auto &pair : table.Pairs) {
        // Slots with a null text are passed over, so a table without the wanted text ends in the
        // empty string below.
        if (pair.second == Type && !pair.first.isNull())
            return pair.first;
    }
    return {};
}

QString TLanguage::TextFor(const QString &chinese, const QString &english) const
{
    return TextOfType(chinese, english, Type);
}

FontChoice TLanguage::ApplyFont(const FontChoice &current) const
{
    FontChoice font = current;
    if (Type == LangSimplified || (Type >= LangHongKong && Type <= LangSingapore)) {
        font.Family = ChineseFontFamily();
        font.PointSize = 9;
        // Simplified takes charset 134 and types 1 to 4 take 136, both at 9 points in the Chinese
        // family.
        font.Charset = Type == LangSimplified ? 134 : 136;
    } else if (Type == LangEnglish) {
        font.Family = EnglishFontFamily();
        font.PointSize = 9;
        font.Charset = 1;
    } else {
        font.Charset = 1; // Korean, Japanese: size and face stay
    }
    return font;
}

QString TLanguage::ChineseFontFamily()
{
    return QStringLiteral("WenQuanYi Micro Hei");
}

QString TLanguage::EnglishFontFamily()
{
    return QStringLiteral("Sans Serif");
}

} // namespace pintaro
