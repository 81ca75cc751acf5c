/*
 * Each builder fills a fixed stanza template with QString::arg and inserts its arguments
 * unescaped, so callers escape text first, as the tests do with EscapeText and EscapeStyledText.
 * The comment, review and due builders take their sender from the current Service() configuration,
 * so a stanza built after the configuration changes carries the new sender.
 */
#pragma once

// Pushed messages as the service sends them, for the notification windows'
// tests and their pictures, and which top-level windows are those windows.

#include "foundation/ServiceConfig.h"
#include "notify/U_NewsComment.h"
#include "notify/U_Pending.h"
#include "notify/U_RaisePending.h"
#include "notify/U_ReceiveMsg.h"
#include "notify/U_ReceiveNote.h"
#include "notify/U_Review.h"

#include <QtCore/QString>

namespace pintaro::testgui {

using namespace Qt::StringLiterals;

inline QString Share(
    const QString &ns, const QString &title, const QString &src = u"alice@localhost"_s)
{
    // The namespace picks the element prefix: "jabber:x:wwwUser" gives wwwName and wwwURL, and any
    // other namespace gives briefName and briefURL.
    const QString prefix = ns == u"jabber:x:wwwUser" ? u"www"_s : u"brief"_s;
    // The multi-argument arg fills all four markers in one pass, so a title that itself contains
    // "%4" is not substituted again.
    return u"<message from=\"alice@localhost/P\" to=\"bob@localhost\" type=\"headline\">"
           "<x xmlns=\"%1\" type=\"send\" timestamp=\"0\"><%2Name>%3</%2Name>"
           "<%2URL>http://tea.example/</%2URL><srcJid>%4</srcJid></x></message>"_s.arg(
               ns, prefix, title, src);
}

// A comment as the gateway pushes it.
inline QString Comment(const QString &url, const QString &content,
    const QString &name = u"Hot news"_s, const QString &from = u"alice@localhost"_s)
{
    // The stanza comes from the configured gateway, while the inner from element names the person
    // who wrote the comment.
    return u"<message from=\"%1\" to=\"bob@localhost\" type=\"headline\"><body>b</body>"
           "<x xmlns=\"jabber:x:newsComment\"><from>%2</from><content>%3</content>"
           "<newsURL>%4</newsURL><newsName>%5</newsName><timestamp>1</timestamp></x></message>"_s
               .arg(Service().NewsCommentGateway, from, content, url, name);
}

// A message left for the user, as the service pushes it.
inline QString Review(const QString &author, const QString &content, const QString &id = u"17"_s,
    const QString &parentId = u"0"_s)
{
    // parentId "0" is the default; tests pass another id to make the message answer one the user
    // left.
    return u"<message type=\"headline\" from=\"%1\"><x xmlns=\"jabber:x:briefReview\"><item>"
           "<reviewId>%2</reviewId><parentId>%3</parentId><from>%4</from>"
           "<content>%5</content></item></x></message>"_s.arg(
               Service().BriefService, id, parentId, author, content);
}

// A due reminder, as the service pushes it.
inline QString Due(const QString &body, const QString &eventId = u"5"_s)
{
    return u"<message type=\"headline\" from=\"%1\"><body>%2</body>"
           "<x xmlns=\"jabber:x:eventNotify\"><eventId>%3</eventId></x></message>"_s.arg(
               Service().EventService, body, eventId);
}

inline QString Note(const QString &content, const QString &style = {})
{
    // The sender is fixed to alice@localhost/P. The style goes into styleContent and is empty
    // unless given.
    return u"<message from=\"alice@localhost/P\"><x xmlns=\"jabber:x:note\" type=\"send\" "
           "timestamp=\"0\"><content>%1</content><styleContent>%2</styleContent></x></message>"_s
               .arg(content, style);
}

// Lets tests close these windows after each test and count the visible ones, whatever kind each
// is.
inline bool IsNotifyWindow(QWidget *w)
{
    return qobject_cast<Tfrm_ReceiveMsg *>(w) || qobject_cast<Tfrm_ReceiveNote *>(w)
        || qobject_cast<Tfrm_Review *>(w) || qobject_cast<Tfrm_Pending *>(w)
        || qobject_cast<Tfrm_RaisePending *>(w) || qobject_cast<Tfrm_NewsComment *>(w);
}

} // namespace pintaro::testgui
