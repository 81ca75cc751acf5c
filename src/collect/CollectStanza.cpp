#include "collect/CollectStanza.h"

namespace pintaro {

using namespace Qt::StringLiterals;

TIqStanza TypeFirstRequest(const QString &type, const QString &to, const QString &queryNamespace)
{
    return TIqStanza({ { u"xmlns"_s, u"jabber:client"_s }, { u"type"_s, type },
                         { u"id"_s, u"%s"_s }, { u"to"_s, to } },
        queryNamespace);
}

QString FileRequest(
    TRequestSender &sender, const QString &stanza, TReplyHandler onReply, WindowHandle owner)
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
