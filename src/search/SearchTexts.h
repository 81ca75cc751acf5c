/*
 * Holds the search window's fixed texts as pairs, each with a Chinese and an English form, and the
 * window turns each pair into one string through its context. The entries containing %1 are filled
 * with QString::arg: ResultCount with the number of hits, and UpToDate with a local date and time
 * from When in U_Search.cpp.
 */
#pragma once

// The search window's texts.

#include "foundation/BiText.h"

namespace pintaro::searchtext {

inline constexpr TBiText Title { u"查找收藏", u"Find Bookmarks" };
inline constexpr TBiText Placeholder { u"输入标题、网址或关键词中的几个字",
    u"Type a few letters of a title, address or tag" };
inline constexpr TBiText KindPage { u"收藏", u"BookMark" };
inline constexpr TBiText KindSite { u"导航", u"Navigation" };
inline constexpr TBiText KindNote { u"便签", u"Note" };
inline constexpr TBiText FromFriend { u"来自 ", u"from " };
// These key hints name the keys that TSearchWindow::eventFilter handles, so a change of keys there
// needs the same change in both forms here.
inline constexpr TBiText Keys {
    u"↑↓ 选择   Enter 打开   Ctrl+C 复制网址   Ctrl+Enter 分享   Esc 关闭",
    u"↑↓ Choose   Enter Open   Ctrl+C Copy Url   Ctrl+Enter Share   Esc Close"
};
// %1: a count.
inline constexpr TBiText ResultCount { u"%1 条", u"%1 found" };
inline constexpr TBiText NothingFound { u"没有找到", u"Nothing found" };
inline constexpr TBiText Newest { u"最近收藏", u"Latest" };
// %1: a date and time.
inline constexpr TBiText UpToDate { u"索引更新于 %1", u"Index updated %1" };
inline constexpr TBiText Updating { u"正在更新索引…", u"Updating the index..." };
inline constexpr TBiText NoIndexYet { u"索引尚未建立：登录后自动建立",
    u"No index yet: it is built after sign-in" };
inline constexpr TBiText Copied { u"已复制网址", u"Url copied" };
inline constexpr TBiText NoAddress { u"便签没有网址", u"A note has no url" };

} // namespace pintaro::searchtext
