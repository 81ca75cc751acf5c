#pragma once

// One check of a way to the service, run without blocking: the direct
// socket path, or the HTTP binding through an HTTP proxy. The caller
// starts it and hears the outcome from Finished; nothing waits in a loop
// of its own, so a window that starts a check keeps painting meanwhile.

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

class QNetworkAccessManager;
class QNetworkReply;
class QTcpSocket;

namespace pintaro {

class TConnectionProbe : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 5000;
    // How long the service may take to answer the stream header; the
    // connection must still be open at its end.
    static constexpr int AnswerWindowMs = 500;

    explicit TConnectionProbe(QObject *parent = nullptr);
    ~TConnectionProbe() override;

    // Connects straight to the service's socket port (no proxy), sends a
    // stream header and passes when the service answers with its XML
    // declaration and names its domain. timeoutMs bounds the connect.
    void TestSocketPath(int timeoutMs = DefaultTimeoutMs);

    // Posts a session request to the service's HTTP binding through the
    // HTTP proxy at address:portText (port 80 unless portText is a number)
    // and passes on a 2xx answer. The credentials are given to the proxy
    // only when both are set. timeoutMs bounds the silence of the exchange.
    void TestHttpProxy(const QString &address, const QString &portText, const QString &user,
        const QString &password, int timeoutMs = DefaultTimeoutMs);

    // Stops a running check; Finished is not emitted for it.
    void Cancel();
    bool Running() const { return m_running; }

signals:
    // Once per started check. reason says why it failed (empty when it
    // passed); it never holds the proxy's credentials.
    void Finished(bool passed, const QString &reason);

private:
    void Begin(int timeoutMs);
    void Finish(bool passed, const QString &reason);
    void TearDown();
    void SocketConnected();
    void AnswerWindowEnded();
    void ReplyFinished();

    bool m_running = false;
    int m_timeoutMs = DefaultTimeoutMs;
    QTimer m_deadline;
    QTimer m_answerWindow;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_received;
    QString m_domain;
    QNetworkAccessManager *m_network = nullptr;
    QNetworkReply *m_reply = nullptr;
};

} // namespace pintaro
