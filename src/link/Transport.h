#pragma once

#include "link/ProxyInfo.h"

#include <QString>
#include <memory>

namespace pintaro {

class TBase;
class TLinkHost;
class TPostData;
class TPostDataList;

// Whom a transport signs in as and where it connects.
struct TConnectTarget
{
    QString UserName;
    QString Password;
    QString ServerHost; // the direct connection's host
    TProxyInfo Proxy; // HTTP binding goes through an HTTP proxy when one is set
};

// One connection to the server as the worker drives it, over a direct
// socket or over HTTP binding. The worker makes a new one for every
// connection attempt and calls it from its own thread only, except Abort
// and SetPaused, which any thread may call.
class TTransport
{
public:
    virtual ~TTransport() = default;

    // "ctSocket" or "ctHttp", as the traffic log names the kinds.
    virtual QString Name() const = 0;
    // Silence after which the keep-alive goes out, and its text: a blank
    // on a socket; an empty body on HTTP binding, which is also the poll
    // that collects pushed stanzas.
    virtual int KeepAliveInterval() const = 0;
    virtual QString KeepAliveText() const = 0;

    // Connects and opens the stream or the binding session.
    virtual bool Open(const TConnectTarget &target) = 0;
    // The sign-in stanza, with a resource of its own and the id
    // placeholder left for the send to fill.
    virtual QString BuildAuthStanza() = 0;
    // Sends the queue's entry at its send cursor.
    virtual bool SendCurrent(TPostDataList &queue) = 0;
    // Sends an entry the caller owns; stanzas that came back with it are
    // in its ReplyText.
    virtual bool SendEntry(TPostData *entry) = 0;
    // Stanzas that came back with the last SendCurrent (HTTP binding; the
    // socket's reader files what it receives itself).
    virtual QString LastReplyText() const = 0;
    // Ends the session on the server's side.
    virtual void CloseStream() = 0;

    // The session record: account, scrambled password, resource, counters.
    virtual const TBase &SessionRecord() const = 0;

    // Received text is not read while paused (the worker is not online).
    virtual void SetPaused(bool paused) = 0;
    // Ends every wait of this connection at once.
    virtual void Abort() = 0;
};

// The transport of the worker's choice.
std::unique_ptr<TTransport> MakeTransport(bool useHttp, TLinkHost *host);
QString TransportNameFor(bool useHttp);

} // namespace pintaro
