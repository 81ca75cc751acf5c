// The HTML of the web pages. Every value that comes from users goes through
// `escape`; addresses become links only with a web scheme.
#include "web/WebRender.h"

#include "core/Xml.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace devserver::web {

namespace {

    // The client's colours: panels #A7C7F6, text #003366, title strips
    // #EFF5FF, links #336699 (#0066CC under the mouse), grey #999999.
    const char *Style = R"(
body{margin:0;background:#EFF5FF;color:#003366;font:14px/1.6 "WenQuanYi Micro Hei","Noto Sans CJK SC","Microsoft YaHei",sans-serif}
header{background:#A7C7F6;padding:8px 24px;display:flex;flex-wrap:wrap;align-items:center;gap:8px 24px}
header .brand{font-size:18px;font-weight:bold;white-space:nowrap}
nav{display:flex;flex-wrap:wrap;gap:4px 16px}
nav a{color:#003366;text-decoration:none;white-space:nowrap}
nav a.on{font-weight:bold;border-bottom:2px solid #003366}
header .who{margin-left:auto;color:#336699;white-space:nowrap}
main{max-width:880px;margin:20px auto;padding:0 16px}
h1{font-size:20px;margin:0 0 14px}
section{background:#fff;border:1px solid #A7C7F6;border-radius:4px;margin:0 0 16px}
section>h2{margin:0;padding:6px 12px;font-size:15px;background:#EFF5FF;border-bottom:1px solid #A7C7F6}
ul.rows{list-style:none;margin:0;padding:0}
ul.rows>li{padding:8px 12px;border-top:1px solid #EFF5FF;overflow-wrap:anywhere}
ul.rows>li:first-child{border-top:0}
a{color:#336699}a:hover{color:#0066CC}
.meta{color:#999999;font-size:12px}
.tag{display:inline-block;margin-left:6px;padding:0 6px;border-radius:3px;background:#EFF5FF;color:#336699;font-size:12px}
.done{color:#999999;text-decoration:line-through}
.text{white-space:pre-wrap;margin:4px 0 0}
.empty{padding:12px;color:#999999}
.notice{background:#fff;border:1px solid #A7C7F6;border-left:4px solid #6699CC;padding:12px 16px;margin:0 0 16px}
form.box{padding:12px}
textarea{box-sizing:border-box;width:100%;min-height:90px;font:inherit;color:#333333;border:1px solid #A7C7F6;padding:6px}
button{background:#6699CC;color:#fff;border:0;border-radius:3px;padding:5px 18px;font:inherit;cursor:pointer}
button:hover{background:#336699}
form.inline{display:inline;margin-left:8px}
form.inline button{padding:1px 10px;font-size:12px}
)";

    // A fixed offset of eight hours east of UTC with no daylight rules, so every time from
    // timeText uses the same clock whatever the server's own zone is.
    const QTimeZone ChinaTime(8 * 3600);

    // Builds an anchor with both href and text escaped; a non-empty cssClass adds a class
    // attribute, which navigation uses to mark the active page as "on".
    QString link(const QString &href, const QString &text, const QString &cssClass = {})
    {
        return u"<a href=\""_s + escape(href) + u'"'
            + (cssClass.isEmpty() ? QString() : u" class=\""_s + cssClass + u'"') + u'>'
            + escape(text) + u"</a>"_s;
    }

    // A link only for addresses a browser opens as a page; anything else
    // (a "javascript:" address, say) is shown as text.
    QString pageLink(const QString &url, const QString &text)
    {
        const QString lower = url.trimmed().toLower();
        if (lower.startsWith(u"http://"_s) || lower.startsWith(u"https://"_s)
            || lower.startsWith(u"ftp://"_s))
            return u"<a href=\""_s + escape(url.trimmed())
                + u"\" rel=\"noopener noreferrer\" target=\"_blank\">"_s + escape(text) + u"</a>"_s;
        // Any other scheme, or an address with none, yields only the escaped text and no anchor.
        return escape(text);
    }

    // Only the title is escaped here; inner is inserted as it stands, so callers pass HTML they
    // have already escaped.
    QString section(const QString &title, const QString &inner)
    {
        return u"<section><h2>"_s + escape(title) + u"</h2>"_s + inner + u"</section>"_s;
    }

    // Wraps prebuilt list items; an empty list becomes the localized "empty" placeholder instead
    // of an empty ul, so a section never renders blank.
    QString rows(const QStringList &items, const PageContext &page)
    {
        if (items.isEmpty())
            return u"<div class=\"empty\">"_s + escape(page.text("empty")) + u"</div>"_s;
        return u"<ul class=\"rows\">"_s + items.join(QString()) + u"</ul>"_s;
    }

    // Forms posted back to the site carry page.formToken in a hidden field named "token";
    // eventsBody, commentsBody and userBody add it to each of their forms.
    QString tokenField(const PageContext &page)
    {
        return u"<input type=\"hidden\" name=\"token\" value=\""_s + escape(page.formToken)
            + u"\">"_s;
    }

    QString itemLine(const PageContext &page, const ItemRow &item, bool showPrivacy)
    {
        // The title links only for web schemes and falls back to the address when the name is
        // empty; the address itself is then repeated as a grey line.
        QString out = u"<li>"_s + pageLink(item.url, item.name.isEmpty() ? item.url : item.name);
        // The private tag appears only when the caller asks for it, as the bookmark page does and
        // the user page does not, and only when the flag is exactly the string "1".
        if (showPrivacy && item.isPrivate == u"1"_s)
            out += u"<span class=\"tag\">"_s + escape(page.text("private")) + u"</span>"_s;
        out += u"<div class=\"meta\">"_s + escape(item.url) + u"</div>"_s;
        // A description of only whitespace is dropped rather than rendered as an empty grey line.
        if (!item.desc.trimmed().isEmpty())
            out += u"<div class=\"meta\">"_s + escape(item.desc) + u"</div>"_s;
        if (!item.srcJid.isEmpty())
            out += u"<div class=\"meta\">"_s + escape(page.text("from")) + u' '
                + escape(item.srcJid) + u"</div>"_s;
        return out + u"</li>"_s;
    }

    QString navigation(const PageContext &page)
    {
        // Each action is both the query value and the text key suffix, so "BM" links to
        // "/index.jsp?action=BM" with the label page.text("nav.BM").
        static const char *const own[] = { "index", "BM", "note", "event", "isChat" };
        QString out = u"<nav>"_s;
        // Signed-out visitors get only the news link, as the account pages need a user.
        if (!page.user.isEmpty())
            for (const char *action : own) {
                const QString key = QString::fromLatin1(action);
                out += link(u"/index.jsp?action="_s + key,
                    page.text(QByteArray("nav.").append(action).constData()),
                    page.active == key ? u"on"_s : QString());
            }
        // The news list link is always present and is marked active when page.active is "dig".
        out += link(u"/dig"_s, page.text("nav.dig"), page.active == u"dig"_s ? u"on"_s : QString());
        return out + u"</nav>"_s;
    }

    // Groups in tree order, children below their parent.
    void orderGroups(const QList<GroupRow> &groups, const QString &parent, int depth,
        QList<QPair<const GroupRow *, int>> &out, QSet<qint64> &seen)
    {
        // Depth-first: each group whose parentId equals the given parent is emitted, then its
        // children at depth + 1 right after it. The seen set keeps a group from being emitted
        // twice and ends the walk on parent cycles.
        for (const GroupRow &g : groups)
            if (g.parentId == parent && !seen.contains(g.id)) {
                seen.insert(g.id);
                out.append({ &g, depth });
                // Children name their parent by the decimal text of its id, so the id is turned
                // into that form before recursing.
                orderGroups(groups, QString::number(g.id), depth + 1, out, seen);
            }
    }

} // namespace

QString escape(const QString &text)
{
    // All user values on these pages pass through here; it delegates to the XML escaping of
    // core/Xml.h.
    return xmlEscape(text);
}

QString timeText(qint64 seconds)
{
    // Example: 0 seconds renders as "1970-01-01 08:00".
    return QDateTime::fromSecsSinceEpoch(seconds, ChinaTime).toString(u"yyyy-MM-dd hh:mm"_s);
}

QString commentPageKey(const QString &url)
{
    // The client takes the address as the text of the pushed `newsURL`
    // (escaped for XML), writes "/", "?" and "&" as "%2F", "%3F" and "%3D",
    // and the browser decodes the whole: "&" arrives as "=".
    QString text = url;
    // The final replace also turns the ampersands inside the new entities into "=", so "a&b"
    // becomes "a=amp;b" and "a<b" becomes "a=lt;b"; the entities must be formed before that last
    // step.
    text.replace(u'&', u"&amp;"_s)
        .replace(u'<', u"&lt;"_s)
        .replace(u'>', u"&gt;"_s)
        .replace(u'\'', u"&apos;"_s)
        .replace(u'"', u"&quot;"_s)
        .replace(u'&', u'=');
    // Percent sequences already in the address are decoded last, matching the browser decoding the
    // whole path.
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QString commentPagePath(const QString &url)
{
    return u"/comment/n/news/"_s + QString::fromLatin1(QUrl::toPercentEncoding(commentPageKey(url)))
        + u"/1"_s;
}

// Wraps a rendered body in the full page: head with the inline style, a header with brand, menu
// and signed-in name, then main; body is inserted unescaped.
QString document(const PageContext &page, const QString &title, const QString &body)
{
    const QString brand = page.text("brand");
    // The lang attribute follows the page language; the title is the brand alone when title is
    // empty, otherwise "title - brand".
    QString out = u"<!DOCTYPE html>\n<html lang=\""_s
        + (page.language == WebLanguage::Chinese ? u"zh-CN"_s : u"en"_s)
        + u"\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>"_s
        + escape(title.isEmpty() ? brand : title + u" - "_s + brand) + u"</title><style>"_s
        + QString::fromLatin1(Style) + u"</style></head><body><header><span class=\"brand\">"_s
        + escape(brand) + u"</span>"_s + navigation(page);
    // The signed-in name is shown only when page.user is set, matching the menu.
    if (!page.user.isEmpty())
        out += u"<span class=\"who\">"_s + escape(page.text("signedInAs")) + escape(page.user)
            + u"</span>"_s;
    return out + u"</header><main>"_s + body + u"</main></body></html>\n"_s;
}

QString noticeBody(const PageContext &page, const QString &title, const QString &text)
{
    // The context is not used; the signature matches the other body builders.
    Q_UNUSED(page);
    return u"<h1>"_s + escape(title) + u"</h1><div class=\"notice\">"_s + escape(text)
        + u"</div>"_s;
}

QString bookmarksBody(const PageContext &page, const QString &title, const QList<GroupRow> &groups,
    const QList<ItemRow> &items)
{
    QHash<QString, QStringList> byGroup;
    QSet<QString> known;
    for (const GroupRow &g : groups)
        known.insert(QString::number(g.id));
    // An item whose groupId names no listed group goes into the bucket keyed by the empty string,
    // shown later as uncategorised.
    for (const ItemRow &item : items)
        byGroup[known.contains(item.groupId) ? item.groupId : QString()].append(
            itemLine(page, item, true));
    QList<QPair<const GroupRow *, int>> ordered;
    QSet<qint64> seen;
    // Top-level groups have parent "0" or "-1"; both walks append to one order and share one seen
    // set, so no group appears twice.
    orderGroups(groups, u"0"_s, 0, ordered, seen);
    orderGroups(groups, u"-1"_s, 0, ordered, seen);
    // A group still unseen sits under a missing parent or in a cycle; walking from its own
    // parentId places it and every sibling sharing that parent at depth 0.
    for (const GroupRow &g : groups) // parents that are gone: shown at the top level
        if (!seen.contains(g.id))
            orderGroups(groups, g.parentId, 0, ordered, seen);

    QString out = u"<h1>"_s + escape(title) + u"</h1>"_s;
    for (const auto &[group, depth] : ordered) {
        // Two ideographic spaces (U+3000) of indent per level, so depth 2 gets four; the name is
        // escaped later by section.
        const QString heading = QString(qsizetype(depth) * 2, QChar(0x3000)) + group->name;
        out += section(heading, rows(byGroup.value(QString::number(group->id)), page));
    }
    // The uncategorised section appears when some items have no known group or when there are no
    // groups at all, so a page with nothing still shows an empty list.
    if (byGroup.contains(QString()) || ordered.isEmpty())
        out += section(page.text("uncategorised"), rows(byGroup.value(QString()), page));
    return out;
}

// Each note shows its creation time, a private tag when the flag is "1", its text with line breaks
// kept by the "text" class, and its keywords when they are not blank.
QString notesBody(const PageContext &page, const QList<NoteRow> &notes)
{
    QStringList lines;
    for (const NoteRow &note : notes)
        lines += u"<li><div class=\"meta\">"_s + escape(page.text("written"))
            + timeText(note.created)
            + (note.isPrivate == u"1"_s
                    ? u"<span class=\"tag\">"_s + escape(page.text("private")) + u"</span>"_s
                    : QString())
            + u"</div><p class=\"text\">"_s + escape(note.content) + u"</p>"_s
            + (note.keywords.trimmed().isEmpty()
                    ? QString()
                    : u"<div class=\"meta\">"_s + escape(note.keywords) + u"</div>"_s)
            + u"</li>"_s;
    return u"<h1>"_s + escape(page.text("nav.note")) + u"</h1>"_s
        + section(page.text("nav.note"), rows(lines, page));
}

QString eventsBody(const PageContext &page, const QList<EventRow> &events)
{
    QStringList lines;
    for (const EventRow &event : events) {
        // An empty expiry or the literal "4000000000" counts as no due date; otherwise the text is
        // parsed as seconds, and a non-numeric value parses as 0.
        const bool noDue = event.expireTime.isEmpty() || event.expireTime == u"4000000000"_s;
        QString meta = noDue ? page.text("noDue")
                             : page.text("due") + timeText(event.expireTime.toLongLong());
        // A reminder appears only for a positive alarm time; alarmType is searched for the
        // characters '1' and '2', so "12" lists both channel names.
        if (event.alarmTime > 0) {
            QStringList channels;
            if (event.alarmType.contains(u'1'))
                channels << page.text("chat");
            if (event.alarmType.contains(u'2'))
                channels << page.text("sms");
            meta += u" · "_s + page.text("remind") + timeText(event.alarmTime)
                + (channels.isEmpty() ? QString() : u" ("_s + channels.join(u", "_s) + u')');
        }
        // Completed events are struck through and tagged; the others get a small form posting the
        // event id and form token back to the event page.
        QString line = u"<li><span"_s + (event.completed ? u" class=\"done\""_s : QString()) + u'>'
            + escape(event.content) + u"</span>"_s;
        if (event.completed)
            line += u"<span class=\"tag\">"_s + escape(page.text("completed")) + u"</span>"_s;
        else
            line += u"<form class=\"inline\" method=\"post\" action=\"/index.jsp?action=event\">"_s
                + tokenField(page) + u"<input type=\"hidden\" name=\"eventId\" value=\""_s
                + QString::number(event.id) + u"\"><button type=\"submit\">"_s
                + escape(page.text("complete")) + u"</button></form>"_s;
        // meta is built as plain text and escaped once here, which is why its parts above are not
        // escaped one by one.
        line += u"<div class=\"meta\">"_s + escape(meta) + u"</div>"_s;
        if (!event.keywords.isEmpty())
            line += u"<div class=\"meta\">"_s + escape(event.keywords) + u"</div>"_s;
        lines += line + u"</li>"_s;
    }
    return u"<h1>"_s + escape(page.text("nav.event")) + u"</h1>"_s
        + section(page.text("nav.event"), rows(lines, page));
}

QString friendsBody(const PageContext &page, const QList<FriendLine> &friends)
{
    QStringList lines;
    for (const FriendLine &f : friends)
        lines += u"<li>"_s + link(u"/"_s + f.user, f.nickName.isEmpty() ? f.user : f.nickName)
            + u"<span class=\"tag\">"_s
            + escape(page.text(f.online ? "friends.online" : "friends.offline")) + u"</span>"_s
            + u"<div class=\"meta\">"_s + escape(f.user) + u"</div></li>"_s;
    return u"<h1>"_s + escape(page.text("nav.isChat")) + u"</h1>"_s
        + section(page.text("nav.isChat"), rows(lines, page));
}

QString digBody(const PageContext &page, const QList<NewsSummary> &news)
{
    QStringList lines;
    for (const NewsSummary &n : news)
        lines += u"<li>"_s + pageLink(n.url, n.name.isEmpty() ? n.url : n.name)
            + u"<div class=\"meta\">"_s + escape(page.text("dig.by")) + escape(n.firstBy) + u" · "_s
            + escape(page.text("dig.recommenders")) + QString::number(n.recommenders) + u" · "_s
            + timeText(n.latest) + u" · "_s
            + link(commentPagePath(n.url),
                page.text("dig.comments") + u" ("_s + QString::number(n.comments) + u')')
            + u"</div></li>"_s;
    return u"<h1>"_s + escape(page.text("dig.title")) + u"</h1>"_s
        + section(page.text("dig.title"), rows(lines, page));
}

QString commentsBody(const PageContext &page, const NewsSummary &news,
    const QList<CommentRow> &comments, const QString &formPath, const QString &problem)
{
    QStringList lines;
    for (const CommentRow &c : comments)
        lines += u"<li>"_s + link(u"/"_s + c.author, c.author) + u" <span class=\"meta\">"_s
            + timeText(c.created) + u"</span><p class=\"text\">"_s + escape(c.content)
            + u"</p></li>"_s;
    QString out
        = u"<h1>"_s + pageLink(news.url, news.name.isEmpty() ? news.url : news.name) + u"</h1>"_s;
    // The problem text, when given, is shown as a notice above the comments.
    if (!problem.isEmpty())
        out += u"<div class=\"notice\">"_s + escape(problem) + u"</div>"_s;
    // An empty comment list uses the "comments.none" text instead of the generic empty text from
    // rows.
    out += section(page.text("comments.title") + u" ("_s + QString::number(comments.size()) + u')',
        lines.isEmpty()
            ? u"<div class=\"empty\">"_s + escape(page.text("comments.none")) + u"</div>"_s
            : rows(lines, page));
    // Signed-out visitors get a sign-in notice instead of the form.
    if (page.user.isEmpty())
        return out + u"<div class=\"notice\">"_s + escape(page.text("signin.comment"))
            + u"</div>"_s;
    // The form posts to formPath with the form token; the 4000 limit is only the textarea's
    // maxlength.
    return out
        + section(page.text("comments.send"),
            u"<form class=\"box\" method=\"post\" action=\""_s + escape(formPath) + u"\">"_s
                + tokenField(page)
                + u"<textarea name=\"content\" maxlength=\"4000\"></textarea>"
                  "<p><button type=\"submit\">"_s
                + escape(page.text("comments.send")) + u"</button></p></form>"_s);
}

QString userBody(const PageContext &page, const UserRow &account, const QList<ItemRow> &briefs,
    const QList<ItemRow> &sites, const QList<ReviewRow> &messages, const QString &status)
{
    // The nickname is preferred for the heading, falling back to the account name.
    const QString name = account.nickName.isEmpty() ? account.name : account.nickName;
    QString out = u"<h1>"_s + escape(name) + escape(page.text("user.title")) + u"</h1>"_s;
    if (!status.isEmpty())
        out += u"<div class=\"notice\">"_s + escape(status) + u"</div>"_s;
    QStringList briefLines, siteLines;
    for (const ItemRow &item : briefs)
        briefLines += itemLine(page, item, false);
    for (const ItemRow &item : sites)
        siteLines += itemLine(page, item, false);
    out += section(page.text("user.bookmarks"), rows(briefLines, page));
    out += section(page.text("user.sites"), rows(siteLines, page));
    // Only the account owner sees the messages left on the page, instead of a form.
    if (page.user == account.name) {
        QStringList lines;
        for (const ReviewRow &m : messages)
            lines += u"<li>"_s + link(u"/"_s + m.author, m.author) + u" <span class=\"meta\">"_s
                + timeText(m.created) + u"</span><p class=\"text\">"_s + escape(m.content)
                + u"</p></li>"_s;
        return out + section(page.text("user.messages"), rows(lines, page));
    }
    // Signed-out visitors get a notice; any other signed-in user gets a form posting to "/<name>",
    // the page's own path.
    if (page.user.isEmpty())
        return out + u"<div class=\"notice\">"_s + escape(page.text("signin.message"))
            + u"</div>"_s;
    return out
        + section(page.text("user.leave"),
            u"<form class=\"box\" method=\"post\" action=\"/"_s + escape(account.name) + u"\">"_s
                + tokenField(page)
                + u"<textarea name=\"content\" maxlength=\"4000\"></textarea>"
                  "<p><button type=\"submit\">"_s
                + escape(page.text("user.send")) + u"</button></p></form>"_s);
}

QString inviteBody(const PageContext &page, const QString &inviter)
{
    // The inviter's name is bolded before the text only when given; the page ends with a link to
    // "/register".
    return u"<h1>"_s + escape(page.text("invite.title")) + u"</h1><div class=\"notice\">"_s
        + (inviter.isEmpty() ? QString() : u"<b>"_s + escape(inviter) + u"</b> "_s)
        + escape(page.text("invite.text")) + u"</div><p>"_s
        + link(u"/register"_s, page.text("invite.register")) + u"</p>"_s;
}

// Asks the visitor to confirm signing in as jid; jid, token and next are carried in hidden fields
// and posted to "/signin".
QString confirmSignInBody(
    const PageContext &page, const QString &jid, const QString &token, const QString &next)
{
    auto hidden = [](const QString &name, const QString &value) {
        // The field name comes from the call sites below and is inserted as is; only the value is
        // escaped.
        return u"<input type=\"hidden\" name=\""_s + name + u"\" value=\""_s + escape(value)
            + u"\">"_s;
    };
    return u"<h1>"_s + escape(page.text("confirm.title")) + u"</h1><p>"_s
        + escape(page.text("confirm.text")) + u" <b>"_s + escape(jid) + u"</b></p>"_s
        + u"<form class=\"box\" method=\"post\" action=\"/signin\">"_s + hidden(u"jid"_s, jid)
        + hidden(u"token"_s, token) + hidden(u"next"_s, next) + u"<p><button type=\"submit\">"_s
        + escape(page.text("confirm.button")) + u"</button></p></form>"_s;
}

QString forumBody(const PageContext &page)
{
    QString out = u"<h1>"_s + escape(page.text("forum.title")) + u"</h1>"_s;
    // A signed-in visitor also sees a notice with their name above the fixed forum text.
    if (!page.user.isEmpty())
        out += u"<div class=\"notice\">"_s + escape(page.text("forum.signedIn")) + escape(page.user)
            + u"</div>"_s;
    return out
        + section(page.text("forum.title"),
            u"<div class=\"empty\">"_s + escape(page.text("forum.text")) + u"</div>"_s);
}

QString homeBody(const PageContext &page)
{
    // The front page: the brand, two fixed notices and a link to the news list.
    return u"<h1>"_s + escape(page.text("brand")) + u"</h1><div class=\"notice\">"_s
        + escape(page.text("home.text")) + u"</div><div class=\"notice\">"_s
        + escape(page.text("signin.text")) + u"</div><p>"_s + link(u"/dig"_s, page.text("nav.dig"))
        + u"</p>"_s;
}

} // namespace devserver::web
