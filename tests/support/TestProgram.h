#pragma once

// The program's long-lived objects as main() makes them: the application
// context, the main window and the program layer's windows registered with
// the hub. For GUI and end-to-end tests.

#include "SignedInClient.h"
#include "TestApp.h"
#include "app/U_AppWindows.h"
#include "link/CommunicateThread.h"
#include "session/AppContext.h"
#include "session/SessionDispatcher.h"
#include "session/SessionHub.h"
#include "session/U_Main.h"

#include <QCoreApplication>

namespace testsupport {

struct TestProgram
{
    TestProgram() { pintaro::InstallFeatures(context, main); }

    bool SignedIn() const { return context.StartOutcome() == pintaro::TStartOutcome::SignedIn; }

    // Signs in to the service on this machine without the login window
    // (SignedInClient.h); by default true once the group lists are there.
    bool SignIn(const QString &user, const QString &password, SignInOptions options = {})
    {
        return testsupport::SignIn(context, user, password, options);
    }

    // Without a service: the user signed in as alice, then the connection
    // dropped and is being made again.
    void SignedInThenDisconnected()
    {
        context.Worker->UserName = QStringLiteral("alice");
        context.Session->SignInReply(QStringLiteral("<iq type=\"result\" id=\"1\"/>"));
        context.Worker->LinkStatus = pintaro::Disconnected;
    }
    // Files a bookmark save as the collect dialog would (the outbox keeps it).
    void SaveBookmark(const QString &name)
    {
        context.Hub.Send(pintaro::MakeRequest(
            QStringLiteral("<iq type=\"add\" id=\"%s\"><query xmlns=\"jabber:iq:briefUser\"><item>"
                           "<briefName>%1</briefName></item></query></iq>")
                .arg(name)));
    }
    pintaro::TStartOutcome Outcome() const { return context.StartOutcome(); }

    pintaro::TAppContext context { QCoreApplication::arguments() };
    pintaro::Tfrm_Main main { context };
};

} // namespace testsupport
