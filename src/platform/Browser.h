#pragma once

// Opening a web address in a browser: the given browser program with the
// address as its only argument, else (no program, or it would not start)
// the desktop's default browser through xdg-open. Programs are started
// directly with an argument list, never through a shell.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

namespace pintaro {

// False when nothing could be started, or when the address begins with "-"
// (a browser would take it for an option).
bool OpenUrlInBrowser(const QString &url, const QString &browserProgram = {});

// Tests: replace the detached start (program, arguments -> started?);
// an empty function restores the real one.
void SetProgramStarterForTests(std::function<bool(const QString &, const QStringList &)> starter);

} // namespace pintaro
