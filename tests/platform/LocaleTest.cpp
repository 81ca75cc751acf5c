/*
 * Checks how a POSIX locale name maps to a numeric language id and a country calling code, and
 * which environment variable supplies the system's locale name.
 */
#include "platform/Locale.h"

#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

TEST(Locale, NamesMapToLanguageIdAndCountryCode)
{
    struct Case
    {
        QString name;
        int id;
        QString country;
    };
    // The codeset (.UTF-8, .GBK) and an @ modifier are ignored. A bare language takes its default
    // country (zh like zh_CN), and an unknown country keeps the language (ja_XX like ja_JP). C,
    // POSIX, unknown and empty names fall back to the en_US values.
    const Case cases[] = {
        { u"zh_CN.UTF-8"_s, 2052, u"86"_s },
        { u"zh_TW.UTF-8"_s, 1028, u"886"_s },
        { u"zh_HK"_s, 3076, u"852"_s },
        { u"zh_MO.UTF-8"_s, 5124, u"853"_s },
        { u"zh_SG.GBK"_s, 4100, u"65"_s },
        { u"ko_KR.UTF-8"_s, 1042, u"82"_s },
        { u"ja_JP.eucJP"_s, 1041, u"81"_s },
        { u"en_US.UTF-8"_s, 1033, u"1"_s },
        { u"en_GB.UTF-8@euro"_s, 2057, u"44"_s },
        { u"zh"_s, 2052, u"86"_s },
        { u"ja_XX"_s, 1041, u"81"_s },
        { u"C"_s, 1033, u"1"_s },
        { u"POSIX"_s, 1033, u"1"_s },
        { u"C.UTF-8"_s, 1033, u"1"_s },
        { u"xx_YY"_s, 1033, u"1"_s },
        { QString(), 1033, u"1"_s },
    };
    for (const Case &c : cases) {
        const LocaleInfo info = LocaleInfoFor(c.name);
        EXPECT_EQ(info.LanguageId, c.id) << c.name.toStdString();
        EXPECT_EQ(info.CountryCode, c.country) << c.name.toStdString();
    }
}

// The environment is saved first and written back at the end, since other tests read it.
TEST(Locale, FirstNonEmptyVariableDecides)
{
    const QByteArray all = qgetenv("LC_ALL"), messages = qgetenv("LC_MESSAGES"),
                     lang = qgetenv("LANG");
    qputenv("LC_ALL", "");
    qputenv("LC_MESSAGES", "ja_JP.UTF-8");
    qputenv("LANG", "zh_CN.UTF-8");
    // LC_ALL is set but empty, so it is skipped and LC_MESSAGES (ja_JP) wins over LANG.
    EXPECT_EQ(SystemLanguageId(), 1041);
    qputenv("LC_ALL", "zh_HK.UTF-8");
    // Once LC_ALL is non-empty it wins for the language id and the country code alike.
    EXPECT_EQ(SystemLanguageId(), 3076);
    EXPECT_EQ(SystemCountryCode(), u"852"_s);
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    // With the first two variables removed, LANG decides, and its name comes back unaltered,
    // codeset included.
    EXPECT_EQ(SystemLocaleName(), u"zh_CN.UTF-8"_s);
    qputenv("LC_ALL", all);
    qputenv("LC_MESSAGES", messages);
    qputenv("LANG", lang);
}
