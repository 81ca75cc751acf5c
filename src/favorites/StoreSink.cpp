/*
 * Adds staging-tree nodes with the sink's two images and records each link's URL in Urls.
 */
#include "favorites/StoreReaders.h"

namespace pintaro {

TFavNode *TStoreSink::AddFolder(TFavNode *parent, const QString &caption) const
{
    return parent->Add(TFavNodeKind::Folder, caption, FolderImage);
}

TFavNode *TStoreSink::AddLink(
    TFavNode *parent, const QString &caption, const QString &url, const QString &tags) const
{
    TFavNode *link = parent->Add(TFavNodeKind::Link, caption, LinkImage);
    // Read before the append, so it is the new URL's index: with two URLs listed, Data is 2 and
    // the URL lands at index 2.
    link->Data = int(Urls.size());
    link->Tags = tags;
    Urls.append(url);
    return link;
}

} // namespace pintaro
