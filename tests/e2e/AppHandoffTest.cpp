// The whole update hand-off with the real program: an old copy finds a newer
// update copy beside it, and three starts later the newer program runs under
// the old name with nothing left over.

#include "app/UpdateHandoff.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>

using namespace pintaro;

namespace {

QString ProgramFile()
{
    // The program is built into the root of the build folder, the devserver
    // into devserver/ below it.
    QDir build = QFileInfo(QStringLiteral(PINTARO_DEVSERVER_PATH)).dir();
    build.cdUp();
    return build.filePath(QStringLiteral("pintaro"));
}

bool CopyWithVersion(const QString &from, const QString &to, const QByteArray &version)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = in.readAll();
    const QByteArray marker = QByteArray(kFileVersionMarker) + "1.1.2.6";
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0 || version.size() != 7)
        return false;
    bytes.replace(at + marker.size() - 7, 7, version);
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(bytes);
    out.close();
    return out.setPermissions(in.permissions());
}

// Ends whatever still runs from the folder, so a failed hand-off leaves no
// program waiting forever.
void EndProgramsIn(const QString &folder)
{
    const QStringList entries
        = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric
            && QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry))
                   .symLinkTarget()
                   .startsWith(folder + u'/'))
            EndProcess(pid);
    }
}

} // namespace

TEST(ProgramHandoff, NewerUpdateCopyReplacesTheRunningProgram)
{
    const QString program = ProgramFile();
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "program not built: " << program.toStdString();
    ASSERT_EQ(FileVersionNumber(program), 1126);

    QTemporaryDir dir;
    const auto cleanup
        = qScopeGuard([&] { EndProgramsIn(QFileInfo(dir.path()).canonicalFilePath()); });
    const QString old = dir.filePath(QStringLiteral("pintaro"));
    const QString update = UpdateCopyPath(old);
    ASSERT_TRUE(CopyWithVersion(program, old, "1.1.2.6"));
    ASSERT_TRUE(CopyWithVersion(program, update, "1.1.2.7"));
    ASSERT_EQ(FileVersionNumber(update), 1127);

    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PINTARO_HANDOFF_ONLY"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PINTARO_HOME"), dir.filePath(QStringLiteral("home")));
    first.setProcessEnvironment(env);
    first.setStandardOutputFile(QProcess::nullDevice());
    first.setStandardErrorFile(QProcess::nullDevice()); // outlives this process: no pipe to us
    first.start(old, {});
    ASSERT_TRUE(first.waitForStarted());

    // The old program is ended by the update copy, not by itself.
    EXPECT_TRUE(first.waitForFinished(20000));
    QElapsedTimer timer;
    timer.start();
    while ((QFileInfo::exists(update) || QFileInfo::exists(UpdateLogPath(old)))
        && timer.elapsed() < 20000)
        QThread::msleep(20);
    EXPECT_FALSE(QFileInfo::exists(update));
    EXPECT_FALSE(QFileInfo::exists(UpdateLogPath(old)));
    EXPECT_EQ(FileVersionNumber(old), 1127);
    // The update copy was ended and the new program finished its start.
    timer.restart();
    while (!OtherRunningCopies(old).isEmpty() && timer.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_TRUE(OtherRunningCopies(old).isEmpty());
}

TEST(ProgramHandoff, UpdateCopyThatDiesAtOnceLeavesANormalStart)
{
    const QString program = ProgramFile();
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "program not built: " << program.toStdString();

    QTemporaryDir dir;
    const auto cleanup
        = qScopeGuard([&] { EndProgramsIn(QFileInfo(dir.path()).canonicalFilePath()); });
    const QString old = dir.filePath(QStringLiteral("pintaro"));
    ASSERT_TRUE(CopyWithVersion(program, old, "1.1.2.6"));
    // A newer update copy that fails as soon as it starts.
    QFile broken(UpdateCopyPath(old));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("#!/bin/sh\n# " + QByteArray(kFileVersionMarker) + "1.1.2.7\nexit 3\n");
    broken.close();
    ASSERT_TRUE(broken.setPermissions(
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PINTARO_HANDOFF_ONLY"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PINTARO_HOME"), dir.filePath(QStringLiteral("home")));
    // Every start, not only the first, gets through.
    for (int start = 0; start < 2; ++start) {
        QProcess run;
        run.setProcessEnvironment(env);
        run.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        run.start(old, {});
        ASSERT_TRUE(run.waitForStarted());
        ASSERT_TRUE(run.waitForFinished(10000)) << "start " << start << " hangs";
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(QString::fromLatin1(run.readAllStandardOutput()).trimmed(),
            QStringLiteral("normal start 1126"));
    }
}
