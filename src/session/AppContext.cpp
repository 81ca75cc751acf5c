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
    // The hub hears of received stanzas from the queue itself; the end of
    // the session it hears from the worker, on the user-interface thread.
    Worker = std::make_unique<TCommunicateThread>(&Queue);
    QObject::connect(Worker.get(), &TCommunicateThread::SessionClosed, &Hub,
        &TSessionHub::SessionClosed, Qt::QueuedConnection);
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
