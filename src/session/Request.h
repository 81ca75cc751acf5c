#pragma once

// A request to the service as a small object: it builds its stanza, goes
// through the session hub into the stanza queue, and takes its own reply.
// The reply is matched to the object that sent it, so a request is always
// answered in its own terms, whatever namespace the reply claims.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace pintaro {

// A reply as its request sees it.
struct TIqReply
{
    QString Request; // the stanza as it was sent, with its id
    QString Text; // the reply stanza
    QString Type; // "result" or "error"

    bool Ok() const { return Type == u"result"; }
    bool Failed() const { return Type == u"error"; }
    // The service does not offer the request: what a service older than
    // the request answers, so the caller can do without it.
    bool Unknown() const
    {
        return Failed()
            && (Text.contains(u"<feature-not-implemented")
                || Text.contains(u"<service-unavailable"));
    }
};

class TRequest
{
public:
    virtual ~TRequest() = default;

    // The stanza to send, with "%s" as its id; the transport fills the id in.
    virtual QString Stanza() const = 0;
    // Runs on the user-interface thread when the reply arrives. A request
    // that changes the account is sent again after a lost connection and
    // answered then; any other is not answered when its connection was
    // lost first.
    virtual void Reply(const TIqReply &reply) { Q_UNUSED(reply); }

    // A request made for a window (or any object standing for the asker):
    // its reply is dropped when that object has gone by the time the reply
    // arrives. Without an owner the reply is always handled.
    void SetOwner(QObject *owner)
    {
        m_owner = owner;
        m_hasOwner = owner != nullptr;
    }
    bool OwnerGone() const { return m_hasOwner && m_owner.isNull(); }
    // False: nothing is expected back; the queue drops the entry once sent.
    bool AwaitsReply = true;

private:
    QPointer<QObject> m_owner;
    bool m_hasOwner = false;
};

using TReplyHandler = std::function<void(const TIqReply &)>;

// A request made of a finished stanza and what to do with its reply.
class TStanzaRequest : public TRequest
{
public:
    TStanzaRequest(QString stanza, TReplyHandler onReply)
        : m_stanza(std::move(stanza))
        , m_onReply(std::move(onReply))
    {
        AwaitsReply = bool(m_onReply);
    }
    QString Stanza() const override { return m_stanza; }
    void Reply(const TIqReply &reply) override
    {
        if (m_onReply)
            m_onReply(reply);
    }

private:
    QString m_stanza;
    TReplyHandler m_onReply;
};

inline std::unique_ptr<TRequest> MakeRequest(
    QString stanza, TReplyHandler onReply = {}, QObject *owner = nullptr)
{
    auto request = std::make_unique<TStanzaRequest>(std::move(stanza), std::move(onReply));
    request->SetOwner(owner);
    return request;
}

// Where requests go: the session hub, or a test's recorder.
class TRequestSender
{
public:
    virtual ~TRequestSender() = default;
    // Files the request and returns its stanza as filed.
    virtual QString Send(std::unique_ptr<TRequest> request) = 0;
    // Whether what is filed now goes out at once; false while the
    // connection is down or being made again (a save then waits).
    virtual bool Connected() const { return true; }
};

} // namespace pintaro
