#pragma once

#include "store/ContentStore.h"

#include <QHash>
#include <QString>

namespace devserver {

struct Services;

// Changes that the stream requests, the web pages and the admin interface
// share, with the messages they push.

// A comment on a recommended address: stored, then pushed through the news
// comment gateway to everyone who asked to hear of that address, except its
// author. NotFound when nobody recommended the address.
WriteResult postNewsComment(
    Services &services, const QString &author, const QString &url, const QString &content);

// A message left for a user: stored for him and pushed to him (kept while he
// is away). The author's own copy, when asked for, is stored and not pushed.
WriteResult leaveMessage(Services &services, const QString &author, const QString &recipient,
    const QString &parentId, const QString &content, bool keepOwnCopy);

// Whether `author` may leave `recipient` a message: only a friend may (or
// the author himself, for his own copy). A message opens a window on the
// recipient's screen, and nobody should be able to do that to a stranger.
bool mayLeaveMessage(Services &services, const QString &author, const QString &recipient);

// The module timestamps of the content lists and, for the account's own
// view (`own`), its SMS binding ("isSMS", "handset"), as the module list and
// the user data report them.
QHash<QString, QString> accountContentValues(Services &services, const QString &user, bool own);

constexpr int MaxCommentChars = 4000;
constexpr int MaxMessageChars = 4000;

} // namespace devserver
