#pragma once

// Writers of the download: the account's groups and items, shown as the
// download tree (a group node's record holds the group's id and name; an
// item node's record holds its name, URL, description in Tags and private
// flag in Spare), written to local destinations. Only chosen (checked or
// partly checked) nodes are written. Each writer calls advance once per
// node it visits, for the progress gauge.

#include "favorites/FavTree.h"
#include "foundation/StanzaText.h"
#include "session/Group.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <functional>
#include <vector>

namespace pintaro {

using TAdvance = std::function<void()>;

// An item of the account as the download receives it.
struct TExportItem
{
    QString Name;
    QString Url;
    QString Desc;
    QString Private;
    QString GroupId;
};

// Builds the download tree under top from the fetched groups and items
// (both are emptied): each group under its parent group when that was
// fetched (else at the top), its items below it (last fetched first), items
// of groups not fetched under the first top-level node, the group named
// ungroupedName moved to the front; every node checked.
void BuildExportTree(TFavNode &top, TGroupList &groups, std::vector<TExportItem> &items,
    const QString &ungroupedName);

// Whether a downloaded address may go into a bookmark file: only one whose
// scheme a browser opens as a page (http, https, ftp, in any case). The
// writers leave out every other item.
bool IsPageAddress(const QString &url);

// A name as one file-name component that is safe in any folder: the nine
// characters Windows forbids and control characters become "-", "." and
// ".." become dashes, an empty name "-", and the name is cut to fit the
// file system (room is left for an extension).
QString SafeFileName(const QString &name);

// Shortcut files (".url") into the favorites folder, one folder per group;
// the items of the ungrouped group go into the favorites folder itself.
// Returns the number of shortcut files written; the titles of the links
// whose file could not be written (a full disk) go to notWritten.
int WriteFavoritesFolder(const TFavNode &top, const QString &favoritesFolder,
    const QString &ungroupedName, const TAdvance &advance = {}, QStringList *notWritten = nullptr);
// The favorites folder of this desktop (the "Favorites" shell folder).
QString DefaultFavoritesFolder();

enum class TFirefoxExport { Written, FirefoxRunning, NoProfile, Failed };

// A Firefox process of this user runs (its files must not be changed
// under it).
bool IsFirefoxRunning();

// The folder of the default profile of this desktop's Firefox (as the
// registry emulation's AppData, a native, snap or flatpak install keeps
// it): the Default of installs.ini or of an install section of
// profiles.ini, else the profile marked Default=1, else the first profile.
// Empty when there is none.
QString FirefoxProfileFolder(const QString &homeFolder);
// A running Firefox holds the profile (its lock names a live process).
bool FirefoxProfileInUse(const QString &profileFolder);
// The hash Firefox keeps beside every address (moz_places.url_hash) and
// looks addresses up by.
qint64 FirefoxUrlHash(const QByteArray &url);
// Adds the chosen nodes to the profile's places.sqlite as one new folder at
// the end of the bookmarks menu, named by the time of export. The database
// is changed in a private copy that then replaces it; the state before
// stays as places.sqlite.pintaro-backup. Refused (nothing changed) while
// Firefox holds the profile or, with checkRunning, while any Firefox of
// this user runs; NoProfile when the profile has no places.sqlite yet.
TFirefoxExport WriteFirefoxPlaces(const TFavNode &top, const QString &profileFolder,
    const QString &ungroupedName, const QDateTime &now, bool checkRunning = true,
    const TAdvance &advance = {});

// Appends the chosen nodes to file as one new folder named by the time of
// export, keeping the final "</DL><p>" last. The file is written beside and
// renamed over; the previous one stays as file + ".bak". A missing file is
// started with the usual header. Refused while Firefox runs when
// checkRunning is set.
TFirefoxExport WriteFirefoxBookmarkFile(const TFavNode &top, const QString &file,
    const QString &ungroupedName, const QDateTime &now, bool checkRunning = true,
    const TAdvance &advance = {});
// The fragment that WriteFirefoxBookmarkFile appends.
QString FirefoxFragment(const TFavNode &top, const QString &ungroupedName, const QDateTime &now,
    const TAdvance &advance = {});

// A complete bookmark file in the format every browser imports; the items
// of the ungrouped group stand at its top level. False when it could not be
// written (an existing file is then left as it was).
bool WriteHtmlBookmarkFile(const TFavNode &top, const QString &file, const QString &ungroupedName,
    const TAdvance &advance = {});

// Walks the chosen nodes of the download tree in order, as every bookmark
// writer lays them out: the items of the ungrouped group (the first
// top-level node) stand directly at the top, other groups are folders.
// advance is called once per node visited.
struct TExportVisitor
{
    std::function<void(const TFavNode &)> Link;
    std::function<void(const TFavNode &)> OpenFolder;
    std::function<void()> CloseFolder;
};
void WalkExport(const TFavNode &top, const QString &ungroupedName, const TAdvance &advance,
    const TExportVisitor &visit);

} // namespace pintaro
