/*
 * Shared helpers for the link tests. They create the application once with a private home folder,
 * run the event loop until a condition holds, and point the process-wide service configuration at
 * loopback. They also run an HTTP proxy child process, find free ports, and record host callbacks
 * under a lock. ScriptedPeer accepts connections on the test's thread: NextConnection hands them
 * out in arrival order, and ReadUntil and Write let the test script the conversation.
 * TrafficCapture redirects the traffic log into a temporary file for as long as it lives.
 */
#include "LinkTestSupport.h"

#include "TestApp.h"
#include "foundation/ServiceConfig.h"
#include "link/TrafficLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

namespace linktest {

void EnsureApp()
{
    // Only the first call creates the application. The static temporary folder lives for the whole
    // process, so PINTARO_HOME stays valid, and it is set before the application exists.
    if (QCoreApplication::instance() == nullptr) {
        static QTemporaryDir home;
        qputenv("PINTARO_HOME", home.path().toUtf8());
        testsupport::EnsureCoreApp("link_tests");
    }
}

bool PumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    return testsupport::WaitFor(done, timeoutMs);
}

void Pump(int ms)
{
    // A predicate that never holds makes PumpUntil run the full ms.
    PumpUntil([] { return false; }, ms);
}

void UseServer(int socketPort, int httpPort)
{
    // Starts from the current configuration, then points both the socket port and the HTTP bind
    // URL at loopback under the domain localhost.
    pintaro::ServiceConfig config = pintaro::Service();
    config.ServerDomain = QStringLiteral("localhost");
    config.SocketPort = socketPort;
    config.HttpBindPort = httpPort;
    config.HttpBindUrl = QStringLiteral("http://127.0.0.1:%1/JHB/").arg(httpPort);
    pintaro::SetService(config);
}

// -------------------------------------------------------------- HTTP proxy

HttpProxy::~HttpProxy()
{
    // Kills the child and waits up to 5 s so it does not outlive the test.
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool HttpProxy::Start()
{
    // The port is chosen and released before the proxy binds it.
    Port = UnusedPort();
    const QString config = m_dir.filePath(QStringLiteral("proxy.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The configuration and log both live in the private temporary folder, clients are limited to
    // loopback, and Log() reads the log back from the same path.
    file.write(
        QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nLogFile \"%2\"\nLogLevel Info\n"
                       "MaxClients 20\nAllow 127.0.0.1\n")
            .arg(Port)
            .arg(m_dir.filePath(QStringLiteral("proxy.log")))
            .toUtf8());
    file.close();
    m_process = std::make_unique<QProcess>();
    m_process->start(
        QStringLiteral("tinyproxy"), { QStringLiteral("-d"), QStringLiteral("-c"), config });
    if (!m_process->waitForStarted(5000))
        return false;
    // Start succeeds only once a TCP connect to the port works within 5 s. Each attempt blocks for
    // up to 100 ms.
    return PumpUntil(
        [this] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(Port));
            return probe.waitForConnected(100);
        },
        5000);
}

QString HttpProxy::Log() const
{
    QFile file(m_dir.filePath(QStringLiteral("proxy.log")));
    // Returns an empty string when the log cannot be opened.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int UnusedPort()
{
    // Binding to port 0 gets a free port from the system; the server is destroyed on return, which
    // releases it for the caller.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return int(probe.serverPort());
}

// ------------------------------------------------------------ recording host

void RecordingHost::FileIncoming(const QString &text)
{
    // The mutex guards m_filed, and Filed() takes the same lock to return a copy.
    std::lock_guard guard(m_lock);
    m_filed << text;
}

QStringList RecordingHost::Filed() const
{
    std::lock_guard guard(m_lock);
    return m_filed;
}

// ------------------------------------------------------------ scripted peer

ScriptedPeer::ScriptedPeer()
{
    EnsureApp();
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // Every accepted socket is counted and queued for NextConnection; its data accumulates
            // per socket in m_received.
            ++m_accepted;
            m_pending << socket;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                const QByteArray data = socket->readAll();
                m_received[socket] += data;
                // Checked on each chunk, so every connection that sends a header gets the canned
                // reply while answering is enabled, including a reconnect.
                if (m_answerHeaders && data.contains("<stream:stream"))
                    socket->write(
                        "<stream:stream from='localhost' id='silent1' xmlns='jabber:client' "
                        "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>");
            });
        }
    });
}

QTcpSocket *ScriptedPeer::NextConnection(int timeoutMs)
{
    PumpUntil([this] { return !m_pending.isEmpty(); }, timeoutMs);
    // Hands out the oldest untaken connection, or nullptr if none arrived within the timeout.
    return m_pending.isEmpty() ? nullptr : m_pending.takeFirst();
}

QByteArray ScriptedPeer::ReadUntil(QTcpSocket *socket, const QByteArray &marker, int timeoutMs)
{
    PumpUntil([&] { return m_received.value(socket).contains(marker); }, timeoutMs);
    // Returns everything received so far, even if the marker never came.
    return m_received.value(socket);
}

void ScriptedPeer::Write(QTcpSocket *socket, const QByteArray &data)
{
    socket->write(data);
    socket->flush();
    // The 20 ms pump gives the event loop time to move the bytes before the test continues.
    Pump(20);
}

// ---------------------------------------------------------- traffic capture

TrafficCapture::TrafficCapture()
{
    // The log goes into this object's temporary folder; the destructor body resets the path before
    // the folder member is destroyed.
    m_path = m_dir.filePath(QStringLiteral("traffic.log"));
    pintaro::trafficlog::SetFile(m_path);
}

TrafficCapture::~TrafficCapture()
{
    pintaro::trafficlog::SetFile(QString());
}

QString TrafficCapture::Text() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace linktest
