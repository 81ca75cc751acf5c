#pragma once

// The program's long-lived objects as main() makes them: the application
// context, the main window and the program layer's windows registered with
// the hub. For GUI and end-to-end tests.

#include "WidgetApp.h"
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

    // Signs in to the service on 127.0.0.1 without the login window; true
    // once the group lists are there.
    bool SignIn(const QString &user, const QString &password, int timeoutMs = 15000)
    {
        pintaro::TCommunicateThread &worker = *context.Worker;
        worker.UserName = user;
        worker.Password = password;
        worker.Jid = user + QStringLiteral("@localhost");
        worker.ServerHost = QStringLiteral("127.0.0.1");
        context.Self.Jid = worker.Jid;
        context.Self.FullName = user;
        worker.SetState(pintaro::Start);
        return WaitFor(
            [this] { return context.Session->SignedIn() && context.Session->Services.BriefReady; },
            timeoutMs);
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
        context.Hub.Send(pintaro::MakeRequest(QStringLiteral(
            "<iq type=\"add\" id=\"%s\"><query xmlns=\"jabber:iq:briefUser\"><item>"
            "<briefName>%1</briefName></item></query></iq>").arg(name)));
    }
    pintaro::TStartOutcome Outcome() const { return context.StartOutcome(); }

    pintaro::TAppContext context { QCoreApplication::arguments() };
    pintaro::Tfrm_Main main { context };
};

} // namespace testsupport
