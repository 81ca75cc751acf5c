/*
 * Announces a saved item on the hub unless both its name and URL are blank.
 */
#include "session/SavedItem.h"

#include "session/SessionHub.h"

namespace pintaro {

void IndexSavedItem(TSessionHub &hub, const TSavedItem &item)
{
    if (item.Name.trimmed().isEmpty() && item.Url.trimmed().isEmpty())
        return;
    emit hub.ItemSaved(item);
}

} // namespace pintaro
