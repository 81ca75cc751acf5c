#pragma once

// The one way in and out of the signed-in session for every feature:
//
//  - requests: small objects (Request.h) filed into the stanza queue; the
//    reply goes back to the object that was sent;
//  - pushed stanzas: subscriptions by stanza kind and namespace, each with
//    its accept check and its place in the order of message namespaces;
//  - windows: factories registered by name, so a feature opens another
//    feature's window without knowing its class;
//  - commands: named actions (menu entries, hotkeys) a feature offers, and
//    how each shows in the tray menu;
//  - session events: signals the windows follow (signed in, logging off,
//    the friend list changed, the session closed).
//
// Each feature folder has one install function that registers its part
// here; the program calls them all at start.

#include "foundation/BiText.h"
#include "foundation/Stanza.h"
#include "session/Outbox.h"
#include "session/Request.h"
#include "session/SavedItem.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace pintaro {

class TAccountStore;
class TPostData;
class TPostDataList;

enum class PushKind { Message, Presence, Iq };

struct TPushSubscription
{
    PushKind Kind = PushKind::Message;
    // A message's extension (<x xmlns=...>) or an iq's query namespace;
    // empty: every stanza of the kind, decided by Accepts alone.
    QString Namespace;
    // Whether this stanza is for the handler; empty: always. Both get the
    // stanza as the hub parsed it; its text is stanza.Text().
    std::function<bool(const TStanza &stanza, const QString &ownJid)> Accepts;
    std::function<void(const TStanza &stanza)> Handler;
    // For a message that carries several namespaces: it goes to the one
    // subscribed with the lowest order (the first subscribed among equals),
    // and only there - when that one's Accepts refuses it, the message is
    // dropped, not offered to the next namespace.
    int Order = Unordered;
    static constexpr int Unordered = std::numeric_limits<int>::max();
};

// Checks accept checks share.
// Pushes only a service sends: the service stamps the from address of every
// message a person sends, so that address is the one thing a friend cannot
// write. Everything inside (a <from> child naming the author, an event id)
// is only as good as the sender. False for an empty service.
bool SentBy(const TStanza &message, const QString &service);
// What the user sent himself (its <srcJid> is his) does not come back.
bool SourceNotSelf(const TStanza &message, const QString &ownJid);

// How a command shows in the tray menu. The menu sorts its entries by
// section, then by order within it, with a separator between sections.
struct TMenuEntry
{
    QString Command; // run when the entry is chosen
    QString ObjectName; // the entry's name ("N_Import")
    TBiText Caption { u"", u"" };
    int Icon = -1; // the menu picture's index; -1: none
    int Section = 0;
    int Order = 0;
    bool Visible = true;
    // Whether the entry can be chosen now; empty: while some feature offers
    // the command.
    std::function<bool()> EnabledWhen;
    // Asked each time the entry is chosen: false keeps the command from
    // running (the check has told the user why). Empty: always runs.
    std::function<bool()> Ready;
    // The caption when it follows the state (signed in or not); empty:
    // Caption.
    std::function<TBiText()> CurrentCaption;
};

class TSessionHub : public QObject, public TRequestSender
{
    Q_OBJECT
public:
    explicit TSessionHub(TPostDataList &queue);
    ~TSessionHub() override;

    // --- requests
    // A request that changes the account (TOutbox::Keeps) is written to the
    // outbox first and stays there until the service answered it.
    QString Send(std::unique_ptr<TRequest> request) override;
    int PendingRequests() const { return int(m_pending.size()); }
    // Forgets every request waiting for a reply (log-off, the end of the
    // objects their replies would reach). What waits in the outbox stays;
    // its outcome is told as for a request of an earlier run.
    void DropPendingRequests();
    // Whether the connection is signed in; the session sets the check.
    std::function<bool()> IsConnected;
    bool Connected() const override { return !IsConnected || IsConnected(); }

    // --- the outbox
    // The signed-in account's database keeps the outbox (sign-in); what an
    // earlier run left in it joins the list.
    void AttachOutbox(TAccountStore *store);
    // After a sign-in, before any other request: everything in the outbox
    // goes out again, in the order it was filed, each once.
    void ResendOutbox();
    // Files a request in the outbox now that its caller sends later: while
    // owner lives, the caller sends it itself with Send (the stanza as it
    // stands then, its id in); once owner has gone, the hub sends it as
    // soon as it can go. A stanza holding TOutbox::ProvidedId waits for the
    // answer to provider (a key this returned before). Without an owner it
    // goes as soon as it can. Returns its outbox key; 0 when the outbox does
    // not keep such a request.
    qint64 Reserve(const QString &stanza, qint64 provider, QObject *owner);
    // The id of what a request would have made when the service answers
    // that it exists already (the request as filed); empty: unknown, and
    // what waited for the id goes without it.
    std::function<QString(const QString &request)> ExistingId;
    int OutboxCount() const { return m_outbox.Count(); }
    const TOutbox &Outbox() const { return m_outbox; }

    // --- pushed stanzas
    void Subscribe(TPushSubscription subscription);
    // The own bare JID the accept checks compare senders with.
    std::function<QString()> OwnJid;

    // The worker's sign-in stanza is no request object; its reply ("result"
    // or "error") goes here.
    std::function<void(const QString &reply)> OnSignInReply;

    // Hands every received stanza in the queue to where it belongs; runs
    // by itself, queued, whenever the queue says something came in.
    void DrainQueue();

    // --- windows
    using WindowFactory = std::function<QObject *()>;
    void RegisterWindow(const QString &name, WindowFactory factory);
    // A new window from the named factory; null when none is registered.
    QObject *CreateWindow(const QString &name) const;
    template <typename T> T *Create(const QString &name) const
    {
        return qobject_cast<T *>(CreateWindow(name));
    }

    // --- commands
    void RegisterCommand(const QString &name, std::function<void()> command);
    bool HasCommand(const QString &name) const { return m_commands.contains(name); }
    // False when no feature offers the command.
    bool RunCommand(const QString &name) const;
    // The command and its tray menu entry. The entry stays when the command
    // is registered again (a test's stand-in).
    void RegisterCommand(const QString &name, std::function<void()> command, TMenuEntry entry);
    // A tray menu entry for a command that may be offered later, or by
    // another feature.
    void AddMenuEntry(TMenuEntry entry);
    const std::vector<TMenuEntry> &MenuEntries() const { return m_menuEntries; }

    TPostDataList &Queue() { return m_queue; }

signals:
    // A tray menu entry was added (AddMenuEntry).
    void MenuEntryAdded();
    // Sign-in completed; the hint is the tray's new tooltip.
    void SignedIn(const QString &trayHint);
    // After the sign-in's own steps: features start their session work.
    void SessionStarted();
    // The service refused the name or password.
    void SignInRefused();
    // The user logs off (the session's lists are saved next).
    void LoggingOff();
    // The number of friends changed.
    void FriendsChanged();
    // The worker closed the session at the end of the exit sequence (the
    // program connects the worker's own SessionClosed here).
    void SessionClosed();
    // The login window closed without signing in (the main window connects
    // each login window's Closed here).
    void LoginClosed();
    // The module list of the sign-in arrived: its list timestamps
    // (TSessionCore::Manage) say which of the account's lists changed.
    void ModulesLoaded();
    // The service took an item as the account's own (IndexSavedItem).
    void ItemSaved(const pintaro::TSavedItem &item);
    // The number of requests waiting in the outbox changed.
    void OutboxChanged(int waiting);
    // The service took a request of the outbox: saved, or it already had
    // the item. The request as filed (its id left as "%s") and the reply.
    void ItemDelivered(const QString &request, const QString &reply);
    // A request of the outbox whose window is gone (an earlier run, a
    // log-off) was answered: the user hears of it by its label.
    void OutboxOutcome(const QString &label, bool delivered, const QString &reason);

private:
    void DeliverReply(const TPostData &entry);
    void RoutePushed(const TStanza &stanza);
    void RouteMessage(const TStanza &message, const QString &ownJid,
        const std::vector<TPushSubscription> &subscriptions);
    void PrunePending();
    QString SendKept(std::unique_ptr<TRequest> request, const QString &stanza);
    void PostKept(quint64 ticket, const QString &stanza);
    void KeptAnswered(quint64 ticket, const TPostData &entry);
    void PostFiled(qint64 key);
    bool HeldByOwner(qint64 key) const;
    void OwnerLeft(QObject *owner);
    void ResolveDependents(const TOutboxEntry &provider, const QString &reply);

    // A request of the outbox: its entry and, while its window waits, the
    // object that takes the reply.
    struct TKept
    {
        qint64 Key = 0;
        std::unique_ptr<TRequest> Request;
    };

    TPostDataList &m_queue;
    quint64 m_nextTicket = 0;
    std::map<quint64, std::unique_ptr<TRequest>> m_pending;
    TOutbox m_outbox;
    std::map<quint64, TKept> m_kept; // by ticket
    // Filed requests their callers send later (Reserve), by outbox key.
    struct TReserved
    {
        QObject *Owner = nullptr;
        QPointer<QObject> Alive;
    };
    std::map<qint64, TReserved> m_reserved;
    QSet<QObject *> m_watchedOwners;
    std::vector<TPushSubscription> m_subscriptions;
    QHash<QString, WindowFactory> m_windows;
    QHash<QString, std::function<void()>> m_commands;
    std::vector<TMenuEntry> m_menuEntries;
};

} // namespace pintaro
