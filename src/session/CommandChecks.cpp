/*
 * Gates commands on the session's state. Each Require function returns true when its condition
 * holds, and otherwise shows a notice through Ui() and returns false. RequireCollectReady and
 * RequireWwwReady first pass through RequireSession, so a missing session shows the not-signed-in
 * notice rather than the initializing one.
 */
#include "session/CommandChecks.h"

#include "session/AppContext.h"
#include "session/SessionDispatcher.h"
#include "session/UiServices.h"

namespace pintaro {

bool RequireSignedIn(TAppContext &context)
{
    if (context.Session->SignedIn())
        return true;
    // A connection that is being made again gets its own notice instead of the not-signed-in one.
    Ui().ShowNotice(
        context.Text(context.Session->Reconnecting() ? ReconnectingText : NotSignedInText));
    return false;
}

bool RequireSession(TAppContext &context)
{
    if (context.Session->SessionActive())
        return true;
    Ui().ShowNotice(context.Text(NotSignedInText));
    return false;
}

bool RequireCollectReady(TAppContext &context)
{
    if (!RequireSession(context))
        return false;
    const TComponentServiceTable &services = context.Session->Services;
    if (services.BriefReady || services.WwwReady)
        return true;
    Ui().ShowNotice(context.Text(InitializingText));
    return false;
}

bool RequireWwwReady(TAppContext &context)
{
    // The upload saves through the outbox; a download's requests wait for
    // the connection like any other.
    if (!RequireSession(context))
        return false;
    if (context.Session->Services.WwwReady)
        return true;
    Ui().ShowNotice(context.Text(InitializingText));
    return false;
}

} // namespace pintaro
