#pragma once

// What a friend pushes, as the benchmarks feed it to the windows.

#include <QString>

// A bookmark alice shares with bob; i makes its name and address its own.
inline QString SharedBookmarkPush(int i)
{
    return QStringLiteral(
        "<message from=\"alice@localhost/Pintaro\" to=\"bob@localhost\" type=\"headline\">"
        "<body>alice sent you a bookmark</body><x xmlns=\"jabber:x:briefUser\" type=\"send\" "
        "timestamp=\"1700000000\"><item><briefId>0</briefId><groupId>0</groupId>"
        "<briefName>Bookmark %1 &amp; a title of some length</briefName>"
        "<briefURL>http://www.example.com/page%1.html</briefURL>"
        "<srcJid>alice@localhost</srcJid></item></x></message>")
        .arg(i);
}
