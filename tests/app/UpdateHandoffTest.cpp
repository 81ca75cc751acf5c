/*
 * Tests the hand-off that swaps a running program for a staged update copy beside it. Version
 * numbers are read from a marker inside each file, DecideHandoff picks a step from facts about the
 * files and the update log, and RunHandoff carries the step out on real files. In step one the old
 * program records its id and path in the log and starts the copy. In step two the copy ends the
 * old process, puts its own content in place of the old file, records its id as updateok and
 * starts the replaced file. In step three that program ends the copy and removes it with the log;
 * other tests check that foreign folders, foreign processes and untrusted copies are left alone.
 */
#include "app/UpdateHandoff.h"

#include "TestApp.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pintaro;

namespace {

// A fake program file: a shell script that carries the version marker in a
// comment and, when started, leaves a note that it ran.
void WriteFakeProgram(const QString &path, const QString &version, const QString &note)
{
    // Writes a shell script that leaves "ran" in the note file when started. The marker comment is
    // written only for a non-empty version, so an empty one gives a file with no version info.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray text = "#!/bin/sh\n";
    if (!version.isEmpty())
        text += "# " + QByteArray(kFileVersionMarker) + version.toLatin1() + "\n";
    text += "echo ran > '" + note.toUtf8() + "'\n";
    file.write(text);
    file.close();
    // Owner read, write and run only: no group or other write bit, which IsTrustedUpdateFile
    // needs, as the untrusted-file test shows.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

using testsupport::WaitForFile;

// A process that waits to be ended, as the earlier program of a hand-off does.
struct Sleeper
{
    // Started from the search path as plain sleep, so its executable is neither test file; the
    // id-check tests rely on that.
    QProcess process;
    Sleeper()
    {
        process.start(QStringLiteral("sleep"), { QStringLiteral("30") });
        process.waitForStarted();
    }
    qint64 Pid() const { return process.processId(); }
    bool Ended()
    {
        // True when the process has already stopped or stops within 3 seconds.
        return process.state() == QProcess::NotRunning || process.waitForFinished(3000);
    }
};

// A running copy of a program file: a copy of sleep(1) that carries the
// version marker at its end, started from the given path, so that its
// /proc/<pid>/exe names that file as a real program's would.
struct RunningCopy
{
    // Copies the sleep binary's bytes and appends the marker line. The bytes after the binary
    // leave it runnable, while FileVersionNumber finds the version.
    QProcess process;
    RunningCopy(const QString &path, const QString &version)
    {
        QFile sleep(QStandardPaths::findExecutable(QStringLiteral("sleep")));
        QFile out(path);
        // If either file cannot be opened, nothing is started, and Pid gives the 0 that QProcess
        // reports for no process.
        if (!sleep.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return;
        out.write(
            sleep.readAll() + "\n# " + QByteArray(kFileVersionMarker) + version.toLatin1() + "\n");
        out.close();
        out.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        process.start(path, { QStringLiteral("30") });
        process.waitForStarted();
    }
    qint64 Pid() const { return process.processId(); }
    bool Ended()
    {
        return process.state() == QProcess::NotRunning || process.waitForFinished(3000);
    }
};

} // namespace

TEST(VersionNumber, JoinsTheFourPartsAsOneNumber)
{
    struct Case
    {
        const char *text;
        qint64 number;
    } cases[] = {
        { "1.1.2.6", 1126 },
        { "1.1.10.0", 11100 },
        { "1.2.0.0", 1200 },
        { "01.1.02.6", 1126 },
        { "1.1.2", 0 },
        { "1.1.2.6.1", 0 },
        { "1.x.2.6", 0 },
        { "", 0 },
        { "1..2.6", 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(VersionNumberFromText(QString::fromLatin1(c.text)), c.number) << c.text;
    // Joined numbers compare as numbers: 1.1.10.0 counts as newer than 1.2.0.0.
    EXPECT_GT(VersionNumberFromText(QStringLiteral("1.1.10.0")),
        VersionNumberFromText(QStringLiteral("1.2.0.0")));
}

TEST(VersionNumber, IsReadFromTheMarkerInsideTheFile)
{
    QTemporaryDir dir;
    const QString withMarker = dir.filePath(QStringLiteral("a"));
    QFile file(withMarker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A bare marker without a version (as the scanner's own text) comes first.
    file.write(QByteArray("\x7f"
                          "ELF junk ")
        + kFileVersionMarker + QByteArray("\0more", 5) + kFileVersionMarker + "1.1.3.0"
        + QByteArray("\0tail", 5));
    file.close();
    EXPECT_EQ(FileVersionNumber(withMarker), 1130);

    const QString plain = dir.filePath(QStringLiteral("b"));
    WriteFakeProgram(plain, QString(), QStringLiteral("x"));
    // A script with no marker and a missing file both give 0.
    EXPECT_EQ(FileVersionNumber(plain), 0);
    EXPECT_EQ(FileVersionNumber(dir.filePath(QStringLiteral("missing"))), 0);
}

// The copy keeps the program's folder and suffix with the stem Pintaro_update, and the log is
// updatelog.txt beside it. IsUpdateCopy looks for a stem ending in "_update", and the check is
// case-sensitive.
TEST(HandoffNames, UpdateCopyKeepsTheStemBesideTheProgram)
{
    EXPECT_EQ(
        UpdateCopyPath(QStringLiteral("/opt/p/pintaro")), QStringLiteral("/opt/p/Pintaro_update"));
    EXPECT_EQ(UpdateCopyPath(QStringLiteral("/opt/p/pintaro.bin")),
        QStringLiteral("/opt/p/Pintaro_update.bin"));
    EXPECT_EQ(
        UpdateLogPath(QStringLiteral("/opt/p/pintaro")), QStringLiteral("/opt/p/updatelog.txt"));
    EXPECT_TRUE(IsUpdateCopy(QStringLiteral("/opt/p/Pintaro_update")));
    EXPECT_TRUE(IsUpdateCopy(QStringLiteral("/opt/p/renamed_update")));
    EXPECT_FALSE(IsUpdateCopy(QStringLiteral("/opt/p/pintaro")));
    EXPECT_FALSE(IsUpdateCopy(QStringLiteral("/opt/p/Pintaro_UPDATE")));
}

// The log literals list the step-1 id, the old program's name and the updateok id. A newer copy
// leads to StartUpdate. Clean-up needs updateok and a copy that is not newer. Running as the copy
// with both id and name gives ReplaceOld. Newness here follows the part-by-part order of the
// version texts, not the joined numbers that are also in the facts.
TEST(HandoffDecision, FollowsTheFilesOnDisk)
{
    const QString own = QStringLiteral("/p/pintaro");
    const QString copy = QStringLiteral("/p/Pintaro_update");
    struct Case
    {
        const char *name;
        QString ownPath;
        const char *ownVersion, *updateVersion;
        bool updateExists;
        UpdateLog log;
        bool cleanUp;
        HandoffStep step;
    } cases[] = {
        { "nothing staged", own, "1.1.2.6", "1.1.2.6", false, {}, false, HandoffStep::NormalStart },
        { "same version, no updateok: left alone", own, "1.1.2.6", "1.1.2.6", true, {}, false,
            HandoffStep::NormalStart },
        { "same version with updateok: cleaned up", own, "1.1.2.6", "1.1.2.6", true,
            { 0, {}, 4242 }, true, HandoffStep::NormalStart },
        { "older copy with updateok: cleaned up", own, "1.1.2.7", "1.1.2.6", true, { 0, {}, 4242 },
            true, HandoffStep::NormalStart },
        { "newer copy: hand over", own, "1.1.2.6", "1.1.2.7", true, {}, false,
            HandoffStep::StartUpdate },
        { "1.1.10.0 is newer than 1.1.9.9", own, "1.1.9.9", "1.1.10.0", true, {}, false,
            HandoffStep::StartUpdate },
        // The joined digits would take these for upgrades: 11100 > 1200, 10120 > 1126.
        { "1.1.10.0 is older than 1.2.0.0", own, "1.2.0.0", "1.1.10.0", true, {}, false,
            HandoffStep::NormalStart },
        { "an older release staged", own, "1.1.2.6", "1.0.12.0", true, {}, false,
            HandoffStep::NormalStart },
        { "no version info in ours: nothing is started", own, "", "1.1.2.6", true, { 0, {}, 4242 },
            false, HandoffStep::NormalStart },
        { "update copy with a full log", copy, "1.1.2.7", "1.1.2.7", true, { 77, own, 0 }, false,
            HandoffStep::ReplaceOld },
        { "update copy without old name", copy, "1.1.2.7", "1.1.2.7", true, { 77, {}, 0 }, false,
            HandoffStep::NormalStart },
        { "update copy without old pid", copy, "1.1.2.7", "1.1.2.7", true, { 0, own, 0 }, false,
            HandoffStep::NormalStart },
    };
    // The facts are built by hand, with no files, so only the decision itself is tested.
    for (const Case &c : cases) {
        HandoffFacts facts;
        facts.OwnPath = c.ownPath;
        facts.OwnVersionText = QString::fromLatin1(c.ownVersion);
        facts.UpdateVersionText = QString::fromLatin1(c.updateVersion);
        facts.OwnVersion = VersionNumberFromText(facts.OwnVersionText);
        facts.UpdateVersion = VersionNumberFromText(facts.UpdateVersionText);
        facts.UpdateExists = c.updateExists;
        facts.Log = c.log;
        const HandoffPlan plan = DecideHandoff(facts);
        EXPECT_EQ(plan.CleanUp, c.cleanUp) << c.name;
        EXPECT_EQ(plan.Step, c.step) << c.name;
        // EndAfterUpdate is checked only when cleaning up, and EndOld and OldProgram only for
        // ReplaceOld, because those are the only plans that use them.
        if (plan.CleanUp) {
            EXPECT_EQ(plan.EndAfterUpdate, c.log.UpdateOk) << c.name;
        }
        if (plan.Step == HandoffStep::ReplaceOld) {
            EXPECT_EQ(plan.EndOld, c.log.Update) << c.name;
            EXPECT_EQ(plan.OldProgram, c.log.UpdateName) << c.name;
        }
    }
}

TEST(HandoffFacts, MissingOrUnmarkedCopyGetsTheOwnNumber)
{
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("pintaro"));
    WriteFakeProgram(own, QStringLiteral("1.1.2.6"), dir.filePath(QStringLiteral("n")));
    HandoffFacts facts = GatherHandoffFacts(own);
    EXPECT_EQ(facts.OwnVersion, 1126);
    EXPECT_EQ(facts.OwnVersionText, QStringLiteral("1.1.2.6"));
    EXPECT_FALSE(facts.UpdateExists);
    // A missing copy, and in the second half a copy without a marker, gets the own number and
    // text, so the decision never sees an upgrade there.
    EXPECT_EQ(facts.UpdateVersion, 1126);

    WriteFakeProgram(UpdateCopyPath(own), QString(), dir.filePath(QStringLiteral("n")));
    facts = GatherHandoffFacts(own);
    EXPECT_TRUE(facts.UpdateExists);
    EXPECT_EQ(facts.UpdateVersion, 1126);
    EXPECT_EQ(facts.UpdateVersionText, QStringLiteral("1.1.2.6"));
}

TEST(EndProcess, EndsARecordedProcessAndTreatsGoneOnesAsEnded)
{
    Sleeper sleeper;
    ASSERT_GT(sleeper.Pid(), 1);
    // The default grace is used on a live sleep, which ends on the first request.
    EXPECT_TRUE(EndProcess(sleeper.Pid()));
    EXPECT_TRUE(sleeper.Ended());

    // None of these waits out its grace, which is long enough to show.
    const std::chrono::milliseconds grace(30000);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(EndProcess(sleeper.Pid(), grace)); // already gone
    // Ids that must never be signalled: a process group, init, ourselves.
    EXPECT_TRUE(EndProcess(0, grace));
    EXPECT_TRUE(EndProcess(-1, grace));
    EXPECT_TRUE(EndProcess(1, grace));
    EXPECT_TRUE(EndProcess(::getpid(), grace));
    // Under 15 s against a 30 s grace shows that no call above waited for a process.
    EXPECT_LT(timer.elapsed(), 15000);
}

TEST(EndProcess, KillsAProcessThatIgnoresTheFriendlyRequest)
{
    QProcess stubborn;
    // The trap makes the shell ignore TERM, and exec keeps that for sleep. "ready" is printed only
    // after the trap is set, so EndProcess cannot arrive before it.
    stubborn.start(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("trap '' TERM; echo ready; exec sleep 30") });
    ASSERT_TRUE(stubborn.waitForReadyRead(3000));
    // After the 200 ms grace passes without the process ending, EndProcess has to end it by force.
    EXPECT_TRUE(EndProcess(stubborn.processId(), std::chrono::milliseconds(200)));
    EXPECT_TRUE(stubborn.waitForFinished(3000));
}

TEST(DeleteFileRetrying, MissingFileCountsAsDeleted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    // Deleting a missing file counts as done at once, even with a 50 ms retry window.
    EXPECT_TRUE(DeleteFileRetrying(path, std::chrono::milliseconds(50)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(DeleteFileRetrying(path));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// All paths lie in one temporary folder: the program, its update copy beside it, the log, and the
// note files the fake programs write when started.
class HandoffSteps : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString own() const { return dir.filePath(QStringLiteral("pintaro")); }
    QString copy() const { return UpdateCopyPath(own()); }
    QString ini() const { return UpdateLogPath(own()); }
    QString note(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(HandoffSteps, Step1RecordsTheOldProgramAndStartsTheUpdateCopy)
{
    WriteFakeProgram(own(), QStringLiteral("1.1.2.6"), note("old-ran"));
    WriteFakeProgram(copy(), QStringLiteral("1.1.2.7"), note("copy-ran"));

    // 31337 is the id that step one records as the old program's.
    EXPECT_EQ(RunHandoff(own(), 31337), HandoffStep::StartUpdate);
    EXPECT_TRUE(WaitForFile(note("copy-ran")));
    const UpdateLog log = ReadUpdateLog(ini());
    EXPECT_EQ(log.Update, 31337);
    EXPECT_EQ(log.UpdateName, own());
    // updateok stays 0 until step two has run.
    EXPECT_EQ(log.UpdateOk, 0);
    // The INI file keeps every key in a section of its own name.
    QSettings raw(ini(), QSettings::IniFormat);
    // The key is read back raw, so the test pins where the id is stored in the INI file and that
    // it is stored as text.
    EXPECT_EQ(raw.value(QStringLiteral("update/update")).toString(), QStringLiteral("31337"));
}

TEST_F(HandoffSteps, Step2EndsTheOldProgramCopiesOverItAndStartsIt)
{
    // The old program really runs from own(), so its id passes the check that it runs one of the
    // two files and may be ended.
    RunningCopy oldProgram(own(), QStringLiteral("1.1.2.6"));
    WriteFakeProgram(copy(), QStringLiteral("1.1.2.7"), note("new-ran"));
    ASSERT_TRUE(WriteUpdateLogStep1(ini(), oldProgram.Pid(), own()));

    // 4711 stands in for the copy's own id and is recorded as updateok.
    EXPECT_EQ(RunHandoff(copy(), 4711), HandoffStep::ReplaceOld);
    EXPECT_TRUE(oldProgram.Ended());
    EXPECT_EQ(FileVersionNumber(own()), 1127);
    EXPECT_TRUE(QFileInfo(own()).isExecutable());
    EXPECT_EQ(ReadUpdateLog(ini()).UpdateOk, 4711);
    EXPECT_TRUE(WaitForFile(note("new-ran"))); // the replaced file was started
    // The old file never wrote a note, so the only note comes from the replaced file.
    EXPECT_FALSE(QFileInfo::exists(note("old-ran")));
}

TEST_F(HandoffSteps, Step3EndsTheUpdateCopyAndRemovesTheLeftovers)
{
    WriteFakeProgram(own(), QStringLiteral("1.1.2.7"), note("x"));
    RunningCopy updateCopy(copy(), QStringLiteral("1.1.2.7"));
    // 99999 fills the step-one id; only the step-two id, the running copy's, is ended here.
    ASSERT_TRUE(WriteUpdateLogStep1(ini(), 99999, own()));
    ASSERT_TRUE(WriteUpdateLogStep2(ini(), updateCopy.Pid()));

    EXPECT_EQ(RunHandoff(own(), 1234), HandoffStep::NormalStart);
    EXPECT_TRUE(updateCopy.Ended());
    // Step three removes both the log and the copy after ending the copy.
    EXPECT_FALSE(QFileInfo::exists(ini()));
    EXPECT_FALSE(QFileInfo::exists(copy()));
}

TEST_F(HandoffSteps, UpdateCopyWithoutALogStartsNormally)
{
    WriteFakeProgram(copy(), QStringLiteral("1.1.2.7"), note("x"));
    EXPECT_EQ(RunHandoff(copy(), 1234), HandoffStep::NormalStart);
    // With no log the copy has no old program to replace, so it starts normally and stays on disk.
    EXPECT_TRUE(QFileInfo::exists(copy()));
}

TEST_F(HandoffSteps, OldProgramOutsideTheFolderIsNeverOverwritten)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    WriteFakeProgram(victim, QStringLiteral("1.0.0.0"), note("victim-ran"));
    WriteFakeProgram(copy(), QStringLiteral("1.1.2.7"), note("x"));
    // The log points at a file outside the copy's own folder.
    ASSERT_TRUE(WriteUpdateLogStep1(ini(), 99999, victim));

    EXPECT_EQ(RunHandoff(copy(), 1234), HandoffStep::NormalStart);
    // 1000 shows the victim's content is unchanged.
    EXPECT_EQ(FileVersionNumber(victim), 1000);
}

TEST_F(HandoffSteps, ARecordedIdOfAnotherProgramIsNeverEnded)
{
    // The id in the log now belongs to something else.
    WriteFakeProgram(own(), QStringLiteral("1.1.2.7"), note("x"));
    WriteFakeProgram(copy(), QStringLiteral("1.1.2.7"), note("x"));
    Sleeper stranger;
    ASSERT_TRUE(WriteUpdateLogStep1(ini(), 99999, own()));
    // The step-two id is a sleep running /bin/sleep, not either test file.
    ASSERT_TRUE(WriteUpdateLogStep2(ini(), stranger.Pid()));
    EXPECT_EQ(RunHandoff(own(), 1234), HandoffStep::NormalStart);
    EXPECT_FALSE(QFileInfo::exists(copy())); // the clean-up itself goes on
    EXPECT_EQ(stranger.process.state(), QProcess::Running);
    // RunsProgram is false for it, which is why the process is spared.
    EXPECT_FALSE(RunsProgram(stranger.Pid(), { own(), copy() }));

    WriteFakeProgram(copy(), QStringLiteral("1.1.2.8"), note("x"));
    Sleeper another;
    ASSERT_TRUE(WriteUpdateLogStep1(ini(), another.Pid(), own()));
    // The decision still says ReplaceOld, but the recorded process is not ended, because it runs
    // neither file.
    EXPECT_EQ(RunHandoff(copy(), 1234), HandoffStep::ReplaceOld);
    EXPECT_EQ(another.process.state(), QProcess::Running);
}

TEST_F(HandoffSteps, AnUntrustedUpdateFileIsNeverStarted)
{
    WriteFakeProgram(own(), QStringLiteral("1.1.2.6"), note("old-ran"));
    const QString real = note("real-update");
    WriteFakeProgram(real, QStringLiteral("1.1.2.7"), note("copy-ran"));
    // Replaces the copy with a symlink to the real file, or with a real copy that is then made
    // writable by others (0757) or given away to another uid and gid.
    const auto place = [&](const char *how) {
        QFile::remove(copy());
        if (QByteArray(how) == "link") {
            QFile::link(real, copy());
            return;
        }
        QFile::copy(real, copy());
        const QByteArray path = QFile::encodeName(copy());
        if (QByteArray(how) == "writable by others")
            ::chmod(path.constData(), 0757);
        if (QByteArray(how) == "another owner")
            ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
    };
    for (const char *how : { "link", "writable by others", "another owner" }) {
        // chown to another owner fails for anyone but root, so that case is skipped when not root.
        if (QByteArray(how) == "another owner" && ::geteuid() != 0)
            continue; // only root can give a file away
        place(how);
        EXPECT_FALSE(IsTrustedUpdateFile(copy())) << how;
        // Even with a newer version in the copy, an untrusted copy is not started: the old program
        // starts normally instead.
        EXPECT_EQ(RunHandoff(own(), 31337), HandoffStep::NormalStart) << how;
    }
    // Gives any copy that was wrongly started time to write its note before the check.
    QThread::msleep(200);
    EXPECT_FALSE(QFileInfo::exists(note("copy-ran")));

    // A plain copy keeps the 0700 permissions of the real file and has the test user as owner, so
    // it is trusted.
    place("own file");
    EXPECT_TRUE(IsTrustedUpdateFile(copy()));
}
