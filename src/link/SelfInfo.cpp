/*
 * Clears the signed-in user's record and picks its display name; a Jid without "@" shows whole.
 */
#include "link/SelfInfo.h"

namespace pintaro {

void TSelfInfo::Reset()
{
    *this = TSelfInfo();
}

QString TSelfInfo::GetDisplayName() const
{
    if (!FullName.isEmpty())
        return FullName;
    if (!Nickname.isEmpty())
        return Nickname;
    return Jid.section(QLatin1Char('@'), 0, 0);
}

} // namespace pintaro
