#pragma once

// What the collecting requests share: their envelope (TypeFirstRequest of
// the iq builder), and the two ways of filing a stanza (a request whose
// reply is kept for it, a message that expects nothing back).

#include "foundation/IqStanza.h"
#include "session/Request.h"

#include <QString>

namespace pintaro {

// Files an iq request. The queue keeps it until its reply comes, also when
// nobody waits for the outcome, as the services expect every request to be
// answered on the connection it came from. Returns the stanza as filed.
QString FileRequest(
    TRequestSender &sender, const QString &stanza, TReplyHandler onReply, QObject *owner);

// Files a message that expects no reply; its "%s" id is filled in when it
// is sent. Returns the stanza as filed.
QString FileMessage(TRequestSender &sender, const QString &stanza);

} // namespace pintaro
