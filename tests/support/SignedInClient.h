#pragma once

// Signing a client, as the program makes it (TAppContext), in to a
// devserver on this machine without the login window: the worker gets the
// account and the host as the login window would hand them over.

#include "TestApp.h"
#include "link/CommunicateThread.h"
#include "session/AppContext.h"
#include "session/SessionDispatcher.h"

#include <functional>

namespace testsupport {

struct SignInOptions
{
    // The host the login window gives the worker.
    QString Host = QStringLiteral("127.0.0.1");
    // The language the login window would have chosen (else as the context has it).
    bool Chinese = false;
    // When the session counts as ready; the bookmark service by default.
    std::function<bool(const pintaro::TSessionCore &)> Ready
        = [](const pintaro::TSessionCore &session) { return session.Services.BriefReady; };
    int TimeoutMs = 15000;
};

// True once the session is signed in and ready.
inline bool SignIn(pintaro::TAppContext &context, const QString &user, const QString &password,
    const SignInOptions &options = {})
{
    pintaro::TCommunicateThread &worker = *context.Worker;
    worker.UserName = user;
    worker.Password = password;
    worker.Jid = user + QStringLiteral("@localhost");
    worker.ServerHost = options.Host;
    context.Self.Jid = worker.Jid;
    context.Self.FullName = user;
    if (options.Chinese)
        context.Language.Type = pintaro::LanguageChinese;
    worker.SetState(pintaro::Start);
    return WaitFor([&] { return context.Session->SignedIn() && options.Ready(*context.Session); },
        options.TimeoutMs);
}

} // namespace testsupport
