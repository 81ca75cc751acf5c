#pragma once

namespace pintaro {

// Which group lists are usable: loaded from the local cache or received from
// the server. The collect dialog needs one of them, the favorites windows
// the www list.
struct TComponentServiceTable
{
    bool BriefReady = false;
    bool WwwReady = false;
};

} // namespace pintaro
