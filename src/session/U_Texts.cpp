/*
 * Keeps the language the windows show their captions in, either as the main window's language
 * object or, without one, as a plain language type. WindowLanguageType reads the object's Type
 * first and the stored type only when no object is set. Caption and WindowFont both take that
 * type, so setting a language changes every later caption and font.
 */
#include "session/U_Texts.h"

#include "foundation/Language.h"

#include <QtGui/QFontDatabase>
#include <atomic>

namespace pintaro {

namespace {

    std::atomic<const TLanguage *> g_language { nullptr };

    std::atomic<int> &FallbackType()
    {
        // A function-local static, so the fallback holds English before anything sets a type.
        static std::atomic<int> type { LangEnglish };
        return type;
    }

} // namespace

void SetWindowLanguage(const TLanguage *language)
{
    g_language = language;
}

int WindowLanguageType()
{
    const TLanguage *language = g_language.load();
    return language ? language->Type : FallbackType().load();
}

void SetWindowLanguageType(int type)
{
    // The pointer is cleared first, since a set language object would otherwise hide the new type.
    g_language = nullptr;
    FallbackType() = type;
}

QString Caption(const TBiText &text)
{
    return text.For(WindowLanguageType());
}

QFont WindowFont()
{
    QFont font;
    // A throwaway language object, built only to get the font choice for the current type.
    TLanguage fixed { QStringList(), QString(), QString() };
    fixed.Type = WindowLanguageType();
    const FontChoice choice = fixed.ApplyFont();
    const QStringList families = QFontDatabase::families();
    if (!choice.Family.isEmpty() && families.contains(choice.Family))
        font.setFamily(choice.Family);
    else if (families.contains(QStringLiteral("WenQuanYi Micro Hei")))
        font.setFamily(QStringLiteral("WenQuanYi Micro Hei")); // has Latin and Chinese glyphs
    // 9 points when the choice gives no positive size.
    font.setPointSize(choice.PointSize > 0 ? choice.PointSize : 9);
    return font;
}

} // namespace pintaro
