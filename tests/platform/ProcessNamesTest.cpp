#include "platform/ProcessNames.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// A sleeping process whose first argument is name, started as it is or,
// with runAs, as another user (setpriv). False when it could not start.
bool StartNamed(QProcess &process, const QString &name, const QString &runAs = {})
{
    const QString script = u"exec -a "_s + name + u" sleep 30"_s;
    if (runAs.isEmpty())
        process.start(u"bash"_s, { u"-c"_s, script });
    else
        process.start(u"setpriv"_s,
            { u"--reuid="_s + runAs, u"--regid="_s + runAs, u"--clear-groups"_s, u"bash"_s, u"-c"_s,
                script });
    if (!process.waitForStarted(5000))
        return false;
    // The name shows once exec has run.
    for (QDeadlineTimer deadline(5000); !deadline.hasExpired(); QThread::msleep(20)) {
        QFile cmdline(u"/proc/%1/cmdline"_s.arg(process.processId()));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().startsWith(name.toUtf8()))
            return true;
    }
    return false;
}

} // namespace

// Another user's program of the same name is not this user's: the check
// before changing a browser's files must not be stopped by it.
TEST(ProcessNames, OnlyTheUsersOwnProcessesAreListed)
{
    if (::getuid() != 0 || QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
        GTEST_SKIP() << "starting a process as another user needs root and setpriv";
    const QString ours = u"pintaro-probe-own-%1"_s.arg(::getpid());
    const QString theirs = u"pintaro-probe-other-%1"_s.arg(::getpid());
    QProcess own, other;
    ASSERT_TRUE(StartNamed(own, ours));
    ASSERT_TRUE(StartNamed(other, theirs, u"65534"_s));

    const QStringList names = RunningProcessNames();
    EXPECT_TRUE(names.contains(ours));
    EXPECT_FALSE(names.contains(theirs));
    for (QProcess *process : { &own, &other }) {
        process->kill();
        process->waitForFinished(5000);
    }
}
