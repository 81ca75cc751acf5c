#pragma once

// The question an upload to the navigation sites asks first: how many the
// account already holds. The answer comes as a reply like any other, while
// the window goes on handling events in the program's own loop; a reply
// that does not come within the time limit ends the wait with no count.

#include "session/Request.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace pintaro {

class TNavigationCountQuery
{
public:
    // The count, or std::nullopt when the time ran out.
    using TDone = std::function<void(std::optional<int> count)>;

    explicit TNavigationCountQuery(TRequestSender &sender);

    int TimeLimitMs = 15000;

    // Asks once; a second Ask while one waits is ignored. done runs once,
    // on the user-interface thread, never from inside Ask.
    void Ask(const QString &ownBareJid, TDone done);
    bool Waiting() const { return bool(m_done); }
    // Forgets the question; a late reply is then dropped.
    void Cancel();

private:
    void Finish(std::optional<int> count);

    TRequestSender &m_sender;
    std::unique_ptr<QObject> m_asking; // the owner of the request in flight
    QTimer m_timer;
    TDone m_done;
};

} // namespace pintaro
