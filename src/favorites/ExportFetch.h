#pragma once

// The fetch of the download: the account's group list and item list of one
// kind, asked for together. The window polls the flags while it animates.

#include "favorites/ExportWriters.h"
#include "session/Group.h"
#include "session/Request.h"

#include <QtCore/QObject>
#include <functional>
#include <memory>
#include <vector>

namespace pintaro {

class TExportFetch
{
public:
    // mode 1: collected pages (brief), 2: navigation sites (www); the
    // language names the unclassified group the group list puts in.
    TExportFetch(TRequestSender &sender, int mode, int languageType);

    const int Mode;
    bool GroupsReady = false;
    bool ItemsReady = false;
    bool FetchOk = true;
    TGroupList Groups;
    std::vector<TExportItem> Items;

    bool Done() const { return GroupsReady && ItemsReady; }
    // Called once per Start: when both lists are in, or when one failed.
    std::function<void()> Finished;
    // Sends both requests; replies to an earlier fetch are dropped.
    void Start();

private:
    void Fail();

    TRequestSender &m_sender;
    // The owner of the current fetch's requests; a new one per Start.
    std::unique_ptr<QObject> m_fetching;
};

} // namespace pintaro
