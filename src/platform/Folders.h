#pragma once

// The folders the program keeps its files in.
//
//   ConfigFolder()     $XDG_CONFIG_HOME/Pintaro      settings store, secret file
//   DataHomeFolder()   $XDG_DATA_HOME                 "AppData": the cache goes
//                                                     under DataHomeFolder()/Pintaro
//   DesktopFolder()    the XDG desktop folder         "DESKTOP"
//   FavoritesFolder()  DataHomeFolder()/Pintaro/Favorites
//                      "Favorites": the shortcut folder written and read as the
//                      browser favorites of this desktop
//
// One override moves all of them, for tests and portable runs: the
// environment variable PINTARO_HOME, or SetPintaroHome() (which wins over
// the variable; an empty text returns to the variable or the XDG folders).
// With a home H the folders are H/config, H/data, H/Desktop and
// H/data/Pintaro/Favorites.

#include <QtCore/QString>

namespace pintaro {

void SetPintaroHome(const QString &folder);
QString PintaroHome(); // empty when no override is in force

QString ConfigFolder();
QString DataHomeFolder();
QString DesktopFolder();
QString FavoritesFolder(); // created when missing

} // namespace pintaro
