/*
 * Keeps every exchange with the server as one entry in a vector that a single mutex guards, with
 * two index cursors into it. Requests come in through PostRequest, QueueText and QueueFirst, and
 * each is followed by the wake hook. The worker steps through unsent entries with NextToSend and
 * SetCurrentSent, and FileIncoming either marks the matching sent entry answered or appends an
 * incoming one. The delivery side walks answered entries with NextDelivery and TakeDelivery, then
 * PurgeDelivered removes them. Every removal, and every insertion at the front, shifts the cursors
 * so they keep naming the same entry.
 */
#include "link/PostData.h"

#include "foundation/StanzaText.h"

namespace pintaro {

TPostDataList::~TPostDataList() = default;

void TPostDataList::PostRequest(
    const QObject *requester, const QString &text, bool awaitsReply, bool needsId, quint64 ticket)
{
    auto entry = std::make_unique<TPostData>();
    entry->Requester = requester;
    entry->Ticket = ticket;
    entry->AwaitsReply = awaitsReply;
    entry->NeedsId = needsId;
    // Without needsId the Id stays empty, and an empty Id never equals a reply's id until
    // SetCurrentSent records the id really used.
    if (needsId)
        entry->Id = IqReplyId(text);
    entry->RequestText = text;
    // Append takes the lock itself and then runs the wake hook, so the caller must not hold Lock()
    // here.
    Append(std::move(entry));
}

namespace {

    // Worker entries keep Requester null and Ticket 0, so LiveTickets and WithdrawUnanswered never
    // see them; a blank or whitespace-only text gets NeedsId false.
    std::unique_ptr<TPostData> WorkerEntry(const QString &text, const QString &id, bool awaitsReply)
    {
        auto entry = std::make_unique<TPostData>();
        entry->Id = id;
        entry->RequestText = text;
        entry->AwaitsReply = awaitsReply;
        entry->NeedsId = !text.trimmed().isEmpty();
        return entry;
    }

} // namespace

void TPostDataList::QueueText(const QString &text, const QString &id, bool awaitsReply)
{
    Append(WorkerEntry(text, id, awaitsReply));
}

void TPostDataList::QueueFirst(const QString &text, const QString &id, bool awaitsReply)
{
    auto entry = WorkerEntry(text, id, awaitsReply);
    QMutexLocker lock(&mutex_);
    // Inserting at the front moves every entry up one index, and both cursors follow: a send
    // cursor at 2 becomes 3 and still names the same entry, while an unset cursor (-1) stays
    // unset.
    entries_.insert(entries_.begin(), std::move(entry));
    if (sendCursor_ >= 0)
        ++sendCursor_;
    if (deliverCursor_ >= 0)
        ++deliverCursor_;
    // Unlocked before the hook runs, because NotifyWake takes the same non-recursive mutex again.
    lock.unlock();
    NotifyWake();
}

void TPostDataList::Append(std::unique_ptr<TPostData> entry)
{
    {
        QMutexLocker lock(&mutex_);
        entries_.push_back(std::move(entry));
    }
    NotifyWake();
}

void TPostDataList::SetWakeHook(std::function<void()> hook)
{
    QMutexLocker lock(&mutex_);
    wakeHook_ = std::move(hook);
}

void TPostDataList::NotifyWake()
{
    std::function<void()> hook;
    {
        QMutexLocker lock(&mutex_);
        // Copied under the lock so a concurrent SetWakeHook cannot swap it mid-call, and run
        // unlocked so the hook may use the list itself.
        hook = wakeHook_;
    }
    if (hook)
        hook();
}

void TPostDataList::FileIncoming(const QString &text)
{
    // Cutting through the buffer keeps a large batch linear in its size.
    TStanzaBuffer buffer;
    buffer.Append(text);
    for (;;) {
        const qsizetype before = buffer.Size();
        const QString stanza = buffer.CutNext();
        // Also stops when a cut did not shrink the buffer, so a cut that consumes no text cannot
        // loop for ever.
        if (stanza.isEmpty() || buffer.Size() >= before)
            break;
        FileStanza(stanza.trimmed());
    }
    // Emitted even when the text held no complete stanza.
    emit IncomingQueued();
}

void TPostDataList::FileStanza(const QString &stanza)
{
    QMutexLocker lock(&mutex_);
    FileStanzaLocked(stanza);
}

namespace {

    // Only an iq of type "result" or "error" answers a request; a "get" or
    // "set" with the same id is the server asking something of its own.
    bool IsReply(const QString &stanza)
    {
        const QString type = StanzaAttribute(stanza, u"type");
        return type == u"result" || type == u"error";
    }

} // namespace

void TPostDataList::FileStanzaLocked(const QString &stanza)
{
    const int kind = StanzaKind(stanza);
    if (kind == StanzaNone)
        return;
    if (kind == StanzaIq && IsReply(stanza)) {
        // An iq without an id answers nothing; it is a pushed stanza.
        const QString replyId = IqReplyId(stanza);
        if (!replyId.isEmpty()) {
            // Takes the first match in list order, so a second reply with the same id finds that
            // entry answered and is filed as incoming below.
            for (auto &entry : entries_) {
                // Only a request that went out can be answered. Every sent
                // entry goes when a connection ends (DropForReconnect,
                // ClearAll), so what is left was sent on this one; a kept
                // request still carries its "%s" template id.
                if (entry->Answered || entry->Incoming || !entry->Sent || entry->Id != replyId)
                    continue;
                entry->ReplyText = stanza;
                entry->Answered = true;
                return;
            }
        }
    }
    // Anything unmatched (a non-iq stanza, a get or set, or a reply without an id or with an
    // unknown one) goes to the end, already answered and incoming, so delivery hands it on and the
    // send side skips it.
    auto entry = std::make_unique<TPostData>();
    entry->ReplyText = stanza;
    entry->Answered = true;
    entry->Incoming = true;
    entries_.push_back(std::move(entry));
}

void TPostDataList::ResetSend()
{
    QMutexLocker lock(&mutex_);
    sendCursor_ = -1;
}

bool TPostDataList::NextToSend()
{
    QMutexLocker lock(&mutex_);
    // Scans from the front each time, not from the cursor, so an entry put first by QueueFirst is
    // chosen before older unsent ones.
    for (size_t i = 0; i < entries_.size(); ++i) {
        const TPostData &entry = *entries_[i];
        if (entry.Incoming || entry.Sent)
            continue;
        sendCursor_ = int(i);
        return true;
    }
    return false;
}

TPostData *TPostDataList::CurrentToSend()
{
    // Takes no lock of its own; the caller holds Lock().
    if (sendCursor_ < 0 || sendCursor_ >= int(entries_.size()))
        return nullptr;
    return entries_[size_t(sendCursor_)].get();
}

TPostData TPostDataList::CopyCurrent() const
{
    QMutexLocker lock(&mutex_);
    if (sendCursor_ < 0 || sendCursor_ >= int(entries_.size()))
        return {};
    return *entries_[size_t(sendCursor_)];
}

void TPostDataList::SetCurrentSent(const QString &id, const QString &textAsSent)
{
    QMutexLocker lock(&mutex_);
    if (sendCursor_ < 0 || sendCursor_ >= int(entries_.size()))
        return;
    TPostData &entry = *entries_[size_t(sendCursor_)];
    // Replaces the template id with the id really sent, so FileStanzaLocked can match the reply.
    entry.Id = id;
    entry.RequestText = textAsSent;
    entry.Sent = true;
}

void TPostDataList::DeleteCurrent()
{
    QMutexLocker lock(&mutex_);
    if (sendCursor_ >= 0 && sendCursor_ < int(entries_.size()))
        RemoveLocked(sendCursor_);
}

void TPostDataList::ResetDelivery()
{
    QMutexLocker lock(&mutex_);
    deliverCursor_ = -1;
}

bool TPostDataList::NextDelivery()
{
    QMutexLocker lock(&mutex_);
    // Resumes after the last entry handed out: from reset (-1) it starts at index 0, and from
    // cursor 3 at index 4.
    const int first = deliverCursor_ + 1;
    for (size_t i = size_t(first); i < entries_.size(); ++i) {
        const TPostData &entry = *entries_[i];
        if (entry.Answered && !entry.Delivered) {
            deliverCursor_ = int(i);
            return true;
        }
    }
    return false;
}

TPostData TPostDataList::TakeDelivery()
{
    QMutexLocker lock(&mutex_);
    if (deliverCursor_ < 0 || deliverCursor_ >= int(entries_.size()))
        return {};
    TPostData &entry = *entries_[size_t(deliverCursor_)];
    // Marked before copying, so the copy already reads Delivered and PurgeDelivered may remove the
    // entry once the lock is free.
    entry.Delivered = true;
    return entry;
}

void TPostDataList::PurgeDelivered()
{
    QMutexLocker lock(&mutex_);
    // Walks backwards so each removal shifts only entries already visited.
    for (int i = int(entries_.size()) - 1; i >= 0; --i) {
        const TPostData &entry = *entries_[size_t(i)];
        if (entry.Answered && entry.Delivered)
            RemoveLocked(i);
    }
}

// Removing an entry keeps both cursors on the entries they pointed at; a
// cursor on the removed entry becomes unset, so nobody acts on its neighbour.
void TPostDataList::RemoveLocked(int index)
{
    entries_.erase(entries_.begin() + index);
    // Example: with send cursor 5 and delivery cursor 2, removing index 2 leaves send cursor 4 and
    // an unset delivery cursor.
    for (int *cursor : { &sendCursor_, &deliverCursor_ }) {
        if (*cursor == index)
            *cursor = -1;
        else if (*cursor > index)
            --*cursor;
    }
}

void TPostDataList::ClearAll()
{
    QMutexLocker lock(&mutex_);
    entries_.clear();
    sendCursor_ = -1;
    deliverCursor_ = -1;
}

void TPostDataList::DropForReconnect()
{
    QMutexLocker lock(&mutex_);
    // A reply that came before the connection ended is kept for delivery:
    // dropping it would make its request look unanswered and go again.
    std::erase_if(entries_, [](const std::unique_ptr<TPostData> &entry) {
        if (entry->Sent && entry->Answered && !entry->Delivered && !entry->Incoming)
            return false;
        // Unsent requests fall through to false here and stay, in order.
        return entry->Sent || entry->Incoming;
    });
    // Indexes have shifted, so both cursors start over.
    sendCursor_ = -1;
    deliverCursor_ = -1;
}

QSet<quint64> TPostDataList::WithdrawUnanswered(const QSet<quint64> &tickets)
{
    QMutexLocker lock(&mutex_);
    QSet<quint64> answered;
    for (int i = int(entries_.size()) - 1; i >= 0; --i) {
        const TPostData &entry = *entries_[size_t(i)];
        // Ticket 0 marks entries no request object waits on, so worker entries are never
        // withdrawn.
        if (entry.Ticket == 0 || !tickets.contains(entry.Ticket))
            continue;
        // A ticket with one answered and one unanswered entry is reported and also loses its
        // unanswered entry.
        if (entry.Answered)
            answered.insert(entry.Ticket);
        else
            RemoveLocked(i);
    }
    return answered;
}

QSet<quint64> TPostDataList::LiveTickets() const
{
    QMutexLocker lock(&mutex_);
    QSet<quint64> tickets;
    for (const auto &entry : entries_)
        if (entry->Ticket != 0)
            tickets.insert(entry->Ticket);
    return tickets;
}

int TPostDataList::Count() const
{
    QMutexLocker lock(&mutex_);
    return int(entries_.size());
}

TPostData TPostDataList::At(int index) const
{
    QMutexLocker lock(&mutex_);
    if (index < 0 || index >= int(entries_.size()))
        return {};
    return *entries_[size_t(index)];
}

} // namespace pintaro
