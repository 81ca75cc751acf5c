#pragma once

// Shared pieces of the session tests.

#include "foundation/ServiceConfig.h"
#include "link/PostData.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace pintaro::test {

// A QCoreApplication for timers and window messages (created once).
void EnsureApp();

// A service configuration with recognisable addresses.
void UseTestService();

// The request texts in the queue, in order.
QStringList QueuedRequests(const TPostDataList &queue);

// Runs the event loop until the condition holds or the time is up.
template<typename Condition>
bool WaitFor(Condition condition, int timeoutMs = 5000);

} // namespace pintaro::test

#include <QDeadlineTimer>
#include <QThread>

template<typename Condition>
bool pintaro::test::WaitFor(Condition condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}
