#include "session/WebPages.h"

#include "foundation/ServiceConfig.h"

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

QString SignedInPage(const QString &action, const WebSignIn &signIn)
{
    return Service().WebSiteUrl + u"index.jsp?action="_s + action + u"&jid="_s + signIn.Account + u'@'
        + signIn.Domain + u"&randkey="_s + signIn.RandKey + u"&key="_s + signIn.ScrambledPassword;
}

// Fills the "%s" places of a template in order; an inserted value is never
// searched for further places.
QString FillTemplate(const QString &pattern, std::initializer_list<QString> values)
{
    QString result;
    qsizetype from = 0;
    for (const QString &value : values) {
        const qsizetype at = pattern.indexOf(u"%s", from);
        if (at < 0)
            break;
        result += QStringView(pattern).mid(from, at - from);
        result += value;
        from = at + 2;
    }
    result += QStringView(pattern).mid(from);
    return result;
}

} // namespace

QString WebPageAddress(WebPage page, const WebSignIn &signIn)
{
    switch (page) {
    case WebPage::MyBrief:
        return SignedInPage(QStringLiteral("index"), signIn);
    case WebPage::MyWWW:
        return SignedInPage(QStringLiteral("BM"), signIn);
    case WebPage::MyNote:
        return SignedInPage(QStringLiteral("note"), signIn);
    case WebPage::MyPending:
        return SignedInPage(QStringLiteral("event"), signIn);
    case WebPage::Chat:
        return SignedInPage(QStringLiteral("isChat"), signIn);
    case WebPage::Dig:
        return SignedInPage(QStringLiteral("dig"), signIn);
    case WebPage::Friend:
        return Service().WebSiteUrl + u"sendPintaro.jsp?fjid="_s + signIn.Account;
    case WebPage::Advice:
        return FillTemplate(Service().ForumLoginUrl, {signIn.OwnJid, signIn.ScrambledPassword});
    }
    return {};
}

bool MyPintaroPage(int index, WebPage &page)
{
    static constexpr WebPage Pages[] = {WebPage::MyBrief, WebPage::MyWWW, WebPage::MyNote,
                                        WebPage::MyPending, WebPage::Chat};
    if (index < 0 || index >= int(std::size(Pages)))
        return false;
    page = Pages[index];
    return true;
}

} // namespace pintaro
