/*
 * Builds the three news-comment requests from a TNewsComment's public fields and files them
 * through FileRequest. All three go to Target, which the constructor takes from the configured
 * news-comment gateway. Writing a comment uses the jabber:iq:newsComment namespace. Subscribing
 * and cancelling share jabber:iq:newsUserView and differ in type ("add" or "remove") and in
 * whether the name goes along.
 */
#include "collect/NewsComment.h"

#include "collect/CollectStanza.h"
#include "foundation/ServiceConfig.h"

namespace pintaro {

using namespace Qt::StringLiterals;

// Target is read from the configuration once, at construction; a caller may overwrite it before
// building a stanza.
TNewsComment::TNewsComment()
    : Target(Service().NewsCommentGateway)
{
}

QString TNewsComment::AddStanza() const
{
    TIqStanza iq = TypeFirstRequest(u"add"_s, Target, u"jabber:iq:newsComment"_s);
    const int item = iq.AddItem();
    // CommentId and Content are passed exactly as they stand in the object; nothing here escapes
    // or checks them.
    iq.Add(item, u"commentId"_s, CommentId);
    iq.Add(item, u"url"_s, Url);
    iq.Add(item, u"content"_s, Content);
    return iq.Text();
}

QString TNewsComment::CancelStanza() const
{
    // Cancelling carries only destJid and url, the same two keys that subscribing sends besides
    // the name; Name is not read here.
    TIqStanza iq = TypeFirstRequest(u"remove"_s, Target, u"jabber:iq:newsUserView"_s);
    const int item = iq.AddItem();
    iq.Add(item, u"destJid"_s, DestJid);
    iq.Add(item, u"url"_s, Url);
    return iq.Text();
}

QString TNewsComment::SubscribeStanza() const
{
    TIqStanza iq = TypeFirstRequest(u"add"_s, Target, u"jabber:iq:newsUserView"_s);
    const int item = iq.AddItem();
    iq.Add(item, u"destJid"_s, DestJid);
    iq.Add(item, u"url"_s, Url);
    iq.Add(item, u"name"_s, Name);
    return iq.Text();
}

// All three Send methods build their stanza at call time from the current fields and return what
// FileRequest returns.
QString TNewsComment::SendAdd(TRequestSender &sender, TReplyHandler onReply, QObject *owner) const
{
    return FileRequest(sender, AddStanza(), std::move(onReply), owner);
}

QString TNewsComment::SendCancel(
    TRequestSender &sender, TReplyHandler onReply, QObject *owner) const
{
    return FileRequest(sender, CancelStanza(), std::move(onReply), owner);
}

QString TNewsComment::SendSubscribe(
    TRequestSender &sender, TReplyHandler onReply, QObject *owner) const
{
    return FileRequest(sender, SubscribeStanza(), std::move(onReply), owner);
}

} // namespace pintaro
