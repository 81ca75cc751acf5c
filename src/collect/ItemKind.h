#pragma once

#include <QtGlobal>

namespace pintaro {

// One numbering for everything that can be saved or shared. The values
// travel in stanzas and cache files; 3 was never used.
enum ItemKind : quint8 {
    ItemNone = 0,
    ItemBrief = 1,
    ItemWww = 2,
    ItemNote = 4,
    ItemPicture = 5,
    ItemNews = 6,
    ItemNewsComment = 7,
    ItemReminder = 8,
};

} // namespace pintaro
