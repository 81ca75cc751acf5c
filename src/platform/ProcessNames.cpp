/*
 * Lists the processes of the current user from a /proc-style folder and counts the running copies
 * of a program. Both functions walk the numeric subfolders. RunningProcessNames keeps only folders
 * owned by the user's id and reports each process's short name, plus the file name of its first
 * argument. CountRunningCopies compares each process's exe link with the program's canonical path.
 */
#include "platform/ProcessNames.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <unistd.h>

namespace pintaro {

namespace {

    QByteArray ReadSmallFile(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Reads at most 4096 bytes, since comm and the head of cmdline are all that is needed. An
        // unreadable file gives an empty array.
        return file.read(4096);
    }

} // namespace

QStringList RunningProcessNames(const QString &procFolder)
{
    QStringList names;
    const uint user = ::getuid();
    const QStringList entries = QDir(procFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        // Only all-digit names, which are process ids, pass this parse; names such as "self" are
        // skipped.
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString folder = procFolder + QLatin1Char('/') + entry;
        // The folder of a process belongs to the user the process runs as.
        if (QFileInfo(folder).ownerId() != user)
            continue;
        const QString comm
            = QString::fromUtf8(ReadSmallFile(folder + QStringLiteral("/comm"))).trimmed();
        if (!comm.isEmpty())
            names.append(comm);
        const QByteArray commandLine = ReadSmallFile(folder + QStringLiteral("/cmdline"));
        // cmdline holds NUL-separated arguments, so the text before the first NUL is the program
        // as started. With no NUL, indexOf gives -1 and left(-1) takes the whole array.
        QString first = QString::fromUtf8(commandLine.left(commandLine.indexOf('\0')));
        // Backslashes become slashes, so a path such as "C:\\Games\\x.exe" yields "x.exe" below.
        first.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString program = first.mid(first.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
        // The argument's name is skipped when it repeats the short name, so a plain "bash" is
        // listed once.
        if (!program.isEmpty() && program != comm)
            names.append(program);
    }
    return names;
}

int CountRunningCopies(const QString &programPath)
{
    const QString program = QFileInfo(programPath).canonicalFilePath();
    // A program path that cannot be resolved counts as the one running copy.
    if (program.isEmpty())
        return 1;
    int count = 0;
    const QStringList entries
        = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        // Unreadable for other users' processes: those are not ours to count.
        const QString exe
            = QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).symLinkTarget();
        if (exe == program)
            ++count;
    }
    // The result is at least 1, so the caller's own process counts even when its link could not be
    // read.
    return qMax(count, 1);
}

} // namespace pintaro
