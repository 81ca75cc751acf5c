/*
 * Gives freed heap back to the system after windows close. A burst of requests is batched through
 * one restartable two-second single-shot timer owned by the application object.
 */
#include "platform/MemoryRelease.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pintaro {

void ReleaseFreedMemory()
{
#if defined(__GLIBC__)
    // malloc_trim(0) trims the heap and keeps no padding. With other C libraries this function
    // does nothing.
    malloc_trim(0);
#endif
}

void ScheduleMemoryRelease()
{
    static QTimer *delay = nullptr;
    if (!delay) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        delay = new QTimer(app);
        delay->setSingleShot(true);
        delay->setInterval(2000);
        QObject::connect(delay, &QTimer::timeout, [] { ReleaseFreedMemory(); });
        // The timer is forgotten when its parent application object is destroyed, so a later call
        // never touches a deleted timer.
        QObject::connect(app, &QObject::destroyed, [] { delay = nullptr; });
    }
    // Calling start() on a running timer restarts it, so closes less than two seconds apart lead
    // to a single release.
    delay->start();
}

} // namespace pintaro
