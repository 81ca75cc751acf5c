#pragma once

// Starting with the desktop session: an autostart entry named "Pintaro书签"
// in the user's autostart folder that starts the program file.

#include <QtCore/QString>

namespace pintaro {

QString StartupFolder();                 // <config home>/autostart
QString StartupEntryPath();              // StartupFolder()/Pintaro书签.desktop
bool CreateStartupEntry(const QString &programPath);
bool RemoveStartupEntry();               // true when no entry is left

// The program path as one argument of a desktop entry's Exec line.
QString QuoteExecArgument(const QString &argument);

} // namespace pintaro
