#pragma once

// TBookmarks finds the bookmark stores of the browsers of this user, reads
// each one it finds and puts the result under a target node: one root per
// store, profile nodes where a browser keeps several profiles, folders and
// links below, and a URL list (entry 0 is always "Bookmarks"; a link node's
// Data is the index of its URL).
//
// The stores of Windows browsers are looked for through the program's
// registry emulation (its shell folders point at this desktop's folders) and
// in a Wine prefix, whose roots carry " (Wine)". The stores of the Linux
// browsers (the Firefox family's places.sqlite, the Chromium family's
// Bookmarks file) are looked for under the home folder, one root per
// installation, with every profile.

#include "favorites/FavTree.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <array>
#include <memory>

namespace pintaro {

class TWindowsView;
class TStoreSink;

enum TBrowserBookmark : unsigned {
    tbMSIE = 0x001,
    tbNavigator = 0x002,
    tbCommunicator = 0x004,
    tbNetscape6 = 0x008,
    tbOpera = 0x010,
    tbOpera5 = 0x020,
    tbOpera6 = 0x040,
    tbOpera7 = 0x080,
    tbFireFox = 0x100,
    tbOpera8 = 0x200,
    tbMSN = 0x400,
    tbNetscape8 = 0x800,
    // The stores of today's Linux browsers.
    tbFirefoxPlaces = 0x1000,
    tbChromium = 0x2000,
};
using TBrowserBookmarks = unsigned;
constexpr TBrowserBookmarks WindowsBrowserBookmarks = 0x0FFF; // the twelve Windows stores
constexpr TBrowserBookmarks AllBrowserBookmarks = 0x3FFF;

// The read order; the roots appear in it.
constexpr std::array<TBrowserBookmark, 14> BookmarkReadOrder = {
    tbMSIE,
    tbNavigator,
    tbCommunicator,
    tbNetscape6,
    tbNetscape8,
    tbOpera,
    tbOpera5,
    tbOpera6,
    tbOpera7,
    tbOpera8,
    tbFireFox,
    tbMSN,
    tbFirefoxPlaces,
    tbChromium,
};

// Stores that share their images.
enum class TStoreFamily { InternetExplorer, Netscape, Opera, Msn, FirefoxPlaces, Chromium };
constexpr int StoreFamilyCount = 6;
TStoreFamily FamilyOf(TBrowserBookmark store);

// The caption of a Windows store's root ("MS IE", "Navigator", ...).
QString RootCaption(TBrowserBookmark store);

class TBookmarks
{
public:
    TBookmarks();
    ~TBookmarks();
    TBookmarks(const TBookmarks &) = delete;
    TBookmarks &operator=(const TBookmarks &) = delete;

    TBrowserBookmarks Browsers = AllBrowserBookmarks;
    bool Enabled = false;
    int LongestCaption = 75;

    // Where to look. The home folder of the Linux stores (default: the
    // user's home); the Wine prefix (default: $WINEPREFIX or ~/.wine; empty:
    // none); whether the registry emulation's folders are read.
    QString HomeFolder;
    QString WinePrefix;
    bool UseRegistryEmulation = true;

    void SetImages(TStoreFamily family, int folderImage, int linkImage);
    int ProfileImage = -1;

    // Stores the node the roots go under; reloads at once when enabled.
    void SetTarget(TFavNode *node);
    TFavNode *Target() const { return m_target; }

    // Empties the previous result, reads every chosen store in the read
    // order and replaces urls with the URL list.
    void LoadInto(QStringList &urls);
    const QStringList &Urls() const { return m_urls; }

private:
    class TRoot;

    void Load();
    void ReadStore(TBrowserBookmark store, const TWindowsView &view);
    void ReadInternetExplorer(const TWindowsView &view, TRoot &root);
    void ReadNavigator(const TWindowsView &view, TRoot &root);
    void ReadCommunicator(const TWindowsView &view, TRoot &root);
    void ReadNetscape6(const TWindowsView &view, TRoot &root);
    void ReadProfileStore(const TWindowsView &view, TRoot &root, const QString &base, bool utf8);
    void ReadOperaStore(TBrowserBookmark store, const TWindowsView &view, TRoot &root);
    void ReadMsn(const TWindowsView &view, TRoot &root);
    void ReadFirefoxPlacesStores();
    void ReadChromiumStores();
    // Reads a file of the common bookmark format under a new profile node.
    void ReadNetscapeProfile(TRoot &root, const QString &label, const QString &file, bool utf8);
    TStoreSink Sink(TBrowserBookmark store);
    TFavNode *AddProfile(TFavNode *root, const QString &label, int image);

    TFavNode *m_target = nullptr;
    std::unique_ptr<TFavNode> m_ownTarget; // used until a target is set
    QStringList m_urls;
    std::array<int, StoreFamilyCount> m_folderImages;
    std::array<int, StoreFamilyCount> m_linkImages;
};

} // namespace pintaro
