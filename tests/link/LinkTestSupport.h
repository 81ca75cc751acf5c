#pragma once

#include "DevserverProcess.h"
#include "link/LinkHost.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace linktest {

// A QCoreApplication for the user-interface thread of the tests (window
// messages, the silence watchdog), and a private settings folder.
void EnsureApp();

// Runs the event loop until done() holds or timeoutMs passes.
bool PumpUntil(const std::function<bool()> &done, int timeoutMs = 10000);
void Pump(int ms);

// Points the process-wide service configuration at a server on loopback.
void UseServer(int socketPort, int httpPort);

// The reference server as a child process on free loopback ports.
using DevServer = testsupport::DevserverProcess;

// An HTTP proxy (tinyproxy) on a free loopback port, with its own log.
class HttpProxy
{
public:
    ~HttpProxy();
    bool Start();
    int Port = 0;
    QString Log() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
};

// A port nobody listens on (bound once, then released).
int UnusedPort();

// A transport's view of the worker, recording what it is given.
class RecordingHost : public pintaro::TLinkHost
{
public:
    void FileIncoming(const QString &text) override;
    void ConnectionLost() override { ++Lost; }
    bool IsOnline() const override { return Online; }
    void TouchKeepAlive() override { ++Touches; }

    QStringList Filed() const;
    std::atomic_int Lost { 0 };
    std::atomic_int Touches { 0 };
    std::atomic_bool Online { true };

private:
    mutable std::mutex m_lock;
    QStringList m_filed;
};

// A scripted peer on a free loopback port, on the test's thread: the test
// reads what arrived and writes what the peer should answer.
class ScriptedPeer
{
public:
    ScriptedPeer();
    int Port() const { return int(m_server.serverPort()); }
    // Waits for the next connection (any not yet taken).
    QTcpSocket *NextConnection(int timeoutMs = 5000);
    int ConnectionCount() const { return m_accepted; }
    // Waits until the data received on the connection contains the marker;
    // returns everything received on it so far.
    QByteArray ReadUntil(QTcpSocket *socket, const QByteArray &marker, int timeoutMs = 5000);
    QByteArray Received(QTcpSocket *socket) const { return m_received.value(socket); }
    void Write(QTcpSocket *socket, const QByteArray &data);
    // Answers every connection's stream header with an id, then stays silent.
    void AnswerStreamHeaders(bool enabled) { m_answerHeaders = enabled; }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_pending;
    QHash<QTcpSocket *, QByteArray> m_received;
    int m_accepted = 0;
    bool m_answerHeaders = false;
};

// The traffic log of the link, in a temporary file.
class TrafficCapture
{
public:
    TrafficCapture();
    ~TrafficCapture();
    QString Text() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace linktest
