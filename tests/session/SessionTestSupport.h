#pragma once

// Shared pieces of the session tests.

#include "TestApp.h"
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

// A service configuration with recognisable addresses.
void UseTestService();

// The request texts in the queue, in order.
QStringList QueuedRequests(const TPostDataList &queue);

} // namespace pintaro::test
