#pragma once

// A small HTTP/1.0-style server on a free loopback port for tests: answers
// each request from a table of paths, records the request lines and bodies.

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

class TinyHttpServer : public QObject
{
public:
    struct Response
    {
        int Status = 200;
        QByteArray Body;
        bool Endless = false; // a body without a length that never ends
    };

    TinyHttpServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, &TinyHttpServer::Accept);
    }

    quint16 Port() const { return server_.serverPort(); }
    QByteArray BaseUrl() const { return "http://127.0.0.1:" + QByteArray::number(Port()); }

    // Answers requests whose target ends with path (so proxied requests with
    // an absolute target match too).
    void Serve(const QByteArray &path, Response response) { routes_[path] = response; }

    QList<QByteArray> RequestLines;
    QList<QByteArray> RequestHeaders;
    QList<QByteArray> Bodies;
    qint64 EndlessBytesSent = 0;

private:
    void Accept()
    {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void Read(QTcpSocket *socket)
    {
        QByteArray &buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = buffer.left(headerEnd);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QByteArray requestLine = head.left(head.indexOf("\r\n"));
        RequestLines << requestLine;
        RequestHeaders << head;
        Bodies << buffer.mid(headerEnd + 4, length);
        buffers_.remove(socket);

        const QByteArray target = requestLine.split(' ').value(1);
        Response response { 404, "not found" };
        for (auto it = routes_.cbegin(); it != routes_.cend(); ++it)
            if (target.endsWith(it.key()))
                response = it.value();
        if (response.Endless) {
            SendEndless(socket);
            return;
        }
        socket->write("HTTP/1.1 " + QByteArray::number(response.Status)
            + " X\r\nContent-Type: text/plain\r\n"
              "Content-Length: "
            + QByteArray::number(response.Body.size()) + "\r\nConnection: close\r\n\r\n"
            + response.Body);
        socket->disconnectFromHost();
    }

    // Keeps the socket's buffer topped up until the client goes away (or
    // a gigabyte has gone, so a broken client cannot keep a test running).
    void SendEndless(QTcpSocket *socket)
    {
        socket->write("HTTP/1.1 200 X\r\nContent-Type: application/octet-stream\r\n"
                      "Connection: close\r\n\r\n");
        auto topUp = [this, socket] {
            static const QByteArray block(64 * 1024, 'z');
            while (socket->state() == QAbstractSocket::ConnectedState
                && socket->bytesToWrite() < 4 * block.size() && EndlessBytesSent < (1LL << 30)) {
                socket->write(block);
                EndlessBytesSent += block.size();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, this, topUp);
        topUp();
    }

    QTcpServer server_;
    QHash<QByteArray, Response> routes_;
    QHash<QTcpSocket *, QByteArray> buffers_;
};
