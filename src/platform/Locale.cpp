/*
 * Maps a POSIX locale name to a numeric language id and a telephone country code through a fixed
 * table, and reads the system locale from the environment. LocaleInfoFor strips the encoding and
 * modifier and tries the full language_COUNTRY name, then the bare language. The System helpers
 * read the environment afresh on every call and pass the name through LocaleInfoFor.
 */
#include "platform/Locale.h"

#include <QtCore/QByteArray>

namespace pintaro {
namespace {

    struct LocaleRow
    {
        const char *name; // language_COUNTRY, or a bare language for its main entry
        int languageId;
        const char *countryCode;
    };

    // Extend here. A bare language is the fallback for its unknown countries.
    constexpr LocaleRow kLocales[] = {
        { "zh_CN", 2052, "86" },
        { "zh_TW", 1028, "886" },
        { "zh_HK", 3076, "852" },
        { "zh_MO", 5124, "853" },
        { "zh_SG", 4100, "65" },
        { "zh", 2052, "86" },
        { "ko_KR", 1042, "82" },
        { "ko", 1042, "82" },
        { "ja_JP", 1041, "81" },
        { "ja", 1041, "81" },
        { "en_US", 1033, "1" },
        { "en_GB", 2057, "44" },
        { "en_CA", 4105, "2" },
        { "en_AU", 3081, "61" },
        { "en", 1033, "1" },
        { "de_DE", 1031, "49" },
        { "fr_FR", 1036, "33" },
    };

    // A linear scan in table order. The first row whose name matches byte for byte wins, and the
    // match is case-sensitive, so "zh_cn" finds nothing.
    const LocaleRow *Find(QLatin1StringView name)
    {
        for (const LocaleRow &row : kLocales) {
            if (name == QLatin1StringView(row.name))
                return &row;
        }
        return nullptr;
    }

} // namespace

LocaleInfo LocaleInfoFor(const QString &localeName)
{
    // Example: "zh-TW.UTF-8@x" becomes "zh_TW", so full is "zh_TW" and language is "zh". A name
    // without '_', such as "C", gives equal full and language.
    QString name = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QByteArray full = name.toLatin1();
    const QByteArray language = full.left(full.indexOf('_') < 0 ? full.size() : full.indexOf('_'));
    const LocaleRow *row = Find(QLatin1StringView(full));
    // An unknown country such as "ko_XX" falls back to the bare "ko" row.
    if (row == nullptr)
        row = Find(QLatin1StringView(language));
    // With no row for either name, the result is the defaulted LocaleInfo, which is why "C" and
    // "POSIX" come out as 1033 and "1".
    if (row == nullptr)
        return {};
    return { row->languageId, QString::fromLatin1(row->countryCode) };
}

QString SystemLocaleName()
{
    for (const char *variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

int SystemLanguageId()
{
    return LocaleInfoFor(SystemLocaleName()).LanguageId;
}

QString SystemCountryCode()
{
    return LocaleInfoFor(SystemLocaleName()).CountryCode;
}

} // namespace pintaro
