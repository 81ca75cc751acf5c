// The web site: sessions, sign-in checks, forms and the page routes.
#include "web/WebPages.h"

#include "core/Config.h"
#include "core/Services.h"
#include "handlers/ContentActions.h"
#include "handlers/Delivery.h"
#include "handlers/Router.h"
#include "http/HttpServer.h"
#include "store/ContentStore.h"
#include "store/Store.h"
#include "stream/ClientSession.h"
#include "web/WebRender.h"

#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    const QByteArray CookieName = "pintaro_session";
    // Twelve hours, or 43200 s. This is both the server-side idle limit and the cookie's Max-Age.
    constexpr qint64 SessionIdleSeconds = qint64(12) * 3600;
    // Upper bound on stored browser sessions. startSession evicts the least recently seen one when
    // it is reached.
    constexpr int MaxWebSessions = 10000;

    QString cookieOf(const HttpRequest &request)
    {
        // The first pair named CookieName in the Cookie header wins. Empty when there is none.
        for (const QByteArray &part : request.headers.value("cookie").split(';')) {
            const QByteArray pair = part.trimmed();
            if (pair.startsWith(CookieName + '='))
                return QString::fromLatin1(pair.mid(CookieName.size() + 1));
        }
        return {};
    }

    // A navigation that another site started (its link, its form, its
    // script) must not sign this browser in to anybody's account: only an
    // address the client opened, or one of the site's own pages, may.
    bool crossSite(const HttpRequest &request)
    {
        // When Sec-Fetch-Site is sent it alone decides: only "none" (an address opened directly)
        // and "same-origin" pass, so "same-site" and "cross-site" count as foreign.
        const QByteArray site = request.headers.value("sec-fetch-site").trimmed().toLower();
        if (!site.isEmpty())
            return site != "none" && site != "same-origin";
        // Browsers without fetch metadata: the origin or referrer, when sent, names this site.
        const QString host = QString::fromLatin1(request.headers.value("host").trimmed()).toLower();
        for (const QByteArray &name : { QByteArray("origin"), QByteArray("referer") }) {
            const QByteArray sent = request.headers.value(name).trimmed();
            if (sent.isEmpty())
                continue;
            const QUrl from(QString::fromLatin1(sent));
            const QString authority = from.host().toLower()
                + (from.port() >= 0 ? u':' + QString::number(from.port()) : QString());
            if (!from.isValid() || from.host().isEmpty() || authority != host)
                return true;
        }
        return false;
    }

    QUrlQuery formOf(const HttpRequest &request)
    {
        // Only urlencoded forms are read; any other body gives an empty query.
        if (!request.headers.value("content-type").startsWith("application/x-www-form-urlencoded"))
            return {};
        // "+" becomes a space before QUrlQuery decodes, since QUrlQuery leaves "+" alone. An
        // encoded "%2B" still decodes to "+".
        return QUrlQuery(QString::fromUtf8(request.body).replace(u'+', u' '));
    }

    QString value(const QUrlQuery &query, const QString &name)
    {
        return query.queryItemValue(name, QUrl::FullyDecoded);
    }

    // Page answers carry no credentials onward and are not kept by caches.
    QList<QPair<QByteArray, QByteArray>> pageHeaders()
    {
        return { { "X-Content-Type-Options", "nosniff" }, { "Cache-Control", "no-store" },
            { "Referrer-Policy", "no-referrer" }, { "X-Frame-Options", "DENY" },
            { "Content-Security-Policy",
                "default-src 'none'; style-src 'unsafe-inline'; img-src 'self';"
                " form-action 'self'; frame-ancestors 'none'; base-uri 'none'" } };
    }

    // 303 makes the browser follow with a GET. The cookie, when given, is set on the same answer.
    HttpResponse redirect(const QString &location, const QByteArray &cookie = {})
    {
        HttpResponse response { 303, "text/plain; charset=utf-8", {}, pageHeaders() };
        response.headers.append({ "Location", location.toUtf8() });
        if (!cookie.isEmpty())
            response.headers.append({ "Set-Cookie", cookie });
        return response;
    }

    // One browser session: the signed-in account, the token every form post of this browser must
    // carry, and the last request time in seconds.
    struct WebSession
    {
        QString user;
        QString formToken;
        qint64 lastSeen = 0;
    };

    // The web site, alive as long as the HTTP server that carries it.
    class WebSite : public QObject
    {
    public:
        // Parented to the server, so the raw pointer captured in addWebPages stays valid while the
        // server lives.
        WebSite(Services &services, HttpServer &server)
            : QObject(&server)
            , services_(services)
        {
        }

        void answer(const HttpRequest &request, const HttpRespond &respond);

    private:
        // Per-request state: the HTTP request, the context the page renderers read, and a pointer
        // into sessions_, or null when the browser has no valid session.
        struct Request
        {
            const HttpRequest &http;
            web::PageContext page;
            WebSession *session = nullptr;
        };

        HttpResponse route(Request &r);
        HttpResponse page(const Request &r, int status, const QString &title, const QString &body);
        HttpResponse notice(const Request &r, int status, const char *title, const char *text);
        HttpResponse signInNotice(const Request &r);
        bool formTokenOk(const Request &r, const QUrlQuery &form) const;

        HttpResponse ownPage(Request &r);
        HttpResponse completeReminder(Request &r);
        HttpResponse digPage(Request &r);
        HttpResponse commentPage(Request &r);
        HttpResponse userPage(Request &r);
        HttpResponse forumSignIn(Request &r);

        // The account whose live session signed in with this random key and scrambled password.
        QString checkPageKey(const QString &jid, const QString &randKey, const QString &key) const;
        // The account one of whose live sessions issued this token within the
        // last minute; the token is used up either way.
        QString takeWebToken(const QString &jid, const QString &token) const;
        bool hasWebToken(const QString &jid, const QString &token) const;
        // A token that another page brought: nothing is exchanged on its
        // say; the user is asked, and a post from this site's own page signs in.
        HttpResponse confirmPage(
            Request &r, const QString &jid, const QString &token, const QString &next);
        HttpResponse confirmedSignIn(Request &r);
        QByteArray startSession(const QString &user);
        WebSession *sessionOf(const HttpRequest &request);

        Services &services_;
        QHash<QString, WebSession> sessions_;
    };

    // Finds the browser's session and fills the page context with its language, account and form
    // token, then answers with whatever route() builds.
    void WebSite::answer(const HttpRequest &request, const HttpRespond &respond)
    {
        Request r { request, {}, sessionOf(request) };
        r.page.language = languageFromHeader(request.headers.value("accept-language"));
        if (r.session) {
            r.page.user = r.session->user;
            r.page.formToken = r.session->formToken;
        }
        respond(route(r));
    }

    // Fixed paths are matched first. Everything else goes to userPage, which answers 404 unless
    // the path looks like a user name.
    HttpResponse WebSite::route(Request &r)
    {
        const QString &path = r.http.path;
        const bool post = r.http.method == "POST";
        // On /index.jsp a POST completes a reminder and a GET shows the visitor's own page.
        if (path == u"/index.jsp"_s)
            return post ? completeReminder(r) : ownPage(r);
        if (path == u"/dig"_s)
            return digPage(r);
        if (path.startsWith(u"/comment/"_s))
            return commentPage(r);
        if (path == u"/forum/preauth.php"_s)
            return forumSignIn(r);
        if (path == u"/signin"_s && post)
            return confirmedSignIn(r);
        if (path == u"/forum/"_s || path == u"/forum"_s) {
            r.page.active = u"forum"_s;
            return page(r, 200, r.page.text("forum.title"), web::forumBody(r.page));
        }
        if (path == u"/sendPintaro.jsp"_s) {
            const QString inviter = normalisedUser(value(r.http.query, u"fjid"_s));
            const auto account = services_.store.user(inviter);
            return page(r, 200, r.page.text("invite.title"),
                web::inviteBody(r.page, account ? account->nickName : QString()));
        }
        if (path == u"/register"_s)
            return notice(r, 200, "register.title", "register.text");
        if (path == u"/"_s) {
            // A signed-in visitor to the home page is sent to his own index instead.
            if (r.session)
                return redirect(u"/index.jsp?action=index"_s);
            return page(r, 200, {}, web::homeBody(r.page));
        }
        return userPage(r);
    }

    HttpResponse WebSite::page(
        const Request &r, int status, const QString &title, const QString &body)
    {
        return { status, "text/html; charset=utf-8", web::document(r.page, title, body).toUtf8(),
            pageHeaders() };
    }

    HttpResponse WebSite::notice(const Request &r, int status, const char *title, const char *text)
    {
        return page(r, status, r.page.text(title),
            web::noticeBody(r.page, r.page.text(title), r.page.text(text)));
    }

    HttpResponse WebSite::signInNotice(const Request &r)
    {
        return notice(r, 401, "signin.title", "signin.text");
    }

    bool WebSite::formTokenOk(const Request &r, const QUrlQuery &form) const
    {
        // Needs a session and the form's "token" field equal to that session's form token.
        return r.session && sameSecret(value(form, u"token"_s), r.session->formToken);
    }

    QString WebSite::checkPageKey(
        const QString &jid, const QString &randKey, const QString &key) const
    {
        // Only sessions of the account the JID names are asked. The sent random key and password
        // are upper-cased before being compared with each session's values.
        QString user = userOfJid(services_, jid);
        if (user.isEmpty() || randKey.isEmpty())
            return {};
        for (ClientSession *session : services_.router.sessionsOf(user))
            if (session->randKey() == randKey.toUpper()
                && sameSecret(session->scrambledPassword(), key.toUpper()))
                return user;
        return {};
    }

    QString WebSite::takeWebToken(const QString &jid, const QString &token) const
    {
        // Each live session is asked in turn; the first that accepts the token decides the
        // account.
        QString user = userOfJid(services_, jid);
        if (user.isEmpty() || token.isEmpty())
            return {};
        const qint64 now = Store::nowSeconds();
        for (ClientSession *session : services_.router.sessionsOf(user))
            if (session->takeWebToken(token, now))
                return user;
        return {};
    }

    bool WebSite::hasWebToken(const QString &jid, const QString &token) const
    {
        // Asks through hasWebToken rather than takeWebToken. confirmedSignIn later calls
        // takeWebToken for the same token when the user confirms.
        const QString user = userOfJid(services_, jid);
        if (user.isEmpty() || token.isEmpty())
            return false;
        const qint64 now = Store::nowSeconds();
        for (ClientSession *session : services_.router.sessionsOf(user))
            if (session->hasWebToken(token, now))
                return true;
        return false;
    }

    HttpResponse WebSite::confirmPage(
        Request &r, const QString &jid, const QString &token, const QString &next)
    {
        // The page is drawn as signed out, whatever session the browser already has.
        r.page.user.clear();
        if (!hasWebToken(jid, token))
            return signInNotice(r);
        return page(
            r, 200, r.page.text("confirm.title"), web::confirmSignInBody(r.page, jid, token, next));
    }

    HttpResponse WebSite::confirmedSignIn(Request &r)
    {
        // Reached only by POST. Cross-site posts are refused, and "next" must be one of the fixed
        // targets, so the redirect can never lead to an arbitrary path.
        r.page.user.clear();
        const QUrlQuery form = formOf(r.http);
        const QString next = value(form, u"next"_s);
        static const QStringList targets { u"index"_s, u"BM"_s, u"note"_s, u"event"_s, u"isChat"_s,
            u"dig"_s, u"forum"_s };
        if (crossSite(r.http) || !targets.contains(next))
            return signInNotice(r);
        // Takes the token, so one confirmation form signs in once.
        const QString user = takeWebToken(value(form, u"jid"_s), value(form, u"token"_s).trimmed());
        if (user.isEmpty())
            return signInNotice(r);
        return redirect(
            next == u"forum"_s ? u"/forum/"_s : u"/index.jsp?action="_s + next, startSession(user));
    }

    QByteArray WebSite::startSession(const QString &user)
    {
        const qint64 now = Store::nowSeconds();
        // Sessions idle longer than SessionIdleSeconds are dropped before the cap is checked.
        sessions_.removeIf([now](QHash<QString, WebSession>::iterator it) {
            return now - it->lastSeen > SessionIdleSeconds;
        });
        // Still full after that, so the session with the smallest lastSeen is erased to make room
        // for one new entry.
        if (sessions_.size() >= MaxWebSessions) // the oldest make room
            sessions_.erase(std::min_element(sessions_.begin(), sessions_.end(),
                [](const WebSession &a, const WebSession &b) { return a.lastSeen < b.lastSeen; }));
        // The cookie value and the form token are separate random secrets.
        const QString cookie = randomSecret();
        sessions_.insert(cookie, { user, randomSecret(), now });
        // HttpOnly hides the cookie from page scripts, and SameSite=Lax keeps it off cross-site
        // posts.
        return CookieName + '=' + cookie.toLatin1()
            + "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" + QByteArray::number(SessionIdleSeconds);
    }

    WebSession *WebSite::sessionOf(const HttpRequest &request)
    {
        const QString cookie = cookieOf(request);
        auto it = sessions_.find(cookie);
        if (cookie.isEmpty() || it == sessions_.end())
            return nullptr;
        const qint64 now = Store::nowSeconds();
        // A session past its idle limit, or one whose account no longer exists, is erased and
        // treated as absent.
        if (now - it->lastSeen > SessionIdleSeconds || !services_.store.userExists(it->user)) {
            sessions_.erase(it);
            return nullptr;
        }
        // Each request moves the expiry forward, so the 12 hours count from the last use.
        it->lastSeen = now;
        return &*it;
    }

    HttpResponse WebSite::ownPage(Request &r)
    {
        const QUrlQuery &query = r.http.query;
        // A missing or empty action means "index".
        const QString action
            = value(query, u"action"_s).isEmpty() ? u"index"_s : value(query, u"action"_s);
        static const QStringList actions { u"index"_s, u"BM"_s, u"note"_s, u"event"_s, u"isChat"_s,
            u"dig"_s };
        if (!actions.contains(action))
            return notice(r, 404, "notFound", "notFound");
        // Sign-in parameters in the address take precedence over any cookie session. A failed one
        // ends signed out instead of showing the earlier session.
        if (query.hasQueryItem(u"token"_s) || query.hasQueryItem(u"key"_s)
            || query.hasQueryItem(u"randkey"_s)) {
            // A signed-in address from the client: never falls back to an
            // older session of the browser, whoever it belonged to. The
            // token form is the client's own; the key pair is kept for
            // clients whose service hands out no tokens.
            const QString jid = value(query, u"jid"_s);
            const QString token = value(query, u"token"_s).trimmed();
            const bool foreign = crossSite(r.http);
            // A foreign request with a token gets the confirmation page. A foreign request with
            // only the key pair leaves user empty and is refused.
            if (foreign && query.hasQueryItem(u"token"_s))
                return confirmPage(r, jid, token, action);
            QString user;
            if (!foreign)
                user = query.hasQueryItem(u"token"_s)
                    ? takeWebToken(jid, token)
                    : checkPageKey(jid, value(query, u"randkey"_s).trimmed(),
                        value(query, u"key"_s).trimmed());
            if (user.isEmpty()) {
                r.page.user.clear();
                return signInNotice(r);
            }
            return redirect(u"/index.jsp?action="_s + action, startSession(user));
        }
        // The news list is readable without a session.
        if (action == u"dig"_s)
            return digPage(r);
        if (!r.session)
            return signInNotice(r);
        const QString named = value(query, u"jid"_s);
        // A "jid" naming another account than the session's is refused rather than showing the
        // session's own data under it.
        if (!named.isEmpty() && userOfJid(services_, named) != r.session->user)
            return signInNotice(r);

        r.page.active = action;
        const QString user = r.session->user;
        ContentStore &content = services_.content;
        if (action == u"index"_s || action == u"BM"_s) {
            // Kind 1 for "index" and 2 for "BM" selects both the groups and the items.
            const int kind = action == u"index"_s ? 1 : 2;
            const QString title = r.page.text(kind == 1 ? "nav.index" : "nav.BM");
            return page(r, 200, title,
                web::bookmarksBody(r.page, title, services_.store.groups(user, kind, -1),
                    content.items(user, kind)));
        }
        if (action == u"note"_s)
            return page(
                r, 200, r.page.text("nav.note"), web::notesBody(r.page, content.notes(user)));
        if (action == u"event"_s)
            return page(
                r, 200, r.page.text("nav.event"), web::eventsBody(r.page, content.events(user)));
        QList<web::FriendLine> friends;
        // The online flag is set when the friend has at least one live session.
        for (const QString &f : services_.store.friendsOf(user)) {
            const auto account = services_.store.user(f);
            friends.append({ f, account ? account->nickName : QString(),
                !services_.router.sessionsOf(f).isEmpty() });
        }
        return page(r, 200, r.page.text("nav.isChat"), web::friendsBody(r.page, friends));
    }

    HttpResponse WebSite::completeReminder(Request &r)
    {
        // Only the event page posts here. Other actions answer 404 before session or form are
        // looked at.
        if (value(r.http.query, u"action"_s) != u"event"_s)
            return notice(r, 404, "notFound", "notFound");
        if (!r.session)
            return signInNotice(r);
        const QUrlQuery form = formOf(r.http);
        if (!formTokenOk(r, form))
            return notice(r, 403, "failed", "expired");
        bool ok = false;
        const qint64 id = value(form, u"eventId"_s).toLongLong(&ok);
        // A non-numeric eventId skips the store and takes the failure path with a default
        // WriteResult.
        const WriteResult done
            = ok ? services_.content.completeEvent(r.session->user, id) : WriteResult {};
        // NotFound gives 404 and any other failure 500. Success redirects, so reloading the page
        // does not post again.
        if (!done.stored())
            return notice(r, done.outcome == WriteResult::NotFound ? 404 : 500, "failed", "failed");
        return redirect(u"/index.jsp?action=event"_s);
    }

    HttpResponse WebSite::digPage(Request &r)
    {
        r.page.active = u"dig"_s;
        return page(r, 200, r.page.text("dig.title"),
            web::digBody(r.page, services_.content.newsList(200)));
    }

    HttpResponse WebSite::commentPage(Request &r)
    {
        // The address is matched in the form the client wrote it into the path.
        static const QRegularExpression form(u"^/comment/n/news/([^/?]*)/1$"_s);
        // The raw target keeps the client's percent-encoding, so the key is decoded exactly once,
        // below. A target that is not a path falls back to the decoded path.
        const QString rawPath
            = r.http.target.startsWith(u'/') ? r.http.target.section(u'?', 0, 0) : r.http.path;
        const auto match = form.match(rawPath);
        if (!match.hasMatch())
            return notice(r, 404, "notFound", "notFound");
        const QString key = QUrl::fromPercentEncoding(match.captured(1).toUtf8());
        QString url;
        // The key is matched by computing commentPageKey for every known news address until one is
        // equal.
        for (const QString &candidate : services_.content.newsUrls())
            if (web::commentPageKey(candidate) == key) {
                url = candidate;
                break;
            }
        const auto news = url.isEmpty() ? std::nullopt : services_.content.news(url);
        if (!news)
            return notice(r, 404, "comments.title", "comments.unknown");
        r.page.active = u"dig"_s;

        QString problem;
        // Posting needs a session and the form token. An empty comment or one over MaxCommentChars
        // gives 400 with the page shown again.
        if (r.http.method == "POST") {
            if (!r.session)
                return signInNotice(r);
            const QUrlQuery fields = formOf(r.http);
            if (!formTokenOk(r, fields))
                return notice(r, 403, "failed", "expired");
            const QString content = value(fields, u"content"_s).trimmed();
            if (content.isEmpty())
                problem = r.page.text("contentEmpty");
            else if (content.size() > MaxCommentChars)
                problem = r.page.text("contentLong");
            else if (!postNewsComment(services_, r.session->user, url, content).stored())
                problem = r.page.text("failed");
            else
                return redirect(web::commentPagePath(url));
        }
        return page(r, problem.isEmpty() ? 200 : 400, news->name,
            web::commentsBody(r.page, *news, services_.content.comments(url),
                web::commentPagePath(url), problem));
    }

    HttpResponse WebSite::userPage(Request &r)
    {
        // "/alice" or "/alice@domain", as the client's notification windows open them.
        static const QRegularExpression form(u"^/([A-Za-z0-9._-]{1,64})(@[A-Za-z0-9.-]+)?$"_s);
        const auto match = form.match(r.http.path);
        if (!match.hasMatch())
            return notice(r, 404, "notFound", "notFound");
        const QString name = normalisedUser(match.captured(1));
        const QString domain = match.captured(2).mid(1).toLower();
        const auto account = services_.store.user(name);
        if (!account || (!domain.isEmpty() && domain != services_.config.domain))
            return notice(r, 404, "user.none", "user.none");

        QString status;
        int code = 200;
        if (r.http.method == "POST") {
            if (!r.session)
                return signInNotice(r);
            const QUrlQuery fields = formOf(r.http);
            if (!formTokenOk(r, fields))
                return notice(r, 403, "failed", "expired");
            const QString content = value(fields, u"content"_s);
            // Every refusal below answers 400, except a missing permission, which answers 403.
            // Checks run in the order written.
            code = 400;
            if (r.session->user == name)
                status = r.page.text("toSelf");
            else if (!mayLeaveMessage(services_, r.session->user, name)) {
                code = 403;
                status = r.page.text("friendsOnly");
            } else if (content.trimmed().isEmpty())
                status = r.page.text("contentEmpty");
            else if (content.size() > MaxMessageChars)
                status = r.page.text("contentLong");
            else if (!leaveMessage(services_, r.session->user, name, u"0"_s, content, true)
                          .stored())
                status = r.page.text("failed");
            else
                return redirect(u"/"_s + name + u"?sent=1"_s);
        } else if (r.session && value(r.http.query, u"sent"_s) == u"1"_s) {
            status = r.page.text("user.sent");
        }
        ContentStore &content = services_.content;
        // Reviews appear only on the visitor's own page, at most 50 of them.
        const bool own = r.session && r.session->user == name;
        return page(r, code, account->nickName + r.page.text("user.title"),
            web::userBody(r.page, *account, content.publicItems(name, 1),
                content.publicItems(name, 2),
                own ? content.reviewsFor(name, 50) : QList<ReviewRow> {}, status));
    }

    HttpResponse WebSite::forumSignIn(Request &r)
    {
        // The password place carries a web token; the scrambled password
        // counts only together with the random key it was scrambled with.
        const QUrlQuery &query = r.http.query;
        // The password parameter carries a web token, unless randkey is present, in which case it
        // is the scrambled password.
        const QString jid = value(query, u"username"_s);
        const QString secret = value(query, u"password"_s).trimmed();
        const bool foreign = crossSite(r.http);
        // A foreign request without randkey gets the confirmation page. A foreign request with
        // randkey is refused.
        if (foreign && !query.hasQueryItem(u"randkey"_s))
            return confirmPage(r, jid, secret, u"forum"_s);
        QString user;
        if (!foreign)
            user = query.hasQueryItem(u"randkey"_s)
                ? checkPageKey(jid, value(query, u"randkey"_s).trimmed(), secret)
                : takeWebToken(jid, secret);
        if (user.isEmpty()) {
            r.page.user.clear();
            return signInNotice(r);
        }
        return redirect(u"/forum/"_s, startSession(user));
    }

} // namespace

void addWebPages(HttpServer &server, Services &services)
{
    // One WebSite holds every browser session for the server's lifetime.
    auto *site = new WebSite(services, server);
    auto route = [site](const HttpRequest &request, const HttpRespond &respond) {
        site->answer(request, respond);
    };
    // Form posts are small; the path decides what a request is.
    constexpr qint64 MaxFormBytes = qint64(64) * 1024;
    // GET and POST on these routes both go to the same WebSite::answer, which decides by path.
    // POST bodies are limited to 64 KiB.
    server.addRoute("GET", u"/"_s, route);
    server.addRoute("POST", u"/"_s, route, MaxFormBytes);
}

} // namespace devserver
