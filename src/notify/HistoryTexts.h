/*
 * Holds the paired Chinese and English texts shown for received pictures and in the window that
 * lists what friends sent.
 */
#pragma once

// The bilingual texts of received pictures and of the received history.

#include "session/SessionTexts.h"

namespace pintaro {

// A picture's row
inline constexpr TBiText PictureLoadingText { u"图片载入中", u"Loading" };
inline constexpr TBiText PictureMissingText { u"无法显示图片", u"No preview" };

// The history window
inline constexpr TBiText HistoryCaption { u"好友发来的", u"Received from Friends" };
// Put after an unread count, so the English form starts with a space and the Chinese one does not.
inline constexpr TBiText HistoryUnreadSuffix { u"条未读", u" not read" };
inline constexpr TBiText HistoryTimeColumn { u"时间", u"Time" };
inline constexpr TBiText HistoryKindColumn { u"类型", u"Kind" };
inline constexpr TBiText HistoryFromColumn { u"来自", u"From" };
inline constexpr TBiText HistoryContentColumn { u"内容", u"Content" };
// The ampersand marks the letter of the button's keyboard shortcut, in both language forms.
inline constexpr TBiText HistoryOpenButton { u"打开(&O)", u"&Open" };
inline constexpr TBiText HistoryCollectButton { u"收藏(&C)", u"&Collect" };
inline constexpr TBiText HistoryAllReadButton { u"全部已读(&R)", u"Mark All &Read" };
inline constexpr TBiText HistoryCloseButton { u"关闭", u"Close" };
inline constexpr TBiText HistoryEmptyText { u"还没有好友发来的内容", u"Nothing received yet" };

// Kinds, as the history lists them
inline constexpr TBiText KindBriefText { u"收藏", u"Bookmark" };
inline constexpr TBiText KindWwwText { u"网址", u"Site" };
inline constexpr TBiText KindPictureText { u"图片", u"Picture" };
inline constexpr TBiText KindNoteText { u"便签", u"Note" };
inline constexpr TBiText KindReplyText { u"留言", u"Reply" };
inline constexpr TBiText KindReminderText { u"提醒", u"Reminder" };

} // namespace pintaro
