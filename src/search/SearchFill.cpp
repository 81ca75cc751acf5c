#include "search/SearchFill.h"

#include "session/Manage.h"

namespace pintaro {

TSearchFill::TSearchFill(TRequestSender &sender, TSearchIndex &index, int languageType)
    : m_sender(sender)
    , m_index(index)
    , m_language(languageType)
{
}

void TSearchFill::ModulesLoaded(const TManage &modules)
{
    if (!m_index.Ready())
        return;
    const std::pair<int, const char16_t *> lists[]
        = { { TSearchItem::Page, PageListModule }, { TSearchItem::Site, SiteListModule } };
    for (const auto &[kind, module] : lists) {
        const QString stamp = modules.Value(QString::fromUtf16(module)).trimmed();
        const QString held = m_index.ListStamp(kind);
        // A service without the timestamp ("" or "0") cannot tell: fetch.
        if (held.isEmpty() || stamp.isEmpty() || stamp == u"0" || held != stamp)
            Fetch(kind, stamp);
        else
            m_index.MarkCurrent(kind);
    }
    if (Changed)
        Changed();
}

void TSearchFill::Fetch(int kind, const QString &stamp)
{
    auto &fetch = m_fetches[size_t(kind - 1)];
    fetch = std::make_unique<TExportFetch>(m_sender, kind, m_language);
    m_stamps[size_t(kind - 1)] = stamp;
    fetch->Finished = [this, kind] { Fetched(kind); };
    fetch->Start();
}

void TSearchFill::Fetched(int kind)
{
    // Kept until the next fetch of the kind replaces it: this runs inside
    // one of its reply handlers.
    TExportFetch &fetch = *m_fetches[size_t(kind - 1)];
    if (!fetch.FetchOk)
        return; // the list stays as it was, and is asked for at the next sign-in
    QList<TSearchItem> items;
    items.reserve(qsizetype(fetch.Items.size()));
    for (const TExportItem &fetched : fetch.Items) {
        TSearchItem item;
        item.Kind = kind;
        item.Name = fetched.Name;
        item.Url = fetched.Url;
        item.Keywords = fetched.Desc;
        if (const TGroup *group = fetch.Groups.FindById(fetched.GroupId.toInt()))
            item.GroupName = group->DisplayName();
        items.append(std::move(item));
    }
    // A stamp the service did not give is no stamp to compare with later.
    QString stamp = m_stamps[size_t(kind - 1)];
    if (stamp == u"0")
        stamp.clear();
    m_index.ReplaceKind(kind, items, stamp.isEmpty() ? QStringLiteral("?") : stamp);
    if (Changed)
        Changed();
}

bool TSearchFill::Fetching() const
{
    for (const auto &fetch : m_fetches)
        if (fetch && !fetch->Done() && fetch->FetchOk)
            return true;
    return false;
}

void TSearchFill::ItemSaved(const TSavedItem &saved)
{
    TSearchItem item;
    item.Kind = saved.Kind;
    item.Name = saved.Name;
    item.Url = saved.Url;
    item.Keywords = saved.Keywords;
    item.GroupName = saved.GroupName;
    item.SourceJid = saved.SourceJid;
    item.Added = saved.Saved;
    if (m_index.Add(item) && Changed)
        Changed();
}

} // namespace pintaro
