#pragma once

#include <QString>

namespace devserver {

// The language of a web page, chosen from the browser's Accept-Language.
enum class WebLanguage { Chinese, English };

WebLanguage languageFromHeader(const QByteArray &acceptLanguage);

// The page text of that key in the language; the key itself when unknown.
QString webText(WebLanguage language, const char *key);

} // namespace devserver
