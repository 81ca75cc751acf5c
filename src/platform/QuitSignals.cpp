/*
 * Turns SIGTERM, SIGINT and SIGHUP into a quit request handled in the Qt event loop. The handler
 * writes the signal number as one byte into one end of a socket pair. A QSocketNotifier on the
 * other end runs the caller's callback and arms a timer that exits the event loop once the grace
 * period is over.
 */
#include "platform/QuitSignals.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pintaro {

namespace {

    constexpr int kQuitSignals[] = { SIGTERM, SIGINT, SIGHUP };
    int g_pipe[2] = { -1, -1 };

    void OnSignal(int number)
    {
        // The next signal of this kind takes its normal course.
        std::signal(number, SIG_DFL);
        // The handler only calls write, which may be called from a signal handler. The byte is
        // read later, but its value is not used.
        const char byte = static_cast<char>(number);
        [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    }

} // namespace

void WatchQuitSignals(std::function<void()> onQuit, int graceMs)
{
    // An existing pipe means a watch is already installed, so a second call does nothing.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);

    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp,
        [notifier, onQuit = std::move(onQuit), graceMs] {
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(g_pipe[0], &byte, 1);
            // Disabling the notifier means onQuit runs once, even when signals of several kinds
            // arrive.
            notifier->setEnabled(false);
            // The timer is armed before onQuit runs, so the event loop is told to exit graceMs
            // later even when onQuit's work is still pending.
            QTimer::singleShot(graceMs, qApp, [] { QCoreApplication::exit(0); });
            if (onQuit)
                onQuit();
        });

    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls interrupted by the signal are restarted instead of failing.
    action.sa_flags = SA_RESTART;
    for (const int number : kQuitSignals)
        ::sigaction(number, &action, nullptr);
}

} // namespace pintaro
