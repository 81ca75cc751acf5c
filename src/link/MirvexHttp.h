#pragma once

#include "link/Base.h"
#include "link/Transport.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace pintaro {

class TLinkHost;
class TPostData;
class TPostDataList;
class TTcpClient;

// Header values of a binding request.
struct TMirvexRequest
{
    QString ContentType = QStringLiteral("text/xml; charset=utf-8");
};

// The session over HTTP binding: every exchange is one POST written by hand
// over a fresh TCP connection, directly to the binding host or through an
// HTTP proxy. Used from the worker thread only, except Abort.
class TMirvexHttp : public TTransport
{
public:
    TBase Session;
    TMirvexRequest Request;
    QString Path;
    QString Alias;
    qint32 ContentLength = 0;
    int ReadTimeout;
    QString Host;
    int Port = 0;
    int StatusCode = 0;

    explicit TMirvexHttp(TLinkHost *host);

    // TTransport
    QString Name() const override { return QStringLiteral("ctHttp"); }
    int KeepAliveInterval() const override;
    QString KeepAliveText() const override { return QString(); }
    // Configure, then CreateSession. With an HTTP proxy set, every
    // exchange goes to the proxy with the binding URL in full as its path;
    // otherwise straight to the binding host.
    bool Open(const TConnectTarget &target) override;
    QString BuildAuthStanza() override;
    // Sends an entry the caller owns; its ReplyText receives the stanzas
    // of the response.
    bool SendEntry(TPostData *entry) override;
    // Sends the queue's entry at its send cursor; the response's stanzas
    // are in LastReplyText().
    bool SendCurrent(TPostDataList &queue) override;
    // The unavailable presence in a body that ends the binding session.
    void CloseStream() override;
    const TBase &SessionRecord() const override { return Session; }
    // The binding reads only inside its own exchanges.
    void SetPaused(bool) override { }

    void Configure(const QString &path, const QString &userName, int port, const QString &host,
        const QString &password);
    bool CreateSession();

    QString BuildHttpRequest(const QString &body, bool countCharacters) const;
    QString WrapBody(const QString &stanzas, bool terminate);
    static QString BodyContent(const QString &response);
    bool Exchange(const QString &request, QString &response);

    // The body content of the last successful send: the stanzas the
    // server sent back, for the worker to file.
    QString LastReplyText() const override { return m_lastReply; }

    QString GetUserName() const { return Session.UserName; }
    QString GetResource() const { return Session.Resource; }
    QString GetRandKey() const { return Session.RandKey; }
    QString GetScrambledPassword() const { return Session.ScrambledPassword; }

    // Ends a running exchange and every later one at once (shutdown).
    void Abort() override;

private:
    bool SendOwnEntry(TPostData *entry, bool terminate);
    bool Deliver(const QString &text, bool terminate, bool &exchanged);
    bool PauseBetweenTries(int ms);
    // The parts of Exchange: connect and send, then read until a whole
    // stanza (or an empty body) has come.
    bool SendRequest(TTcpClient &client, const QString &request);
    bool ReadReply(TTcpClient &client, QString &response);
    // Reads the status code out of the header block and cuts the response
    // to its body; true when the headers say the body is empty.
    bool TakeHeaderBlock(QString &response);
    void WriteConnectError(const QString &message) const;

    TLinkHost *m_host;
    QString m_lastReply;
    std::atomic_bool m_aborted { false };
    std::mutex m_clientLock;
    TTcpClient *m_client = nullptr; // the exchange in progress, for Abort
    std::condition_variable m_abortWake;
};

// The binding namespace of the body element.
extern const QString HttpBindNamespace;

} // namespace pintaro
