#pragma once

#include "foundation/ClientVersion.h"

#include <QString>

namespace pintaro {

// The record of one connection to the server, shared by both transports:
// the account as it is sent, the scrambled password with its key, the
// resource and the id counters. A new record per connection, so stanza ids
// and request ids start again at 1.
class TBase
{
public:
    QString SessionId;
    qint32 RequestCounter = 0;
    qint32 StanzaCounter = 0;
    QString UserName;
    QString Password;
    QString RandKey;
    QString ScrambledPassword;
    QString Resource;

    QString NextStanzaId();
    QString NextRequestId();
    void SetPassword(const QString &password);
    void NewResource();
    static QString ExtractSessionId(const QString &text);
    static void WriteLog(const QString &text, int channel);
};

class TPostData;
class TPostDataList;

// One entry on its way out: the text with its id filled in, and what to
// put back when it could not be written.
struct TOutgoing
{
    bool Skip = false; // a received stanza or one already sent: nothing to write
    QString Text;
    QString Id;
    QString OriginalText;
    QString OriginalId;
};

// Takes the next stanza id for the entry at the queue's send cursor and
// records it, with the text as it will be written, before the write: a
// quick reply then already finds its entry. Runs under the queue lock.
TOutgoing ClaimCurrent(TPostDataList &queue, TBase &session);
// Undoes the claim of an entry that never went out, so a later connection
// sends it with a fresh id.
void ReleaseCurrent(TPostDataList &queue, const TOutgoing &claim);
// The same for an entry the caller owns (closing tag, presence).
TOutgoing ClaimEntry(TPostData &entry, TBase &session);

// Replaces the first id="%s" (any letter case) with id="<id>".
QString FillIdPlaceholder(const QString &text, const QString &id);

// The sign-in stanza with its id placeholder left in place.
QString AuthStanzaText(const QString &userName, const QString &resource,
    const QString &scrambledPassword, const QString &randKey);

} // namespace pintaro
