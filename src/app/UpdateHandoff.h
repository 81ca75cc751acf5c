#pragma once

// Swapping the running program for a newer copy without an installer.
//
// An update is staged as a second program file, "Pintaro_update", beside
// the running one. Three starts hand over, talking through the INI file
// "updatelog.txt" in the program's folder:
//   1. the old program finds a newer update copy, records its process id and
//      file name and starts the update copy;
//   2. the update copy ends the old program, copies itself over the old
//      file, records its own process id and starts the new program;
//   3. the new program ends the update copy and deletes the INI file and the
//      update copy.
//
// The decisions are a pure function of what is on disk (DecideHandoff);
// the file and process operations are separate so each can be tested.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>
#include <array>
#include <chrono>
#include <optional>

namespace pintaro {

// The version marker embedded in the program file: the marker text directly
// followed by the dotted version, e.g. "PINTARO-FILE-VERSION:1.1.2.6".
extern const char kFileVersionMarker[];

// The four numbers of a version text ("1.1.3.0", or "v1.1.3.0" as the
// update check gives it); nothing for any other text.
std::optional<std::array<quint32, 4>> VersionParts(const QString &text);
// Whether version a is newer than b, comparing part by part (1.1.10.0 is
// newer than 1.1.9.9). False when either is not a version text. This, not
// the joined number below, decides whether a file is trusted as an upgrade.
bool IsNewerVersion(const QString &a, const QString &b);

// "1.1.2.6" -> 1126: the four parts, each in decimal without leading zeros,
// joined and read as one number. 0 when the text is not four numbers or the
// result does not fit. Kept for the clean-up decision of the hand-off only.
qint64 VersionNumberFromText(const QString &dotted);

// The version number of a program file, read from its embedded marker. 0 when
// the file is missing, unreadable or carries no marker.
qint64 FileVersionNumber(const QString &path);
// The dotted version of the marker; empty when there is none.
QString FileVersionText(const QString &path);

// File names of the hand-off, in the folder of the running program.
QString UpdateCopyPath(const QString &programPath); // <dir>/Pintaro_update[.<suffix>]
QString UpdateLogPath(const QString &programPath); // <dir>/updatelog.txt
bool IsUpdateCopy(const QString &programPath); // file name (without suffix) ends with "_update"

// What "updatelog.txt" holds; 0 / empty for missing values.
struct UpdateLog
{
    qint64 Update = 0; // old program, waiting to be ended (step 1)
    QString UpdateName; // the old program's file (step 1)
    qint64 UpdateOk = 0; // update copy, waiting to be ended (step 2)
};
UpdateLog ReadUpdateLog(const QString &iniPath);
bool WriteUpdateLogStep1(const QString &iniPath, qint64 ownPid, const QString &ownPath);
bool WriteUpdateLogStep2(const QString &iniPath, qint64 ownPid);

struct HandoffFacts
{
    QString OwnPath;
    qint64 OwnVersion = 0;
    QString OwnVersionText; // dotted; empty without a marker
    bool UpdateExists = false;
    qint64 UpdateVersion = 0; // the own number when the copy is missing or has no marker
    QString UpdateVersionText; // likewise
    UpdateLog Log;
};

enum class HandoffStep {
    NormalStart, // go on with the windows
    StartUpdate, // step 1: record ourselves, start the update copy, wait to be ended
    ReplaceOld, // step 2: end the old program, copy over it, start it, wait to be ended
};

struct HandoffPlan
{
    bool CleanUp = false; // step 3: end Log.UpdateOk, delete the INI file and the update copy
    qint64 EndAfterUpdate = 0; // the update copy to end during the clean-up
    HandoffStep Step = HandoffStep::NormalStart;
    qint64 EndOld = 0; // step 2: the old program to end
    QString OldProgram; // step 2: the file to copy over and start
};

HandoffPlan DecideHandoff(const HandoffFacts &facts);

// Gathers the facts for the program file at programPath. An update copy
// that is not a trusted file (IsTrustedUpdateFile) counts as missing.
HandoffFacts GatherHandoffFacts(const QString &programPath);

// Whether a staged update file may be started: a regular file (not a
// symbolic link) owned by this user that nobody else may write.
bool IsTrustedUpdateFile(const QString &path);

// Whether the process runs one of the given program files (its
// /proc/<pid>/exe). A process id read from a file may have been reused by
// any other program since.
bool RunsProgram(qint64 pid, const QStringList &programPaths);

// Ends a process: SIGTERM, then SIGKILL when it is still there after a
// grace period. A process that does not exist (or is a zombie), that we may
// not signal, or an id that cannot name one other process (<= 1, our own)
// counts as ended. Returns once the process is gone or the time is up.
bool EndProcess(qint64 pid, std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

// Deletes a file, retrying while it still exists; a file that is already
// gone counts as deleted. Gives up after the time limit.
bool DeleteFileRetrying(
    const QString &path, std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

// Replaces target by a copy of source (through a temporary file and a rename,
// so a running program file is never half-written), keeping the source's
// permissions; retried until it succeeds or the time limit passes.
bool CopyOverRetrying(const QString &source, const QString &target,
    std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

// Carries out the plan for the running program. Returns the step that the
// caller has to finish: for StartUpdate and ReplaceOld the next program has
// been started (its process id in startedPid) and the caller waits to be
// ended (WaitForNextCopy); when a start failed the result falls back to
// NormalStart, so the program never waits for a copy that is not running.
// A process id from the log is ended only when it runs a program file of
// the hand-off (RunsProgram).
HandoffStep RunHandoff(const QString &programPath, qint64 ownPid, qint64 *startedPid = nullptr);

// Processes running the given program file, other than this process.
QList<qint64> OtherRunningCopies(const QString &programPath);

// Waits to be ended by the next program of the hand-off, which was started
// as process startedPid. Returns when that program is gone without ending
// us (it failed to start properly) or the time limit has passed: the caller
// then goes on with a normal start instead of waiting for ever.
void WaitForNextCopy(
    qint64 startedPid, std::chrono::milliseconds limit = std::chrono::milliseconds(30000));

} // namespace pintaro
