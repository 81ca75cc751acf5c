/*
 * Checks TLanguage, which settles a language type from a numeric locale, a country code and
 * whether the second program argument is "Debug", and then hands out text and fonts for that type.
 * The locale and country are given directly or, with the one-argument constructor, read from
 * LC_ALL and the stored country setting. Choose lays a user's choice over the system's type, and
 * an empty choice takes it back.
 */
#include "foundation/Language.h"

#include "foundation/RegEdit.h"
#include "foundation/Settings.h"
#include "platform/Folders.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Argument lists as the program receives them; only kDebug's second entry, "Debug", marks a debug
// run.
const QStringList kPlain { u"pintaro"_s };
const QStringList kDebug { u"pintaro"_s, u"Debug"_s };

} // namespace

TEST(Language, TypeFollowsLocaleCountryAndDebug)
{
    struct Case
    {
        QString locale, country;
        bool debug;
        int type;
    };
    // 2052 and 1028 become Chinese only with country 86; in a debug run 2052 falls back to English
    // while 1028 stays Taiwan, and the unknown 9999 gives English.
    const Case cases[] = {
        { u"2052"_s, u"86"_s, false, LangSimplified },
        { u"2052"_s, u"1"_s, false, LangEnglish },
        { u"2052"_s, QString(), false, LangEnglish },
        { u"2052"_s, u"86"_s, true, LangEnglish },
        { u"1028"_s, u"86"_s, false, LangTaiwan },
        { u"1028"_s, u"886"_s, false, LangEnglish },
        { u"1028"_s, u"86"_s, true, LangTaiwan },
        { u"3076"_s, u"86"_s, false, LangHongKong },
        { u"5124"_s, u"86"_s, false, LangMacau },
        { u"4100"_s, u"86"_s, false, LangSingapore },
        { u"1042"_s, u"86"_s, false, LangKorean },
        { u"1041"_s, u"86"_s, false, LangJapanese },
        { u"1033"_s, u"86"_s, false, LangEnglish },
        { u"9999"_s, u"86"_s, false, LangEnglish },
    };
    for (const Case &c : cases) {
        const TLanguage language(c.debug ? kDebug : kPlain, c.locale, c.country);
        EXPECT_EQ(language.Type, c.type)
            << c.locale.toStdString() << " " << c.country.toStdString() << " " << c.debug;
        // LangId keeps the locale exactly as given, even when the type falls back to English.
        EXPECT_EQ(language.LangId, c.locale);
    }
    // The first argument is the program name, so "Debug" there does not switch to the debug
    // behaviour.
    EXPECT_EQ(TLanguage(QStringList { u"Debug"_s }, u"2052"_s, u"86"_s).Type, LangSimplified)
        << "the program name is not the first argument";
}

// The user's choice overrides the system's decision and can be taken back;
// "Chinese" keeps a Traditional system's characters.
TEST(Language, TheUsersChoiceWinsOverTheSystem)
{
    struct Case
    {
        QString locale, country, choice;
        int type;
    };
    // "zh" gives Simplified on 1033 but keeps Taiwan on 1028; the unknown "fr" gives English; an
    // empty choice leaves the system's type.
    const Case cases[] = {
        { u"1033"_s, u"1"_s, u"zh"_s, LangSimplified },
        { u"2052"_s, u"86"_s, u"en"_s, LangEnglish },
        { u"1028"_s, u"86"_s, u"zh"_s, LangTaiwan },
        { u"2052"_s, u"86"_s, QString(), LangSimplified },
        { u"1033"_s, u"1"_s, u"fr"_s, LangEnglish },
    };
    for (const Case &c : cases) {
        TLanguage language(kPlain, c.locale, c.country);
        const int system = language.Type;
        language.Choose(c.choice);
        EXPECT_EQ(language.Type, c.type) << c.locale.toStdString() << " " << c.choice.toStdString();
        // An empty choice must restore the type decided from the system.
        language.Choose(QString());
        EXPECT_EQ(language.Type, system);
    }
}

TEST(Language, SystemDecisionReadsLocaleAndStoredCountry)
{
    QTemporaryDir home;
    // The stored country is written and read under this temporary home; it is reset at the end so
    // later tests see the default.
    SetPintaroHome(home.path());
    // LC_ALL is saved so the process locale can be put back after the test changes it.
    const QByteArray saved = qgetenv("LC_ALL");

    // zh_CN maps to locale 2052, and with no stored country this still gives Simplified.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    EXPECT_EQ(TLanguage(kPlain).Type, LangSimplified);
    EXPECT_EQ(TLanguage(kPlain).LangId, u"2052"_s);
    qputenv("LC_ALL", "zh_TW.UTF-8");
    EXPECT_EQ(TLanguage(kPlain).Type, LangEnglish) << "Taiwan's own country code is 886";
    // Storing country 86 is enough for the next TLanguage to turn the zh_TW locale into Taiwan.
    TRegEdit(QString(settings::InternationalKey)).WriteText(settings::Country, u"86"_s);
    EXPECT_EQ(TLanguage(kPlain).Type, LangTaiwan);

    qputenv("LC_ALL", saved);
    SetPintaroHome(QString());
}

TEST(Language, TextForEachType)
{
    // The table holds only Simplified and English text; the Traditional form expected for 3076,
    // 5124, 1028 and 4100 is not given to it.
    const TTextTable caption(u"收藏网页后台设置"_s, u"Settings"_s);
    const QString traditional = u"收藏網頁後臺設置"_s;
    struct Case
    {
        QString locale;
        QString expected;
    };
    const Case cases[] = {
        { u"2052"_s, u"收藏网页后台设置"_s },
        { u"3076"_s, traditional },
        { u"5124"_s, traditional },
        { u"1028"_s, traditional },
        { u"4100"_s, traditional },
        { u"1033"_s, u"Settings"_s },
        { u"1042"_s, QString() },
        { u"1041"_s, QString() },
    };
    for (const Case &c : cases) {
        const TLanguage language(kPlain, c.locale, u"86"_s);
        EXPECT_EQ(language.TextFor(caption), c.expected) << c.locale.toStdString();
    }
    // The two-argument form picks the English text directly when the type is English.
    EXPECT_EQ(TLanguage(kPlain, u"1033"_s, u"1"_s).TextFor(u"确定"_s, u"OK"_s), u"OK"_s);
}

TEST(Language, FontForEachType)
{
    // Family, point size and charset of the font the window would otherwise use.
    const FontChoice window { u"Window Face"_s, 11, 1 };
    struct Case
    {
        QString locale;
        FontChoice expected;
    };
    // Simplified and Taiwan get the same family and size with different charsets, English gets
    // Sans Serif, and Korean keeps the window's font unchanged.
    const Case cases[] = {
        { u"2052"_s, { u"WenQuanYi Micro Hei"_s, 9, 134 } },
        { u"1028"_s, { u"WenQuanYi Micro Hei"_s, 9, 136 } },
        { u"1033"_s, { u"Sans Serif"_s, 9, 1 } },
        { u"1042"_s, { u"Window Face"_s, 11, 1 } },
    };
    for (const Case &c : cases) {
        const FontChoice font = TLanguage(kPlain, c.locale, u"86"_s).ApplyFont(window);
        EXPECT_EQ(font.Family, c.expected.Family) << c.locale.toStdString();
        EXPECT_EQ(font.PointSize, c.expected.PointSize) << c.locale.toStdString();
        EXPECT_EQ(font.Charset, c.expected.Charset) << c.locale.toStdString();
    }
}
