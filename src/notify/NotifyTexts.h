/*
 * Holds the paired Chinese and English texts of the notification windows, grouped by what they
 * show: received items, notes and replies, reminders and news comments. Each TBiText keeps the
 * Chinese form first and the English one second. Several texts are suffixes put after a number,
 * and an ampersand marks a button's shortcut letter.
 */
#pragma once

// The bilingual texts of the notification windows.

#include "session/SessionTexts.h"

namespace pintaro {

// Received items
inline constexpr TBiText AlreadyCollectedText { u"已经收藏！", u"Have exist!" };
inline constexpr TBiText FromFriendText { u"来自好友", u"Friend:" };
inline constexpr TBiText CollectLinkText { u"[收藏]", u"[Favorite]" };
// The English form begins with a space so it stands apart from the count before it; the Chinese
// form needs none.
inline constexpr TBiText UnreadSuffixText { u"条好友发送来的收藏未读", u" not read" };
inline constexpr TBiText HistoryNotSavedText { u"评论记录没有保存（磁盘已满或不能写入）：",
    u"The comment history was not saved (disk full or not writable): " };
inline constexpr TBiText BookmarksCaption { u"Pintaro书签", u"Pintaro Bookmarks" };

// Received notes and reviews
inline constexpr TBiText NoteCaption { u"Pintaro书签", u"Pintaro bookmark" };
inline constexpr TBiText NewNoteText { u"收到一条新便签", u"A new note arrived" };
inline constexpr TBiText NoteCollectText { u"[收藏]", u"[Collect]" };
inline constexpr TBiText NoteAnswerLabel { u"给Ta留言", u"Answer:" };
inline constexpr TBiText NoteAnswerButton { u"发表留言", u"Reply" };
inline constexpr TBiText AnswerAcceptedText { u"留言回复成功", u"Reply sent" };
inline constexpr TBiText AnswerRefusedText { u"留言回复失败", u"The reply was not sent" };
inline constexpr TBiText ReviewCaption { u"Pintaro留言提醒", u"Pintaro Message Hint" };
inline constexpr TBiText ReviewAnswerLabel { u"回复留言：", u"Reply:" };
inline constexpr TBiText ReviewSendText { u"发送", u"Send" };
inline constexpr TBiText ReviewCancelText { u"取消", u"Cancel" };
inline constexpr TBiText LeftMessageSuffix { u"给您留言了:", u" left you a message:" };
inline constexpr TBiText AnswerTooLongText { u"字符数量不能大于4000个字符",
    u"At most 4000 characters, please" };
// Several waiting in one window: "%1" how many, "%2" how many unread.
inline constexpr TBiText NotesWaitingText { u"收到%1条便签，%2条未读", u"%1 notes, %2 not read" };
inline constexpr TBiText RepliesWaitingText { u"共%1条留言，%2条未读",
    u"%1 messages, %2 not read" };
// The ampersand in either form marks the key letter of the button's keyboard shortcut.
inline constexpr TBiText PreviousText { u"上一条(&P)", u"&Previous" };
inline constexpr TBiText NextText { u"下一条(&N)", u"&Next" };
// Before the beginning of what a reply answers.
inline constexpr TBiText AnswersNoteText { u"回复您的便签：", u"About your note: " };
inline constexpr TBiText AnswersMessageText { u"回复您的留言：", u"About your message: " };

// Reminders
inline constexpr TBiText ReminderFromText { u"来自好友：", u"Friend:" };
inline constexpr TBiText ReminderAcceptText { u"[接收]", u"[Accept]" };
inline constexpr TBiText ReminderSuffixText { u"条好友发送来的提醒", u" not read" };
// Both forms begin with a space, unlike the other Chinese suffixes here.
inline constexpr TBiText DueSuffixText { u" 条提醒", u" Remind" };
inline constexpr TBiText DueCompleteText { u"完成", u"Completed" };
inline constexpr TBiText DueCancelText { u"取消", u"Cancel" };
inline constexpr TBiText NothingCheckedText { u"请选择后再完成！", u"Select item,Please!" };

// News comments
inline constexpr TBiText CommentsCaption { u"Pintaro评论", u"Pintaro comments" };
inline constexpr TBiText SendCommentText { u"发表评论", u"Send comment" };
inline constexpr TBiText CancelNoticesText { u"取消新评论通知", u"Cancel message" };
inline constexpr TBiText ViewAllCommentsText { u"查看此推荐的所有评论 >>",
    u"View all comments >>" };
// CommentRefusal returns these two: the first for a comment that is empty after trimming, the
// second for one of 2048 ANSI bytes or more.
inline constexpr TBiText EmptyCommentText { u"内容不能为空！", u"Content is null!" };
inline constexpr TBiText CommentTooLongText { u"内容应小于2000字！", u"Longer than 2000 chars!" };
inline constexpr TBiText RequestDoneText { u"操作成功！", u"Completed" };
inline constexpr TBiText RequestFailedText { u"操作失败！", u"Failed!" };

} // namespace pintaro
