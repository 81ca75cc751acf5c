#pragma once

#include "ClientSession.h"
#include "StreamParser.h"

#include <QTcpSocket>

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
    void fail(const QString &condition, const QString &detail) override;

    // More unsent output than this means the client stopped reading.
    static constexpr qint64 MaxBacklog = 16 * 1024 * 1024;

private:
    void readAvailable();
    void close(const QString &why);
    void write(const QByteArray &bytes);

    QTcpSocket *socket_;
    StreamParser parser_;
    QString streamId_;
    bool opened_ = false;
    bool closing_ = false;
};

} // namespace devserver
