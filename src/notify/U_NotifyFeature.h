#pragma once

// The notification windows: what friends and the service push reaches the
// user through them.

namespace pintaro {

class TAppContext;

// Registers the windows and the pushed messages they show with the hub.
void InstallNotify(TAppContext &context);

} // namespace pintaro
