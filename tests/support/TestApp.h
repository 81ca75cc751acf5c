#pragma once

// The process-wide application object the Qt event loop of a test needs,
// created once, on first use.

#include <QtCore/QCoreApplication>

namespace testsupport {

inline QCoreApplication &EnsureCoreApp()
{
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "pintaro_tests";
        static char *argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
    }
    return *QCoreApplication::instance();
}

} // namespace testsupport
