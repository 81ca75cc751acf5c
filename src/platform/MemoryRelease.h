#pragma once

// Handing freed memory back to the system. The C library keeps what a
// closed window freed for later use, so a program that showed a large list
// once would stay that large all day in the tray; after a window closes the
// program gives it back.

#include <QtCore/QObject>

namespace pintaro {

// Returns the free memory the allocator holds to the system.
void ReleaseFreedMemory();

// Watches the application: a moment after the last of a run of window
// closes, the freed memory goes back. Install once, after the application
// object exists.
void InstallMemoryReleaseOnClose();

} // namespace pintaro
