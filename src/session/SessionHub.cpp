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

TSessionHub::~TSessionHub()
{
    // A window that goes with the hub must not reach the hub's lists on
    // its way; what it filed stays in the outbox.
    for (QObject *owner : std::as_const(m_watchedOwners))
        disconnect(owner, nullptr, this, nullptr);
}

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
    // A request filed before (Reserve) goes as that entry.
    qint64 key = 0;
    for (auto it = m_reserved.begin(); it != m_reserved.end() && key == 0;) {
        const TOutboxEntry *filed = m_outbox.Find(it->first);
        if (filed && filed->Stanza == stanza)
            key = it->first;
        it = filed && key == 0 ? std::next(it) : m_reserved.erase(it);
    }
    if (key == 0)
        key = m_outbox.File(stanza).Key;
    const quint64 ticket = ++m_nextTicket;
    m_kept.emplace(ticket, TKept { key, std::move(request) });
    PostKept(ticket, stanza);
    emit OutboxChanged(m_outbox.Count());
    return stanza;
}

qint64 TSessionHub::Reserve(const QString &stanza, qint64 provider, QObject *owner)
{
    if (!TOutbox::Keeps(stanza))
        return 0;
    const TOutboxEntry entry = m_outbox.File(stanza, provider);
    if (owner) {
        m_reserved.emplace(entry.Key, TReserved { owner, owner });
        if (!m_watchedOwners.contains(owner)) {
            m_watchedOwners.insert(owner);
            connect(owner, &QObject::destroyed, this, [this, owner] { OwnerLeft(owner); });
        }
    } else if (!TOutbox::Waits(entry)) {
        PostFiled(entry.Key);
    }
    emit OutboxChanged(m_outbox.Count());
    return entry.Key;
}

void TSessionHub::PostFiled(qint64 key)
{
    const TOutboxEntry *entry = m_outbox.Find(key);
    if (!entry)
        return;
    const quint64 ticket = ++m_nextTicket;
    m_kept.emplace(ticket, TKept { key, nullptr });
    PostKept(ticket, entry->Stanza);
}

bool TSessionHub::HeldByOwner(qint64 key) const
{
    const auto found = m_reserved.find(key);
    return found != m_reserved.end() && !found->second.Alive.isNull();
}

void TSessionHub::OwnerLeft(QObject *owner)
{
    // What the caller was still to send is the hub's to send now; what
    // waits for an id goes when the id is in.
    m_watchedOwners.remove(owner);
    QList<qint64> left;
    for (auto it = m_reserved.begin(); it != m_reserved.end();) {
        if (it->second.Owner != owner) {
            ++it;
            continue;
        }
        left.append(it->first);
        it = m_reserved.erase(it);
    }
    for (const qint64 key : std::as_const(left)) {
        const TOutboxEntry *entry = m_outbox.Find(key);
        if (entry && !TOutbox::Waits(*entry))
            PostFiled(key);
    }
}

void TSessionHub::ResolveDependents(const TOutboxEntry &provider, const QString &reply)
{
    QString id = TOutbox::MadeId(reply);
    if (id.isEmpty() && ReplySaysExists(reply) && ExistingId)
        id = ExistingId(provider.Stanza);
    const TResolved resolved = m_outbox.Resolve(provider.Key, id);
    for (const qint64 key : resolved.Ready)
        if (!HeldByOwner(key)) {
            m_reserved.erase(key);
            PostFiled(key);
        }
    // The caller that still holds a dropped group knows it from the
    // provider's own reply; anyone else hears of it here.
    const QString reason = ChildTextIn(reply, u"error").trimmed();
    for (const TOutboxEntry &dropped : resolved.Dropped) {
        const bool held = HeldByOwner(dropped.Key);
        m_reserved.erase(dropped.Key);
        if (!held)
            emit OutboxOutcome(dropped.Label, false, reason);
    }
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
    m_reserved.clear();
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
        // Not before its id is in, and not what its caller still sends.
        if (TOutbox::Waits(entry) || HeldByOwner(entry.Key))
            continue;
        m_reserved.erase(entry.Key);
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
    const QString &reply = entry.ReplyText;
    const QString type = IqType(reply);
    const bool message = TOutbox::IsMessage(done.Stanza);
    // What waits for its id gets it (or goes without) before the answer
    // leaves the outbox: an end in between sends it again, never loses it.
    if (!message)
        ResolveDependents(done, reply);
    m_outbox.Remove(key);
    emit OutboxChanged(m_outbox.Count());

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
