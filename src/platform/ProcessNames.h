#pragma once

// The programs running on this computer, as the process list shows them.

#include <QtCore/QStringList>

namespace pintaro {

// For every process of this user in procFolder: its short name and the
// file name of its first argument (a program started under Wine shows
// "firefox.exe" there). Other users' programs are theirs: a Firefox another
// person runs on the same computer holds none of this user's files.
QStringList RunningProcessNames(const QString &procFolder = QStringLiteral("/proc"));

// How many processes of this user run the program file (the caller's own
// process included): the copies of the program that are up.
int CountRunningCopies(const QString &programPath);

} // namespace pintaro
