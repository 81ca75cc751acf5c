/*
 * Checks whether the service can be reached, one probe at a time, either over a direct socket that
 * sends a stream header and judges the reply, or by posting an HTTP-bind session request through a
 * given HTTP proxy. Begin cancels any probe still running and starts the deadline, then a test
 * method opens its socket or request. Each outcome goes through Finish, which emits Finished at
 * most once per probe. TearDown stops both timers and lets go of the socket or reply, so no late
 * signal reaches a finished probe.
 */
#include "link/ConnectionProbe.h"

#include "foundation/ServiceConfig.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QTcpSocket>

namespace pintaro {

namespace {

    constexpr quint16 kDefaultHttpProxyPort = 80;

    QString StreamHeader(const QString &domain)
    {
        return QStringLiteral("<stream:stream to=\"%1\" xmlns=\"jabber:client\" "
                              "xmlns:stream=\"http://etherx.jabber.org/streams\" version=\"1.0\" >")
            .arg(domain);
    }

    QString SessionCreationBody(const QString &domain)
    {
        return QStringLiteral(
            "<body content=\"text/xml; charset=utf-8\" hold=\"1\" rid=\"1\" to=\"%1\" "
            "secure=\"true\" "
            "wait=\"60\" xml:lang=\"en\" xmlns=\"http://jabber.org/protocol/httpbind\"/>")
            .arg(domain);
    }

    // Empty text or any character that is not a digit gives 80: "8080" gives 8080, but " 8080"
    // gives 80 because of the space.
    quint16 ProxyPort(const QString &text)
    {
        if (text.isEmpty())
            return kDefaultHttpProxyPort;
        for (const QChar c : text)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return kDefaultHttpProxyPort;
        return static_cast<quint16>(text.toInt());
    }

    // The error's name, not its message: the message of a proxy error may
    // quote what the proxy was given.
    QString ReplyErrorName(QNetworkReply::NetworkError error)
    {
        return QString::fromLatin1(
            QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
    }

} // namespace

TConnectionProbe::TConnectionProbe(QObject *parent)
    : QObject(parent)
{
    m_deadline.setSingleShot(true);
    m_answerWindow.setSingleShot(true);
    // On the socket path this deadline covers only the connect; on the proxy path it races the
    // reply's own transfer timeout.
    connect(&m_deadline, &QTimer::timeout, this,
        [this] { Finish(false, QStringLiteral("no answer within %1 ms").arg(m_timeoutMs)); });
    connect(&m_answerWindow, &QTimer::timeout, this, &TConnectionProbe::AnswerWindowEnded);
}

TConnectionProbe::~TConnectionProbe()
{
    TearDown();
}

void TConnectionProbe::Begin(int timeoutMs)
{
    // A second call drops the earlier socket or reply without emitting Finished for it.
    Cancel();
    m_running = true;
    m_timeoutMs = timeoutMs;
    m_received.clear();
    m_deadline.start(timeoutMs);
}

void TConnectionProbe::TestSocketPath(int timeoutMs)
{
    Begin(timeoutMs);
    const ServiceConfig &service = Service();
    m_domain = service.ServerDomain;
    m_socket = new QTcpSocket(this);
    // No proxy, so the probe tests the direct path and not an application-wide proxy.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket, &QTcpSocket::connected, this, &TConnectionProbe::SocketConnected);
    // Bytes pile up here and are judged only when the answer window ends.
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { m_received += m_socket->readAll(); });
    connect(m_socket, &QTcpSocket::errorOccurred, this,
        [this] { Finish(false, m_socket->errorString()); });
    m_socket->connectToHost(service.ServerDomain, static_cast<quint16>(service.SocketPort));
}

void TConnectionProbe::SocketConnected()
{
    // Connected in time: from here the answer window alone decides.
    m_deadline.stop();
    m_socket->write(StreamHeader(m_domain).toUtf8());
    m_answerWindow.start(AnswerWindowMs);
}

void TConnectionProbe::AnswerWindowEnded()
{
    // Takes any bytes still unread before the socket's state is judged.
    m_received += m_socket->readAll();
    const QString text = QString::fromUtf8(m_received);
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        Finish(false, QStringLiteral("the service closed the connection"));
        return;
    }
    // The answer must hold both the XML declaration and the service domain.
    if (!text.contains(QStringLiteral("?xml version='1.0'?")) || !text.contains(m_domain)) {
        Finish(false, QStringLiteral("the service did not answer the stream header"));
        return;
    }
    // Ends the stream politely; the socket goes once its bytes are out.
    QTcpSocket *socket = m_socket;
    // Cleared and disconnected before Finish, so TearDown does not abort this socket and its later
    // signals no longer reach the probe.
    m_socket = nullptr;
    socket->disconnect(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write("</stream:stream>");
    socket->disconnectFromHost();
    Finish(true, QString());
}

void TConnectionProbe::TestHttpProxy(const QString &address, const QString &portText,
    const QString &user, const QString &password, int timeoutMs)
{
    Begin(timeoutMs);
    const ServiceConfig &service = Service();
    // The manager is made once and reused; only its proxy changes per call.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, address.trimmed(), ProxyPort(portText));
    // Credentials are set only when both user and password are given.
    if (!user.isEmpty() && !password.isEmpty()) {
        proxy.setUser(user);
        proxy.setPassword(password);
    }
    m_network->setProxy(proxy);
    QNetworkRequest request { QUrl(service.HttpBindUrl) };
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml; charset=utf-8"));
    request.setTransferTimeout(timeoutMs);
    m_reply = m_network->post(request, SessionCreationBody(service.ServerDomain).toUtf8());
    connect(m_reply, &QNetworkReply::finished, this, &TConnectionProbe::ReplyFinished);
}

void TConnectionProbe::ReplyFinished()
{
    // The status is 0 when no HTTP answer arrived. For example, 407 from the proxy gives "HTTP
    // status 407", while a cancel or transfer timeout reports the deadline text.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status <= 299)
        Finish(true, QString());
    else if (status > 0)
        Finish(false, QStringLiteral("HTTP status %1").arg(status));
    else if (m_reply->error() == QNetworkReply::OperationCanceledError
        || m_reply->error() == QNetworkReply::TimeoutError)
        Finish(false, QStringLiteral("no answer within %1 ms").arg(m_timeoutMs));
    else
        Finish(false, ReplyErrorName(m_reply->error()));
}

void TConnectionProbe::Cancel()
{
    // Unlike Finish, this ends the probe without emitting anything.
    TearDown();
    m_running = false;
}

void TConnectionProbe::TearDown()
{
    m_deadline.stop();
    m_answerWindow.stop();
    if (m_socket) {
        // Disconnected first, so the error that abort may raise cannot call Finish again;
        // deleteLater because this can run inside one of the object's own signals.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
}

void TConnectionProbe::Finish(bool passed, const QString &reason)
{
    // A late second outcome, such as the deadline after a failure, is ignored.
    if (!m_running)
        return;
    // Torn down before the emit, so a receiver may start a new probe from its slot.
    TearDown();
    m_running = false;
    emit Finished(passed, reason);
}

} // namespace pintaro
