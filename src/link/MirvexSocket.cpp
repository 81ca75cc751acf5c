/*
 * Runs one session over a direct TCP connection on two threads. The worker thread connects, opens
 * the stream through SendAndWait, then writes entries through SendRaw, one at a time under
 * m_writeLock. A reader thread, started by the constructor, idles while the stream is not open,
 * reading is paused, the stream has ended or the client is disconnected. Otherwise it decodes
 * incoming text into InBuffer and hands complete stanzas to the host. The end of the stream, a
 * closed peer or an oversized pending stanza sets m_streamEnded and reports ConnectionLost; m_stop
 * ends every wait and the thread.
 */
#include "link/MirvexSocket.h"

#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "link/LinkHost.h"
#include "link/LinkTimings.h"
#include "link/PostData.h"
#include "link/TrafficLog.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>

namespace pintaro {
namespace {

    const QString CRLF = QStringLiteral("\r\n");

    QString SentLine(const QString &alias, const QString &text)
    {
        return QStringLiteral("---->>[") + trafficlog::Timestamp() + QStringLiteral("][Alias:")
            + alias + u']' + text;
    }

    QString ReceivedLine(const QString &text)
    {
        return QStringLiteral("<<----[") + trafficlog::Timestamp() + u']' + text + CRLF;
    }

    // Where the server ends the stream: its closing tag or a stream error.
    // Both start with "<", which never appears unescaped inside a stanza's text.
    bool StartsWithStreamEnd(QStringView buffer)
    {
        // Leading whitespace is skipped, so "  </stream:stream>" counts as the end.
        qsizetype at = 0;
        while (at < buffer.size() && buffer.at(at).isSpace())
            ++at;
        const QStringView front = buffer.mid(at);
        return front.startsWith(u"</stream:stream") || front.startsWith(u"<stream:error");
    }

} // namespace

TMirvexSocket::TMirvexSocket(TLinkHost *host)
    : ReadTimeout(LinkTimings().SocketReadTimeout)
    , m_host(host)
{
    Alias = QStringLiteral("Socket_") + QString::number(QRandomGenerator::global()->bounded(9999));
    // The thread starts here in the body, when every member it reads is already initialised.
    m_reader = std::thread([this] { ReaderLoop(); });
}

TMirvexSocket::~TMirvexSocket()
{
    // Joins the reader before the members are destroyed, so the thread never outlives what it
    // reads.
    Terminate();
}

int TMirvexSocket::KeepAliveInterval() const
{
    return LinkTimings().SocketKeepAlive;
}

bool TMirvexSocket::Open(const TConnectTarget &target)
{
    Connect(target.UserName, target.Password, Service().SocketPort, target.ServerHost);
    return !m_stop && OpenStream();
}

void TMirvexSocket::Abort()
{
    m_stop = true;
    {
        // Empty lock: a PauseBetweenTries that tested m_stop before it was set is already waiting
        // when notify_all runs, so the wake is not lost.
        std::lock_guard guard(m_pauseLock);
    }
    m_pauseWake.notify_all();
    Client.Abort();
}

void TMirvexSocket::Terminate()
{
    Abort();
    // No join when called on the reader thread itself, which would wait on itself; the client is
    // closed only after the reader is gone.
    if (m_reader.joinable() && m_reader.get_id() != std::this_thread::get_id())
        m_reader.join();
    Client.Disconnect();
}

void TMirvexSocket::SetPaused(bool paused)
{
    Paused = paused;
    // The reader checks Paused only between waits, so the client is woken to let it see the
    // change.
    Client.Wake();
}

bool TMirvexSocket::PauseBetweenTries(int ms)
{
    std::unique_lock lock(m_pauseLock);
    m_pauseWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
    return !m_stop;
}

void TMirvexSocket::WriteConnectError(const QString &message, const QString &host, int port)
{
    TBase::WriteLog(QStringLiteral("****************** Socket connect error ******************")
            + CRLF + u'[' + trafficlog::Timestamp() + u']' + message
            + QStringLiteral("Socket Info:") + QStringLiteral("Host <") + host
            + QStringLiteral("> Port <") + QString::number(port)
            + QStringLiteral("> ClientType:ctSocket") + CRLF,
        trafficlog::Errors);
}

bool TMirvexSocket::Connect(
    const QString &userName, const QString &password, int port, const QString &host)
{
    // Text left from an earlier connection must not be cut into this one's stanzas.
    InBuffer.Clear();
    if (userName != Session.UserName)
        Session.UserName = userName;
    if (password != Session.Password)
        Session.SetPassword(password);
    Client.Disconnect();
    // Up to four connects, each bounded by ReadTimeout, with SendRetryPause after each failure;
    // Abort ends the loop.
    for (int attempt = 0; attempt < 4 && !m_stop; ++attempt) {
        QString error;
        if (Client.Connect(host, port, ReadTimeout, error))
            break;
        WriteConnectError(error, host, port);
        if (!PauseBetweenTries(LinkTimings().SendRetryPause))
            break;
    }
    return Client.Connected();
}

bool TMirvexSocket::SendAndWait(const QString &text, QString &reply)
{
    bool success = false;
    for (int attempt = 0; attempt < 4 && !success && !m_stop; ++attempt) {
        QString error;
        bool timedOut = false;
        if (!Client.WriteAll(text.toUtf8(), ReadTimeout, error, timedOut))
            continue;
        TBase::WriteLog(SentLine(Alias, text), trafficlog::Traffic);
        const QDeadlineTimer silence(LinkTimings().StreamReplyWait);
        bool gotAnything = false;
        while (!m_stop) {
            if (!Client.Connected())
                break;
            const auto waited = Client.Wait(int(qMax<qint64>(0, silence.remainingTime())));
            if (waited == TTcpClient::Readable) {
                bool peerClosed = false;
                const QString chunk = m_decoder.decode(Client.ReadAvailable(peerClosed));
                if (!chunk.isEmpty()) {
                    TBase::WriteLog(ReceivedLine(chunk), trafficlog::Traffic);
                    reply += chunk;
                    gotAnything = true;
                    // The first non-empty chunk ends the wait. A chunk of RecvBufferSize (15360)
                    // characters or more leaves success false, so the text is written again and
                    // the next chunk is appended to reply.
                    success = chunk.size() < RecvBufferSize;
                    break;
                }
                // A closed peer with nothing read leaves success false and goes on to the next
                // write.
                if (peerClosed)
                    break;
            } else if (waited == TTcpClient::TimedOut || silence.hasExpired()) {
                // gotAnything is still false here, because any chunk breaks out above. So
                // StreamReplyWait of silence counts as success with no new text, and an empty
                // reply then fails OpenStream's "id=" check.
                success = !gotAnything;
                break;
            }
        }
    }
    return success;
}

QString TMirvexSocket::StreamHeader()
{
    return QStringLiteral("<stream:stream to=\"") + Service().ServerDomain
        + QStringLiteral(
            "\" xmlns=\"jabber:client\" xmlns:stream=\"http://etherx.jabber.org/streams\" "
            "version=\"1.0\" >");
}

bool TMirvexSocket::OpenStream()
{
    if (!Client.Connected())
        return false;
    QString reply;
    const bool answered = SendAndWait(StreamHeader(), reply);
    if (!answered || !reply.contains(QStringLiteral("id="))
        || reply.contains(QStringLiteral("stream:error")))
        return false;
    // Setting StreamOpen, then waking the client, lets the idle reader start reading once Paused
    // is also cleared.
    StreamOpen = true;
    Client.Wake();
    return true;
}

QString TMirvexSocket::BuildAuthStanza()
{
    Session.NewResource();
    return AuthStanzaText(
        Session.UserName, Session.Resource, Session.ScrambledPassword, Session.RandKey);
}

bool TMirvexSocket::WriteWithRetries(const QString &text)
{
    // StreamOpen follows the last write: a failure parks the reader, and a success lets it read
    // again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (SendRaw(text)) {
            StreamOpen = true;
            return true;
        }
        StreamOpen = false;
        if (attempt < 3 && !PauseBetweenTries(LinkTimings().SendRetryPause))
            break;
    }
    return false;
}

bool TMirvexSocket::SendEntry(TPostData *entry)
{
    const TOutgoing claim = ClaimEntry(*entry, Session);
    if (claim.Skip)
        return true;
    if (WriteWithRetries(claim.Text))
        return true;
    // On failure the entry gets back the text and id it had before ClaimEntry, so it can be sent
    // again as it was.
    entry->RequestText = claim.OriginalText;
    entry->Id = claim.OriginalId;
    return false;
}

bool TMirvexSocket::SendCurrent(TPostDataList &queue)
{
    const TOutgoing claim = ClaimCurrent(queue, Session);
    if (claim.Skip)
        return true;
    if (WriteWithRetries(claim.Text))
        return true;
    ReleaseCurrent(queue, claim);
    return false;
}

bool TMirvexSocket::SendRaw(const QString &text)
{
    // Writes through SendRaw take turns on the shared client, and each success calls
    // TouchKeepAlive on the host.
    std::lock_guard guard(m_writeLock);
    QString error;
    bool timedOut = false;
    if (Client.WriteAll(text.toUtf8(), ReadTimeout, error, timedOut)) {
        TBase::WriteLog(SentLine(Alias, text), trafficlog::Traffic);
        m_host->TouchKeepAlive();
        return true;
    }
    if (timedOut)
        TBase::WriteLog(QStringLiteral("*******[") + trafficlog::Timestamp()
                + QStringLiteral(
                    "]Raise error!The Detail information wrote on the Exception debug output.")
                + CRLF,
            trafficlog::Traffic);
    else
        TBase::WriteLog(QStringLiteral("*******[") + trafficlog::Timestamp() + u']' + error
                + QStringLiteral(", Send data-->") + text + CRLF,
            trafficlog::Errors);
    return false;
}

void TMirvexSocket::CloseStream()
{
    TPostData closing;
    closing.RequestText = QStringLiteral("</stream:stream>");
    // Goes through SendEntry, so the closing tag gets the same retries; the result is not checked.
    SendEntry(&closing);
}

void TMirvexSocket::ReaderLoop()
{
    while (!m_stop) {
        // m_streamEnded is never cleared in this class, so once the stream has ended the reader
        // idles until Abort.
        if (!StreamOpen || Paused || m_streamEnded || !Client.Connected()) {
            // Nothing to read: sleep until the worker changes something.
            Client.Wait(1000, false);
            continue;
        }
        if (Client.Wait(-1) != TTcpClient::Readable)
            continue;
        bool peerClosed = false;
        TakeChunk(peerClosed);
        if (!InBuffer.IsBlank())
            FileBuffer();
        // Checked after filing, so only text still waiting as an unfinished stanza counts toward
        // MaxPendingChars.
        if (InBuffer.Size() > LinkTimings().MaxPendingChars && !m_streamEnded)
            DropOversizedStanza();
        // m_streamEnded keeps a stream already ended by FileBuffer or the size check from being
        // reported again.
        if (peerClosed && !m_streamEnded) {
            m_streamEnded = true;
            if (m_host->IsOnline())
                m_host->ConnectionLost();
        }
    }
}

void TMirvexSocket::DropOversizedStanza()
{
    // A stanza that never ends would grow the buffer without a limit: the
    // connection is given up and the worker opens a new one.
    TBase::WriteLog(QStringLiteral("*******[") + trafficlog::Timestamp()
            + QStringLiteral("]Stanza longer than ")
            + QString::number(LinkTimings().MaxPendingChars)
            + QStringLiteral(" characters; connection closed.") + CRLF,
        trafficlog::Errors);
    InBuffer.Clear();
    m_streamEnded = true;
    if (m_host->IsOnline())
        m_host->ConnectionLost();
}

void TMirvexSocket::TakeChunk(bool &peerClosed)
{
    // The member decoder carries a UTF-8 sequence split across reads into the next chunk.
    const QString chunk = m_decoder.decode(Client.ReadAvailable(peerClosed));
    if (chunk.isEmpty())
        return;
    TBase::WriteLog(ReceivedLine(chunk), trafficlog::Traffic);
    InBuffer.Append(chunk);
}

void TMirvexSocket::FileBuffer()
{
    // Everything complete before the end of the stream is filed, in order,
    // in one call; an incomplete stanza waits at the front for more text.
    QString complete;
    // Example: "<a/><b/></stream:stream>" files "<a/><b/>" in one FileIncoming call, then marks
    // the end and reports ConnectionLost after it, so stanzas sent before the end are filed first.
    while (!m_streamEnded) {
        if (StartsWithStreamEnd(InBuffer.Pending())) {
            TBase::WriteLog(ReceivedLine(InBuffer.Pending().toString()), trafficlog::Traffic);
            m_streamEnded = true;
            break;
        }
        const QString piece = InBuffer.CutNext();
        if (piece.trimmed().isEmpty())
            break;
        complete += piece;
    }
    if (!complete.trimmed().isEmpty())
        m_host->FileIncoming(complete);
    if (m_streamEnded && m_host->IsOnline())
        m_host->ConnectionLost();
}

} // namespace pintaro
