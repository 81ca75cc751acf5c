/*
 * Checks a news comment before it is sent and builds the addresses the comment window requests or
 * opens.
 */
#include "notify/CommentRules.h"

#include "foundation/StanzaText.h"

namespace pintaro {

using namespace Qt::StringLiterals;

std::optional<TBiText> CommentRefusal(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return EmptyCommentText;
    // The limit counts bytes in the ANSI code page, not characters, so 1024 two-byte characters
    // already reach 2048.
    if (ToAnsiCodePage(trimmed).size() >= 2048)
        return CommentTooLongText;
    return std::nullopt;
}

QString CommentRequestUrl(const QString &newsUrl)
{
    const QString escaped = EscapeText(newsUrl);
    // When percent-decoding fails, the escaped text is used as it stands.
    return PercentDecode(escaped).value_or(escaped);
}

QString CommentPageUrl(const QString &webSiteUrl, const QString &newsUrl)
{
    QString key = newsUrl;
    // "&" becomes "%3D" as the site's comment pages expect it.
    key.replace(u'/', u"%2F"_s).replace(u'?', u"%3F"_s).replace(u'&', u"%3D"_s);
    return webSiteUrl + u"comment/n/news/"_s + key + u"/1"_s;
}

QString PersonPageUrl(const QString &webSiteUrl, const QString &jid)
{
    return webSiteUrl + jid.section(u'@', 0, 0);
}

} // namespace pintaro
