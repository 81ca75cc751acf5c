/*
 * Holds one shared record of the current page's title and address, and strips browser names from
 * window titles. CleanTitle walks the suffix table in its order and deletes each suffix wherever
 * it appears, so an entry must come before any shorter entry contained in it.
 */
#include "collect/SiteInfo.h"

namespace pintaro {

void TSiteInfo::Clear()
{
    Title.clear();
    ShortTitle.clear();
    Url.clear();
}

TSiteInfo &SiteInfo()
{
    static TSiteInfo info;
    return info;
}

QString ShortTitleOf(const QString &title)
{
    // The ".." is added whatever the length: "Home" gives "Home..", and a 40-character title gives
    // its first 16 characters plus "..".
    return title.left(16) + QStringLiteral("..");
}

const QStringList &TitleSuffixes()
{
    // Built once, on the first call. Were a shorter entry listed before a longer one that contains
    // it, removing the shorter one would leave the rest of the longer name in the title, where the
    // longer entry no longer matches.
    static const QStringList suffixes {
        QStringLiteral("- 傲游 3.0.1.2 alpha"),
        QStringLiteral("- 傲游"),
        QStringLiteral("- Microsoft Internet Explorer"),
        QStringLiteral("- Maxthon Browser"),
        QStringLiteral("- Tencent Traveler"),
        QStringLiteral("- Mozilla Firefox"),
        QStringLiteral("- Mozilla"),
        QStringLiteral("- Opera"),
        QStringLiteral("- 世界之窗 3.0"),
        QStringLiteral("- 世界之窗"),
        QStringLiteral("- Acoo Browser"),
        QStringLiteral("- Avant Browser"),
        QStringLiteral("- AbiaoIE"),
        QStringLiteral("- Maxthon2"),
        QStringLiteral("- Netscape Browser"),
        QStringLiteral("[Maxthon]"),
        QStringLiteral("MyIE"),
        QStringLiteral("(Maxthon) 2.0.7.1245"),
        QStringLiteral("- 傲游(Maxthon) 2.0.8"),
        QStringLiteral("- Windows Internet Explorer"),
        QStringLiteral("(Maxthon) 2.0.8"),
        QStringLiteral("firefox 3 Beta 5"),
        QStringLiteral("(K-Meleon)"),
        QStringLiteral("- 谷歌浏览器"),
        QStringLiteral("- Firefox - 火狐中国版"),
        QStringLiteral("(Maxthon) 2.1.4"),
        QStringLiteral("(Maxthon) 2.1.5"),
        QStringLiteral("(Maxthon) 2.5.6"),
        QStringLiteral("- 360安全浏览器 3.0正式版"),
        QStringLiteral("- 360安全浏览器"),
        QStringLiteral("- 搜狗浏览器"),
        QStringLiteral("- Google Chrome"),
        // Today's browsers on Linux. The Firefox family separates the page
        // title from its name with an em dash; the longer names go first
        // so that a shorter one does not leave a fragment behind.
        QStringLiteral("— Mozilla Firefox Private Browsing"),
        QStringLiteral("— Mozilla Firefox"),
        QStringLiteral("— Firefox Developer Edition"),
        QStringLiteral("— Firefox Nightly"),
        QStringLiteral("— LibreWolf"),
        QStringLiteral("— Floorp"),
        QStringLiteral("— Waterfox"),
        QStringLiteral("- Chromium"),
        QStringLiteral("- Brave"),
        QStringLiteral("- Microsoft\u200b Edge"),
        QStringLiteral("- Microsoft Edge"),
        QStringLiteral("- Vivaldi"),
    };
    return suffixes;
}

QString CleanTitle(QString title)
{
    // Removal is not limited to the end, so a suffix text in the middle of a title is deleted too.
    for (const QString &suffix : TitleSuffixes())
        title.remove(suffix, Qt::CaseSensitive);
    return title;
}

} // namespace pintaro
