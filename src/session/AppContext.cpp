#include "session/AppContext.h"

#include "foundation/Settings.h"
#include "link/CommunicateThread.h"
#include "platform/Registry.h"

namespace pintaro {

TAppContext::TAppContext(const QStringList &arguments, SessionOptions options)
    : Language(arguments)
    , Hub(Queue)
{
    SweepRegistryLeftovers();
    // The language the user chose in the settings wins over the system's.
    Language.Choose(Settings.ReadText(settings::LanguageChoice));
    // The worker's messages (stanzas waiting, session closed) go to the hub.
    Queue.SetMainWindow(Hub.Handle());
    Worker = std::make_unique<TCommunicateThread>(&Queue, Hub.Handle());
    Link = LinkToWorker(*Worker);
    Session = std::make_unique<TSessionCore>(Hub, *Link, Self, Language.Type, std::move(options));
}

TAppContext::~TAppContext()
{
    Session.reset();
    Link.reset();
    Worker.reset(); // the worker uses the queue until it has stopped
}

} // namespace pintaro
