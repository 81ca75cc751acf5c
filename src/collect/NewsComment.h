#pragma once

// Requests about the comments on a recommended page: write a comment,
// subscribe to new-comment notices, cancel them. All go to the news-comment
// gateway.

#include "session/Request.h"

#include <QString>

namespace pintaro {

class TNewsComment
{
public:
    TNewsComment();

    QString Target; // NewsCommentGateway
    QString CommentId = QStringLiteral("0");
    QString Url; // the page's address, as the caller prepared it
    QString Content; // as typed; the service reads a bare "&" as itself
    QString DestJid; // own bare JID
    QString Name; // the page's name, escaped by the caller

    QString AddStanza() const; // "add" jabber:iq:newsComment: commentId, url, content
    QString CancelStanza() const; // "remove" jabber:iq:newsUserView: destJid, url
    QString SubscribeStanza() const; // "add" jabber:iq:newsUserView: destJid, url, name

    QString SendAdd(
        TRequestSender &sender, TReplyHandler onReply = {}, QObject *owner = nullptr) const;
    QString SendCancel(
        TRequestSender &sender, TReplyHandler onReply = {}, QObject *owner = nullptr) const;
    QString SendSubscribe(
        TRequestSender &sender, TReplyHandler onReply = {}, QObject *owner = nullptr) const;
};

} // namespace pintaro
