#pragma once

// The checks a command makes before it runs from a button, the tray menu or
// a hotkey. Each tells the user why not when it says no.

namespace pintaro {

class TAppContext;

// Signed in and connected now (a web page needs the connection).
bool RequireSignedIn(TAppContext &context);
// Signed in by the user, also while the connection is made again: what the
// collect windows save waits in the outbox.
bool RequireSession(TAppContext &context);
// A session, and the bookmark or the navigation list is there.
bool RequireCollectReady(TAppContext &context);
// A session, and the navigation list is there (the favorites windows).
bool RequireWwwReady(TAppContext &context);

} // namespace pintaro
