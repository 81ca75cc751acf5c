#pragma once

// The program's long-lived objects as main() makes them: the application
// context, the main window and the program layer's windows registered with
// the hub. For GUI and end-to-end tests.

#include "SignedInClient.h"
#include "TestApp.h"
#include "app/U_AppWindows.h"
#include "link/CommunicateThread.h"
#include "link/PostData.h"
#include "session/AppContext.h"
#include "session/SessionDispatcher.h"
#include "session/SessionHub.h"
#include "session/U_Main.h"

#include <QCoreApplication>
#include <QList>
#include <utility>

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

    // A stanza arriving from the service, handed out as the hub does.
    void Push(const QString &stanza)
    {
        context.Queue.FileIncoming(stanza);
        context.Hub.DrainQueue();
    }
    // Sends what waits as the transport would, giving each entry an id made
    // of idPrefix and a running number; the sent (id, stanza) pairs.
    QList<std::pair<QString, QString>> SendWaiting(const QString &idPrefix)
    {
        pintaro::TPostDataList &queue = context.Queue;
        QList<std::pair<QString, QString>> sent;
        queue.ResetSend();
        while (queue.NextToSend()) {
            const pintaro::TPostData entry = queue.CopyCurrent();
            const QString id = idPrefix + QString::number(++m_sentIds);
            const QString text = QString(entry.RequestText).replace(QStringLiteral("%s"), id);
            queue.SetCurrentSent(id, text);
            sent.append({ id, text });
        }
        return sent;
    }

    pintaro::TAppContext context { QCoreApplication::arguments() };
    pintaro::Tfrm_Main main { context };

private:
    int m_sentIds = 0;
};

} // namespace testsupport
