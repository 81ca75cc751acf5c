#pragma once

// Simplified to Traditional Chinese characters, for the captions shown on
// Hong Kong, Macau, Taiwan and Singapore systems; and back, so that a
// search finds a title whichever of the two forms it was typed in.

#include <QtCore/QString>

namespace pintaro {

// The text in Traditional characters. When the conversion data cannot be
// loaded, the text comes back unchanged. Safe to call from any thread.
QString SimplifiedToTraditional(const QString &text);
// The text in Simplified characters; unchanged when the data is missing.
QString TraditionalToSimplified(const QString &text);

// False when the conversion data could not be loaded.
bool ChineseConverterAvailable();

} // namespace pintaro
