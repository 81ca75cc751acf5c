/*
 * Builds the addresses of the service's web pages and reads the answer to the web token request.
 * Older addresses put the account, the session's random key and the scrambled password in the
 * query. Token addresses take the older address, cut it at "&randkey=" and append the token
 * instead. The forum address is instead filled from a template with two "%s" places.
 */
#include "session/WebPages.h"

#include "foundation/IqStanza.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "session/Request.h"

#include <QRegularExpression>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    QString SignedInPage(const QString &action, const WebSignIn &signIn)
    {
        // Values are joined without escaping. For example, action "note", account "ann" and domain
        // "d" give ...index.jsp?action=note&jid=ann@d&randkey=R&key=K.
        return Service().WebSiteUrl + u"index.jsp?action="_s + action + u"&jid="_s + signIn.Account
            + u'@' + signIn.Domain + u"&randkey="_s + signIn.RandKey + u"&key="_s
            + signIn.ScrambledPassword;
    }

    // Fills the "%s" places of a template in order; an inserted value is never
    // searched for further places.
    QString FillTemplate(const QString &pattern, std::initializer_list<QString> values)
    {
        QString result;
        qsizetype from = 0;
        for (const QString &value : values) {
            // For example, "a%sb%s" with {"x", "y"} gives "axby". Places beyond the values stay as
            // "%s", values beyond the places are dropped, and a "%s" inside a value is never
            // replaced.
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
        // Only the account is sent here, with no keys, matching PageNeedsSignIn.
        return Service().WebSiteUrl + u"sendPintaro.jsp?fjid="_s + signIn.Account;
    case WebPage::Advice:
        return FillTemplate(Service().ForumLoginUrl, { signIn.OwnJid, signIn.ScrambledPassword });
    }
    // Reached only for a value outside the enum's cases: an empty address.
    return {};
}

bool PageNeedsSignIn(WebPage page)
{
    return page != WebPage::Friend;
}

QString WebTokenStanza()
{
    return IqRequest(u"get"_s, {}, u"pintaro:iq:webToken"_s).Text();
}

TWebTokenAnswer ReadWebTokenAnswer(const TIqReply &reply)
{
    if (reply.Ok()) {
        const QString token = ChildTextIn(reply.Text, u"token").trimmed();
        // The token goes into an address as it is: only letters and digits are taken.
        static const QRegularExpression plain(u"^[A-Za-z0-9]{16,128}$"_s);
        if (plain.match(token).hasMatch())
            return { TWebTokenAnswer::Token, token };
        return {};
    }
    // A service that does not know the request gets the Unknown answer, so the caller falls back
    // to the older address.
    if (reply.Unknown())
        return { TWebTokenAnswer::Unknown, {} };
    return {};
}

QString WebPageTokenAddress(WebPage page, const WebSignIn &signIn, const QString &token)
{
    if (page == WebPage::Advice) // the forum's password place takes the token
        return FillTemplate(Service().ForumLoginUrl, { signIn.OwnJid, token });
    // The same page as the older address, with the token in place of the key pair.
    QString address = WebPageAddress(page, signIn);
    // Everything from "&randkey=" on is replaced. For example, ...&jid=ann@d&randkey=R&key=K
    // becomes ...&jid=ann@d&token=T. The friend page has no key pair and comes back unchanged,
    // without the token.
    const qsizetype keys = address.indexOf(u"&randkey="_s);
    if (keys < 0)
        return address;
    return address.left(keys) + u"&token="_s + token;
}

bool MyPintaroPage(int index, WebPage &page)
{
    static constexpr WebPage Pages[]
        = { WebPage::MyBrief, WebPage::MyWWW, WebPage::MyNote, WebPage::MyPending, WebPage::Chat };
    // Only indexes 0 to 4 map to a page, and page is left untouched otherwise.
    if (index < 0 || index >= int(std::size(Pages)))
        return false;
    page = Pages[index];
    return true;
}

} // namespace pintaro
