#pragma once

#include <QString>

namespace pintaro {

// What a transport needs from the connection worker that owns it: a place
// to file received text, the news that the server ended the session and
// the keep-alive clock.
class TLinkHost
{
public:
    virtual ~TLinkHost() = default;
    virtual void FileIncoming(const QString &text) = 0;
    virtual void ConnectionLost() = 0;
    virtual bool IsOnline() const = 0;
    virtual void TouchKeepAlive() = 0;
};

} // namespace pintaro
