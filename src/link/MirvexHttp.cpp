/*
 * Runs a session over HTTP binding as hand-written POST requests, each on its own TCP connection.
 * Open picks host, port and path, and CreateSession obtains the session id. Later sends go through
 * Deliver, which wraps stanzas in a body with a fresh request id, retries the exchange and sorts
 * the reply by HTTP status. Exchange writes, then reads until a whole element or an empty body has
 * come. The worker thread drives all this; Abort may come from any thread and ends a running
 * exchange or retry pause through m_clientLock and m_abortWake.
 */
#include "link/MirvexHttp.h"

#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "link/LinkHost.h"
#include "link/LinkTimings.h"
#include "link/PostData.h"
#include "link/TcpClient.h"
#include "link/TrafficLog.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QUrl>

namespace pintaro {

const QString HttpBindNamespace = QStringLiteral("http://jabber.org/protocol/httpbind");

namespace {

    const QString CRLF = QStringLiteral("\r\n");

    // The server ends a binding session with a body of type "terminate", or
    // with the end of the stream or a stream error inside the body.
    bool EndsSession(const QString &response)
    {
        // The type is looked for only in the body's start tag, from "<body" to its first '>', so a
        // stanza inside that quotes it does not count; the two stream markers below count anywhere
        // in the response.
        const qsizetype bodyAt = response.indexOf(QStringLiteral("<body"));
        if (bodyAt >= 0) {
            const qsizetype tagEnd = response.indexOf(u'>', bodyAt);
            const QString startTag = response.mid(bodyAt, tagEnd < 0 ? -1 : tagEnd - bodyAt + 1);
            if (startTag.contains(QStringLiteral("type=\"terminate\""))
                || startTag.contains(QStringLiteral("type='terminate'")))
                return true;
        }
        return response.contains(QStringLiteral("</stream:stream>"))
            || response.contains(QStringLiteral("<stream:error"));
    }

} // namespace

// ReadTimeout is copied at construction, so later changes to LinkTimings() reach only transports
// built after them.
TMirvexHttp::TMirvexHttp(TLinkHost *host)
    : ReadTimeout(LinkTimings().HttpReadTimeout)
    , m_host(host)
{
    Alias = QStringLiteral("Http_") + QString::number(QRandomGenerator::global()->bounded(9999));
}

int TMirvexHttp::KeepAliveInterval() const
{
    return LinkTimings().HttpKeepAlive;
}

bool TMirvexHttp::Open(const TConnectTarget &target)
{
    const TProxyInfo &proxy = target.Proxy;
    // A configured proxy of type 2 gets the connection, with the full binding URL as path;
    // anything else goes to the binding URL's host on HttpBindPort with the path /JHB/.
    if (proxy.ProxyType == 2 && proxy.Configured())
        Configure(
            Service().HttpBindUrl, target.UserName, proxy.Port, proxy.Address, target.Password);
    else
        Configure(QStringLiteral("/JHB/"), target.UserName, Service().HttpBindPort,
            QUrl(Service().HttpBindUrl).host(), target.Password);
    return !m_aborted && CreateSession();
}

void TMirvexHttp::Configure(const QString &path, const QString &userName, int port,
    const QString &host, const QString &password)
{
    Path = path;
    Host = host;
    Port = port;
    Session.UserName = userName;
    Session.SetPassword(password);
}

QString TMirvexHttp::BuildHttpRequest(const QString &body, bool countCharacters) const
{
    // true counts the UTF-16 units of body. false takes ContentLength, the UTF-8 byte count
    // WrapBody set for the body it just built, as in Deliver, where WrapBody is the argument; a
    // body holding "é" counts that letter as 2.
    const qsizetype length = countCharacters ? body.size() : ContentLength;
    return QStringLiteral("POST ") + Path + QStringLiteral(" HTTP/1.1") + CRLF
        + QStringLiteral("Host:") + Service().ServerDomain + CRLF + QStringLiteral("Content-Type: ")
        + Request.ContentType + CRLF + QStringLiteral("Content-Length: ") + QString::number(length)
        + CRLF + CRLF + body;
}

bool TMirvexHttp::CreateSession()
{
    // One request id and one identical request serve all four tries, with no pause between them.
    // The first completed exchange decides, and a reply without a non-blank session id gives
    // false.
    const QString rid = Session.NextRequestId();
    const QString body
        = QStringLiteral("<body content=\"text/xml; charset=utf-8\" hold=\"1\" rid=\"") + rid
        + QStringLiteral("\" to=\"") + Service().ServerDomain
        + QStringLiteral("\" secure=\"true\" wait=\"60\" xml:lang=\"en\" xmlns=\"")
        + HttpBindNamespace + QStringLiteral("\"/>");
    const QString request = BuildHttpRequest(body, true);
    for (int attempt = 0; attempt < 4 && !m_aborted; ++attempt) {
        QString response;
        if (Exchange(request, response)) {
            Session.SessionId = TBase::ExtractSessionId(response);
            return !Session.SessionId.trimmed().isEmpty();
        }
    }
    return false;
}

QString TMirvexHttp::BuildAuthStanza()
{
    Session.NewResource();
    return AuthStanzaText(
        Session.UserName, Session.Resource, Session.ScrambledPassword, Session.RandKey);
}

QString TMirvexHttp::WrapBody(const QString &stanzas, bool terminate)
{
    // Each call consumes a request id, so Deliver builds the body once and resends that same
    // request on retries.
    const QString rid = Session.NextRequestId();
    QString body = QStringLiteral("<body rid=\"") + rid + QStringLiteral("\" sid=\"")
        + Session.SessionId + u'"';
    if (terminate)
        body += QStringLiteral(" type=\"terminate\"");
    body += QStringLiteral(" xmlns=\"") + HttpBindNamespace + QStringLiteral("\">") + stanzas
        + QStringLiteral("</body>");
    ContentLength = qint32(body.toUtf8().size());
    return body;
}

QString TMirvexHttp::BodyContent(const QString &response)
{
    // Drops the start tag up to the first '>' and cuts at the last '<': "<body
    // sid='x'><message/></body>" gives "<message/>", and a self-closing "<body .../>" gives an
    // empty result.
    QString text = response.trimmed();
    text = text.mid(text.indexOf(u'>') + 1).trimmed();
    const qsizetype last = text.lastIndexOf(u'<');
    if (last < 0)
        return {};
    return text.left(last);
}

bool TMirvexHttp::Deliver(const QString &text, bool terminate, bool &exchanged)
{
    // Cleared first, so a failed send leaves LastReplyText() empty unless the session-end path
    // below set it.
    m_lastReply.clear();
    const QString request = BuildHttpRequest(WrapBody(text, terminate), false);
    QString response;
    exchanged = false;
    // SendRetryPause falls between failed tries but not after the fourth; a pause cut short by
    // Abort ends the loop.
    for (int attempt = 0; attempt < 4 && !exchanged && !m_aborted; ++attempt) {
        exchanged = Exchange(request, response);
        if (!exchanged && attempt < 3 && !PauseBetweenTries(LinkTimings().SendRetryPause))
            break;
    }
    if (!exchanged)
        return false;
    // A rejection leaves exchanged true: the request arrived, so SendCurrent keeps the entry
    // claimed.
    if (StatusCode == 400 || StatusCode == 401 || StatusCode == 403)
        return false;
    // A proxy that could not reach the server answers for it; the request
    // never arrived, so this is no delivery.
    if (StatusCode == 502 || StatusCode == 503 || StatusCode == 504) {
        exchanged = false;
        return false;
    }
    // Stored before the session-end check, so the caller also gets what the ending body carried.
    m_lastReply = BodyContent(response);
    // A session end counts as a failed send, although exchanged stays true.
    if (EndsSession(response)) {
        if (m_host->IsOnline())
            m_host->ConnectionLost();
        return false;
    }
    m_host->TouchKeepAlive();
    return true;
}

bool TMirvexHttp::SendEntry(TPostData *entry)
{
    return SendOwnEntry(entry, false);
}

bool TMirvexHttp::SendOwnEntry(TPostData *entry, bool terminate)
{
    m_lastReply.clear();
    const TOutgoing claim = ClaimEntry(*entry, Session);
    if (claim.Skip)
        return true;
    bool exchanged = false;
    const bool delivered = Deliver(claim.Text, terminate, exchanged);
    // Set on failure too: then it is empty, or the body that ended the session.
    entry->ReplyText = m_lastReply;
    return delivered;
}

bool TMirvexHttp::SendCurrent(TPostDataList &queue)
{
    m_lastReply.clear();
    const TOutgoing claim = ClaimCurrent(queue, Session);
    if (claim.Skip)
        return true;
    bool exchanged = false;
    const bool delivered = Deliver(claim.Text, false, exchanged);
    // Released only when the request never arrived (no exchange, or 502, 503 or 504); a rejection
    // or a session end keeps it claimed.
    if (!exchanged)
        ReleaseCurrent(queue, claim);
    return delivered;
}

void TMirvexHttp::CloseStream()
{
    TPostData closing;
    closing.RequestText
        = QStringLiteral("<presence type=\"unavailable\" xmlns=\"jabber:client\"/>");
    SendOwnEntry(&closing, true);
}

void TMirvexHttp::WriteConnectError(const QString &message) const
{
    TBase::WriteLog(QStringLiteral("****************** Socket connect error ******************")
            + CRLF + u'[' + trafficlog::Timestamp() + u']' + message
            + QStringLiteral("Socket Info:") + QStringLiteral("Host <") + Host
            + QStringLiteral("> Port <") + QString::number(Port)
            + QStringLiteral("> ClientType: ctHttp ") + CRLF,
        trafficlog::Errors);
}

bool TMirvexHttp::Exchange(const QString &request, QString &response)
{
    response.clear();
    if (m_aborted)
        return false;
    TTcpClient client;
    {
        std::lock_guard guard(m_clientLock);
        m_client = &client;
    }
    // Declared after client, so it is destroyed first: on every return m_client is cleared under
    // the lock before the client dies, and Abort never reaches a destroyed client.
    struct Forget
    {
        TMirvexHttp *self;
        ~Forget()
        {
            std::lock_guard guard(self->m_clientLock);
            self->m_client = nullptr;
        }
    } forget { this };
    return SendRequest(client, request) && ReadReply(client, response);
}

bool TMirvexHttp::SendRequest(TTcpClient &client, const QString &request)
{
    QString error;
    bool timedOut = false;
    if (!client.Connect(Host, Port, ReadTimeout, error)) {
        WriteConnectError(error);
        return false;
    }
    if (!client.WriteAll(request.toUtf8(), ReadTimeout, error, timedOut)) {
        WriteConnectError(error);
        return false;
    }
    TBase::WriteLog(QStringLiteral("---->>[") + trafficlog::Timestamp() + QStringLiteral("][Alias:")
            + Alias + u']' + request,
        trafficlog::Traffic);
    return true;
}

bool TMirvexHttp::ReadReply(TTcpClient &client, QString &response)
{
    // One decoder per reply, so a UTF-8 sequence split across two reads is joined and each
    // exchange starts clean.
    QStringDecoder decoder(QStringDecoder::Utf8);
    // One deadline for the whole reply. Once it has passed, a round that brings no new text ends
    // the read, while text that keeps coming keeps the loop going up to MaxPendingChars.
    const QDeadlineTimer deadline(ReadTimeout);
    bool emptyBody = false;
    while (!m_aborted) {
        const auto waited = client.Wait(int(qMax<qint64>(0, deadline.remainingTime())));
        bool peerClosed = false;
        QString chunk;
        if (waited == TTcpClient::Readable)
            chunk = decoder.decode(client.ReadAvailable(peerClosed));
        if (!chunk.isEmpty()) {
            TBase::WriteLog(
                QStringLiteral("<<----[") + trafficlog::Timestamp() + u']' + chunk + CRLF,
                trafficlog::Traffic);
            response += chunk;
            // A body that never ends is not waited for without a limit.
            if (response.size() > LinkTimings().MaxPendingChars)
                return false;
        }
        // Until "<body" has arrived the text stays uncut, so the header block is read again on
        // later rounds.
        if (response.contains(QStringLiteral("HTTP"))
            && response.contains(QStringLiteral("Content-Type"))
            && response.contains(QStringLiteral("Content-Length")))
            emptyBody = TakeHeaderBlock(response);
        if (emptyBody)
            return true;
        // A whole element replaces the reply, dropping any text after it.
        const QString element = CutStanza(response, false);
        if (!element.isEmpty()) {
            response = element;
            return true;
        }
        // Checked after the element cut, so a reply whose connection closes right behind it still
        // counts.
        if (peerClosed || !client.Connected())
            return false;
        if (chunk.isEmpty() && deadline.hasExpired())
            return false;
    }
    return false;
}

bool TMirvexHttp::TakeHeaderBlock(QString &response)
{
    const QString upper = response.toUpper();
    bool isNumber = false;
    // "HTTP/1.1 " is 9 characters, so "HTTP/1.1 200 OK" gives mid(9, 3) = "200". Text that is no
    // number gives 400, which Deliver treats as a rejection.
    const int status = upper.mid(upper.indexOf(QStringLiteral("HTTP")) + 9, 3).toInt(&isNumber);
    StatusCode = isNumber ? status : 400;
    // Only the header block can say the body is empty; a stanza that quotes
    // the header must not end the exchange early.
    const qsizetype headerEnd = response.indexOf(QStringLiteral("\r\n\r\n"));
    const bool emptyBody = response.left(headerEnd < 0 ? response.size() : headerEnd)
                               .toLower()
                               .contains(QStringLiteral("content-length: 0"));
    const qsizetype bodyAt = response.indexOf(QStringLiteral("<body"));
    if (bodyAt > 0)
        response = response.mid(bodyAt);
    return emptyBody;
}

bool TMirvexHttp::PauseBetweenTries(int ms)
{
    std::unique_lock lock(m_clientLock);
    // Returns false once aborted, which ends the caller's retry loop.
    m_abortWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_aborted.load(); });
    return !m_aborted;
}

void TMirvexHttp::Abort()
{
    // The flag is set before the lock is taken, so a pause that tested it earlier is already
    // waiting when notify_all runs, and the wake is not lost; Exchange also checks it before
    // starting.
    m_aborted = true;
    std::lock_guard guard(m_clientLock);
    if (m_client)
        m_client->Abort();
    m_abortWake.notify_all();
}

} // namespace pintaro
