#pragma once

// Test-side helpers that talk to a running pintaro-devserver the way a
// client would, written independently of the service's own code.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace devtest {

// A received element, read with the test's own XML reading.
struct Node
{
    QString name;
    QMap<QString, QString> attrs;
    QString text;
    QList<Node> children;
    QString raw;

    QString attr(const QString &n) const { return attrs.value(n); }
    const Node *child(const QString &n) const;
    const Node *find(const QString &n) const; // depth first, below this node
    QString childText(const QString &n) const;
    QList<const Node *> all(const QString &n) const; // every descendant of that name
};

// The client's login scramble, written again for the tests.
QString scramble(const QString &password, const QString &randKey,
    const QString &key = QStringLiteral("pintarohubk"));

// Starts the service as a process on free ports with its own data folder.
class ServerProcess
{
public:
    ServerProcess();
    ~ServerProcess();

    bool start(const QStringList &extraArgs, int startTimeoutMs = 30000);
    void stop();
    QString dataDir() const { return dir_.path(); }
    quint16 streamPort() const { return streamPort_; }
    quint16 httpPort() const { return httpPort_; }
    QByteArray errors(); // the service's log
    // The token the service made at its first start, for admin requests.
    QByteArray adminToken() const;
    // Files the service writes cannot grow past this (0: no limit); a write
    // beyond it fails as on a full disk. Applies from the next start.
    void setFileSizeLimit(qint64 bytes) { fileSizeLimit_ = bytes; }
    qint64 dataBytes() const; // the largest file of the data folder

private:
    QTemporaryDir dir_;
    QTemporaryDir logDir_; // beside the data: a log nobody reads must not stop the service
    qint64 fileSizeLimit_ = 0;
    std::unique_ptr<QProcess> process_;
    quint16 streamPort_ = 0;
    quint16 httpPort_ = 0;
};

// One stream connection, blocking, with an inbox of received stanzas.
class StreamClient
{
public:
    // From `localAddress` when given (127.0.0.2 is another peer on loopback).
    bool connectTo(quint16 port, const QString &localAddress = {});
    QString open(const QString &domain = QStringLiteral("localhost")); // returns the header answer
    void sendText(const QString &text);
    void sendBytes(const QByteArray &bytes);

    // Signs in with the next id; returns the answer's type ("result", "error", or "" on time-out).
    QString signIn(const QString &user, const QString &password,
        const QString &resource = QStringLiteral("test"));
    // Sends an iq (its text holds "%ID%"), returns the answer with that id.
    Node request(const QString &iqTemplate, int timeoutMs = 5000);

    // Waits for a stanza that satisfies the test, taking it out of the inbox.
    std::optional<Node> waitFor(
        const std::function<bool(const Node &)> &test, int timeoutMs = 5000);
    // Collects whatever arrives within the time.
    QList<Node> drain(int timeoutMs);
    bool waitClosed(int timeoutMs = 5000);
    QString rawReceived() const { return received_; }

private:
    bool readMore(int timeoutMs);
    void parse();

    QTcpSocket socket_;
    QString received_; // everything after the stream header answer
    qsizetype parsedUpTo_ = 0;
    QList<Node> inbox_;
    int nextId_ = 1;
    bool headerSeen_ = false;
};

struct HttpReply
{
    int status = 0;
    QMap<QString, QString> headers; // lower-case names
    QByteArray body;
    QByteArray raw;
};

HttpReply httpExchange(quint16 port, const QByteArray &request, int timeoutMs = 10000,
    const QString &localAddress = {});
HttpReply httpPost(quint16 port, const QString &target, const QByteArray &body,
    const QByteArray &contentType = "text/xml; charset=utf-8");
HttpReply httpGet(quint16 port, const QString &target);
// An admin command with the server's token ("user?name=...").
HttpReply admin(const ServerProcess &server, const QString &command);

// Parses a whole document (an HTTP-binding body); null name on error.
Node parseDocument(const QByteArray &xml);

QString authStanza(
    const QString &id, const QString &user, const QString &password, const QString &resource);

} // namespace devtest
