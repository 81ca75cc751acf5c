/*
 * Fetches an account's group list and item list of one kind with two requests sent together,
 * filling Groups and Items and raising a ready flag as each reply arrives. Finished fires when
 * both are in, or on the first failure. Both requests share one owner object, and each Start
 * replaces it.
 */
#include "favorites/ExportFetch.h"

#include "favorites/FavoritesRequests.h"

namespace pintaro {

TExportFetch::TExportFetch(TRequestSender &sender, int mode, int languageType)
    : Mode(mode)
    , Groups(mode == 2 ? GroupKindWww : GroupKindBrief, languageType)
    , m_sender(sender)
{
}

void TExportFetch::Start()
{
    // Reset so that a repeated Start neither looks done early nor takes a new failure for a second
    // one.
    GroupsReady = ItemsReady = false;
    FetchOk = true;
    m_fetching = std::make_unique<QObject>();
    const int kind = Groups.Kind;
    m_sender.Send(MakeRequest(
        GroupListStanza(kind),
        [this](const TIqReply &reply) {
            if (!reply.Ok()) {
                Fail();
                return;
            }
            Groups.Clear();
            Groups.Merge(reply.Text, false);
            GroupsReady = true;
            if (Done() && Finished)
                Finished();
        },
        m_fetching.get()));
    m_sender.Send(MakeRequest(
        ItemListStanza(kind),
        [this](const TIqReply &reply) {
            if (!reply.Ok()) {
                Fail();
                return;
            }
            Items = ReadExportItems(reply.Text);
            ItemsReady = true;
            if (Done() && Finished)
                Finished();
        },
        m_fetching.get()));
}

void TExportFetch::Fail()
{
    // The second failure of the same fetch has nothing more to say.
    const bool first = FetchOk;
    FetchOk = false;
    if (first && Finished)
        Finished();
}

} // namespace pintaro
