#pragma once

#include "foundation/StanzaText.h"
#include "link/Base.h"
#include "link/TcpClient.h"
#include "link/Transport.h"

#include <QString>
#include <QStringDecoder>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pintaro {

class TLinkHost;
class TPostData;
class TPostDataList;

// One session over a direct TCP connection: opens the stream, sends queued
// entries and runs a reader thread that cuts the received text into
// stanzas for the worker. Text on the wire is UTF-8.
class TMirvexSocket : public TTransport
{
public:
    TTcpClient Client;
    TBase Session;
    QString Alias;
    TStanzaBuffer InBuffer; // received text not cut into stanzas yet
    std::atomic_bool StreamOpen { false };
    std::atomic_bool Paused { true };
    int ReadTimeout;
    // A stream header answer this long may have more behind it. Only that:
    // the socket's buffers are the system's own, which grow with the
    // traffic; a fixed small receive buffer made large replies crawl.
    int RecvBufferSize = 15360;

    // Starts the reader thread at once; it idles until the stream is open.
    explicit TMirvexSocket(TLinkHost *host);
    ~TMirvexSocket() override; // ends the reader thread and closes the connection

    // TTransport
    QString Name() const override { return QStringLiteral("ctSocket"); }
    int KeepAliveInterval() const override;
    QString KeepAliveText() const override { return QStringLiteral(" "); }
    // Connect to the service's socket port on the target's host, then
    // OpenStream. A SOCKS5 choice connects directly as well: the proxy is
    // not applied to the socket.
    bool Open(const TConnectTarget &target) override;
    QString BuildAuthStanza() override;
    bool SendEntry(TPostData *entry) override;
    bool SendCurrent(TPostDataList &queue) override;
    QString LastReplyText() const override { return {}; }
    void CloseStream() override;
    const TBase &SessionRecord() const override { return Session; }

    bool Connect(const QString &userName, const QString &password, int port, const QString &host);
    bool SendAndWait(const QString &text, QString &reply);
    bool OpenStream();
    bool SendRaw(const QString &text);

    QString GetUserName() const { return Session.UserName; }
    QString GetResource() const { return Session.Resource; }
    QString GetRandKey() const { return Session.RandKey; }
    QString GetScrambledPassword() const { return Session.ScrambledPassword; }

    void SetPaused(bool paused) override;
    // Ends every wait of this connection at once (any thread); the worker
    // calls it when it is being destroyed.
    void Abort() override;
    // Asks the reader thread to end and waits for it.
    void Terminate();

    static QString StreamHeader();

private:
    bool WriteWithRetries(const QString &text);
    void ReaderLoop();
    void TakeChunk(bool &peerClosed);
    void FileBuffer();
    void DropOversizedStanza();
    bool PauseBetweenTries(int ms);
    void WriteConnectError(const QString &message, const QString &host, int port);

    TLinkHost *m_host;
    QStringDecoder m_decoder { QStringDecoder::Utf8 };
    std::mutex m_writeLock;
    std::mutex m_pauseLock;
    std::condition_variable m_pauseWake;
    std::atomic_bool m_stop { false };
    bool m_streamEnded = false; // reader thread only
    std::thread m_reader;
};

} // namespace pintaro
