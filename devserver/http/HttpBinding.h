#pragma once

#include "http/HttpServer.h"
#include "stream/ClientSession.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTimer>

namespace devserver {

class HttpBinding;

// A client that talks in HTTP requests: each body brings stanzas and takes
// back everything waiting for the client.
class HttpSession : public ClientSession
{
    Q_OBJECT
public:
    HttpSession(Services &services, HttpBinding &binding, const QString &sid, qint64 rid,
        const QString &address, const QString &peer);
    ~HttpSession() override;

    const QString &sid() const { return sid_; }

    void send(const QString &stanza) override;
    void sendKept(qint64 id, const QString &stanza) override;
    void fail(const QString &condition, const QString &detail) override;

    // Handles one request body of this session.
    void request(
        qint64 rid, const QList<Element> &stanzas, bool terminate, const HttpRespond &respond);

    // Requests may overlap or be repeated; ids this far around the newest are accepted.
    static constexpr qint64 RidWindow = 5;

private:
    struct Outgoing
    {
        QString stanza;
        qint64 keptId = 0; // a kept message, see Router
    };
    struct KeptInAnswer
    {
        qint64 rid;
        qint64 id;
    };

    void answerWhenIdle(qint64 rid, bool terminate, const HttpRespond &respond);
    void finish(const QString &why);
    QByteArray takeBody(qint64 rid);
    // The client asks again only once it read the answers before: what
    // they carried has arrived.
    void confirmKept(qint64 rid);

    HttpBinding &binding_;
    QString sid_;
    qint64 lastRid_;
    QSet<qint64> seenRids_;
    QMap<qint64, QByteArray> answers_; // the last few answers, for repeated requests
    QList<Outgoing> outbox_;
    QList<KeptInAnswer> keptInAnswers_;
    QString failure_;
    QTimer inactivity_;
    bool finished_ = false;
};

// The "/JHB/" route: session creation, then the bodies of each session.
class HttpBinding : public QObject
{
    Q_OBJECT
public:
    static inline const QString Namespace = QStringLiteral("http://jabber.org/protocol/httpbind");

    // HTTP-binding sessions one peer address may hold at once: each lives
    // on without a connection until its inactivity time-out.
    static constexpr int MaxSessionsPerAddress = 20;

    HttpBinding(Services &services, HttpServer &server);
    ~HttpBinding() override;

    int sessionCount() const { return int(sessions_.size()); }
    void forget(HttpSession *session);

    static QByteArray terminateBody(const QString &condition = {});

private:
    void handle(const HttpRequest &request, const HttpRespond &respond);

    Services &services_;
    QHash<QString, HttpSession *> sessions_;
    QHash<QString, int> sessionsPerAddress_;
};

} // namespace devserver
