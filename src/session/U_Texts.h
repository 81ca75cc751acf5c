#pragma once

// Bilingual captions of the windows: every caption is a pair of a Chinese
// and an English text; the language object decided at start picks one.

#include "foundation/BiText.h"

#include <QtCore/QString>
#include <QtGui/QFont>

namespace pintaro {

class TLanguage;

// The language object of the main window; the windows take their captions
// from it. Without one (tests of single windows) the type set below is used.
void SetWindowLanguage(const TLanguage *language);
// 0 Chinese, 5 English (the language types of the language object).
int WindowLanguageType();
void SetWindowLanguageType(int type);

// The text of the current language for one caption.
QString Caption(const TBiText &text);

// The font every window of the program uses for its captions.
QFont WindowFont();

} // namespace pintaro
