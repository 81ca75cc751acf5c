#pragma once

// The program's long-lived objects as main() makes them: the application
// context, the main window and the program layer's windows registered with
// the hub. For GUI and end-to-end tests.

#include "app/U_AppWindows.h"
#include "session/AppContext.h"
#include "session/U_Main.h"

#include <QCoreApplication>

namespace testsupport {

struct TestProgram
{
    TestProgram() { pintaro::InstallFeatures(context, main); }

    bool SignedIn() const { return context.StartOutcome() == pintaro::TStartOutcome::SignedIn; }
    pintaro::TStartOutcome Outcome() const { return context.StartOutcome(); }

    pintaro::TAppContext context { QCoreApplication::arguments() };
    pintaro::Tfrm_Main main { context };
};

} // namespace testsupport
