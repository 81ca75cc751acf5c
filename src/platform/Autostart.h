#pragma once

// Starting the program when the user logs on: an autostart entry
// "pintaro.desktop" in the autostart folder of the desktop
// ($XDG_CONFIG_HOME/autostart, or <PINTARO_HOME>/config/autostart under the
// test override of Folders.h). The entry's name is "Pintaro书签".

#include <QtCore/QString>

namespace pintaro {

QString AutostartEntryPath();
// Writes (or rewrites) the entry that starts the program file. False when
// it could not be written.
bool CreateAutostartEntry(const QString &programPath);
// True when there is no entry any more.
bool RemoveAutostartEntry();
bool AutostartEntryExists();

} // namespace pintaro
