/*
 * Finds and fills the account's cache folder and its cached lists. ProductFolder sits under the
 * folder given to the constructor, or under the application data folder read from the settings
 * when none was given. LoadCache sets AccountFolder and HistoryPath, loads each list file that
 * exists and hands the news history to the NewsHistory callbacks. SaveCache writes the lists back
 * only after LoadCache has set AccountFolder.
 */
#include "session/Cache.h"

#include "foundation/RegEdit.h"
#include "foundation/Settings.h"
#include "session/Group.h"
#include "session/Roster.h"

#include <QDir>
#include <QFileInfo>

namespace pintaro {

namespace {

    const QString BriefFile = QStringLiteral("BriefUserGroup.dat");
    const QString WwwFile = QStringLiteral("wwwUserGroup.dat");
    const QString NewsFile = QStringLiteral("newsGroup.dat");
    const QString RosterGroupFile = QStringLiteral("rosterGroup.dat");
    const QString RosterFile = QStringLiteral("roster.dat");

} // namespace

QString ApplicationDataFolder()
{
    return TRegEdit(settings::ShellFoldersKey).ReadText(settings::AppData);
}

bool TLocalCache::IsSafeAccountName(const QString &account)
{
    // Rejects names that would leave the product folder or stop short in it: "..", "a/b", "x\\y",
    // a NUL character.
    if (account.isEmpty() || account == u"." || account == u"..")
        return false;
    return !account.contains(u'/') && !account.contains(u'\\') && !account.contains(QChar(0));
}

TLocalCache::TLocalCache(QString appDataFolder)
    : m_appDataFolder(std::move(appDataFolder))
{
}

QString TLocalCache::ProductFolder() const
{
    const QString base = m_appDataFolder.isEmpty() ? ApplicationDataFolder() : m_appDataFolder;
    if (base.isEmpty())
        return {};
    return QDir(base).filePath(QStringLiteral("Pintaro"));
}

bool TLocalCache::LoadCache(
    const QString &account, CachedLists lists, TComponentServiceTable &services)
{
    // Cleared first, so a rejected name leaves SaveCache returning false.
    AccountFolder.clear();
    HistoryPath.clear();
    if (!IsSafeAccountName(account))
        return false;

    const QString product = ProductFolder();
    if (product.isEmpty())
        return false;
    AccountFolder = QDir(product).filePath(account);
    HistoryPath = QDir(AccountFolder).filePath(QString::fromUtf16(HistoryFileName));
    const QDir accountDir(AccountFolder);

    // A first sign-in of the account: nothing to load, but the news comment
    // history still needs its place.
    if (!accountDir.exists()) {
        QDir().mkpath(AccountFolder);
        if (NewsHistory.StartEmpty)
            NewsHistory.StartEmpty(HistoryPath);
        return true;
    }

    bool found = false;
    // Any file that exists counts as found, even when its load fails; the result says whether it
    // loaded.
    const auto load = [&](TMirvexList &list, const QString &file) {
        const QString path = accountDir.filePath(file);
        if (!QFileInfo::exists(path))
            return false;
        found = true;
        return list.LoadFromFile(path);
    };
    // A service is marked ready only when its file existed and loaded.
    if (load(lists.Brief, BriefFile))
        services.BriefReady = true;
    if (load(lists.Www, WwwFile))
        services.WwwReady = true;
    load(lists.News, NewsFile);
    load(lists.RosterGroups, RosterGroupFile);
    load(lists.Roster, RosterFile);

    // The history is either loaded or started empty, so it always has a place when the matching
    // callback is set.
    if (QFileInfo::exists(HistoryPath)) {
        found = true;
        if (NewsHistory.Load)
            NewsHistory.Load(HistoryPath);
    } else if (NewsHistory.StartEmpty) {
        NewsHistory.StartEmpty(HistoryPath);
    }

    // CacheLoaded is set when any list file or the history existed.
    if (found)
        lists.Roster.CacheLoaded = true;
    return true;
}

bool TLocalCache::SaveCache(const CachedLists &lists) const
{
    if (AccountFolder.isEmpty())
        return false;
    const QDir dir(AccountFolder);
    // The call comes before "&& ok", so every list is saved even after an earlier one fails.
    bool ok = lists.Brief.SaveToFile(dir.filePath(BriefFile));
    ok = lists.Www.SaveToFile(dir.filePath(WwwFile)) && ok;
    ok = lists.News.SaveToFile(dir.filePath(NewsFile)) && ok;
    ok = lists.RosterGroups.SaveToFile(dir.filePath(RosterGroupFile)) && ok;
    ok = lists.Roster.SaveToFile(dir.filePath(RosterFile)) && ok;
    return ok;
}

} // namespace pintaro
