/*
 * Keeps one atomic offset that is added to the wall clock. setNow stores the difference, so time
 * keeps running on from the value that was set.
 */
#include "Clock.h"

#include <QDateTime>
#include <atomic>

namespace devserver {

namespace {
    std::atomic<qint64> offset { 0 };
}

qint64 Clock::nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch() + offset.load();
}

qint64 Clock::offsetSeconds()
{
    return offset.load();
}

void Clock::advance(qint64 seconds)
{
    offset += seconds;
}

void Clock::setNow(qint64 seconds)
{
    offset = seconds - QDateTime::currentSecsSinceEpoch();
}

} // namespace devserver
