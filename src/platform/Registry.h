#pragma once

// A small file-backed stand-in for the system registry.
//
// Each root is one INI file in ConfigFolder() (see Folders.h, which also
// names the PINTARO_HOME override that tests use):
//   0 classes root   classes.ini      3 users           users.ini
//   1 current user   user.ini         4 current config  config.ini
//   2 local machine  machine.ini
// A key path such as "Software\\Pintaro" is a group of its file; leading,
// trailing and doubled backslashes do not matter. Values are texts; a flag
// is stored as "0" or "1". Every call opens the file, does its one thing
// and closes it again, so a write is seen at once by every later read, in
// this process or another one. Saves go through a temporary file and a
// rename, under a lock file; a save that cannot write every byte (a full
// disk) fails and leaves the file exactly as it was.
//
// A few values of the current user are answered by the platform unless the
// file holds them:
//   "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders":
//       "AppData" = DataHomeFolder(), "DESKTOP" = DesktopFolder(),
//       "Favorites" = FavoritesFolder()
//   "Control Panel\\International": "iCountry" = SystemCountryCode()
// Key and value names of these are matched without regard to letter case.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

namespace pintaro {

enum RegistryRootKind {
    RegClassesRoot = 0,
    RegCurrentUser = 1,
    RegLocalMachine = 2,
    RegUsers = 3,
    RegCurrentConfig = 4,
};

bool IsRegistryRoot(int kind);
QString RegistryFile(int root); // empty for an unknown root

bool RegKeyExists(int root, const QString &keyPath);
// Writes create the key when it is missing; false when nothing was saved.
bool RegWriteText(int root, const QString &keyPath, const QString &name, const QString &value);
bool RegWriteBool(int root, const QString &keyPath, const QString &name, bool value);
// std::nullopt when the key or the value is missing.
std::optional<QString> RegReadText(int root, const QString &keyPath, const QString &name);
// A flag is set when its text is a non-zero number.
std::optional<bool> RegReadBool(int root, const QString &keyPath, const QString &name);
// The names of the subkeys of a key, in the order the file keeps them.
QStringList RegSubkeyNames(int root, const QString &keyPath);
// False when the value was not there or could not be removed.
bool RegDeleteValue(int root, const QString &keyPath, const QString &name);

// Removes the staging copies and lock files that saves killed in the middle
// left in ConfigFolder(); the files themselves are never touched.
int SweepRegistryLeftovers();

} // namespace pintaro
