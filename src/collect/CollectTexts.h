/*
 * Holds the captions and notices of the collect dialog and of its group, capture and SMS binding
 * dialogs as constexpr TBiText pairs, each written with the Chinese text first and the English
 * second and picked at run time through For(language). Nothing is computed here: CollectChecks.cpp
 * returns several of these as a failed check and compares the keyword field with
 * KeywordPlaceholder, so changing those texts changes what the checks do.
 */
#pragma once

// The captions and notices of the collect dialog and its small dialogs, each
// a Chinese and an English text.

#include "session/SessionTexts.h"

namespace pintaro::collecttext {

inline constexpr TBiText WindowCaption { u"Pintaro书签", u"Pintaro Bookmarks" };
// Differs from WindowCaption only in English, where the header shows the bare name.
inline constexpr TBiText HeaderTitle { u"Pintaro书签", u"Pintaro" };
inline constexpr TBiText TabBrief { u"收藏", u"BookMark" };
inline constexpr TBiText TabWww { u"导航", u"Navigation" };
inline constexpr TBiText TabNote { u"便签", u"Note" };
inline constexpr TBiText TabRecommend { u"推荐", u"Recommend" };
inline constexpr TBiText TabReminder { u"提醒", u"Remind" };
inline constexpr TBiText TabPicture { u"图片", u"Picture" };
inline constexpr TBiText MyPintaroLink { u"打开我的Pintaro", u"Open My Pintaro" };
inline constexpr TBiText HotListLink { u"查看新热榜", u"See the new hot list" };
inline constexpr TBiText MinimiseHint { u"把我最小化", u"Minimise" };
inline constexpr TBiText CloseHint { u"把我关闭", u"Close" };
// The Chinese form uses the multiplication sign, the English form a plain letter.
inline constexpr TBiText CloseLabel { u"×", u"X" };

inline constexpr TBiText Public { u"公开", u"Public" };
inline constexpr TBiText Private { u"私有", u"Private" };
inline constexpr TBiText Share { u"共享", u"Share" };
inline constexpr TBiText Name { u"名称", u"Name" };
inline constexpr TBiText Address { u"URL", u"Url" };
inline constexpr TBiText Keywords { u"关键词", u"Keywords" };
// KeywordsWithoutPlaceholder compares the keyword field with both forms exactly, so editing either
// text changes what counts as having no keywords.
inline constexpr TBiText KeywordPlaceholder { u"多个关键词用空格隔开，如：娱乐 学习",
    u"Separate keywords with spaces, e.g. games work" };
inline constexpr TBiText CopyOnly { u"只抄送不保存", u"Send only, do not save" };
inline constexpr TBiText Send { u"发送", u"Send" };
inline constexpr TBiText Path { u"路径", u"Path" };
inline constexpr TBiText GridCaption { u"分类并保存到(必选)", u"Save into group (required)" };
inline constexpr TBiText AddGroupLink { u"添加新分类", u"New Group" };
inline constexpr TBiText Save { u"保存", u"Save" };
inline constexpr TBiText Cancel { u"取消", u"Cancel" };
inline constexpr TBiText Summary { u"摘要", u"Summary" };
inline constexpr TBiText NotifyComments { u"有新评论通知我", u"Notify me of new comments" };
inline constexpr TBiText SaveToFileHint { u"保存到本地", u"Save to a file" };
inline constexpr TBiText ClipboardHint { u"保存到剪贴板", u"Copy to the clipboard" };

inline constexpr TBiText Maturity { u"到期", u"Due" };
inline constexpr TBiText Remind { u"提醒", u"Remind" };
inline constexpr TBiText NoDue { u"无", u"None" };
inline constexpr TBiText Today { u"今天", u"Today" };
inline constexpr TBiText Tomorrow { u"明天", u"Tomorrow" };
inline constexpr TBiText AfterTomorrow { u"后天", u"In 2 days" };
inline constexpr TBiText RemindWith { u"提醒到", u"Remind with" };
inline constexpr TBiText Chat { u"聊天", u"Chat" };
inline constexpr TBiText ShortMessage { u"短信", u"SMS" };
inline constexpr TBiText Add { u"添加", u"Add" };
// In Qt widget text "&" marks the following letter as the shortcut letter, so C is the shortcut in
// both languages.
inline constexpr TBiText ReminderCancel { u"取消(&C)", u"Cancel(&C)" };
inline constexpr TBiText BindLink { u"[点击绑定]", u"[Bind a phone]" };
inline constexpr TBiText UnbindLink { u"[取消绑定]", u"[Unbind the phone]" };

// NameTooLong through UrlInvalid are what CheckBookmarkFields returns, checked in the order
// lengths, emptiness, then scheme and control characters.
inline constexpr TBiText NameTooLong { u"名称过长！", u"The name is too long!" };
inline constexpr TBiText KeywordsTooLong { u"关键词过长！", u"The keywords are too long!" };
inline constexpr TBiText UrlTooLong { u"URL过长！", u"The address is too long!" };
inline constexpr TBiText NameOrUrlEmpty { u"名称和URL不能为空！",
    u"Name and address must not be empty!" };
inline constexpr TBiText UrlInvalid { u"URL无效！", u"The address is not valid!" };
inline constexpr TBiText Saved { u"添加成功！", u"Saved!" };
inline constexpr TBiText AlreadyCollected { u"该收藏已经存在！",
    u"This is already in your bookmarks!" };
// Ends in a colon and a blank, in both languages, as a lead-in to the addresses that follow.
inline constexpr TBiText NotFriends { u"以下不是好友的地址，未发送：",
    u"Not sent; these are not friends' addresses: " };
inline constexpr TBiText NoRecipient { u"请选择抄送好友！", u"Please choose a friend to send to!" };
inline constexpr TBiText NoteEmpty { u"便签内容不能为空！", u"The note must not be empty!" };
inline constexpr TBiText PictureEmpty { u"图片不能为空！", u"There is no picture!" };
inline constexpr TBiText UploadFailed { u"图片上传失败", u"The picture could not be uploaded" };
inline constexpr TBiText ReminderNotInFuture { u"应大于当前时间",
    u"The time must be later than now!" };
// The 70 here is ReminderLimit's 140 ANSI bytes at two bytes per Chinese character, which
// ReminderTextFits checks.
inline constexpr TBiText ReminderTooLong { u"短信提醒时文字要小于70个汉字！",
    u"An SMS reminder must be shorter than 70 characters!" };
inline constexpr TBiText ReminderEmpty { u"请填写提醒内容！", u"Please write what to remind of!" };
// Failures the user must hear of rather than lose what he typed.
inline constexpr TBiText SaveFailed { u"保存失败！", u"Not saved!" };
// SaveQueued, CaptureNotWritten and PictureMissing end in a colon as prefixes to a further text.
inline constexpr TBiText SaveQueued { u"连接恢复后发送：",
    u"Goes out when the connection is back: " };
inline constexpr TBiText CaptureNotWritten { u"截图文件无法保存：",
    u"The capture could not be saved: " };
inline constexpr TBiText PictureMissing { u"图片文件不存在：", u"The picture file is missing: " };

// The group dialog.
inline constexpr TBiText GroupCaption { u"添加新分类", u"Add new group" };
inline constexpr TBiText GroupName { u"分类名", u"Name" };
inline constexpr TBiText GroupCreate { u"确定", u"Create" };
// Names "," and ";", the separators GroupNamesToSend cuts at; CheckNewGroupNames also cuts at
// blanks.
inline constexpr TBiText GroupSplitHint { u"添加多个分组可用半角逗号或者分号分隔",
    u"Separate several groups with \",\" or \";\"" };
inline constexpr TBiText GroupExample { u"如：（娱乐,新闻）", u"Example: (Games,News)" };
// The 64 is GroupNamesLimit, which CheckNewGroupNames compares with AnsiLength of the whole
// trimmed text.
inline constexpr TBiText GroupTooLong { u"名称不能大于64个字符",
    u"The name must not be longer than 64 characters" };
// Returned when the trimmed text equals UnclassifiedGroupName in the current language; GroupEmpty
// is returned for an empty trimmed text.
inline constexpr TBiText GroupReserved { u"组名不能使用“未分类”！",
    u"A group cannot be named 'Uncategorized'!" };
inline constexpr TBiText GroupEmpty { u"组名不能未空！", u"The group name must not be empty!" };

// The capture tool's panel.
inline constexpr TBiText CaptureLine1 { u"按住鼠标左键选取范围",
    u"Drag with the left button to select" };
inline constexpr TBiText CaptureLine2 { u"按下鼠标右键释放矩形",
    u"Right-click to let the selection go" };
inline constexpr TBiText CaptureLine3 { u"选择范围后,双击鼠标左键保存",
    u"Double-click inside it to keep it" };
inline constexpr TBiText CaptureLine4 { u"当前坐标:", u"Current location:" };
inline constexpr TBiText CaptureLine5 { u"快捷键:ALT+F3", u"Hotkey: Alt+F3" };

// The SMS binding dialog.
inline constexpr TBiText BindCaption { u"绑定", u"Bind" };
inline constexpr TBiText BindSteps { u"只需2步", u"Two steps only" };
inline constexpr TBiText BindStep1 { u"1、填写手机号码", u"1. Enter your mobile number" };
inline constexpr TBiText BindByMobile { u"您可以通过您的手机", u"With your mobile phone you can" };
inline constexpr TBiText BindFree { u"免费", u"Free" };
inline constexpr TBiText BindSendTo { u"发送短信到Pintaro的便签、心情日志或提醒。",
    u"send SMS to your Pintaro notes, mood diary or reminders." };
inline constexpr TBiText BindFee { u"(只需支付运营商普通短信的费用)",
    u"(only your carrier's usual SMS fee applies)" };
inline constexpr TBiText BindHelp { u"在线帮助", u"Online help" };
inline constexpr TBiText BindStep2 { u"2、发送验证码", u"2. Send the code" };
inline constexpr TBiText BindAnyCase { u"(大小写均可)", u"(upper or lower case)" };
// Ends in a blank in both languages, leaving a space before the text placed after it.
inline constexpr TBiText BindTo { u"至 ", u"To " };
inline constexpr TBiText BindAfter { u"验证成功后，就可以通过您的手机",
    u"Once the code is confirmed you can" };
// BindMood and BindOrNote open a parenthesis that neither text closes.
inline constexpr TBiText BindMood { u"发送短信到Pintaro心情日志(",
    u"send SMS to your Pintaro mood diary (" };
inline constexpr TBiText BindOrNote { u"或者便签(", u"or notes (" };
inline constexpr TBiText BindSuggestion { u"强烈建议：", u"Tip:" };
inline constexpr TBiText BindStatus { u"目前状态：已绑定手机：", u"Bound to the phone:" };
// The three placeholders stand for the mood diary, the notes and the reminders, in that order in
// both languages, so one argument order fills either text.
inline constexpr TBiText BindNumbers { u"心情日志：%1　便签：%2　提醒：%3",
    u"Mood diary: %1   Notes: %2   Reminders: %3" };
inline constexpr TBiText BindCancel { u"取消绑定", u"Unbind" };
inline constexpr TBiText BindInvalidNumber { u"手机号码无效！", u"The phone number is not valid!" };
inline constexpr TBiText BindDone { u"操作成功！", u"Done!" };
inline constexpr TBiText BindFailed { u"操作失败！", u"Failed!" };

} // namespace pintaro::collecttext
