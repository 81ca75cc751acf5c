#pragma once

// Keeps the search index of the signed-in account in step with the
// service: after each sign-in the module list's timestamps of the page and
// site lists are compared with those of the lists the index holds, and a
// list that changed (or was never fetched: a new computer, a reinstall) is
// fetched whole, with its groups, by the same requests the download uses.
// Items the service confirms meanwhile go in one by one.

#include "favorites/ExportFetch.h"
#include "search/SearchIndex.h"
#include "session/SavedItem.h"

#include <array>
#include <functional>
#include <memory>

namespace pintaro {

class TManage;

class TSearchFill
{
public:
    TSearchFill(TRequestSender &sender, TSearchIndex &index, int languageType);

    // The module timestamps of the two lists, by kind.
    static constexpr const char16_t *PageListModule = u"iq-briefUser";
    static constexpr const char16_t *SiteListModule = u"iq-wwwUser";

    // The module list of a sign-in arrived.
    void ModulesLoaded(const TManage &modules);
    void ItemSaved(const TSavedItem &item);

    // A list is being fetched.
    bool Fetching() const;
    // The index changed (the search window asks again).
    std::function<void()> Changed;

private:
    void Fetch(int kind, const QString &stamp);
    void Fetched(int kind);

    TRequestSender &m_sender;
    TSearchIndex &m_index;
    int m_language;
    // By kind - 1: pages, sites.
    std::array<std::unique_ptr<TExportFetch>, 2> m_fetches;
    std::array<QString, 2> m_stamps;
};

} // namespace pintaro
