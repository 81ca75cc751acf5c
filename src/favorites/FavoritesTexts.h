/*
 * Fixed captions and messages for the favorites upload, navigation advice, preview and download
 * windows. Each TBiText pairs a Chinese text with its English one, and both are compile-time
 * constants. Some texts carry %1 and %2 placeholders for values supplied elsewhere. The Chinese
 * and English wording of an entry does not always match word for word.
 */
#pragma once

// The captions and messages of the favorites windows, Chinese and English.

#include "foundation/BiText.h"

namespace pintaro::favtext {

// --- upload window
inline constexpr TBiText UploadCaption { u"上传本地收藏夹到Pintaro",
    u"Upload local favorites To My Pintaro" };
inline constexpr TBiText Loading { u"正在提取收藏中 ", u"Getting favorites " };
inline constexpr TBiText Loaded { u"上传本地收藏夹到Pintaro",
    u"Upload local favorites to Pintaro" };
// These are the names of the two kinds, 1 (brief) and 2 (www), that the request builders take as
// kind.
inline constexpr TBiText Brief { u"收藏", u"BookMark" };
inline constexpr TBiText Www { u"导航", u"Navigation" };
inline constexpr TBiText Public { u"公开", u"Public" };
inline constexpr TBiText Attrib { u"属性:", u"Attrib:" };
inline constexpr TBiText Select { u"选择:", u"Select:" };
inline constexpr TBiText SelectAll { u"全选", u"All" };
inline constexpr TBiText Progress { u"完成度", u"Progress" };
inline constexpr TBiText Import { u"上传", u"Import" };
inline constexpr TBiText Preview { u"预览", u"Preview" };
inline constexpr TBiText NothingChosen { u"请选择上传收藏！", u"Please select the favorites!" };
inline constexpr TBiText UploadComplete { u"上传完成！", u"Upload complete!" };
inline constexpr TBiText PreviewUngrouped { u"未分类", u"Uncategorized" };
// Shown when no navigation count arrived: nothing was uploaded, because the count decides whether
// the advice comes first.
inline constexpr TBiText CountTimedOut { u"没有收到导航数量，未上传。请稍后再试。",
    u"The number of your navigation sites did not arrive; nothing was uploaded. Please try "
    u"again later." };
// Shown when replies stop partway through an upload, so only part of it may have reached the
// service.
inline constexpr TBiText UploadStalled { u"上传没有完成：服务器不再回应。请稍后再上传。",
    u"The upload did not finish: the service stopped answering. Please upload again later." };
// The delete confirmation is always in Chinese.
inline constexpr char16_t DeleteQuestion[] = u"确实要删除吗？";
// The caption is a single Chinese text as well, not a TBiText, in line with the question above.
inline constexpr char16_t DeleteCaption[] = u"Pintaro提示";

// --- advice before uploading to the navigation sites
inline constexpr TBiText AdviceCaption { u"上传本地收藏夹", u"Upload favorites" };
// The 300 in both texts is NavigationAdviceLimit in FavoritesRequests.h; if one changes, the other
// must change with it.
inline constexpr TBiText AdviceText {
    u"您上传的导航数量超过300条，可能会导致每次打开导航时速度过慢，建议上传到收藏。",
    u"You uploaded more than 300,it's maybe affect you visite website.Advise you to upload to "
    u"brief!"
};
// The two answers to the advice: the first moves the upload to the bookmarks, the second keeps it
// on the navigation sites.
inline constexpr TBiText AdviceYes { u"好吧，上传到收藏", u"OK, Upload to my BookMark" };
inline constexpr TBiText AdviceNo { u"不，还是上传到导航", u"No,Still upload to my Website" };

// --- preview
inline constexpr TBiText PreviewCaption { u"上传预览", u"Upload Preview" };
inline constexpr TBiText Close { u"关闭", u"Close" };

// --- download window
inline constexpr TBiText ExportBriefCaption { u"下载Pintaro收藏到本地",
    u"Download bookmark onto local favorites" };
inline constexpr TBiText ExportWwwCaption { u"下载Pintaro导航到本地",
    u"Download navigation onto local favorites" };
inline constexpr TBiText SelectBrowser { u"选择浏览器", u"Select browser" };
inline constexpr TBiText Down { u"下载", u"Download" };
inline constexpr TBiText Get { u"提取", u"Get" };
inline constexpr TBiText CheckAll { u"全选", u"Check all" };
inline constexpr TBiText SelectShort { u"选择", u"Select" };
inline constexpr TBiText Collected { u"已收藏的网址", u"Collected" };
inline constexpr TBiText BrowserPage { u"下载到浏览器", u"Download to a browser" };
inline constexpr TBiText ExcelPage { u"下载到Excel文件", u"Download to a workbook" };
inline constexpr TBiText Desktop { u"桌面", u"DeskTop" };
inline constexpr TBiText Custom { u"自定义", u"Custom" };
inline constexpr TBiText Ungrouped { u"未分类", u"Uncategorized" };
inline constexpr TBiText Fetching { u"正在提取Pintaro收藏数据，请稍候",
    u"In the course of obtain the network address" };
inline constexpr TBiText FetchFailed { u"获取失败！", u"Get the network address with failure" };
inline constexpr TBiText NoBrowserChosen { u"请选择希望导入的浏览器！",
    u"Please select the web browser!" };
inline constexpr TBiText FirefoxRunning { u"请先关闭Firefox后再导入！",
    u"Please close the Firefox.exe!" };
// The done notice names what was written.
inline constexpr TBiText DownloadComplete { u"下载完成，已写入：",
    u"Download complete, written to: " };
// %1 is the folder's name and %2 is the second value; the Chinese text keeps both in the same
// order.
inline constexpr TBiText FirefoxFolderWritten { u"Firefox书签菜单中的文件夹“%1”（%2）",
    u"the folder \"%1\" of Firefox's Bookmarks Menu (%2)" };
// Firefox cannot take the bookmarks now: a bookmark file and how to import it.
inline constexpr TBiText FirefoxBusyFileWritten {
    u"Firefox正在运行，书签没有直接加入Firefox，而是写入了文件：\n%1\n\n导入方法：在Firefox中按"
    u"Ctrl+Shift+O打开“我的足迹”（书签管理器），选择“导入和备份” → “从 HTML 文件导入书签…”，"
    u"然后选择这个文件。",
    u"Firefox is running, so the bookmarks were not added to it directly but written to the "
    u"file:\n%1\n\nTo import them: in Firefox press Ctrl+Shift+O to open the Library, choose "
    u"Import and Backup → Import Bookmarks from HTML…, and pick this file."
};
// This is the case where the profile has no places database yet; the text tells the user to start
// Firefox before importing, unlike the running case above.
inline constexpr TBiText FirefoxNewFileWritten {
    u"这个Firefox配置还没有书签数据库（Firefox尚未用它启动过），书签写入了文件：\n%1\n\n"
    u"导入方法：启动Firefox，按Ctrl+Shift+O打开“我的足迹”（书签管理器），选择“导入和备份” → "
    u"“从 HTML 文件导入书签…”，然后选择这个文件。",
    u"This Firefox profile has no bookmark database yet (Firefox has not been started with "
    u"it), so the bookmarks were written to the file:\n%1\n\nTo import them: start Firefox, "
    u"press Ctrl+Shift+O to open the Library, choose Import and Backup → Import Bookmarks from "
    u"HTML…, and pick this file."
};
inline constexpr TBiText NoFirefoxProfile { u"没有找到Firefox的配置文件夹。",
    u"No Firefox profile was found." };
// %1 is the number of items left unwritten; it sits mid-sentence in Chinese and first in English,
// with the list following the colon.
inline constexpr TBiText ShortcutsNotWritten { u"以下收藏没有写入（磁盘已满或不能写入），共%1个：",
    u"%1 bookmarks were not written (disk full or not writable): " };
inline constexpr TBiText WriteFailed { u"文件无法写入：", u"The file could not be written: " };
inline constexpr TBiText SaveWorkbook { u"保存Excel文件", u"Save the workbook" };
inline constexpr TBiText SaveBookmarkFile { u"保存书签文件", u"Save the bookmark file" };

// The destinations of the browser page, in the drop-down's order (those
// not on this computer are left out); the last one is a bookmark file of
// its own at a chosen path.
inline constexpr TBiText BrowserEntries[] = { { u"MS IE Favorites", u"MS IE Favorites" },
    { u"Mozilla FireFox Bookmarks", u"Mozilla FireFox Bookmarks" },
    { u"书签文件（HTML）", u"Bookmark file (HTML)" } };

} // namespace pintaro::favtext
