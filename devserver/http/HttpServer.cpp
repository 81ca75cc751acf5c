/*
 * Accepts TCP connections and gives each one an HttpConnection, which buffers bytes until the
 * blank line after the header, parses the request line, headers, target and Content-Length, and
 * then waits for the whole body. Dispatch asks HttpServer's route table for a route, matching the
 * path first and then the method, so an unknown path gets 404 and a known path with another method
 * gets 405. The route answers through a callback, at once or later. The first answer writes the
 * status line, headers and body with Connection: close and closes the socket, and any later answer
 * is dropped. A single-shot timer answers 408 when the request does not arrive in full within
 * ReadTimeoutMs.
 */
#include "http/HttpServer.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace devserver {

// Any code not listed gets the generic phrase "Status"; the status line still carries the number
// itself.
QByteArray httpReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 303:
        return "See Other";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    default:
        return "Status";
    }
}

// The trailing newline counts in the body: text(404, "not found") gives a ten-byte body, and
// answer() writes that size as Content-Length.
HttpResponse HttpResponse::text(int status, const QByteArray &text)
{
    return { status, "text/plain; charset=utf-8", text + '\n' };
}

namespace {

    // Signed-in web addresses and admin calls carry passwords and keys in
    // their query: the log keeps the names only.
    QString withoutSecrets(const QString &target)
    {
        // Only parameters named key, password or randkey directly after '?' or '&' match, in any
        // case; for example "/a?user=x&Key=s3&b=1" becomes "/a?user=x&Key=***&b=1", because group
        // 1 keeps "&Key=" and the value up to the next '&' is replaced.
        static const QRegularExpression secret(
            u"([?&](?:key|password|randkey)=)[^&]*"_s, QRegularExpression::CaseInsensitiveOption);
        return QString(target).replace(secret, u"\\1***"_s);
    }

    // One accepted connection: reads one request, hands it to its route, writes
    // the answer and closes.
    class HttpConnection : public QObject
    {
    public:
        // The connection is a child of the server and takes the socket as its own child, so the
        // deleteLater on disconnect removes both together.
        HttpConnection(HttpServer &server, QTcpSocket *socket)
            : QObject(&server)
            , server_(server)
            , socket_(socket)
        {
            socket_->setParent(this);
            request_.peer = socket_->peerAddress();
            request_.peerText
                = request_.peer.toString() + u':' + QString::number(socket_->peerPort());
            connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::readAvailable);
            connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
            timer_.setSingleShot(true);
            // The timer only answers while nothing is dispatched; dispatch() stops it, so a route
            // that answers late is not cut short by a 408.
            connect(&timer_, &QTimer::timeout, this, [this] {
                if (!dispatched_)
                    answer(HttpResponse::text(408, "request not complete in time"));
            });
            timer_.start(HttpServer::ReadTimeoutMs);
        }

    private:
        void readAvailable()
        {
            // The bytes are still drained after dispatch, so further data, such as a second
            // pipelined request, is read and thrown away.
            if (dispatched_) {
                socket_->readAll(); // one request per connection
                return;
            }
            buffer_ += socket_->readAll();
            if (headerEnd_ < 0) {
                headerEnd_ = buffer_.indexOf("\r\n\r\n");
                if (headerEnd_ < 0) {
                    // The size is only checked while no blank line has been found, and it counts
                    // everything buffered so far.
                    if (buffer_.size() > HttpServer::MaxHeaderBytes)
                        answer(HttpResponse::text(431, "header too large"));
                    return;
                }
                if (!parseHeader())
                    return;
            }
            // The body starts four bytes past the blank line's offset. With headerEnd_ 120 and
            // Content-Length 10, dispatch waits until the buffer holds 134 bytes; any bytes beyond
            // that are cut off by mid().
            const qsizetype bodyStart = headerEnd_ + 4;
            if (buffer_.size() - bodyStart < contentLength_)
                return;
            request_.body = buffer_.mid(bodyStart, contentLength_);
            dispatch();
        }

        bool parseHeader()
        {
            // Lines are split on '\n' alone; the '\r' left at each end is removed by trimmed().
            const QList<QByteArray> lines = buffer_.left(headerEnd_).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            // There must be exactly three parts: a doubled space makes an empty part, and the
            // request gets 400.
            if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
                answer(HttpResponse::text(400, "bad request line"));
                return false;
            }
            request_.method = requestLine[0];
            request_.target = QString::fromUtf8(requestLine[1]);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // A line without a name before its colon is skipped. For a repeated header name,
                // insert() keeps the last value.
                if (colon > 0)
                    request_.headers.insert(lines[i].left(colon).trimmed().toLower(),
                        lines[i].mid(colon + 1).trimmed());
            }
            // A request through a proxy names the whole address.
            const QUrl url = request_.target.startsWith(u'/')
                ? QUrl(u"http://host"_s + request_.target)
                : QUrl(request_.target);
            // A path target is given a placeholder scheme and host, so QUrl parses it. For
            // example, "/JHB/?a=1" gives the path "/JHB/" and the query "a=1".
            if (!url.isValid() || url.path().isEmpty()) {
                answer(HttpResponse::text(400, "bad request target"));
                return false;
            }
            request_.path = url.path();
            request_.query = QUrlQuery(url);
            bool ok = true;
            contentLength_ = 0;
            // A request without Content-Length has an empty body, except POST, which must send
            // one. A value that is not a number clears ok and leads to 400.
            if (request_.headers.contains("content-length"))
                contentLength_ = request_.headers.value("content-length").toLongLong(&ok);
            else if (request_.method == "POST") {
                answer(HttpResponse::text(411, "Content-Length required"));
                return false;
            }
            if (!ok || contentLength_ < 0) {
                answer(HttpResponse::text(400, "bad Content-Length"));
                return false;
            }
            // The limit is checked as soon as the header is read. answer() sets dispatched_, so
            // the rest of an oversized body is drained rather than buffered.
            if (contentLength_ > server_.bodyLimit(request_.method, request_.path)) {
                answer(HttpResponse::text(413, "body too large"));
                return false;
            }
            return true;
        }

        void dispatch()
        {
            // This is set before the route runs, so readAvailable drops any later bytes and the
            // timer cannot answer.
            dispatched_ = true;
            timer_.stop();
            bool pathKnown = false;
            const HttpRoute *route = server_.route(request_.method, request_.path, pathKnown);
            if (!route) {
                answer(pathKnown ? HttpResponse::text(405, "method not allowed")
                                 : HttpResponse::text(404, "not found"));
                return;
            }
            // The route may answer after the client has gone and this object has been deleted; the
            // QPointer then reads null, and the answer is dropped.
            QPointer<HttpConnection> self(this);
            (*route)(request_, [self](const HttpResponse &response) {
                if (self)
                    self->answer(response);
            });
        }

        void answer(const HttpResponse &response)
        {
            // Only the first answer is written; a route that calls respond twice, or an error
            // after dispatch, writes nothing more.
            if (answered_)
                return;
            answered_ = dispatched_ = true;
            timer_.stop();
            // Binding exchanges come every few seconds per client: only their
            // failures are worth a line.
            if (response.status >= 400 || !request_.path.startsWith(u"/JHB"_s))
                QTextStream(stderr)
                    << request_.peerText << ": HTTP " << response.status << ' ' << request_.method
                    << ' ' << withoutSecrets(request_.target) << '\n';
            // Content-Length is always the body's size. Extra header values have CR and LF
            // replaced by spaces, so a value stays on its own header line.
            QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                + httpReason(response.status) + "\r\nContent-Type: " + response.contentType
                + "\r\nContent-Length: " + QByteArray::number(response.body.size());
            for (const auto &[name, value] : response.headers)
                head += "\r\n" + name + ": "
                    + QByteArray(value).replace('\r', ' ').replace('\n', ' ');
            head += "\r\nConnection: close\r\n\r\n";
            socket_->write(head + response.body);
            // The socket closes once the written data has gone out, and its disconnected signal
            // then deletes this connection.
            socket_->disconnectFromHost();
        }

        HttpServer &server_;
        QTcpSocket *socket_;
        QTimer timer_;
        QByteArray buffer_;
        // This stays -1 until the blank line is found, and it is set only once.
        qsizetype headerEnd_ = -1;
        qint64 contentLength_ = 0;
        HttpRequest request_;
        bool dispatched_ = false;
        bool answered_ = false;
    };

} // namespace

HttpServer::HttpServer(QObject *parent)
    : QObject(parent)
{
    // One signal may stand for several connections, so the loop takes all that are waiting.
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection())
            new HttpConnection(*this, socket);
    });
}

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    return server_.listen(address, port);
}

void HttpServer::addRoute(
    const QByteArray &method, const QString &path, HttpRoute route, qint64 maxBody)
{
    routes_.append({ method, path, std::move(route), maxBody });
}

// The entry is found by comparing the address of its stored route with the pointer that route()
// returned. With no route found (nullptr), the limit is MaxBodyBytes, so an unknown path is still
// held to the default before its 404.
qint64 HttpServer::bodyLimit(const QByteArray &method, const QString &path) const
{
    bool pathKnown = false;
    const HttpRoute *found = route(method, path, pathKnown);
    for (const Entry &e : routes_)
        if (&e.route == found)
            return e.maxBody;
    return MaxBodyBytes;
}

const HttpRoute *HttpServer::route(
    const QByteArray &method, const QString &path, bool &pathKnown) const
{
    pathKnown = false;
    for (const Entry &e : routes_) {
        // An entry ending in '/' matches by prefix: "/JHB/" matches "/JHB/" and "/JHB/x" but not
        // "/JHB". Other entries match only the exact path. Entries are searched in the order of
        // addRoute, and the first one with the same method wins.
        const bool matches = e.path.endsWith(u'/') ? path.startsWith(e.path) : path == e.path;
        if (!matches)
            continue;
        pathKnown = true;
        if (e.method == method)
            return &e.route;
    }
    return nullptr;
}

} // namespace devserver
