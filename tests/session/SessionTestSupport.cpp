/*
 * Sets the process-wide service configuration to recognisable test hosts, and lists the request
 * texts of a queue in order so tests can compare what was queued.
 */
#include "SessionTestSupport.h"

namespace pintaro::test {

// The brief service host set here is the "to" address expected in the URL history stanzas.
void UseTestService()
{
    ServiceConfig config;
    config.ServerDomain = QStringLiteral("pintaro.test");
    config.BriefService = QStringLiteral("brief.pintaro.test");
    config.UrlService = QStringLiteral("www.pintaro.test");
    config.NewsService = QStringLiteral("news.pintaro.test");
    config.SysService = QStringLiteral("sys.pintaro.test");
    config.NewsCommentGateway = QStringLiteral("comment.pintaro.test");
    config.WebSiteUrl = QStringLiteral("http://site.test/");
    config.ForumLoginUrl = QStringLiteral("http://forum.test/preauth.php?username=%s&password=%s");
    config.ScrambleKey = QStringLiteral("abcdefghijk");
    SetService(config);
}

QStringList QueuedRequests(const TPostDataList &queue)
{
    QStringList texts;
    // Reads the entries by index, so the texts keep queue order; texts not yet sent still hold the
    // "%s" id placeholder.
    for (int i = 0; i < queue.Count(); ++i)
        texts << queue.At(i).RequestText;
    return texts;
}

} // namespace pintaro::test
