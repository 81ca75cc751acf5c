#pragma once

#include <QtCore/QString>

namespace pintaro {

class TAppContext;

// The names under which the favorites windows are registered with the hub.
inline const QString FavoritesUploadWindowName = QStringLiteral("favorites.upload-window");
inline const QString FavoritesDownloadBriefWindowName
    = QStringLiteral("favorites.download-brief-window");
inline const QString FavoritesDownloadWwwWindowName
    = QStringLiteral("favorites.download-www-window");

// Registers the upload and download windows and their commands
// (commands::FavoritesUpload, FavoritesDownloadWww, FavoritesDownloadBrief).
// Each command shows its window modally, one at a time.
void InstallFavorites(TAppContext &context);

} // namespace pintaro
