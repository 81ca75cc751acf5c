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

// For an address that carries a secret (a sign-in key, a scrambled
// password): the browser is handed a small page instead, which sends it on
// to the address, so the address never shows in the process list. The page
// is written readable by the user only (0600) into the user's runtime
// folder and removed again a short while later (the next call also sweeps
// pages left by a run that ended before). False when the page could not be
// written or nothing could be started (the page is then removed at once).
bool OpenUrlThroughPage(const QString &url, const QString &browserProgram = {});

// The folder of those pages: the user's runtime folder ($XDG_RUNTIME_DIR,
// which only the user may enter).
QString RedirectPageFolder();

// Tests: how long a page stays before it is removed (milliseconds; a
// negative value restores the default).
void SetRedirectPageLifetimeForTests(int ms);

// Tests: replace the detached start (program, arguments -> started?);
// an empty function restores the real one.
void SetProgramStarterForTests(std::function<bool(const QString &, const QStringList &)> starter);

} // namespace pintaro
