/*
 * Serves a client session over HTTP binding: the client posts body elements to /JHB, and
 * HttpBinding parses each one. A body without a sid creates a session, and any other is handed to
 * the HttpSession found by its sid. An HttpSession queues its outgoing stanzas in outbox_ and
 * sends them only as the answer to the client's next request. Kept messages in an answer are
 * recorded with that answer's rid and confirmed to the router when a later, higher rid arrives.
 * finish ends a session once: it returns unconfirmed kept messages, leaves the binding's maps and
 * deletes the session later.
 */
#include "http/HttpBinding.h"

#include "core/Config.h"
#include "core/Services.h"
#include "core/Xml.h"
#include "handlers/Router.h"
#include "store/Store.h"
#include "stream/StreamParser.h"

#include <QRandomGenerator>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    QString newSid()
    {
        QRandomGenerator *random = QRandomGenerator::system();
        // Two random 64-bit values in hex without zero padding, so a sid is at most 32 characters
        // long.
        return QString::number(random->generate64(), 16)
            + QString::number(random->generate64(), 16);
    }

    HttpResponse xmlResponse(int status, const QByteArray &body)
    {
        return { status, "text/xml; charset=utf-8", body };
    }

} // namespace

QByteArray HttpBinding::terminateBody(const QString &condition)
{
    QStringList attrs { u"type"_s, u"terminate"_s };
    // The condition attribute appears only when one is given; the default call gives a plain
    // terminate.
    if (!condition.isEmpty())
        attrs += QStringList { u"condition"_s, condition };
    attrs += QStringList { u"xmlns"_s, Namespace };
    return startTag(u"body"_s, attrs, true).toUtf8();
}

HttpSession::HttpSession(Services &services, HttpBinding &binding, const QString &sid, qint64 rid,
    const QString &address, const QString &peer)
    : ClientSession(services, address, peer + u" sid "_s + sid.left(8), &binding)
    , binding_(binding)
    , sid_(sid)
    , lastRid_(rid)
{
    // The creating rid counts as seen, so the same rid later gets an empty body.
    seenRids_.insert(rid);
    inactivity_.setSingleShot(true);
    // The timeout is restarted on every accepted request; if it expires, the session ends.
    inactivity_.setInterval(services.config.httpTimeoutSeconds * 1000);
    connect(&inactivity_, &QTimer::timeout, this, [this] { finish(u"no request in time"_s); });
    inactivity_.start();
    QTextStream(stderr) << this->peer() << ": HTTP-binding session\n";
}

HttpSession::~HttpSession()
{
    endSession();
}

void HttpSession::send(const QString &stanza)
{
    // After finish, plain stanzas are dropped.
    if (!finished_)
        outbox_.append({ stanza });
}

void HttpSession::sendKept(qint64 id, const QString &stanza)
{
    // A kept message arriving after finish goes straight back; the router counted it before
    // calling, so the count drops again.
    if (finished_)
        services_.router.keptReturned(this, id);
    else
        outbox_.append({ stanza, id });
}

void HttpSession::confirmKept(qint64 rid)
{
    // A request with rid R counts every kept message sent in an answer to a smaller rid as taken.
    // With kept messages answered at rids 5 and 6, rid 7 confirms both, and rid 6 confirms only
    // the first.
    while (!keptInAnswers_.isEmpty() && keptInAnswers_.first().rid < rid)
        services_.router.keptTaken(this, keptInAnswers_.takeFirst().id);
}

void HttpSession::fail(const QString &condition, const QString &detail)
{
    QTextStream(stderr) << peer() << ": session error " << condition << ": " << detail << '\n';
    // The first condition is kept; later failures are only logged.
    if (failure_.isEmpty())
        failure_ = condition;
}

QByteArray HttpSession::takeBody(qint64 rid)
{
    QString stanzas;
    // The whole outbox goes into this one answer. Each kept message in it is recorded with this
    // rid, to be confirmed by a later request.
    for (const Outgoing &out : std::as_const(outbox_)) {
        stanzas += out.stanza;
        if (out.keptId)
            keptInAnswers_.append({ rid, out.keptId });
    }
    outbox_.clear();
    return (startTag(u"body"_s, { u"xmlns"_s, HttpBinding::Namespace }) + stanzas + u"</body>"_s)
        .toUtf8();
}

void HttpSession::request(
    qint64 rid, const QList<Element> &stanzas, bool terminate, const HttpRespond &respond)
{
    if (finished_)
        return respond(xmlResponse(404, HttpBinding::terminateBody(u"item-not-found"_s)));
    // A held answer is checked first, so a retried rid gets identical bytes and its kept messages
    // are not recorded twice.
    if (answers_.contains(rid))
        return respond(
            xmlResponse(200, answers_.value(rid))); // a repeated request gets the same answer
    // A seen rid whose answer is no longer held, or not yet made, gets an empty body.
    if (seenRids_.contains(rid))
        return respond(xmlResponse(
            200, startTag(u"body"_s, { u"xmlns"_s, HttpBinding::Namespace }, true).toUtf8()));
    // With lastRid_ 100 and a window of W, rids from 101−W to 100+W are accepted. Any other rid
    // ends the session with a 400.
    if (rid <= lastRid_ - RidWindow || rid > lastRid_ + RidWindow) {
        QTextStream(stderr) << peer() << ": request id " << rid << " outside the window after "
                            << lastRid_ << '\n';
        respond(xmlResponse(400, HttpBinding::terminateBody(u"bad-request"_s)));
        finish(u"wrong request id"_s);
        return;
    }
    seenRids_.insert(rid);
    // Once more than 4×W rids are held, those at or below lastRid_−2W are dropped; the window
    // already refuses them.
    if (seenRids_.size() > 4 * RidWindow)
        seenRids_.removeIf([this](qint64 r) { return r <= lastRid_ - 2 * RidWindow; });
    // lastRid_ only grows, so a late lower rid does not pull the window back.
    lastRid_ = std::max(lastRid_, rid);
    confirmKept(rid);
    inactivity_.start();
    for (const Element &stanza : stanzas)
        enqueue(stanza);
    answerWhenIdle(rid, terminate, respond);
}

void HttpSession::answerWhenIdle(qint64 rid, bool terminate, const HttpRespond &respond)
{
    // While a password check runs, the answer waits for the idle signal. The shared handle lets
    // the lambda disconnect itself, so it runs once, and then the checks are repeated.
    if (!isIdle() && failure_.isEmpty()) {
        // A password check is under way: answer once it is done, so the
        // reply travels with this request.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(
            this, &ClientSession::idle, this, [this, connection, rid, terminate, respond] {
                disconnect(*connection);
                answerWhenIdle(rid, terminate, respond);
            });
        return;
    }
    // A failure takes precedence over a client terminate: the terminate body carries its
    // condition.
    if (!failure_.isEmpty()) {
        respond(xmlResponse(200, HttpBinding::terminateBody(failure_)));
        finish(failure_);
        return;
    }
    if (terminate) {
        respond(xmlResponse(200, HttpBinding::terminateBody()));
        finish(u"terminated by the client"_s);
        return;
    }
    // The body is taken only now, so stanzas queued while waiting go into this answer.
    const QByteArray body = takeBody(rid);
    answers_.insert(rid, body);
    // At most two answers are held for repeats.
    while (answers_.size() > 2)
        answers_.erase(answers_.begin());
    respond(xmlResponse(200, body));
}

void HttpSession::finish(const QString &why)
{
    if (finished_)
        return;
    // Set first, so a repeated call returns, and send and sendKept stop queuing while the session
    // winds down.
    finished_ = true;
    inactivity_.stop();
    QTextStream(stderr) << peer() << ": session ended (" << why << ")"
                        << (isSignedIn() ? u" "_s + fullJid() : QString()) << '\n';
    // Messages the client never collected wait for its next sign-in: kept
    // ones stay kept, others (the store failed when they came) are tried
    // once more.
    const auto outbox = std::exchange(outbox_, {});
    // Answers already sent but not yet confirmed are given back too, since the client may not have
    // received them.
    const auto answered = std::exchange(keptInAnswers_, {});
    for (const KeptInAnswer &kept : answered)
        services_.router.keptReturned(this, kept.id);
    // Kept messages go back to the router. Other messages are queued offline once more only for a
    // signed-in user, and any stanza that is not a message is dropped.
    for (const Outgoing &out : outbox) {
        if (out.keptId)
            services_.router.keptReturned(this, out.keptId);
        else if (isSignedIn() && out.stanza.startsWith(u"<message"_s))
            services_.store.queueOffline(user(), out.stanza);
    }
    endSession();
    // The sid is unmapped before the deferred delete, so no later request reaches this session.
    binding_.forget(this);
    deleteLater();
}

HttpBinding::HttpBinding(Services &services, HttpServer &server)
    : QObject(&server)
    , services_(services)
{
    auto route = [this](const HttpRequest &request, const HttpRespond &respond) {
        handle(request, respond);
    };
    server.addRoute("POST", u"/JHB/"_s, route);
    // Both forms of the path reach the same handler.
    server.addRoute("POST", u"/JHB"_s, route);
}

HttpBinding::~HttpBinding()
{
    // The map is emptied before the sessions are deleted, so it never points at a deleted session.
    const auto sessions = sessions_.values();
    sessions_.clear();
    qDeleteAll(sessions);
}

void HttpBinding::forget(HttpSession *session)
{
    // The per-address count drops only if the sid was still mapped, so a second forget changes
    // nothing; the entry goes at zero.
    if (sessions_.remove(session->sid()) && --sessionsPerAddress_[session->address()] <= 0)
        sessionsPerAddress_.remove(session->address());
}

void HttpBinding::handle(const HttpRequest &request, const HttpRespond &respond)
{
    StreamParser parser;
    Element body;
    QList<Element> stanzas;
    bool closed = false;
    // The whole request body is parsed at once. The opening element is the body, its children are
    // stanzas, and a parse error answers 400 with the parser's condition.
    for (auto &event : parser.feed(request.body)) {
        if (event.kind == StreamParser::Kind::Open)
            body = event.element;
        else if (event.kind == StreamParser::Kind::Stanza)
            stanzas.append(std::move(event.element));
        else if (event.kind == StreamParser::Kind::Close)
            closed = true;
        else if (event.kind == StreamParser::Kind::Error) {
            QTextStream(stderr) << request.peerText << ": bad HTTP-binding body: " << event.detail
                                << '\n';
            return respond(xmlResponse(400, terminateBody(event.condition)));
        }
    }
    bool ridOk = false;
    const qint64 rid = body.attr(u"rid"_s).toLongLong(&ridOk);
    // A complete body element with a non-negative numeric rid is required.
    if (!closed || body.name != u"body"_s || !ridOk || rid < 0)
        return respond(xmlResponse(400, terminateBody(u"bad-request"_s)));

    const QString sid = body.attr(u"sid"_s);
    if (sid.isEmpty()) {
        const QString address = request.peer.toString();
        // New sessions per address are capped at MaxSessionsPerAddress, and the next one is
        // refused with 429.
        if (sessionsPerAddress_.value(address) >= MaxSessionsPerAddress) {
            QTextStream(stderr) << request.peerText
                                << ": HTTP-binding session refused: " << MaxSessionsPerAddress
                                << " sessions of this address are open already\n";
            return respond(xmlResponse(429, terminateBody(u"policy-violation"_s)));
        }
        auto *session = new HttpSession(services_, *this, newSid(), rid, address, request.peerText);
        sessions_.insert(session->sid(), session);
        ++sessionsPerAddress_[address];
        const QString timeout = QString::number(services_.config.httpTimeoutSeconds);
        // The sid also serves as authid. wait, requests, hold and polling are fixed here, and
        // inactivity comes from the config.
        return respond(xmlResponse(200,
            startTag(u"body"_s,
                { u"xmlns"_s, Namespace, u"sid"_s, session->sid(), u"authid"_s, session->sid(),
                    u"from"_s, services_.config.domain, u"wait"_s, u"60"_s, u"inactivity"_s,
                    timeout, u"requests"_s, u"2"_s, u"hold"_s, u"1"_s, u"polling"_s, u"2"_s },
                true)
                .toUtf8()));
    }
    HttpSession *session = sessions_.value(sid);
    if (!session)
        return respond(xmlResponse(404, terminateBody(u"item-not-found"_s)));
    // A body of type "terminate" asks the session to end once this request is answered.
    session->request(rid, stanzas, body.attr(u"type"_s) == u"terminate"_s, respond);
}

} // namespace devserver
