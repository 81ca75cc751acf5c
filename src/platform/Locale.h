#pragma once

// The system's language and country, read from the locale environment
// (LC_ALL, else LC_MESSAGES, else LANG), as the numeric language ids and
// telephone country codes the rest of the program compares against:
// zh_CN is 2052 and "86", en_US 1033 and "1". An unknown locale, "C" and
// "POSIX" count as en_US.

#include <QtCore/QString>

namespace pintaro {

struct LocaleInfo
{
    int LanguageId = 1033;
    QString CountryCode = QStringLiteral("1");
};

// "zh_CN.UTF-8@euro" -> the entry of zh_CN; a bare "zh" or a language with
// an unknown country gets the language's main entry.
LocaleInfo LocaleInfoFor(const QString &localeName);

QString SystemLocaleName(); // first non-empty of LC_ALL, LC_MESSAGES, LANG
int SystemLanguageId();
QString SystemCountryCode();

} // namespace pintaro
