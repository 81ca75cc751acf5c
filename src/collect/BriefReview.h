#pragma once

// Answers to a received note or review, and the query for a person's
// nickname that the received-note and review windows send.

#include "session/Request.h"

#include <QString>
#include <QStringList>

namespace pintaro {

class TBriefReview
{
public:
    QString DestJid; // the person answered
    QString ParentId = QStringLiteral("0"); // the review answered; "0" for a note
    QString Content; // as typed; the service reads a bare "&" as itself

    // The answer addressed to destJid, from ownJid.
    QString AnswerStanza(const QString &destJid, const QString &ownJid) const;
    // Files the answer twice, in this order: to DestJid, then to the user
    // himself (his own copy of the conversation). Both replies reach
    // onReply. Returns the two stanzas as filed.
    QStringList SendAnswer(TRequestSender &sender, const QString &ownJid,
        const TReplyHandler &onReply = {}, QObject *owner = nullptr) const;
};

// iq of id and type "get" only, no namespace or address: the manage service
// answers with the person's nickName.
QString NicknameQueryStanza(const QString &jid);
QString SendNicknameQuery(
    TRequestSender &sender, const QString &jid, TReplyHandler onReply, QObject *owner = nullptr);
// The nickname of a "result" reply (unescaped for display); empty otherwise.
QString NicknameFromReply(const TIqReply &reply);

} // namespace pintaro
