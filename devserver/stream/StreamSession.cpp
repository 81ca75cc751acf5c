/*
 * Serves one client on a TCP stream. Bytes read from the socket go through a StreamParser. Its
 * Open event is answered with the server's stream header, Stanza events go to enqueue, and Close
 * or Error events end the session. Every byte handed to the socket is counted in bytesQueued_. A
 * message sent with sendKept records the stream offset where it ends, and it is reported to the
 * router as taken once the peer has acknowledged that far, or given back when the connection
 * closes first. close() runs once: it returns unconfirmed messages, ends the session, and deletes
 * the object after the socket disconnects or a grace period ends.
 */
#include "stream/StreamSession.h"

#include "core/Config.h"
#include "core/Services.h"
#include "core/Xml.h"
#include "handlers/Router.h"

#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>
#include <linux/sockios.h>
#include <sys/ioctl.h>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    QString newStreamId()
    {
        // Sixty-four random bits written in hex without leading zeros, so the id's length varies.
        return QString::number(QRandomGenerator::global()->generate64(), 16);
    }

} // namespace

StreamSession::StreamSession(Services &services, QTcpSocket *socket, QObject *parent)
    : ClientSession(services, socket->peerAddress().toString(),
        socket->peerAddress().toString() + u':' + QString::number(socket->peerPort()), parent)
    , socket_(socket)
    , streamId_(newStreamId())
{
    // The session becomes the socket's parent, so the socket is deleted with it.
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, &StreamSession::readAvailable);
    // Acknowledgements follow the sent bytes closely on a healthy connection.
    ackCheck_.setInterval(200);
    connect(&ackCheck_, &QTimer::timeout, this, &StreamSession::confirmKept);
    // After bytes leave Qt's buffer, a check 5 ms later can confirm kept messages sooner than the
    // 200 ms timer would.
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
        if (!kept_.isEmpty())
            QTimer::singleShot(5, this, &StreamSession::confirmKept);
    });
    // A client that vanished without closing sends nothing, not even its
    // keep-alive: end the connection so its messages are kept instead.
    idle_.setSingleShot(true);
    idle_.setInterval(services.config.idleTimeoutSeconds * 1000);
    connect(&idle_, &QTimer::timeout, this, [this] {
        fail(u"connection-timeout"_s,
            u"nothing received for "_s + QString::number(services_.config.idleTimeoutSeconds)
                + u" s"_s);
    });
    // readAvailable restarts this timer on each read, so it fires only after idleTimeoutSeconds
    // with no input.
    idle_.start();
    connect(socket_, &QTcpSocket::disconnected, this, [this] { close(u"connection closed"_s); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A remote close is left to the disconnected handler above, so it is not logged as a
        // socket error.
        if (error != QAbstractSocket::RemoteHostClosedError)
            close(u"socket error: "_s + socket_->errorString());
    });
    QTextStream(stderr) << peer() << ": stream connection\n";
}

StreamSession::~StreamSession()
{
    signOut();
}

void StreamSession::write(const QByteArray &bytes)
{
    if (closing_)
        return;
    // Only bytes the socket accepted are counted, so bytesQueued_ stays a true stream offset. A
    // backlog past MaxBacklog ends the connection.
    const qint64 queued = socket_->write(bytes);
    if (queued > 0)
        bytesQueued_ += queued;
    if (socket_->bytesToWrite() > MaxBacklog)
        close(u"client does not read"_s);
}

void StreamSession::send(const QString &stanza)
{
    write(stanza.toUtf8());
}

void StreamSession::sendKept(qint64 id, const QString &stanza)
{
    // A closing session cannot deliver, so the message goes straight back to the router.
    if (closing_) {
        services_.router.keptReturned(this, id);
        return;
    }
    const QByteArray bytes = stanza.toUtf8();
    // The end offset assumes the socket accepts the whole message. With 1000 bytes queued and a
    // 200-byte message the end is 1200, and the message is confirmed once acknowledgedBytes()
    // reaches 1200.
    kept_.append({ id, bytesQueued_ + bytes.size() });
    write(bytes); // may close the connection, which gives the message back
    if (!closing_ && !ackCheck_.isActive())
        ackCheck_.start();
}

// Everything queued, minus what Qt still buffers, minus what SIOCOUTQ reports as still in the
// kernel's send queue. For example 1200 queued, 100 in Qt and 150 in the kernel gives 950.
qint64 StreamSession::acknowledgedBytes() const
{
    const qintptr fd = socket_->socketDescriptor();
    int unacknowledged = 0;
    // Without a descriptor, or when the ioctl fails, the result is -1, which is below every end
    // offset, so nothing is confirmed.
    if (fd < 0 || ::ioctl(int(fd), SIOCOUTQ, &unacknowledged) != 0)
        return -1;
    return bytesQueued_ - socket_->bytesToWrite() - unacknowledged;
}

void StreamSession::confirmKept()
{
    const qint64 acknowledged = acknowledgedBytes();
    // kept_ is in increasing end order because offsets only grow, so the loop stops at the first
    // message not yet acknowledged.
    while (!kept_.isEmpty() && kept_.first().end <= acknowledged)
        services_.router.keptTaken(this, kept_.takeFirst().id);
    if (kept_.isEmpty())
        ackCheck_.stop();
}

void StreamSession::returnKept()
{
    // A last confirmation runs first, so messages already acknowledged are reported as taken
    // rather than returned.
    confirmKept();
    ackCheck_.stop();
    // kept_ is emptied before the router calls run. Every message left unconfirmed is given back.
    const auto unconfirmed = std::exchange(kept_, {});
    for (const KeptOnTheWay &kept : unconfirmed)
        services_.router.keptReturned(this, kept.id);
}

void StreamSession::readAvailable()
{
    idle_.start();
    const QByteArray bytes = socket_->readAll();
    for (auto &event : parser_.feed(bytes)) {
        // An earlier event may have closed the session; the remaining events are dropped.
        if (closing_)
            return;
        switch (event.kind) {
        case StreamParser::Kind::Open:
            if (event.element.name != u"stream:stream"_s)
                return fail(u"bad-format"_s,
                    u"expected a stream header, got <"_s + event.element.name + u'>');
            opened_ = true;
            // The answering header carries this session's random stream id and the configured
            // domain.
            write((u"<?xml version='1.0'?>"_s
                + startTag(u"stream:stream"_s,
                    { u"xmlns"_s, u"jabber:client"_s, u"xmlns:stream"_s,
                        u"http://etherx.jabber.org/streams"_s, u"id"_s, streamId_, u"from"_s,
                        services_.config.domain, u"version"_s, u"1.0"_s }))
                      .toUtf8());
            break;
        case StreamParser::Kind::Stanza:
            enqueue(std::move(event.element));
            break;
        case StreamParser::Kind::Close:
            write("</stream:stream>");
            close(u"stream ended by the client"_s);
            return;
        case StreamParser::Kind::Error:
            return fail(event.condition, event.detail);
        }
    }
}

void StreamSession::fail(const QString &condition, const QString &detail)
{
    if (closing_)
        return;
    QTextStream(stderr) << peer() << ": stream error " << condition << ": " << detail << '\n';
    QString text;
    // A client that never got a header first receives one, so the error arrives inside a stream.
    if (!opened_)
        text = u"<?xml version='1.0'?>"_s
            + startTag(u"stream:stream"_s,
                { u"xmlns"_s, u"jabber:client"_s, u"xmlns:stream"_s,
                    u"http://etherx.jabber.org/streams"_s, u"id"_s, streamId_, u"from"_s,
                    services_.config.domain, u"version"_s, u"1.0"_s });
    // The error element is named after the condition and is followed by the end of the stream.
    text += u"<stream:error>"_s
        + startTag(condition, { u"xmlns"_s, u"urn:ietf:params:xml:ns:xmpp-streams"_s }, true)
        + u"</stream:error></stream:stream>"_s;
    write(text.toUtf8());
    close(condition);
}

void StreamSession::close(const QString &why)
{
    if (closing_)
        return;
    // Set first, so any write, fail or close reached from here returns at once.
    closing_ = true;
    idle_.stop();
    QTextStream(stderr) << peer() << ": stream closed (" << why << ")"
                        << (isSignedIn() ? u" "_s + fullJid() : QString()) << '\n';
    // Kept messages are returned before endSession runs.
    returnKept();
    endSession();
    // Goes away once what is still buffered has been sent, or after a grace
    // period when the client does not take it.
    socket_->disconnectFromHost();
    // When the socket is already unconnected, disconnected will not come, so the object is deleted
    // right away. Otherwise it waits for disconnected, or aborts after 5 s.
    if (socket_->state() == QAbstractSocket::UnconnectedState) {
        deleteLater();
        return;
    }
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    QTimer::singleShot(5000, this, [this] {
        socket_->abort();
        deleteLater();
    });
}

} // namespace devserver
