#include "session/SessionHub.h"

#include "foundation/StanzaText.h"
#include "link/CommunicateThread.h"
#include "link/PostData.h"
#include "session/AccountStore.h"
#include "session/ServiceClock.h"

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    QString IqType(const QString &stanza)
    {
        return AttributeIn(stanza, u"iq", u"type");
    }

    QString QueryNamespace(const QString &stanza)
    {
        return AttributeIn(stanza, u"query", u"xmlns");
    }

    bool Accepted(
        const TPushSubscription &subscription, const TStanza &stanza, const QString &ownJid)
    {
        return !subscription.Accepts || subscription.Accepts(stanza, ownJid);
    }

} // namespace

bool SentBy(const TStanza &message, const QString &service)
{
    return !service.isEmpty() && message.AttributeOf(u"message", u"from") == service;
}

bool SourceNotSelf(const TStanza &message, const QString &ownJid)
{
    return message.ChildText(u"srcJid") != ownJid;
}

TSessionHub::TSessionHub(TPostDataList &queue)
    : m_queue(queue)
{
    // The worker files what arrives on its own thread; the hub takes it
    // here, on the user-interface thread, a turn of the event loop later.
    connect(&m_queue, &TPostDataList::IncomingQueued, this, &TSessionHub::DrainQueue,
        Qt::QueuedConnection);
}

TSessionHub::~TSessionHub() = default;

// ---------------------------------------------------------------------------
// Requests

QString TSessionHub::Send(std::unique_ptr<TRequest> request)
{
    QString stanza = request->Stanza();
    if (TOutbox::Keeps(stanza))
        return SendKept(std::move(request), stanza);
    const bool awaitsReply = request->AwaitsReply;
    const quint64 ticket = awaitsReply ? ++m_nextTicket : 0;
    if (awaitsReply)
        m_pending.emplace(ticket, std::move(request));
    m_queue.PostRequest(this, stanza, awaitsReply, true, ticket);
    return stanza;
}

void TSessionHub::DropPendingRequests()
{
    m_pending.clear();
    for (auto &[ticket, kept] : m_kept)
        kept.Request.reset();
}

// ---------------------------------------------------------------------------
// The outbox

QString TSessionHub::SendKept(std::unique_ptr<TRequest> request, const QString &stanza)
{
    const TOutboxEntry entry = m_outbox.File(stanza);
    const quint64 ticket = ++m_nextTicket;
    m_kept.emplace(ticket, TKept { entry.Key, std::move(request) });
    PostKept(ticket, stanza);
    emit OutboxChanged(m_outbox.Count());
    return stanza;
}

void TSessionHub::PostKept(quint64 ticket, const QString &stanza)
{
    if (!TOutbox::IsMessage(stanza)) {
        m_queue.PostRequest(this, stanza, true, true, ticket);
        return;
    }
    // A message is never answered; the service handles a connection's
    // stanzas in order, so the answer to a ping sent right behind it says
    // the message arrived.
    m_queue.PostRequest(this, stanza, false, true, ticket);
    m_queue.PostRequest(this, ProbeStanza(), true, true, ticket);
}

void TSessionHub::AttachOutbox(TAccountStore *store)
{
    if (!m_outbox.Attach(store))
        return;
    // Another account's database: what waited belongs to the account it
    // was filed for and stays in that one's outbox.
    QSet<quint64> tickets;
    for (const auto &[ticket, kept] : m_kept)
        tickets.insert(ticket);
    m_queue.WithdrawUnanswered(tickets);
    m_kept.clear();
    emit OutboxChanged(m_outbox.Count());
}

void TSessionHub::ResendOutbox()
{
    QSet<quint64> tickets;
    QHash<qint64, quint64> ticketOfKey;
    for (const auto &[ticket, kept] : m_kept) {
        tickets.insert(ticket);
        ticketOfKey.insert(kept.Key, ticket);
    }
    // What is still queued goes back in the outbox's order; a reply that
    // came before the connection ended is delivered as it is.
    const QSet<quint64> answered = m_queue.WithdrawUnanswered(tickets);
    for (const TOutboxEntry &entry : m_outbox.Entries()) {
        quint64 ticket = ticketOfKey.value(entry.Key);
        if (ticket == 0) {
            ticket = ++m_nextTicket;
            m_kept.emplace(ticket, TKept { entry.Key, nullptr });
        }
        if (!answered.contains(ticket))
            PostKept(ticket, entry.Stanza);
    }
    emit OutboxChanged(m_outbox.Count());
}

void TSessionHub::KeptAnswered(quint64 ticket, const TPostData &entry)
{
    const auto found = m_kept.find(ticket);
    const qint64 key = found->second.Key;
    const std::unique_ptr<TRequest> request = std::move(found->second.Request);
    m_kept.erase(found);
    const TOutboxEntry *filed = m_outbox.Find(key);
    if (!filed)
        return;
    const TOutboxEntry done = *filed;
    m_outbox.Remove(key);
    emit OutboxChanged(m_outbox.Count());

    const QString &reply = entry.ReplyText;
    const QString type = IqType(reply);
    const bool message = TOutbox::IsMessage(done.Stanza);
    const bool delivered = message || type == u"result" || ReplySaysExists(reply);
    // What the service stored now carries its clock.
    if (!message)
        ServiceClock().Observe(ServiceTimeIn(reply));
    if (delivered)
        emit ItemDelivered(done.Stanza, reply);
    if (message)
        return; // a share says nothing when it arrives, sent late or not
    // Whoever filed it has gone (an earlier run, a log-off, a closed
    // window): the user still hears the outcome, by the item's name.
    if (!request || request->OwnerGone()) {
        emit OutboxOutcome(
            done.Label, delivered, delivered ? QString() : ChildTextIn(reply, u"error").trimmed());
        return;
    }
    request->Reply({ entry.RequestText, reply, type });
}

void TSessionHub::PrunePending()
{
    if (m_pending.empty())
        return;
    const QSet<quint64> live = m_queue.LiveTickets();
    std::erase_if(m_pending, [&](const auto &entry) { return !live.contains(entry.first); });
}

void TSessionHub::DeliverReply(const TPostData &entry)
{
    const QString &reply = entry.ReplyText;
    if (entry.Ticket != 0 && m_kept.contains(entry.Ticket)) {
        KeptAnswered(entry.Ticket, entry);
        return;
    }
    if (entry.Ticket != 0) {
        const auto found = m_pending.find(entry.Ticket);
        if (found == m_pending.end())
            return;
        const std::unique_ptr<TRequest> request = std::move(found->second);
        m_pending.erase(found);
        if (request->OwnerGone())
            return;
        request->Reply({ entry.RequestText, reply, IqType(reply) });
        return;
    }
    if (QueryNamespace(entry.RequestText) == u"jabber:iq:auth" && OnSignInReply)
        OnSignInReply(reply);
}

// ---------------------------------------------------------------------------
// Pushed stanzas

void TSessionHub::Subscribe(TPushSubscription subscription)
{
    m_subscriptions.push_back(std::move(subscription));
}

void TSessionHub::DrainQueue()
{
    m_queue.ResetDelivery();
    while (m_queue.NextDelivery()) {
        const TPostData entry = m_queue.TakeDelivery();
        // Parsed once here; every check and handler reads the same tree.
        if (entry.Incoming)
            RoutePushed(TStanza(entry.ReplyText));
        else
            DeliverReply(entry);
    }
    m_queue.PurgeDelivered();
    PrunePending();
}

void TSessionHub::RoutePushed(const TStanza &stanza)
{
    const QString ownJid = OwnJid ? OwnJid() : QString();
    // A handler may open a window that subscribes in turn: walk a copy.
    const std::vector<TPushSubscription> subscriptions = m_subscriptions;
    switch (stanza.Kind()) {
    case StanzaMessage:
        RouteMessage(stanza, ownJid, subscriptions);
        return;
    case StanzaPresence:
        for (const TPushSubscription &subscription : subscriptions)
            if (subscription.Kind == PushKind::Presence && Accepted(subscription, stanza, ownJid))
                subscription.Handler(stanza);
        return;
    case StanzaIq: {
        const QString ns = stanza.QueryNamespace();
        for (const TPushSubscription &subscription : subscriptions)
            if (subscription.Kind == PushKind::Iq && subscription.Namespace == ns
                && Accepted(subscription, stanza, ownJid))
                subscription.Handler(stanza);
        return;
    }
    default:
        return;
    }
}

void TSessionHub::RouteMessage(const TStanza &message, const QString &ownJid,
    const std::vector<TPushSubscription> &subscriptions)
{
    // Subscriptions that look at a message as a whole go first.
    for (const TPushSubscription &subscription : subscriptions) {
        if (subscription.Kind == PushKind::Message && subscription.Namespace.isEmpty()
            && subscription.Accepts && subscription.Accepts(message, ownJid)) {
            subscription.Handler(message);
            return;
        }
    }

    // Of the namespaces the message carries, the one first in the order.
    const TPushSubscription *first = nullptr;
    for (const TPushSubscription &subscription : subscriptions)
        if (subscription.Kind == PushKind::Message && !subscription.Namespace.isEmpty()
            && (!first || subscription.Order < first->Order)
            && message.Carries(subscription.Namespace))
            first = &subscription;
    if (!first)
        return;
    const QString ns = first->Namespace;
    for (const TPushSubscription &subscription : subscriptions)
        if (subscription.Kind == PushKind::Message && subscription.Namespace == ns
            && Accepted(subscription, message, ownJid))
            subscription.Handler(message);
}

// ---------------------------------------------------------------------------
// Windows and commands

void TSessionHub::RegisterWindow(const QString &name, WindowFactory factory)
{
    m_windows[name] = std::move(factory);
}

QObject *TSessionHub::CreateWindow(const QString &name) const
{
    const auto factory = m_windows.constFind(name);
    return factory == m_windows.constEnd() || !*factory ? nullptr : (*factory)();
}

void TSessionHub::RegisterCommand(const QString &name, std::function<void()> command)
{
    m_commands[name] = std::move(command);
}

void TSessionHub::RegisterCommand(
    const QString &name, std::function<void()> command, TMenuEntry entry)
{
    RegisterCommand(name, std::move(command));
    entry.Command = name;
    AddMenuEntry(std::move(entry));
}

void TSessionHub::AddMenuEntry(TMenuEntry entry)
{
    m_menuEntries.push_back(std::move(entry));
    emit MenuEntryAdded();
}

bool TSessionHub::RunCommand(const QString &name) const
{
    const auto command = m_commands.constFind(name);
    if (command == m_commands.constEnd() || !*command)
        return false;
    (*command)();
    return true;
}

} // namespace pintaro
