/*
 * Finds the bookmark stores of this user's browsers and builds a node tree from them under a
 * target node. Load walks the stores in BookmarkReadOrder. Each Windows store is read once per
 * view (the registry emulation, then an existing Wine prefix) by the reader that ReadStore picks,
 * while the two Linux families are read from installation folders under HomeFolder. Each store
 * gets a TRoot that adds its root node only when a reader first asks for it, so a store whose
 * files are missing usually leaves no root. Every reader is handed a TStoreSink from Sink that
 * shares m_urls, so links from all stores index one URL list.
 */
#include "favorites/Bookmarks.h"

#include "favorites/StoreReaders.h"
#include "favorites/StoreText.h"
#include "favorites/WindowsView.h"
#include "platform/Registry.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace pintaro {

using namespace Qt::StringLiterals;

// Picks the image family. The default branch covers Navigator, Communicator, Netscape6, FireFox
// and Netscape8, which all read the common bookmark format, and any other value as well.
TStoreFamily FamilyOf(TBrowserBookmark store)
{
    switch (store) {
    case tbMSIE:
        return TStoreFamily::InternetExplorer;
    case tbOpera:
    case tbOpera5:
    case tbOpera6:
    case tbOpera7:
    case tbOpera8:
        return TStoreFamily::Opera;
    case tbMSN:
        return TStoreFamily::Msn;
    case tbFirefoxPlaces:
        return TStoreFamily::FirefoxPlaces;
    case tbChromium:
        return TStoreFamily::Chromium;
    default:
        return TStoreFamily::Netscape;
    }
}

// Only the twelve Windows stores have a caption here. tbFirefoxPlaces and tbChromium get an empty
// text, because their roots take the caption of each installation instead.
QString RootCaption(TBrowserBookmark store)
{
    switch (store) {
    case tbMSIE:
        return u"MS IE"_s;
    case tbNavigator:
        return u"Navigator"_s;
    case tbCommunicator:
        return u"Communicator Users"_s;
    case tbNetscape6:
        return u"Netscape 6 - 7 Users"_s;
    case tbOpera:
        return u"Opera 4 Hotlist"_s;
    case tbOpera5:
        return u"Opera 5 Hotlist"_s;
    case tbOpera6:
        return u"Opera 6 Hotlist"_s;
    case tbOpera7:
        return u"Opera 7 Hotlist"_s;
    case tbFireFox:
        return u"Mozilla FireFox"_s;
    case tbOpera8:
        return u"Opera 8 Hotlist"_s;
    case tbMSN:
        return u"MSN Favorites"_s;
    case tbNetscape8:
        return u"Netscape 8"_s;
    default:
        return QString();
    }
}

// A store's root, added the first time something needs it.
class TBookmarks::TRoot
{
public:
    // The parent and caption are only kept here. No node exists until Node is called.
    TRoot(TFavNode *parent, QString caption, unsigned store)
        : m_parent(parent)
        , m_caption(std::move(caption))
        , m_store(store)
    {
    }

    // Creates the root with image -1 on the first call and tags it with the store bit. Readers
    // read that tag back, as in ReadNetscapeProfile, to choose their sink.
    TFavNode *Node()
    {
        if (!m_node) {
            m_node = m_parent->Add(TFavNodeKind::Root, m_caption, -1);
            m_node->Store = m_store;
        }
        return m_node;
    }
    bool Added() const { return m_node; }
    // Only a root that was added and then got no children is dropped. The pointer is cleared, so a
    // later Node call adds a fresh root.
    void RemoveIfEmpty()
    {
        if (m_node && m_node->Count() == 0) {
            m_parent->RemoveChild(m_node->IndexInParent());
            m_node = nullptr;
        }
    }

private:
    TFavNode *m_parent;
    QString m_caption;
    unsigned m_store;
    // Null until the first Node call.
    TFavNode *m_node = nullptr;
};

namespace {

    bool IsFile(const QString &path)
    {
        // An empty path counts as no file, so callers can pass an unresolved path without checking
        // it first.
        return !path.isEmpty() && QFileInfo(path).isFile();
    }

    // A value of an INI text, sections and keys compared without regard to case.
    QString IniValue(const QString &text, QStringView section, QStringView key)
    {
        // A header line sets this flag, and it stays set for every line up to the next header.
        bool inSection = false;
        const QStringList lines = SplitStoreLines(text);
        for (const QString &rawLine : lines) {
            const QString line = rawLine.trimmed();
            if (line.startsWith(u'[')) {
                const qsizetype end = line.indexOf(u']');
                // end > 0 requires a "]" after the "[". A header without one turns inSection off,
                // so its keys are ignored.
                inSection = end > 0
                    && QStringView(line)
                            .mid(1, end - 1)
                            .trimmed()
                            .compare(section, Qt::CaseInsensitive)
                        == 0;
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            // equals > 0 skips lines with no "=" and lines with an empty key. The first match
            // wins. For example, "[User Prefs]" followed by "Hot List File Ver2 = C:\a.adr" gives
            // "C:\a.adr".
            if (inSection && equals > 0
                && QStringView(line).left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                return line.mid(equals + 1).trimmed();
        }
        return QString();
    }

    QStringList PathComponents(const QString &path)
    {
        // Both separators count, and empty parts are dropped. For example, "C:\Users\jim\" gives
        // "C:", "Users", "jim".
        return QString(path).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    }

    // The profiles of a profiles.ini of today's Firefox family: every
    // section with a path, relative unless it says otherwise.
    struct TLinuxProfile
    {
        QString Name;
        QString Folder;
    };
    std::vector<TLinuxProfile> LinuxProfiles(const QString &base)
    {
        std::vector<TLinuxProfile> profiles;
        const QString text = QString::fromUtf8(ReadWholeFile(base + u"/profiles.ini"_s));
        TLinuxProfile current;
        bool relative = true;
        bool inProfile = false;
        // Runs at every section header and once after the last line. It records the section just
        // ended only if that section was a [Profile...] section with a Path. It then resets Name,
        // Folder and IsRelative for the next section.
        const auto finish = [&]() {
            if (inProfile && !current.Folder.isEmpty()) {
                // A path that already starts with "/" is kept as it is, even when IsRelative says
                // relative. For example, base "/home/u/.mozilla/firefox" with Path=ab.default
                // gives "/home/u/.mozilla/firefox/ab.default".
                if (relative && !current.Folder.startsWith(u'/'))
                    current.Folder = base + u'/' + current.Folder;
                // A profile without Name= takes its folder's last component, e.g. "ab.default".
                if (current.Name.isEmpty())
                    current.Name = QFileInfo(current.Folder).fileName();
                profiles.push_back(current);
            }
            current = TLinuxProfile();
            relative = true;
        };
        const QStringList lines = SplitStoreLines(text);
        for (const QString &rawLine : lines) {
            const QString line = rawLine.trimmed();
            if (line.startsWith(u'[')) {
                finish();
                // Sections such as [General] or [Install...] leave inProfile false, so their Path
                // keys are never recorded.
                inProfile = line.startsWith(u"[Profile"_s, Qt::CaseInsensitive);
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            if (equals <= 0)
                continue;
            // The key is lowercased before comparing, so "Path" and "PATH" both match.
            const QString key = line.left(equals).trimmed().toLower();
            const QString value = line.mid(equals + 1).trimmed();
            if (key == u"name"_s)
                current.Name = value;
            else if (key == u"path"_s)
                current.Folder = value;
            else if (key == u"isrelative"_s)
                relative = value != u"0"_s;
        }
        finish();
        return profiles;
    }

    struct TInstall
    {
        const char *Caption;
        const char *Folder; // below the home folder
    };

    // Each entry is tried in this order, and each one that yields a profile becomes its own root.
    const TInstall FirefoxInstalls[] = {
        { "Firefox", ".mozilla/firefox" },
        { "Firefox (Snap)", "snap/firefox/common/.mozilla/firefox" },
        { "Firefox (Flatpak)", ".var/app/org.mozilla.firefox/.mozilla/firefox" },
        { "LibreWolf", ".librewolf" },
        { "LibreWolf (Flatpak)", ".var/app/io.gitlab.librewolf-community/.librewolf" },
        { "Waterfox", ".waterfox" },
    };

    const TInstall ChromiumInstalls[] = {
        { "Chromium", ".config/chromium" },
        { "Chromium (Snap)", "snap/chromium/common/chromium" },
        { "Chromium (Flatpak)", ".var/app/org.chromium.Chromium/config/chromium" },
        { "Google Chrome", ".config/google-chrome" },
        { "Google Chrome (Flatpak)", ".var/app/com.google.Chrome/config/google-chrome" },
        { "Brave", ".config/BraveSoftware/Brave-Browser" },
        { "Brave (Flatpak)", ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser" },
        { "Microsoft Edge", ".config/microsoft-edge" },
        { "Microsoft Edge (Flatpak)", ".var/app/com.microsoft.Edge/config/microsoft-edge" },
        { "Vivaldi", ".config/vivaldi" },
        { "Vivaldi (Flatpak)", ".var/app/com.vivaldi.Vivaldi/config/vivaldi" },
        { "Opera", ".config/opera" },
        { "Opera (Flatpak)", ".var/app/com.opera.Opera/config/opera" },
    };

    // The profile folders of a Chromium-family installation that hold a
    // Bookmarks file ("Default" first), with the names its "Local State"
    // gives them. An installation that keeps the file in its own folder is
    // one profile named "Default".
    std::vector<TLinuxProfile> ChromiumProfiles(const QString &base)
    {
        std::vector<TLinuxProfile> profiles;
        // An installation with a Bookmarks file directly in its folder is listed first, under the
        // name "Default".
        if (IsFile(base + u"/Bookmarks"_s))
            profiles.push_back({ u"Default"_s, base });
        // The display names sit at profile.info_cache.<folder>.name in "Local State". A missing or
        // unparsable file gives an empty object, and every lookup then falls back to the folder
        // name.
        const QJsonObject names = QJsonDocument::fromJson(ReadWholeFile(base + u"/Local State"_s))
                                      .object()
                                      .value(u"profile"_s)
                                      .toObject()
                                      .value(u"info_cache"_s)
                                      .toObject();
        QStringList folders = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        // The folders come sorted by name, except "Default", which is moved to the front when it
        // is present.
        if (folders.removeAll(u"Default"_s))
            folders.prepend(u"Default"_s);
        for (const QString &folder : folders) {
            // Folders without a Bookmarks file, such as "System Profile" or cache folders, are
            // skipped.
            if (!IsFile(base + u'/' + folder + u"/Bookmarks"_s))
                continue;
            QString name = names.value(folder).toObject().value(u"name"_s).toString();
            profiles.push_back({ name.isEmpty() ? folder : name, base + u'/' + folder });
        }
        return profiles;
    }

} // namespace

TBookmarks::TBookmarks()
    : HomeFolder(QDir::homePath())
    , WinePrefix(DefaultWinePrefix())
    , m_ownTarget(std::make_unique<TFavNode>())
{
    // The object's own node stands in as the target until SetTarget supplies one.
    m_target = m_ownTarget.get();
    // -1 is the image for every family until SetImages sets one.
    m_folderImages.fill(-1);
    m_linkImages.fill(-1);
    // Entry 0 is reserved, so link indices into the list start at 1.
    m_urls.append(u"Bookmarks"_s);
}

TBookmarks::~TBookmarks() = default;

void TBookmarks::SetImages(TStoreFamily family, int folderImage, int linkImage)
{
    // The family's enumerator value is the index into both arrays. StoreFamilyCount must match the
    // enum.
    m_folderImages[size_t(family)] = folderImage;
    m_linkImages[size_t(family)] = linkImage;
}

void TBookmarks::SetTarget(TFavNode *node)
{
    // Passing null goes back to the object's own node. A load happens here only after LoadInto has
    // set Enabled.
    m_target = node ? node : m_ownTarget.get();
    if (Enabled)
        Load();
}

void TBookmarks::LoadInto(QStringList &urls)
{
    // Setting Enabled first makes later SetTarget calls reload into the new target.
    Enabled = true;
    Load();
    urls = m_urls;
}

void TBookmarks::Load()
{
    // Clearing the target and resetting the URL list together keeps every link's index valid for
    // the new list.
    m_target->Clear();
    m_urls = QStringList { u"Bookmarks"_s };
    std::vector<std::unique_ptr<TWindowsView>> views;
    // The order here sets the order of roots: for each Windows store, the emulation's root comes
    // before the Wine root.
    if (UseRegistryEmulation)
        views.push_back(RegistryEmulationView());
    if (!WinePrefix.isEmpty()) {
        auto wine = std::make_unique<TWinePrefixView>(WinePrefix);
        // A prefix whose folder does not exist adds no view. With no view at all, no Windows store
        // is read.
        if (wine->Exists())
            views.push_back(std::move(wine));
    }
    for (TBrowserBookmark store : BookmarkReadOrder) {
        if (!(Browsers & store))
            continue;
        // The Linux families do not depend on the views, so each is read once however many views
        // there are.
        if (store == tbFirefoxPlaces) {
            ReadFirefoxPlacesStores();
            continue;
        }
        if (store == tbChromium) {
            ReadChromiumStores();
            continue;
        }
        for (const auto &view : views)
            ReadStore(store, *view);
    }
}

TStoreSink TBookmarks::Sink(TBrowserBookmark store)
{
    const size_t family = size_t(FamilyOf(store));
    // Every sink shares m_urls, so URL indices keep growing across stores and profiles.
    return TStoreSink(m_urls, m_folderImages[family], m_linkImages[family]);
}

TFavNode *TBookmarks::AddProfile(TFavNode *root, const QString &label, int image)
{
    return root->Add(TFavNodeKind::Profile, label, image);
}

void TBookmarks::ReadStore(TBrowserBookmark store, const TWindowsView &view)
{
    // A failure inside one store keeps what was read and goes on with the next.
    TRoot root(m_target, RootCaption(store) + view.RootSuffix(), store);
    // AppData is looked up once and used by both profile.ini stores below. An empty value means
    // the view has no such folder, and those stores are then skipped.
    const QString appData = view.ShellFolder(u"AppData"_s);
    switch (store) {
    case tbMSIE:
        ReadInternetExplorer(view, root);
        break;
    case tbNavigator:
        ReadNavigator(view, root);
        break;
    case tbCommunicator:
        ReadCommunicator(view, root);
        break;
    case tbNetscape6:
        ReadNetscape6(view, root);
        break;
    case tbNetscape8:
        if (!appData.isEmpty())
            ReadProfileStore(view, root, view.Join(appData, u"Netscape\\NSB"_s), false);
        break;
    case tbFireFox:
        if (!appData.isEmpty())
            ReadProfileStore(view, root, view.Join(appData, u"Mozilla\\FireFox"_s), true);
        break;
    case tbMSN:
        ReadMsn(view, root);
        break;
    default:
        // Only the five Opera stores reach this branch from Load.
        ReadOperaStore(store, view, root);
        break;
    }
}

void TBookmarks::ReadInternetExplorer(const TWindowsView &view, TRoot &root)
{
    const QString folder = view.ShellFolder(u"Favorites"_s);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    // The shortcut folder is read directly under the root, with no profile level. LongestCaption
    // limits the captions.
    ReadShortcutFolder(folder, root.Node(), Sink(tbMSIE), LongestCaption);
}

void TBookmarks::ReadNetscapeProfile(
    TRoot &root, const QString &label, const QString &file, bool utf8)
{
    // The store is taken from the root's tag and not passed in, so every profile of one root uses
    // that store's image family.
    const unsigned store = root.Node()->Store;
    // The profile node is added before the file is read, so it stays even when the file yields
    // nothing.
    TFavNode *profile = AddProfile(root.Node(), label, ProfileImage);
    const QByteArray bytes = ReadWholeFile(file);
    ReadNetscapeBookmarkFile(utf8 ? QString::fromUtf8(bytes) : DecodeUtf8OrAnsi(bytes), profile,
        Sink(TBrowserBookmark(store)));
}

void TBookmarks::ReadNavigator(const TWindowsView &view, TRoot &root)
{
    const QString location = view.Value(RegCurrentUser,
        u"Software\\Netscape\\Netscape Navigator\\Bookmark List"_s, u"File Location"_s);
    // The registry value is a Windows path. LocalPath maps it into this view before the file test.
    const QString file = location.isEmpty() ? QString() : view.LocalPath(location);
    if (!IsFile(file))
        return;
    // Navigator has a single file, read directly under the root without a profile node.
    ReadNetscapeBookmarkFile(DecodeUtf8OrAnsi(ReadWholeFile(file)), root.Node(), Sink(tbNavigator));
}

void TBookmarks::ReadCommunicator(const TWindowsView &view, TRoot &root)
{
    const QString usersKey = u"Software\\Netscape\\Netscape Navigator\\Users"_s;
    const QStringList users = view.SubkeyNames(RegLocalMachine, usersKey);
    // The root is added as soon as the registry lists any user, even if none of them has a
    // bookmark file.
    if (!users.isEmpty())
        root.Node();
    QStringList remembered;
    for (const QString &user : users) {
        const QString dirRoot = view.Value(RegLocalMachine, usersKey + u'\\' + user, u"DirRoot"_s);
        if (dirRoot.isEmpty())
            continue;
        const QString file = view.Join(dirRoot, u"bookmark.htm"_s);
        if (!IsFile(file))
            continue;
        // Lowercased, so that a folder listed again in nsreg.dat with a different letter case is
        // not read twice.
        remembered.append(dirRoot.toLower());
        ReadNetscapeProfile(root, user, file, false);
    }

    const QString windows = view.WindowsFolder();
    if (windows.isEmpty())
        return;
    // nsreg.dat in the Windows folder can name profile folders that the registry key does not
    // list. Only those not already read are added.
    const QStringList folders
        = NsregProfileFolders(ReadWholeFile(view.Join(windows, u"nsreg.dat"_s)));
    for (const QString &folder : folders) {
        if (folder.isEmpty() || remembered.contains(folder.toLower()))
            continue;
        const QString file = view.Join(folder, u"bookmark.htm"_s);
        if (!IsFile(file))
            continue;
        remembered.append(folder.toLower());
        const QStringList parts = PathComponents(folder);
        // A profile found only this way is labelled from its folder's last component.
        ReadNetscapeProfile(
            root, ReadableLabel(parts.isEmpty() ? folder : parts.last()), file, false);
    }
}

void TBookmarks::ReadNetscape6(const TWindowsView &view, TRoot &root)
{
    const QString appData = view.ShellFolder(u"AppData"_s);
    if (appData.isEmpty())
        return;
    const QStringList folders
        = MozillaRegistryFolders(ReadWholeFile(view.Join(appData, u"Mozilla\\registry.dat"_s)));
    for (const QString &folder : folders) {
        const QString file = view.Join(view.LocalPath(folder), u"bookmarks.html"_s);
        if (!IsFile(file))
            continue;
        const QStringList parts = PathComponents(folder);
        // The label comes from the second-to-last component. For example,
        // "...\Profiles\jim\abcd.slt" gives "jim". A path with fewer than two components gives an
        // empty text through QStringList::value.
        ReadNetscapeProfile(root, ReadableLabel(parts.value(parts.size() - 2)), file, false);
    }
}

void TBookmarks::ReadProfileStore(
    const TWindowsView &view, TRoot &root, const QString &base, bool utf8)
{
    const std::vector<TProfileEntry> profiles
        = ReadProfileList(DecodeUtf8OrAnsi(ReadWholeFile(base + u"/profiles.ini"_s)));
    for (const TProfileEntry &profile : profiles) {
        // A relative entry is joined to the store folder. Any other entry is a Windows path mapped
        // through LocalPath.
        const QString folder
            = profile.IsRelative ? view.Join(base, profile.Path) : view.LocalPath(profile.Path);
        const QString file = view.Join(folder, u"bookmarks.html"_s);
        if (IsFile(file))
            ReadNetscapeProfile(root, profile.Name, file, utf8);
    }
}

void TBookmarks::ReadOperaStore(TBrowserBookmark store, const TWindowsView &view, TRoot &root)
{
    const QString operaKey = u"Software\\Opera Software"_s;
    const QString appData = view.ShellFolder(u"AppData"_s);
    const auto fromIni = [&](const QString &folder, const QString &iniName) {
        if (folder.isEmpty())
            return QString();
        const QString ini = DecodeUtf8OrAnsi(ReadWholeFile(view.Join(folder, iniName)));
        // Opera 4 to 6 name their hotlist in [User Prefs] "Hot List File Ver2" of their ini file.
        // An empty value means no hotlist.
        const QString hotlist = IniValue(ini, u"USER PREFS", u"HOT LIST FILE VER2");
        return hotlist.isEmpty() ? QString() : view.LocalPath(hotlist);
    };
    // The first existing of the fixed places, then the registry's folder.
    const auto firstOf = [&](const QStringList &fixed, const QString &registryFolder) {
        for (const QString &relative : fixed) {
            // The fixed places under AppData are tried in the given order before any registry
            // folder.
            if (!appData.isEmpty() && IsFile(view.Join(appData, relative)))
                return view.Join(appData, relative);
        }
        if (registryFolder.isEmpty())
            return QString();
        const QString folder = view.LocalPath(registryFolder);
        const QString inProfile = view.Join(folder, u"profile\\opera6.adr"_s);
        // The profile subfolder wins when it holds opera6.adr. Otherwise the folder's own
        // opera6.adr is returned unchecked, and the IsFile test after the branches rejects it if
        // it is missing.
        return IsFile(inProfile) ? inProfile : view.Join(folder, u"opera6.adr"_s);
    };

    QString hotlist;
    const QString lastDirectory = view.Value(RegCurrentUser, operaKey, u"Last Directory"_s);
    if (store == tbOpera) {
        // Opera 4 keeps opera.ini in the Windows folder. Opera 5 and 6 keep their ini in the
        // registry's "Last Directory".
        hotlist = fromIni(view.WindowsFolder(), u"opera.ini"_s);
    } else if (store == tbOpera5) {
        hotlist = fromIni(
            lastDirectory.isEmpty() ? QString() : view.LocalPath(lastDirectory), u"opera.ini"_s);
    } else if (store == tbOpera6) {
        hotlist = fromIni(
            lastDirectory.isEmpty() ? QString() : view.LocalPath(lastDirectory), u"opera6.ini"_s);
    } else if (store == tbOpera7) {
        const std::optional<QString> third
            = view.ReadText(RegCurrentUser, operaKey, u"Last Directory3"_s);
        // When ReadText gives a value for "Last Directory3", "Last Directory2" is not consulted.
        const QString folder
            = third ? *third : view.Value(RegCurrentUser, operaKey, u"Last Directory2"_s);
        hotlist = firstOf(
            { u"Opera\\Opera7\\profile\\opera6.adr"_s, u"Opera\\Opera\\profile\\opera6.adr"_s },
            folder);
    } else if (store == tbOpera8) {
        const std::optional<QString> beta
            = view.ReadText(RegCurrentUser, operaKey, u"Last Beta Directory"_s);
        hotlist = firstOf({ u"Opera\\Opera8\\profile\\opera6.adr"_s,
                              u"Opera\\Opera 8 Beta\\profile\\opera6.adr"_s },
            beta ? *beta : appData);
    }
    if (!IsFile(hotlist))
        return;
    ReadOperaHotlist(DecodeUtf8OrAnsi(ReadWholeFile(hotlist)), root.Node(), Sink(store));
    // Node was called just before the hotlist was read. A hotlist that added nothing therefore
    // leaves no root behind.
    root.RemoveIfEmpty();
}

void TBookmarks::ReadMsn(const TWindowsView &view, TRoot &root)
{
    const QString appData = view.ShellFolder(u"AppData"_s);
    if (appData.isEmpty())
        return;
    const QString users = view.Join(appData, u"MSN6\\UserData"_s);
    if (!QFileInfo(users).isDir())
        return;
    const QStringList folders
        = QDir(users).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : folders) {
        const QString folder = users + u'/' + name;
        const QString favorites = view.Join(folder, u"favorites.xml"_s);
        if (!IsFile(favorites))
            continue;
        const QString settings
            = DecodeUtf8OrAnsi(ReadWholeFile(view.Join(folder, u"localsettings.xml"_s)));
        // MSN profiles use image -1 rather than ProfileImage. Their label comes from MsnUserLabel,
        // given the folder name and localsettings.xml.
        TFavNode *profile = AddProfile(root.Node(), MsnUserLabel(name, settings), -1);
        ReadMsnFavorites(DecodeUtf8OrAnsi(ReadWholeFile(favorites)), profile, Sink(tbMSN));
    }
}

void TBookmarks::ReadFirefoxPlacesStores()
{
    for (const TInstall &install : FirefoxInstalls) {
        const QString base = HomeFolder + u'/' + QLatin1StringView(install.Folder);
        // Each installation has its own TRoot, so one that yields nothing is removed without
        // affecting the others.
        TRoot root(m_target, QString::fromLatin1(install.Caption), tbFirefoxPlaces);
        for (const TLinuxProfile &profile : LinuxProfiles(base)) {
            const QString places = profile.Folder + u"/places.sqlite"_s;
            // A profile without places.sqlite never touches the root. An installation whose
            // profiles all lack the file adds no root.
            if (!IsFile(places))
                continue;
            TFavNode *node = AddProfile(root.Node(), profile.Name, ProfileImage);
            // A profile that could not be read is removed again, and the root is dropped below
            // once it is left with no profiles.
            if (!ReadFirefoxPlaces(places, node, Sink(tbFirefoxPlaces)))
                root.Node()->RemoveChild(node->IndexInParent());
        }
        root.RemoveIfEmpty();
    }
}

void TBookmarks::ReadChromiumStores()
{
    for (const TInstall &install : ChromiumInstalls) {
        const QString base = HomeFolder + u'/' + QLatin1StringView(install.Folder);
        // Unlike the Firefox loop, a missing installation folder is skipped before any root is set
        // up.
        if (!QFileInfo(base).isDir())
            continue;
        TRoot root(m_target, QString::fromLatin1(install.Caption), tbChromium);
        for (const TLinuxProfile &profile : ChromiumProfiles(base)) {
            TFavNode *node = AddProfile(root.Node(), profile.Name, ProfileImage);
            // The same read-or-remove step as for places.sqlite. A Bookmarks file that could not
            // be read leaves no profile node.
            if (!ReadChromiumBookmarks(
                    ReadWholeFile(profile.Folder + u"/Bookmarks"_s), node, Sink(tbChromium)))
                root.Node()->RemoveChild(node->IndexInParent());
        }
        root.RemoveIfEmpty();
    }
}

} // namespace pintaro
