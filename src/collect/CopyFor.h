#pragma once

// Sending what was saved or written to friends: one headline message per
// friend, with the whole item in an x element for friends on the service,
// or a plain text for friends behind a gateway to another network.

#include "collect/Note.h"
#include "collect/Pending.h"
#include "collect/Url.h"
#include "session/Request.h"

#include <QString>
#include <QStringList>

namespace pintaro {

class TSelfInfo;

// One share: the thing and who gets it.
struct TShare
{
    QStringList Recipients; // bare JIDs, in the order found
    TUrl Item; // brief or www: Name, Url, Timestamp
    TNote Note; // note, or the picture's address as Content
    TPending Reminder;
    quint8 ShareKind = ItemNone; // ItemBrief, ItemWww, ItemNote, ItemPicture, ItemReminder
};

// The collect dialog's sharing object. The dialog resets it, fills in the
// thing and the recipients, and either sends at once (copy only, picture)
// or hands the share to the save request, which sends it when the service
// confirms the save. Every save takes its own share along, so a second save
// made before the first one's reply neither sends nor loses the first one's
// copies.
class TCopyFor : public TShare
{
public:
    explicit TCopyFor(const TSelfInfo &self)
        : m_self(self)
    {
    }

    // Empties the recipients, resets the item and the note, sets the kind
    // to 0; the reminder keeps its values.
    void ResetShare();
    // Appends the JIDs found in the text (see ParseRecipients); a JID
    // already listed is not added again.
    void SetRecipients(const QString &text);
    // Sends the copies now (the messages expect no reply) and resets.
    // Returns the messages as filed.
    QStringList SendCopies(TRequestSender &sender);

    // The prepared share, taken out of the object (which is reset).
    TShare TakeShare();
    // For the save request of the prepared share: the returned handler
    // keeps the share and, when the reply is a "result", stamps it with the
    // reply's timestamp (brief, www, note) and sends it; any other reply
    // drops it. then, when given, runs afterwards with every reply.
    TReplyHandler CopiesOnSaved(TRequestSender &sender, TReplyHandler then = {});

private:
    const TSelfInfo &m_self;
};

// The JIDs of a recipients text. Separators are ";", ",", their full-width
// forms "；" and "，", "、" and white space;
// a JID is made of ASCII letters, digits, "%", ".", "@", "_", "-" and "+".
// A piece holding any other character is skipped whole rather than cut, so
// that no part of it can name somebody else. Each JID once (compared
// without letter case), in the order found.
QStringList ParseRecipients(const QString &text);

// A recipients text cut as ParseRecipients cuts it, with the pieces that
// are no address (no "@", or a character no address holds) kept apart so
// that the user can be told which ones they were.
struct TRecipientSplit
{
    QStringList Pieces; // every piece, in the order typed
    QStringList Jids; // as ParseRecipients gives them, each once
    QStringList Refused; // the pieces that are no address
};
TRecipientSplit SplitRecipients(const QString &text);

// A friend behind a gateway to another network: a "%" before the "@".
bool IsGatewayContact(const QString &jid);

// The message to one recipient; empty for a kind that is not shared.
QString CopyMessage(const TShare &share, const QString &recipient, const TSelfInfo &self);

// Files one message per recipient; returns them as filed.
QStringList SendShare(const TShare &share, const TSelfInfo &self, TRequestSender &sender);

} // namespace pintaro
