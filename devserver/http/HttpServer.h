#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>
#include <functional>

class QTcpSocket;

namespace devserver {

struct HttpRequest
{
    QByteArray method;
    QString target; // as sent: a path, or an absolute URI through a proxy
    QString path; // the path alone
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QHostAddress peer;
    QString peerText;
};

struct HttpResponse
{
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    HttpResponse(int status = 200, QByteArray contentType = "text/xml; charset=utf-8",
        QByteArray body = {}, Headers headers = {})
        : status(status)
        , contentType(std::move(contentType))
        , body(std::move(body))
        , headers(std::move(headers))
    {
    }

    int status;
    QByteArray contentType;
    QByteArray body;
    Headers headers; // further header lines, name and value

    static HttpResponse text(int status, const QByteArray &text);
};

using HttpRespond = std::function<void(const HttpResponse &)>;
using HttpRoute = std::function<void(const HttpRequest &, const HttpRespond &)>;

// A small HTTP/1.1 server: one request per connection, answered with a
// Content-Length and closed. Routes are matched by method and path, a path
// ending in "/" matching everything below it; a route may answer later.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype MaxHeaderBytes = qsizetype(64) * 1024;
    static constexpr qsizetype MaxBodyBytes = qsizetype(2) * 1024 * 1024;
    static constexpr int ReadTimeoutMs = 30000;

    explicit HttpServer(QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return server_.serverPort(); }
    QString errorString() const { return server_.errorString(); }

    // `maxBody` is the largest body the route takes (413 beyond it).
    void addRoute(const QByteArray &method, const QString &path, HttpRoute route,
        qint64 maxBody = MaxBodyBytes);

    // Finds the route of a request; exposed for the connection objects.
    const HttpRoute *route(const QByteArray &method, const QString &path, bool &pathKnown) const;
    qint64 bodyLimit(const QByteArray &method, const QString &path) const;

private:
    struct Entry
    {
        QByteArray method;
        QString path;
        HttpRoute route;
        qint64 maxBody;
    };
    QTcpServer server_;
    QList<Entry> routes_;
};

// Status line text of the codes this server uses.
QByteArray httpReason(int status);

} // namespace devserver
