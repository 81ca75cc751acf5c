/*
 * Runs at program start to hand over to a staged update copy and back again. GatherHandoffFacts
 * reads the versions embedded in this program and in the Pintaro_update file beside it, together
 * with the ini log. DecideHandoff turns those facts into a plan, and RunHandoff carries it out.
 * The old program writes its pid and path to the log and starts the copy. The copy ends the old
 * program, copies itself over the old file, records its own pid as updateok and starts the old
 * name again. That restart, no longer older than the copy, ends the copy and deletes both it and
 * the log.
 */
#include "app/UpdateHandoff.h"

#include <QtCore/QByteArrayMatcher>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSaveFile>
#include <QtCore/QSettings>
#include <QtCore/QThread>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace pintaro {

// FileVersionText searches program files for this text followed directly by a dotted version such
// as 1.2.3.4.
const char kFileVersionMarker[] = "PINTARO-FILE-VERSION:v";

namespace {

    const QString kUpdateStem = QStringLiteral("Pintaro_update");
    const QString kUpdateEnding = QStringLiteral("_update");

    QString FolderOf(const QString &programPath)
    {
        return QFileInfo(programPath).absolutePath();
    }

    // The dotted version that follows a marker at `at`, or empty.
    QByteArray DottedVersionAt(const char *data, qsizetype size, qsizetype at)
    {
        // Takes digits and dots only, at most 64 of them, from the byte after the marker; any
        // other byte ends the version.
        qsizetype end = at;
        while (end < size && end - at < 64
            && (std::isdigit(static_cast<unsigned char>(data[end])) || data[end] == '.'))
            ++end;
        return QByteArray(data + at, end - at);
    }

} // namespace

std::optional<std::array<quint32, 4>> VersionParts(const QString &text)
{
    QStringView rest(text);
    if (rest.startsWith(u'v') || rest.startsWith(u'V'))
        rest = rest.mid(1);
    const QList<QStringView> parts = rest.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    std::array<quint32, 4> numbers {};
    for (qsizetype i = 0; i < 4; ++i) {
        // Digits only: no sign, no blank, nothing a number reader would forgive.
        if (parts[i].isEmpty() || parts[i].size() > 9
            || !std::all_of(
                parts[i].begin(), parts[i].end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        numbers[size_t(i)] = parts[i].toUInt();
    }
    return numbers;
}

bool IsNewerVersion(const QString &a, const QString &b)
{
    const auto first = VersionParts(a);
    const auto second = VersionParts(b);
    // std::array compares part by part from the first, so {1,1,10,0} is newer than {1,1,2,6}. An
    // unreadable version on either side is never newer.
    return first && second && *first > *second;
}

qint64 VersionNumberFromText(const QString &dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return 0;
    QString joined;
    for (const QString &part : parts) {
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        if (!ok || value < 0 || part.isEmpty())
            return 0;
        joined += QString::number(value); // drops leading zeros
    }
    bool ok = false;
    const qint64 number = joined.toLongLong(&ok);
    return ok ? number : 0;
}

qint64 FileVersionNumber(const QString &path)
{
    return VersionNumberFromText(FileVersionText(path));
}

QString FileVersionText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    if (size <= 0)
        return {};
    // The file is mapped when possible and read whole otherwise; both give the same bytes to scan.
    const uchar *mapped = file.map(0, size);
    QByteArray readBack;
    const char *data = reinterpret_cast<const char *>(mapped);
    if (!mapped) {
        readBack = file.readAll();
        data = readBack.constData();
    }
    // The scanner itself holds the marker text too (followed by no version),
    // so every occurrence is tried until one carries a version.
    const QByteArray marker(kFileVersionMarker);
    const QByteArrayMatcher matcher(marker);
    qsizetype from = 0;
    QString version;
    while (version.isEmpty()) {
        const qsizetype at = matcher.indexIn(data, size, from);
        if (at < 0)
            break;
        const QString dotted = QString::fromLatin1(DottedVersionAt(data, size, at + marker.size()));
        if (VersionNumberFromText(dotted) != 0 && VersionParts(dotted))
            version = dotted;
        // The next search starts one byte past the match, so every later occurrence is tried until
        // one passes both version readers.
        from = at + 1;
    }
    if (mapped)
        file.unmap(const_cast<uchar *>(mapped));
    return version;
}

QString UpdateCopyPath(const QString &programPath)
{
    // Example: /dir/app.bin gives /dir/Pintaro_update.bin, and /dir/app gives /dir/Pintaro_update;
    // only the last suffix is kept.
    const QString suffix = QFileInfo(programPath).suffix();
    QString name = kUpdateStem;
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return FolderOf(programPath) + QLatin1Char('/') + name;
}

QString UpdateLogPath(const QString &programPath)
{
    return FolderOf(programPath) + QStringLiteral("/updatelog.txt");
}

bool IsUpdateCopy(const QString &programPath)
{
    // completeBaseName drops only the last suffix, so Pintaro_update.bin counts as an update copy
    // but Pintaro_update.bin.old does not.
    return QFileInfo(programPath).completeBaseName().endsWith(kUpdateEnding);
}

UpdateLog ReadUpdateLog(const QString &iniPath)
{
    // A missing log gives zeros and an empty name. Values are stored as text, and any that fail to
    // convert read as 0.
    UpdateLog log;
    if (!QFileInfo::exists(iniPath))
        return log;
    QSettings ini(iniPath, QSettings::IniFormat);
    log.Update = ini.value(QStringLiteral("update/update")).toString().toLongLong();
    log.UpdateName = ini.value(QStringLiteral("updatename/updatename")).toString();
    log.UpdateOk = ini.value(QStringLiteral("updateok/updateok")).toString().toLongLong();
    return log;
}

bool WriteUpdateLogStep1(const QString &iniPath, qint64 ownPid, const QString &ownPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    // sync writes at once so the copy started next can read the entries; the status reports
    // whether that write succeeded.
    ini.setValue(QStringLiteral("update/update"), QString::number(ownPid));
    ini.setValue(QStringLiteral("updatename/updatename"), ownPath);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool WriteUpdateLogStep2(const QString &iniPath, qint64 ownPid)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.setValue(QStringLiteral("updateok/updateok"), QString::number(ownPid));
    ini.sync();
    return ini.status() == QSettings::NoError;
}

HandoffPlan DecideHandoff(const HandoffFacts &facts)
{
    HandoffPlan plan;
    bool updateExists = facts.UpdateExists;

    // Clean-up after a finished hand-off: the update copy is not newer than us.
    if (facts.OwnVersion != 0 && facts.UpdateVersion != 0 && facts.UpdateVersion <= facts.OwnVersion
        && facts.Log.UpdateOk != 0) {
        // Clean-up ends the step-2 pid. Clearing updateExists keeps this same run from starting
        // the copy again.
        plan.CleanUp = true;
        plan.EndAfterUpdate = facts.Log.UpdateOk;
        updateExists = false;
    }

    // Starting a copy is trusted only to a newer version part by part: the
    // joined digits would take 1.0.12.0 (10120) for newer than 1.1.2.6 (1126).
    const bool isUpdateCopy = IsUpdateCopy(facts.OwnPath);
    if (updateExists && !isUpdateCopy
        && IsNewerVersion(facts.UpdateVersionText, facts.OwnVersionText)) {
        plan.Step = HandoffStep::StartUpdate;
        return plan;
    }
    // An update copy without both step-1 entries starts normally instead of replacing anything.
    if (isUpdateCopy && facts.Log.Update != 0 && !facts.Log.UpdateName.isEmpty()) {
        plan.Step = HandoffStep::ReplaceOld;
        plan.EndOld = facts.Log.Update;
        plan.OldProgram = facts.Log.UpdateName;
    }
    return plan;
}

HandoffFacts GatherHandoffFacts(const QString &programPath)
{
    HandoffFacts facts;
    facts.OwnPath = programPath;
    facts.OwnVersionText = FileVersionText(programPath);
    facts.OwnVersion = VersionNumberFromText(facts.OwnVersionText);
    const QString updatePath = UpdateCopyPath(programPath);
    facts.UpdateExists = IsTrustedUpdateFile(updatePath);
    const QString updateVersion = facts.UpdateExists ? FileVersionText(updatePath) : QString();
    // Without a usable update copy, or without a version in it, the copy's version falls back to
    // this program's; the two compare equal and StartUpdate cannot be chosen.
    facts.UpdateVersionText = updateVersion.isEmpty() ? facts.OwnVersionText : updateVersion;
    facts.UpdateVersion = VersionNumberFromText(facts.UpdateVersionText);
    facts.Log = ReadUpdateLog(UpdateLogPath(programPath));
    return facts;
}

bool IsTrustedUpdateFile(const QString &path)
{
    struct stat info = {};
    // lstat does not follow links, so a symbolic link is refused. The file must be regular, owned
    // by the effective user and not writable by others.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & S_IWOTH) == 0;
}

bool RunsProgram(qint64 pid, const QStringList &programPaths)
{
    if (pid <= 0)
        return false;
    // The /proc exe link names the file a process runs. It reads empty for an ended or
    // uninspectable process, and that counts as not running the program.
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (exe.isEmpty())
        return false;
    for (const QString &path : programPaths) {
        const QString program = QFileInfo(path).canonicalFilePath();
        if (!program.isEmpty() && program == exe)
            return true;
    }
    return false;
}

namespace {

    bool IsGoneOrZombie(pid_t pid)
    {
        // Signal 0 only probes. ESRCH (no such process) and EPERM (another user's process) both
        // count as gone; other errors count as present.
        if (::kill(pid, 0) != 0)
            return errno == ESRCH || errno == EPERM;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        // "pid (name) S ...": the state follows the last ')'.
        const QByteArray line = stat.readAll();
        // The last ')' is used because the name may contain parentheses: in "42 (a) b) Z 1", Z
        // lies two characters after it.
        const qsizetype close = line.lastIndexOf(')');
        return close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'Z';
    }

    bool WaitUntilGone(pid_t pid, std::chrono::milliseconds limit)
    {
        QDeadlineTimer deadline(limit);
        while (!IsGoneOrZombie(pid)) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(1);
        }
        return true;
    }

} // namespace

bool EndProcess(qint64 pid, std::chrono::milliseconds grace)
{
    // An id from the log file must never reach a process group, init or us.
    if (pid <= 1 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid())
        return true;
    const auto target = static_cast<pid_t>(pid);
    // A true result means nothing is left to end. SIGTERM gets one grace period; only a process
    // still alive after it gets SIGKILL and a second period.
    if (IsGoneOrZombie(target))
        return true;
    ::kill(target, SIGTERM);
    if (WaitUntilGone(target, grace))
        return true;
    ::kill(target, SIGKILL);
    return WaitUntilGone(target, grace);
}

bool DeleteFileRetrying(const QString &path, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    for (;;) {
        // QFileInfo::exists follows links, so a dangling link reads as absent; the isSymLink test
        // makes sure such a link is still removed.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return true;
        if (QFile::remove(path))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
}

namespace {

    bool CopyOnce(const QString &source, const QString &target)
    {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QSaveFile out(target); // writes beside the target, renames over it on commit
        if (!out.open(QIODevice::WriteOnly))
            return false;
        // The copy goes in 64 KiB blocks. Any error returns before commit, and the uncommitted
        // QSaveFile is discarded, leaving the target untouched.
        char buffer[1 << 16];
        for (;;) {
            const qint64 got = in.read(buffer, sizeof buffer);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            if (out.write(buffer, got) != got)
                return false;
        }
        // This carries the execute bits over to the replacing file.
        out.setPermissions(in.permissions());
        // commit() renames even when its own flush fails (a full disk): a
        // truncated program must never take the old one's place.
        if (!out.flush()) {
            out.cancelWriting();
            return false;
        }
        return out.commit();
    }

} // namespace

bool CopyOverRetrying(const QString &source, const QString &target, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    while (!CopyOnce(source, target)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

namespace {

    // Ends a process recorded in the log, but only one that runs a program
    // file of the hand-off: the id may belong to anything by now.
    void EndRecordedCopy(qint64 pid, const QStringList &programPaths)
    {
        if (RunsProgram(pid, programPaths))
            EndProcess(pid);
    }

    bool StartNext(const QString &program, qint64 *startedPid)
    {
        qint64 pid = 0;
        // The program starts detached, in its own folder, with no arguments.
        const bool started
            = QProcess::startDetached(program, {}, QFileInfo(program).absolutePath(), &pid);
        if (startedPid)
            *startedPid = started ? pid : 0;
        return started;
    }

} // namespace

HandoffStep RunHandoff(const QString &programPath, qint64 ownPid, qint64 *startedPid)
{
    if (startedPid)
        *startedPid = 0;
    const HandoffPlan plan = DecideHandoff(GatherHandoffFacts(programPath));
    const QString iniPath = UpdateLogPath(programPath);
    const QString updatePath = UpdateCopyPath(programPath);

    if (plan.CleanUp) {
        EndRecordedCopy(plan.EndAfterUpdate, { updatePath });
        DeleteFileRetrying(iniPath);
        DeleteFileRetrying(updatePath);
    }

    switch (plan.Step) {
    case HandoffStep::NormalStart:
        return HandoffStep::NormalStart;
    case HandoffStep::StartUpdate:
        // The log is written before the copy starts, because the copy reads it at once. If either
        // step fails, this program simply starts normally.
        if (WriteUpdateLogStep1(iniPath, ownPid, programPath) && StartNext(updatePath, startedPid))
            return HandoffStep::StartUpdate;
        return HandoffStep::NormalStart;
    case HandoffStep::ReplaceOld:
        // The old file name comes from the log: only a program file beside us
        // is replaced, never a path elsewhere.
        if (QFileInfo(plan.OldProgram).absolutePath() != QFileInfo(programPath).absolutePath())
            return HandoffStep::NormalStart;
        EndRecordedCopy(plan.EndOld, { plan.OldProgram });
        // The old process is ended first because its file may be busy while it runs. A copy that
        // still fails within the limit leaves the old file in place.
        if (!CopyOverRetrying(programPath, plan.OldProgram))
            return HandoffStep::NormalStart;
        if (WriteUpdateLogStep2(iniPath, ownPid) && StartNext(plan.OldProgram, startedPid))
            return HandoffStep::ReplaceOld;
        return HandoffStep::NormalStart;
    }
    return HandoffStep::NormalStart;
}

QList<qint64> OtherRunningCopies(const QString &programPath)
{
    QList<qint64> found;
    // An unresolvable program path finds nothing; otherwise each numeric /proc entry except this
    // process is compared by its exe link.
    const QString program = QFileInfo(programPath).canonicalFilePath();
    if (program.isEmpty())
        return found;
    const QStringList entries
        = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == ::getpid())
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
        if (exe == program)
            found << pid;
    }
    return found;
}

void WaitForNextCopy(qint64 startedPid, std::chrono::milliseconds limit)
{
    // The next program ends us with a signal; a copy that dies at once (a
    // broken update) must not leave us waiting, nor every later start.
    QDeadlineTimer deadline(limit);
    // Polls every 50 ms. It returns once the started process has ended or become a zombie, or at
    // once for an id that cannot be a process, and otherwise when the limit passes.
    while (!deadline.hasExpired()) {
        if (startedPid <= 1 || startedPid > std::numeric_limits<pid_t>::max()
            || IsGoneOrZombie(static_cast<pid_t>(startedPid)))
            return;
        QThread::msleep(50);
    }
}

} // namespace pintaro
