#pragma once

// Handing freed memory back to the system. The C library keeps what a
// closed window freed for later use, so a program that showed a large list
// once would stay that large all day in the tray; after a window closes the
// program gives it back.

#include <QtCore/QObject>

namespace pintaro {

// Returns the free memory the allocator holds to the system.
void ReleaseFreedMemory();

// Asks for a release a moment from now: windows that close delete their
// rows later (deferred deletes), and a run of closes releases once. Call on
// the thread of the application object.
void ScheduleMemoryRelease();

} // namespace pintaro
