// Every text of the web pages, in Chinese and in English.
#include "web/WebTexts.h"

#include <QByteArray>
#include <QHash>
#include <QList>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    // One row of the page texts: the key pages look up and its wording in each language; the
    // pointers refer to string literals, so they stay valid for the whole run.
    struct Pair
    {
        const char *key;
        const char *chinese;
        const char *english;
    };

    // Keys must differ from row to row: webText fills its hash with insert, so a repeated key
    // would leave only the later row reachable. The Chinese column is UTF-8 and is read with
    // fromUtf8.
    const Pair Texts[] = {
        { "brand", "Pintaro书签", "Pintaro Bookmarks" },
        { "nav.index", "我的收藏", "My bookmarks" },
        { "nav.BM", "我的导航", "My sites" },
        { "nav.note", "我的便签", "My notes" },
        { "nav.event", "我的提醒", "My reminders" },
        { "nav.isChat", "我的好友", "My friends" },
        { "nav.dig", "新热榜", "Hot list" },
        { "signedInAs", "当前用户：", "Signed in: " },
        { "signin.title", "尚未登录！", "Not yet login" },
        { "confirm.title", "继续登录", "Continue signing in" },
        { "confirm.text", "另一个页面要在本浏览器中登录帐号",
            "Another page wants to sign this browser in to the account" },
        { "confirm.button", "以此帐号继续", "Continue with this account" },
        { "signin.text", "请从Pintaro书签客户端的菜单打开此页面，页面会自动为您登录。",
            "Open this page from the menu of the Pintaro client: it signs you in." },
        { "signin.comment", "从客户端打开任一个人页面登录后，即可在此发表评论。",
            "Open one of your pages from the client to sign in, then you can comment here." },
        { "signin.message", "从客户端打开任一个人页面登录后，即可在此留言。",
            "Open one of your pages from the client to sign in, then you can leave a message "
            "here." },
        { "uncategorised", "未分类", "Empty" },
        { "empty", "这里还没有内容。", "Nothing here yet." },
        { "private", "私有", "Private" },
        { "public", "公开", "Public" },
        { "from", "来自好友", "Friend:" },
        { "written", "创建于 ", "Written " },
        { "due", "到期：", "Due: " },
        { "noDue", "无到期", "No due date" },
        { "remind", "提醒：", "Remind: " },
        { "chat", "聊天", "Chat" },
        { "sms", "短信", "Short Msg" },
        { "completed", "已完成", "Completed" },
        { "complete", "完成", "Complete" },
        { "dig.title", "新热榜", "Hot list" },
        { "dig.recommenders", "推荐数：", "Recommended: " },
        { "dig.comments", "评论", "Comments" },
        { "dig.by", "推荐人：", "By " },
        { "comments.title", "评论", "Comments" },
        { "comments.none", "还没有评论。", "No comments yet." },
        { "comments.send", "发表评论", "Send comment" },
        { "comments.unknown", "没有人推荐过这个网址。", "Nobody recommended this address." },
        { "user.title", "的Pintaro", "'s Pintaro" },
        { "user.bookmarks", "公开收藏", "Public bookmarks" },
        { "user.sites", "公开导航", "Public sites" },
        { "user.leave", "给Ta留言", "Leave a message" },
        { "user.send", "发送", "Send" },
        { "user.sent", "留言已发送。", "Your message was sent." },
        { "user.messages", "收到的留言", "Messages for you" },
        { "user.none", "没有这个用户。", "No such user." },
        { "friends.online", "在线", "online" },
        { "friends.offline", "离线", "offline" },
        { "invite.title", "邀请您加入Pintaro书签", "An invitation to Pintaro Bookmarks" },
        { "invite.text",
            "邀请您使用Pintaro书签：收藏网页和导航网站，写便签，设提醒，并与好友分享。",
            "invites you to Pintaro Bookmarks: collect pages and sites, write notes, set "
            "reminders and share them with your friends." },
        { "invite.register", "注册新帐号", "Create an account" },
        { "register.title", "注册", "Register" },
        { "register.text", "本服务的帐号由管理员开设，请与管理员联系。",
            "Accounts of this service are made by its administrator; please ask there." },
        { "forum.title", "意见和建议", "Ideas and advice" },
        { "forum.signedIn", "您已登录论坛：", "You are signed in to the forum as " },
        { "forum.text", "欢迎留下您对Pintaro书签的意见和建议。",
            "Your ideas and advice about Pintaro Bookmarks are welcome." },
        { "home.text", "收藏网页、写便签、设提醒，并与好友分享。",
            "Collect pages, write notes, set reminders and share them with friends." },
        { "notFound", "页面不存在。", "Page not found." },
        { "expired", "表单已过期，请刷新页面后再试。",
            "The form has expired; reload the page and try again." },
        { "contentEmpty", "内容不能为空！", "Content is null!" },
        { "contentLong", "内容太长！", "The text is too long!" },
        { "failed", "操作失败！", "Failed!" },
        { "toSelf", "不能给自己留言。", "You cannot leave yourself a message." },
        { "friendsOnly", "只能给好友留言。", "Messages can be left for friends only." },
    };

} // namespace

// Splits the header at commas, then each entry at semicolons: the first part, trimmed and
// lowercased, is the tag. For "en-US,zh-CN;q=0.9", en-us weighs 1 and is taken; zh-cn weighs 0.9,
// which is not above 1, so the page is in English.
WebLanguage languageFromHeader(const QByteArray &acceptLanguage)
{
    // The language the browser weighs highest; ties go to the first named.
    double best = -1;
    // Returned as it stands when the header is empty or every tag is empty.
    WebLanguage chosen = WebLanguage::English;
    for (const QByteArray &entry : acceptLanguage.split(',')) {
        const QList<QByteArray> parts = entry.trimmed().split(';');
        const QByteArray tag = parts.value(0).trimmed().toLower();
        if (tag.isEmpty())
            continue;
        double weight = 1;
        for (qsizetype i = 1; i < parts.size(); ++i)
            if (parts[i].trimmed().startsWith("q="))
                weight = parts[i].trimmed().mid(2).toDouble();
        // Strictly greater, so an equal weight keeps the earlier tag. The first non-empty tag
        // always beats the starting -1, so a lone "zh;q=0" still gives Chinese.
        if (weight > best) {
            best = weight;
            // Only "zh" itself or a tag starting "zh-" counts as Chinese; "zh_cn" gives English.
            chosen = tag == "zh" || tag.startsWith("zh-") ? WebLanguage::Chinese
                                                          : WebLanguage::English;
        }
    }
    return chosen;
}

QString webText(WebLanguage language, const char *key)
{
    // Built once, on the first call, from the rows of Texts, and kept for every later lookup; the
    // hash holds pointers into Texts, not copies of the rows.
    static const QHash<QByteArray, const Pair *> table = [] {
        QHash<QByteArray, const Pair *> out;
        for (const Pair &p : Texts)
            out.insert(p.key, &p);
        return out;
    }();
    const Pair *pair = table.value(key);
    // A key with no row yields a null pointer here, and the key itself then becomes the text, so a
    // missing entry shows on the page as its key rather than as nothing.
    if (!pair)
        return QString::fromLatin1(key);
    return QString::fromUtf8(language == WebLanguage::Chinese ? pair->chinese : pair->english);
}

} // namespace devserver
