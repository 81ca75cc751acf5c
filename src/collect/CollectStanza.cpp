/*
 * Files collect stanzas with the sender; the two functions differ only in whether the queued
 * request awaits a reply, and both return what Send returns.
 */
#include "collect/CollectStanza.h"

namespace pintaro {

using namespace Qt::StringLiterals;

QString FileRequest(
    TRequestSender &sender, const QString &stanza, TReplyHandler onReply, QObject *owner)
{
    auto request = MakeRequest(stanza, std::move(onReply), owner);
    request->AwaitsReply = true;
    return sender.Send(std::move(request));
}

QString FileMessage(TRequestSender &sender, const QString &stanza)
{
    auto request = MakeRequest(stanza);
    request->AwaitsReply = false;
    return sender.Send(std::move(request));
}

} // namespace pintaro
