#pragma once

#include <QtGlobal>

namespace devserver {

// The service's one source of the current time, in seconds since 1970. The
// admin interface moves it so that scheduled work comes due without anyone
// waiting for real minutes; the offset lives only as long as the process.
class Clock
{
public:
    static qint64 nowSeconds();
    static qint64 offsetSeconds();
    static void advance(qint64 seconds);
    static void setNow(qint64 seconds);
};

} // namespace devserver
