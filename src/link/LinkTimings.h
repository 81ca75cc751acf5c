#pragma once

namespace pintaro {

// Every interval of the server link in one place, in milliseconds. The
// defaults are the ones the client runs with; tests shorten them through
// LinkTimings() and must restore them (ScopedLinkTimings does).
struct TLinkTimings
{
    int SocketReadTimeout = 5000; // socket transport: connect and read time-out
    int StreamReplyWait = 30000; // silence after the stream header that still counts as an answer
    int HttpReadTimeout = 30000; // HTTP binding: connect time-out and reply wait per exchange
    int SendRetryPause = 1000; // between failed connects and failed sends
    int RetryPause = 2000; // after the server ended the session
    int FailedAttemptPause = 5000; // after a failed connection attempt
    int AuthWatchdog = 60000; // no sign-in result this long after connecting: reconnect
    int WatchTimerInterval = 2000; // silence watchdog tick (user-interface thread)
    int SilenceLimit = 179999; // silence watchdog: more than this since the last mark
    int SocketKeepAlive = 59600; // keep-alive after this much silence on a socket
    int HttpKeepAlive = 2900; // poll after this much silence on HTTP binding
    // Nothing received this long on a signed-in connection: ask the service
    // something it must answer (a ping); no answer within ProbeAnswerWait:
    // the connection is dead though the socket looks open (a frozen service,
    // a relay that swallows it) and a new one is made. Keep-alives alone
    // never find that out, they go into the void without an error.
    int ProbeAfterSilence = 30000;
    int ProbeAnswerWait = 30000;
    int ProbeTimeout = 5000; // direct reachability probe of the proxy detection
    int ErrorPause = 1000; // after an error inside a state of the worker, before trying it again
    bool BrowserProxyLookup = true; // proxy detection asks the desktop's proxy settings
    // Not a time: the most received text, in characters, that may wait for
    // its stanza to end. The service itself sends no stanza over 1 MiB; a
    // peer that goes on past eight times that is cut off and reconnected.
    int MaxPendingChars = 8 << 20;
};

TLinkTimings &LinkTimings();

// Restores the process-wide timings on scope exit.
class ScopedLinkTimings
{
public:
    ScopedLinkTimings()
        : m_saved(LinkTimings())
    {
    }
    ~ScopedLinkTimings() { LinkTimings() = m_saved; }
    ScopedLinkTimings(const ScopedLinkTimings &) = delete;
    ScopedLinkTimings &operator=(const ScopedLinkTimings &) = delete;

private:
    TLinkTimings m_saved;
};

} // namespace pintaro
