#include "favorites/NavigationCount.h"

#include "favorites/FavoritesRequests.h"

namespace pintaro {

TNavigationCountQuery::TNavigationCountQuery(TRequestSender &sender)
    : m_sender(sender)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Finish(std::nullopt); });
}

void TNavigationCountQuery::Ask(const QString &ownBareJid, TDone done)
{
    if (Waiting())
        return;
    m_done = std::move(done);
    // A new owner per question: the reply to an abandoned question finds
    // its owner gone and is dropped.
    m_asking = std::make_unique<QObject>();
    m_timer.start(TimeLimitMs);
    m_sender.Send(MakeRequest(
        NavigationCountStanza(ownBareJid),
        [this](const TIqReply &reply) { Finish(NavigationCountOf(reply)); }, m_asking.get()));
}

void TNavigationCountQuery::Cancel()
{
    m_timer.stop();
    m_done = nullptr;
    m_asking.reset();
}

void TNavigationCountQuery::Finish(std::optional<int> count)
{
    if (!m_done)
        return;
    TDone done = std::move(m_done);
    Cancel();
    done(count);
}

} // namespace pintaro
