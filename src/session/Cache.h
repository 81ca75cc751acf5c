#pragma once

// The per-account copy of the synchronised lists, kept between sessions in
// <AppData>/Pintaro/<account>/:
//   BriefUserGroup.dat  wwwUserGroup.dat  newsGroup.dat  rosterGroup.dat
//   roster.dat          NewsCommentHistroy.xml (owned by the news comments)

#include "session/ComponentServiceTable.h"

#include <QString>
#include <functional>

namespace pintaro {

class TGroupList;
class TRosterGroupList;
class TRosterList;

// The lists that the cache holds, in the order of their files.
struct CachedLists
{
    TGroupList &Brief;
    TGroupList &Www;
    TGroupList &News;
    TRosterGroupList &RosterGroups;
    TRosterList &Roster;
};

// The news comment history lives beside the lists; its owner plugs in here.
struct NewsCommentHistoryHook
{
    // Loads the history file; true when it was found.
    std::function<bool(const QString &path)> Load;
    // Starts an empty history that will be saved under that path.
    std::function<void(const QString &path)> StartEmpty;
    // Forgets the history of the previous session.
    std::function<void()> Clear;
};

// The application-data folder: the "AppData" value of the shell folders.
QString ApplicationDataFolder();

class TLocalCache
{
public:
    static constexpr auto HistoryFileName = u"NewsCommentHistroy.xml";

    // The account name comes from the user: one that would lead out of the
    // product folder ("", ".", "..", or holding "/" or "\") is refused.
    static bool IsSafeAccountName(const QString &account);

    // appDataFolder empty: ApplicationDataFolder().
    explicit TLocalCache(QString appDataFolder = {});

    NewsCommentHistoryHook NewsHistory;

    QString ProductFolder() const;
    QString AccountFolder; // of the current session, set by LoadCache
    QString HistoryPath; // set by LoadCache

    // At sign-in, after the lists were cleared: loads what the account has
    // cached. Sets the readiness flags of the lists it loaded and the
    // roster's CacheLoaded when any file was found. False when the account
    // name was refused (nothing is read or created then).
    bool LoadCache(const QString &account, CachedLists lists, TComponentServiceTable &services);
    // At the end of a session: writes the five lists. False when a file
    // could not be written.
    bool SaveCache(const CachedLists &lists) const;

private:
    QString m_appDataFolder;
};

} // namespace pintaro
