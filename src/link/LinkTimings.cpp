/*
 * Holds the one process-wide timings record, built on first use.
 */
#include "link/LinkTimings.h"

namespace pintaro {

TLinkTimings &LinkTimings()
{
    static TLinkTimings timings;
    return timings;
}

} // namespace pintaro
