#pragma once

// The signed-in user: own bare address, the names the service knows, and the
// password typed at sign-in. Filled by the login window, completed by the
// dispatcher from the user data the server sends.

#include <QtCore/QString>

namespace pintaro {

class TSelfInfo
{
public:
    QString Jid; // user part + "@" + service domain
    QString Nickname; // "nickName" of the user data
    QString FullName; // typed user part at sign-in, then "name" of the user data
    QString Password; // trimmed password typed at sign-in
    QString Spare1; // the main window keeps the account cache folder here
    QString Spare2;

    void Reset();
    // FullName, else Nickname, else the part of Jid before the first "@".
    QString GetDisplayName() const;
};

} // namespace pintaro
