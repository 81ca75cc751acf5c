#pragma once

#include "store/ContentStore.h"
#include "store/Store.h"
#include "web/WebTexts.h"

#include <QList>
#include <QString>

namespace devserver::web {

// What every page needs to know about the request it answers.
struct PageContext
{
    WebLanguage language = WebLanguage::Chinese;
    QString user; // signed-in account, empty without a session
    QString formToken; // the session's token, carried by every form
    QString active; // the navigation entry of this page

    QString text(const char *key) const { return webText(language, key); }
};

// Escapes text for element content and attribute values.
QString escape(const QString &text);
// "YYYY-MM-DD hh:mm" in China time, as the client shows times.
QString timeText(qint64 seconds);
// The comment page of a recommended address, in the form the client builds it.
QString commentPagePath(const QString &url);
// The key a comment page address is matched by (see commentPagePath).
QString commentPageKey(const QString &url);

// The whole document around a page's body.
QString document(const PageContext &page, const QString &title, const QString &body);

struct FriendLine
{
    QString user;
    QString nickName;
    bool online = false;
};

QString noticeBody(const PageContext &page, const QString &title, const QString &text);
QString bookmarksBody(const PageContext &page, const QString &title, const QList<GroupRow> &groups,
    const QList<ItemRow> &items);
QString notesBody(const PageContext &page, const QList<NoteRow> &notes);
QString eventsBody(const PageContext &page, const QList<EventRow> &events);
QString friendsBody(const PageContext &page, const QList<FriendLine> &friends);
QString digBody(const PageContext &page, const QList<NewsSummary> &news);
QString commentsBody(const PageContext &page, const NewsSummary &news,
    const QList<CommentRow> &comments, const QString &formPath, const QString &problem);
QString userBody(const PageContext &page, const UserRow &account, const QList<ItemRow> &briefs,
    const QList<ItemRow> &sites, const QList<ReviewRow> &messages, const QString &status);
QString inviteBody(const PageContext &page, const QString &inviter);
QString forumBody(const PageContext &page);
// Asks before a sign-in that another page started: a button that posts the
// token back from this site's own page.
QString confirmSignInBody(
    const PageContext &page, const QString &jid, const QString &token, const QString &next);
QString homeBody(const PageContext &page);

} // namespace devserver::web
