#pragma once

// Readers of single bookmark stores. Each adds folder and link nodes under a
// given node of the staging tree and appends each link's URL to the URL
// list (a link node's Data is the index of its URL there). They only read:
// a store is never changed, and reading stops at the end of the input
// whatever markers it lacks.

#include "favorites/FavTree.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <vector>

namespace pintaro {

// Where a reader puts what it finds.
class TStoreSink
{
public:
    TStoreSink(QStringList &urls, int folderImage, int linkImage)
        : Urls(urls)
        , FolderImage(folderImage)
        , LinkImage(linkImage)
    {
    }

    TFavNode *AddFolder(TFavNode *parent, const QString &caption) const;
    TFavNode *AddLink(TFavNode *parent, const QString &caption, const QString &url,
        const QString &tags = QString()) const;

    QStringList &Urls;
    int FolderImage;
    int LinkImage;
};

// The common bookmark file format (one entry a line, upper-case markers).
void ReadNetscapeBookmarkFile(const QString &text, TFavNode *under, const TStoreSink &sink);

// A hotlist of the older Opera versions ("#FOLDER", "#URL", "NAME=", "URL=",
// "-" closing a folder).
void ReadOperaHotlist(const QString &text, TFavNode *under, const TStoreSink &sink);

// favorites.xml of a MSN user, as 8-bit text.
void ReadMsnFavorites(const QString &text, TFavNode *under, const TStoreSink &sink);
// The label of a MSN user: the folder name, or the first and last name of
// its localsettings.xml.
QString MsnUserLabel(const QString &folderName, const QString &localSettings);

// The address in the bytes of a shortcut file: the text after the first line
// feed followed by "url=" (any case) up to NUL, CR or LF; empty when none.
QString ShortcutFileUrl(const QByteArray &bytes);
// A favorites folder of shortcut files: subfolders first (depth first, in the
// order the file system lists them), then the links of each folder sorted by
// caption without regard to case, with one link per caption.
void ReadShortcutFolder(
    const QString &folder, TFavNode *under, const TStoreSink &sink, int longestCaption);

// A profile list (profiles.ini), read as the Netscape 8 and old Firefox
// stores read it: each profile as soon as both its name and path are known.
struct TProfileEntry
{
    QString Name;
    QString Path;
    bool IsRelative = false;
};
std::vector<TProfileEntry> ReadProfileList(const QString &text);

// Profile directories named in the bytes of Netscape 4's nsreg.dat (after
// each "profilelocation", any case) and of Mozilla's registry.dat (the texts
// that start with a drive letter before ":\\").
QStringList NsregProfileFolders(const QByteArray &bytes);
QStringList MozillaRegistryFolders(const QByteArray &bytes);

// Firefox-family places.sqlite, read from a private copy of the database and
// its write-ahead log: the menu, toolbar, other and mobile folders (each
// only when it holds something) with their links and tags. False when the
// file is missing or not such a database.
bool ReadFirefoxPlaces(const QString &placesFile, TFavNode *under, const TStoreSink &sink);

// A Chromium-family "Bookmarks" file: the bookmark bar, other and synced
// folders (each only when it holds something). False when it is not such a
// file.
bool ReadChromiumBookmarks(const QByteArray &json, TFavNode *under, const TStoreSink &sink);

} // namespace pintaro
