#pragma once

// The names of the commands and long-lived windows that one feature offers
// through the hub and others (the floating window, the tray menu, the
// hotkeys, the notification windows) run or open. The offering feature
// registers them in its install function; a name nobody registered does
// nothing (TSessionHub::RunCommand returns false).

#include <QString>

namespace pintaro::commands {

// The collect dialog on one of its pages, after the checks of the caller.
inline const QString CollectBookmark = QStringLiteral("collect.page.bookmark");
inline const QString CollectNote = QStringLiteral("collect.page.note");
inline const QString CollectRecommend = QStringLiteral("collect.page.recommend");
inline const QString CollectReminder = QStringLiteral("collect.page.reminder");
// The screen capture dialog (modal).
inline const QString Capture = QStringLiteral("collect.capture");
// Favorites: upload, and the two download dialogs.
inline const QString FavoritesUpload = QStringLiteral("favorites.upload");
inline const QString FavoritesDownloadWww = QStringLiteral("favorites.download.www");
inline const QString FavoritesDownloadBrief = QStringLiteral("favorites.download.brief");
// The session's own small windows.
inline const QString OpenQuickLaunch = QStringLiteral("session.open-quick-launch");
inline const QString OpenSettings = QStringLiteral("session.settings");
inline const QString OpenSkins = QStringLiteral("session.skins");
inline const QString ShowFloatingWindow = QStringLiteral("session.show-floating-window");
// The floating window back on top of every window, where it is, without
// showing it when hidden: run when a window that stood above it closes.
inline const QString KeepOnTop = QStringLiteral("session.keep-on-top");
// The history of what friends sent: items, notes, pictures, replies and
// reminders, kept across sign-ins.
inline const QString ReceivedHistory = QStringLiteral("notify.received-history");
// The search window over the account's saved items.
inline const QString OpenSearch = QStringLiteral("search.open");

} // namespace pintaro::commands

namespace pintaro::windows {

// Long-lived windows: the factory returns the one instance, created hidden
// on first use.
inline const QString CollectDialog = QStringLiteral("collect.dialog");
inline const QString ReceivedItems = QStringLiteral("notify.received-items");
inline const QString ReceivedReminders = QStringLiteral("notify.received-reminders");
inline const QString DueReminders = QStringLiteral("notify.due-reminders");
inline const QString ReceivedNotes = QStringLiteral("notify.received-notes");
inline const QString LeftMessages = QStringLiteral("notify.left-messages");

} // namespace pintaro::windows

namespace pintaro::commands {

// The floating window's collect button: the collect dialog's bookmark page
// once the window takes clicks and the lists are there.
inline const QString CollectFromWindow = QStringLiteral("session.collect");

} // namespace pintaro::commands

namespace pintaro::menusection {

// The tray menu's sections, top to bottom.
inline constexpr int Collect = 100;
inline constexpr int Favorites = 200;
inline constexpr int Pages = 300;
inline constexpr int Friends = 400;
inline constexpr int Program = 500;

} // namespace pintaro::menusection
