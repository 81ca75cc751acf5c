#pragma once

// The shared stanza queue.
//
// Every exchange with the server is one TPostData entry of the single
// TPostDataList: windows file requests with PostRequest, the connection
// worker sends unsent entries in list order and files what it receives,
// and the dispatcher on the user-interface thread walks the answered
// entries and hands each to its window.
//
// One mutex guards the list, both cursors and every entry's fields. The
// member functions take it themselves, for one step at a time, so callers
// must not hold Lock() while calling them. Lock() is for the one call that
// hands out a pointer, CurrentToSend(): call it with Lock() held and use the
// pointer only while holding it (the dispatcher may purge the entry as soon
// as the lock is free). CopyCurrent() and SetCurrentSent() do the same work
// without a pointer.
//
// The list itself lives on the user-interface thread; its IncomingQueued
// signal is emitted on the worker's thread, so receivers connect to it
// queued.

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <functional>
#include <memory>
#include <vector>

namespace pintaro {

class TPostData
{
public:
    QString Id; // id as sent; the reply with this id answers the entry
    QString RequestText; // stanza to send; after sending, the text as sent
    QString ReplyText; // the reply, or the received stanza of an incoming entry
    bool Delivered = false;
    bool Answered = false;
    bool AwaitsReply = true; // false: dropped right after it has been sent
    const QObject *Requester = nullptr; // who filed it (never dereferenced); null: the worker
    bool Incoming = false; // a received stanza no request asked for; never sent
    bool Sent = false;
    bool NeedsId = true; // the transport fills in the next stanza id when sending
    quint64 Ticket = 0; // the session hub's number of the request object waiting for the reply
};

class TPostDataList : public QObject
{
    Q_OBJECT
public:
    TPostDataList() = default;
    ~TPostDataList() override;
    TPostDataList(const TPostDataList &) = delete;
    TPostDataList &operator=(const TPostDataList &) = delete;

    QMutex &Lock() { return mutex_; }

    // A request filed by requester. The id is the `id` attribute of the
    // text's iq element (the "%s" placeholder of a template) when needsId
    // is set.
    void PostRequest(const QObject *requester, const QString &text, bool awaitsReply = true,
        bool needsId = true, quint64 ticket = 0);
    // The worker's own stanzas (authentication, keep-alives).
    void QueueText(const QString &text, const QString &id, bool awaitsReply);
    // As QueueText, but before every other entry: the authentication stanza
    // of a new connection goes out before requests kept from the last one.
    void QueueFirst(const QString &text, const QString &id, bool awaitsReply);

    // Received text: cut into stanzas, each filed on its own, then one
    // IncomingQueued.
    void FileIncoming(const QString &text);
    void FileStanza(const QString &stanza);

    // Send side (worker thread).
    void ResetSend();
    bool NextToSend();
    TPostData *CurrentToSend(); // caller holds Lock(); nullptr when unset or gone
    TPostData CopyCurrent() const; // a copy of the entry at the send cursor
    // Records the id and text as written; call it before writing, so that a
    // quick reply finds its entry.
    void SetCurrentSent(const QString &id, const QString &textAsSent);
    void DeleteCurrent();

    // Delivery side (user-interface thread).
    void ResetDelivery();
    bool NextDelivery();
    TPostData TakeDelivery(); // marks the entry delivered and returns a copy
    void PurgeDelivered();

    void ClearAll(); // log-off: every entry goes
    // Before a new connection: entries sent on the old one (their replies
    // will never come) and received stanzas go; requests that never went
    // out stay, in order, and are sent on the new connection. A reply that
    // arrived before the end stays for delivery.
    void DropForReconnect();
    // Takes out the entries of these tickets that have no reply yet (sent
    // or not), so their owner can file them again in an order of its own.
    // Returns the tickets whose reply is in and waits for delivery.
    QSet<quint64> WithdrawUnanswered(const QSet<quint64> &tickets);

    int Count() const;
    // The tickets of the entries still in the list: a ticket missing here
    // belongs to a request whose reply can no longer come.
    QSet<quint64> LiveTickets() const;

    // Called, outside the lock, after a request or a worker entry was
    // filed; the connection worker uses it to wake up at once instead of
    // polling the list. An empty function removes the hook.
    void SetWakeHook(std::function<void()> hook);
    // A copy of entry i (tests and diagnostics).
    TPostData At(int index) const;

signals:
    // FileIncoming filed what arrived; emitted on the caller's thread (the
    // worker's), once per received text.
    void IncomingQueued();

private:
    void Append(std::unique_ptr<TPostData> entry);
    void FileStanzaLocked(const QString &stanza);
    void RemoveLocked(int index);
    void NotifyWake();

    mutable QMutex mutex_;
    std::vector<std::unique_ptr<TPostData>> entries_;
    int deliverCursor_ = -1;
    int sendCursor_ = -1;
    std::function<void()> wakeHook_;
};

} // namespace pintaro
