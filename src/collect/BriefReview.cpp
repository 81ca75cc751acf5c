/*
 * Builds the iq stanzas for answering a note or review and for asking for a person's nickname, and
 * files them with FileRequest. The send functions return the stanza text they filed. AnswerStanza
 * fills one item with the answer's fields, and SendAnswer uses it twice with different addresses.
 * NicknameFromReply takes nickName from a successful reply and passes it through ServiceText.
 */
#include "collect/BriefReview.h"

#include "collect/CollectStanza.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"

namespace pintaro {

using namespace Qt::StringLiterals;

QString TBriefReview::AnswerStanza(const QString &destJid, const QString &ownJid) const
{
    TIqStanza iq = TypeFirstRequest(u"add"_s, Service().BriefService, u"jabber:iq:briefReview"_s);
    // All the answer's fields go into one item. reviewId is always "0", and the sender comes from
    // the ownJid argument rather than from a member.
    const int item = iq.AddItem();
    iq.Add(item, u"reviewId"_s, u"0"_s);
    iq.Add(item, u"destJid"_s, destJid);
    iq.Add(item, u"srcJid"_s, ownJid);
    iq.Add(item, u"parentId"_s, ParentId);
    iq.Add(item, u"content"_s, Content);
    iq.Add(item, u"ipFrom"_s, u"127.0.0.1"_s);
    return iq.Text();
}

QStringList TBriefReview::SendAnswer(TRequestSender &sender, const QString &ownJid,
    const TReplyHandler &onReply, QObject *owner) const
{
    // A braced list is evaluated left to right, so the copy to DestJid is always filed before the
    // user's own copy. Both requests share onReply and owner.
    return { FileRequest(sender, AnswerStanza(DestJid, ownJid), onReply, owner),
        FileRequest(sender, AnswerStanza(ownJid, ownJid), onReply, owner) };
}

QString NicknameQueryStanza(const QString &jid)
{
    TIqStanza iq({ { u"id"_s, u"%s"_s }, { u"type"_s, u"get"_s } }, u"jabber:iq:manage"_s);
    iq.Add(iq.AddItem(), u"jid"_s, jid);
    return iq.Text();
}

QString SendNicknameQuery(
    TRequestSender &sender, const QString &jid, TReplyHandler onReply, QObject *owner)
{
    return FileRequest(sender, NicknameQueryStanza(jid), std::move(onReply), owner);
}

QString NicknameFromReply(const TIqReply &reply)
{
    // A reply that is not Ok gives an empty string and is never searched for nickName.
    return reply.Ok() ? ServiceText(ChildTextIn(reply.Text, u"nickName")) : QString();
}

} // namespace pintaro
