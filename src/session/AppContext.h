#pragma once

// The objects of one run of the program, without a window among them: the
// language, the stanza queue with its session hub, the connection worker,
// the settings store, the own account record and the signed-in session.
// The program creates one at start and hands it to whoever needs it; the
// windows are its users, not its owners.

#include "foundation/Language.h"
#include "foundation/RegEdit.h"
#include "link/PostData.h"
#include "link/SelfInfo.h"
#include "session/SessionDispatcher.h"
#include "session/SessionHub.h"

#include <QStringList>
#include <memory>

namespace pintaro {

class TCommunicateThread;

class TAppContext
{
public:
    // Create it on the user-interface thread: the worker's watchdog runs
    // there. arguments as QCoreApplication::arguments() gives them.
    explicit TAppContext(const QStringList &arguments, SessionOptions options = {});
    ~TAppContext();
    TAppContext(const TAppContext &) = delete;
    TAppContext &operator=(const TAppContext &) = delete;

    // Created in this order, freed in reverse.
    TLanguage Language;
    TPostDataList Queue;
    TSessionHub Hub;
    std::unique_ptr<TCommunicateThread> Worker;
    TRegEdit Settings;
    TSelfInfo Self;
    std::unique_ptr<SessionLink> Link;
    std::unique_ptr<TSessionCore> Session;

    QString Text(const TBiText &text) const { return text.For(Language.Type); }
    TStartOutcome StartOutcome() const { return Session->StartOutcome; }
};

} // namespace pintaro
