#pragma once

// The checks and addresses of the news comment window.

#include "notify/NotifyTexts.h"

#include <QString>
#include <optional>

namespace pintaro {

// A comment is refused when its trimmed text is empty or takes 2048 bytes
// or more in the ANSI code page (a Chinese character counts 2); the notice
// says so. nullopt: the comment may be sent.
std::optional<TBiText> CommentRefusal(const QString &text);

// The url of the add-comment request: escaped, then percent-decoded.
QString CommentRequestUrl(const QString &newsUrl);

// The web site's page of all comments on the news item.
QString CommentPageUrl(const QString &webSiteUrl, const QString &newsUrl);

// The web site's page of a person (the part of the JID before "@").
QString PersonPageUrl(const QString &webSiteUrl, const QString &jid);

} // namespace pintaro
