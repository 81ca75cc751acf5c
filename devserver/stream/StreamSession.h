#pragma once

#include "stream/ClientSession.h"
#include "stream/StreamParser.h"

#include <QTcpSocket>
#include <QTimer>

namespace devserver {

// A client on the stream port: the stream header, then stanzas both ways
// until either side ends the stream.
class StreamSession : public ClientSession
{
    Q_OBJECT
public:
    StreamSession(Services &services, QTcpSocket *socket, QObject *parent = nullptr);
    ~StreamSession() override;

    void send(const QString &stanza) override;
    void sendKept(qint64 id, const QString &stanza) override;
    void fail(const QString &condition, const QString &detail) override;

    // More unsent output than this means the client stopped reading.
    static constexpr qint64 MaxBacklog = qint64(16) * 1024 * 1024;

private:
    void readAvailable();
    void close(const QString &why);
    void write(const QByteArray &bytes);
    // Bytes of the stream that the client's system acknowledged; -1 when
    // the socket cannot tell any more.
    qint64 acknowledgedBytes() const;
    void confirmKept();
    void returnKept();

    struct KeptOnTheWay
    {
        qint64 id;
        qint64 end; // stream offset just past the message
    };

    QTcpSocket *socket_;
    StreamParser parser_;
    qint64 bytesQueued_ = 0; // everything handed to the socket so far
    QList<KeptOnTheWay> kept_;
    QTimer ackCheck_;
    QTimer idle_;
    QString streamId_;
    bool opened_ = false;
    bool closing_ = false;
};

} // namespace devserver
