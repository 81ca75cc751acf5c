#pragma once

// The captions and notices of the collect dialog and its small dialogs, each
// a Chinese and an English text.

#include "session/SessionTexts.h"

namespace pintaro::collecttext {

inline constexpr TBiText WindowCaption { u"Pintaro书签", u"Pintaro Bookmarks" };
inline constexpr TBiText HeaderTitle { u"Pintaro书签", u"Pintaro" };
inline constexpr TBiText TabBrief { u"收藏", u"BookMark" };
inline constexpr TBiText TabWww { u"导航", u"Navigation" };
inline constexpr TBiText TabNote { u"便签", u"Note" };
inline constexpr TBiText TabRecommend { u"推荐", u"Commend" };
inline constexpr TBiText TabReminder { u"提醒", u"Remind" };
inline constexpr TBiText TabPicture { u"图片", u"Picture" };
inline constexpr TBiText MyPintaroLink { u"打开我的Pintaro", u"打开我的Pintaro" };
inline constexpr TBiText HotListLink { u"查看新热榜", u"查看新热榜" };
inline constexpr TBiText MinimiseHint { u"把我最小化", u"把我最小化" };
inline constexpr TBiText CloseHint { u"把我关闭", u"把我关闭" };
inline constexpr TBiText CloseLabel { u"×", u"X" };

inline constexpr TBiText Public { u"公开", u"Public" };
inline constexpr TBiText Private { u"私有", u"Private" };
inline constexpr TBiText Share { u"共享", u"Share" };
inline constexpr TBiText Name { u"名称", u"Name" };
inline constexpr TBiText Address { u"URL", u"Url" };
inline constexpr TBiText Keywords { u"关键词", u"Tag" };
inline constexpr TBiText KeywordPlaceholder { u"多个关键词用空格隔开，如：娱乐 学习",
    u"Space To Split, Example: Game Work" };
inline constexpr TBiText CopyOnly { u"只抄送不保存", u"Copy but not save" };
inline constexpr TBiText Send { u"发送", u"Send" };
inline constexpr TBiText Path { u"路径", u"Path" };
inline constexpr TBiText GridCaption { u"分类并保存到(必选)", u"Classify and save (obligatory)" };
inline constexpr TBiText AddGroupLink { u"添加新分类", u"New Group" };
inline constexpr TBiText Save { u"保存", u"Save" };
inline constexpr TBiText Cancel { u"取消", u"Cancel" };
inline constexpr TBiText Summary { u"摘要", u"Summary" };
inline constexpr TBiText NotifyComments { u"有新评论通知我", u"Notify" };
inline constexpr TBiText SaveToFileHint { u"保存到本地", u"Save to a file" };
inline constexpr TBiText ClipboardHint { u"保存到剪贴板", u"Copy to the clipboard" };

inline constexpr TBiText Maturity { u"到期", u"Maturity" };
inline constexpr TBiText Remind { u"提醒", u"Remind" };
inline constexpr TBiText NoDue { u"无", u"None" };
inline constexpr TBiText Today { u"今天", u"Today" };
inline constexpr TBiText Tomorrow { u"明天", u"Tomorrow" };
inline constexpr TBiText AfterTomorrow { u"后天", u"3th day" };
inline constexpr TBiText RemindWith { u"提醒到", u"Remind with" };
inline constexpr TBiText Chat { u"聊天", u"Chat" };
inline constexpr TBiText ShortMessage { u"短信", u"Short Msg" };
inline constexpr TBiText Add { u"添加", u"Add" };
inline constexpr TBiText ReminderCancel { u"取消(&C)", u"Cancel(&C)" };
inline constexpr TBiText BindLink { u"[点击绑定]", u"[Click binding]" };
inline constexpr TBiText UnbindLink { u"[取消绑定]", u"[Cancel binding]" };

inline constexpr TBiText NameTooLong { u"名称过长！", u"Name Too Long!" };
inline constexpr TBiText KeywordsTooLong { u"关键词过长！", u"Tag Too Long!" };
inline constexpr TBiText UrlTooLong { u"URL过长！", u"Url Too Long!" };
inline constexpr TBiText NameOrUrlEmpty { u"名称和URL不能为空！", u"Name and Url are nil!" };
inline constexpr TBiText UrlInvalid { u"URL无效！", u"Url is invalid!" };
inline constexpr TBiText Saved { u"添加成功！", u"Add successed!" };
inline constexpr TBiText AlreadyCollected { u"该收藏已经存在！", u"The collect is existed!" };
inline constexpr TBiText NoRecipient { u"请选择抄送好友！", u"Select one friend!" };
inline constexpr TBiText NoteEmpty { u"便签内容不能为空！", u"The note is not empty" };
inline constexpr TBiText PictureEmpty { u"图片不能为空！", u"Picture are empty" };
inline constexpr TBiText UploadFailed { u"图片上传失败", u"Upload Fail" };
inline constexpr TBiText ReminderNotInFuture { u"应大于当前时间",
    u"Date should be late then now!" };
inline constexpr TBiText ReminderTooLong { u"短信提醒时文字要小于70个汉字！",
    u"Be less than 70 chars in Short Msg" };
inline constexpr TBiText ReminderEmpty { u"请填写提醒内容！", u"Write content, please!" };
// Failures the user must hear of rather than lose what he typed.
inline constexpr TBiText SaveFailed { u"保存失败！", u"Not saved!" };
inline constexpr TBiText SaveQueued { u"连接恢复后发送：",
    u"Goes out when the connection is back: " };
inline constexpr TBiText CaptureNotWritten { u"截图文件无法保存：",
    u"The capture could not be saved: " };
inline constexpr TBiText PictureMissing { u"图片文件不存在：", u"The picture file is missing: " };

// The group dialog.
inline constexpr TBiText GroupCaption { u"添加新分类", u"Add new group" };
inline constexpr TBiText GroupName { u"分类名", u"Name" };
inline constexpr TBiText GroupCreate { u"确定", u"Create" };
inline constexpr TBiText GroupSplitHint { u"添加多个分组可用半角逗号或者分号分隔",
    u"Add New Group Please Use \",\" or \";\" Split" };
inline constexpr TBiText GroupExample { u"如：（娱乐,新闻）", u"Example: (Games,News)" };
inline constexpr TBiText GroupTooLong { u"名称不能大于64个字符", u"Too Long" };
inline constexpr TBiText GroupReserved { u"组名不能使用“未分类”！",
    u"The name of group can not use 'Unclassified'" };
inline constexpr TBiText GroupEmpty { u"组名不能未空！", u"Group name should not be null!" };

// The capture tool's panel.
inline constexpr TBiText CaptureLine1 { u"按住鼠标左键选取范围", u"Press left button to select" };
inline constexpr TBiText CaptureLine2 { u"按下鼠标右键释放矩形", u"Click right button to release" };
inline constexpr TBiText CaptureLine3 { u"选择范围后,双击鼠标左键保存",
    u"Double click left button to save" };
inline constexpr TBiText CaptureLine4 { u"当前坐标:", u"Current location:" };
inline constexpr TBiText CaptureLine5 { u"快捷键:ALT+F3", u"HotKey:ALT+F3" };

// The SMS binding dialog.
inline constexpr TBiText BindCaption { u"绑定", u"Bind" };
inline constexpr TBiText BindSteps { u"只需2步", u"It need 2 steps" };
inline constexpr TBiText BindStep1 { u"1、填写手机号码", u"1.Fill in mobile number" };
inline constexpr TBiText BindByMobile { u"您可以通过您的手机", u"You can by your mobile" };
inline constexpr TBiText BindFree { u"免费", u"Free" };
inline constexpr TBiText BindSendTo { u"发送短信到Pintaro的便签、心情日志或提醒。",
    u"send short message to note,mood,alarm of Pintaro" };
inline constexpr TBiText BindFee { u"(只需支付运营商普通短信的费用)",
    u"(Only need pay for short message of ISP)" };
inline constexpr TBiText BindHelp { u"在线帮助", u"Online help" };
inline constexpr TBiText BindStep2 { u"2、发送验证码", u"2. Send authorized code" };
inline constexpr TBiText BindAnyCase { u"(大小写均可)", u"(No matter upper case or lower case)" };
inline constexpr TBiText BindTo { u"至 ", u"To " };
inline constexpr TBiText BindAfter { u"验证成功后，就可以通过您的手机",
    u"After pass authorized, It can be by your mobile" };
inline constexpr TBiText BindMood { u"发送短信到Pintaro心情日志(",
    u"send short message to Pintaro mood(" };
inline constexpr TBiText BindOrNote { u"或者便签(", u"or note(" };
inline constexpr TBiText BindSuggestion { u"强烈建议：", u"Suggestion" };
inline constexpr TBiText BindStatus { u"目前状态：已绑定手机：", u"Current status: Binded:" };
inline constexpr TBiText BindCancel { u"取消绑定", u"Cancel binding" };
inline constexpr TBiText BindInvalidNumber { u"手机号码无效！", u"Phone number is invalided!" };
inline constexpr TBiText BindDone { u"操作成功！", u"Completed" };
inline constexpr TBiText BindFailed { u"操作失败！", u"Failed!" };

} // namespace pintaro::collecttext
