/*
 * Takes each received stanza to its place: iq requests pass the sign-in check and then go to the
 * handler registered for their query namespace, messages go to the router once signed in, and
 * presence only marks the session ready for messages. A sign-in runs in three steps: handleAuth
 * holds the session's later stanzas and queues the check at the per-address gate, checkPassword
 * consults the gate and starts the slow hash check on the pool, and finishSignIn, queued back to
 * the thread of mainThread_, records the outcome and releases the session. IqRequest lets only the
 * first answer to a request go out.
 */
#include "handlers/Dispatcher.h"

#include "core/Config.h"
#include "core/Services.h"
#include "core/Xml.h"
#include "handlers/Router.h"
#include "store/PasswordHash.h"
#include "store/Store.h"
#include "stream/ClientSession.h"
#include "stream/Scramble.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    const QString AuthNs = u"jabber:iq:auth"_s;

    // Numeric code for an error condition; an unlisted condition falls back to 400, and errorType
    // below likewise falls back to cancel.
    int errorCode(const QString &condition)
    {
        static const QHash<QString, int> codes {
            { u"bad-request"_s, 400 },
            { u"not-authorized"_s, 401 },
            { u"forbidden"_s, 403 },
            { u"item-not-found"_s, 404 },
            { u"not-allowed"_s, 405 },
            { u"conflict"_s, 409 },
            { u"internal-server-error"_s, 500 },
            { u"resource-constraint"_s, 500 },
            { u"feature-not-implemented"_s, 501 },
            { u"service-unavailable"_s, 503 },
        };
        return codes.value(condition, 400);
    }

    QString errorType(const QString &condition)
    {
        if (condition == u"not-authorized"_s)
            return u"auth"_s;
        if (condition == u"bad-request"_s)
            return u"modify"_s;
        if (condition == u"resource-constraint"_s)
            return u"wait"_s;
        return u"cancel"_s;
    }

    void logLine(const QString &text)
    {
        QTextStream(stderr) << text << '\n';
    }

} // namespace

// The resource is cut at the first slash and kept as written, so an '@' after it does not count;
// user and domain are lower-cased, and text without '@' is all domain. Example: ' Bob@Host/Home '
// gives bob, host and Home.
Jid parseJid(const QString &text)
{
    Jid jid;
    QString rest = text.trimmed();
    const qsizetype slash = rest.indexOf(u'/');
    if (slash >= 0) {
        jid.resource = rest.mid(slash + 1);
        rest = rest.left(slash);
    }
    const qsizetype at = rest.indexOf(u'@');
    if (at >= 0) {
        jid.user = rest.left(at).toLower();
        jid.domain = rest.mid(at + 1).toLower();
    } else {
        jid.domain = rest.toLower();
    }
    return jid;
}

IqRequest::IqRequest(
    Services &services, ClientSession &session, const Element &iq, const Element &query)
    : services(services)
    , session(session)
    , iq(iq)
    , query(query)
{
}

const QString &IqRequest::user() const
{
    return session.user();
}

// The answered_ flag turns every answer method into nothing after the first, which is how the
// dispatcher's closing bad-request is dropped after a real answer. A 'to' on the request comes
// back as 'from'.
void IqRequest::result(
    const QString &queryInner, const QStringList &queryAttrs, const QStringList &iqAttrs)
{
    if (answered_)
        return;
    answered_ = true;
    QStringList attrs { u"id"_s, iq.attr(u"id"_s), u"type"_s, u"result"_s };
    attrs += iqAttrs;
    if (!iq.attr(u"to"_s).isEmpty())
        attrs += QStringList { u"from"_s, iq.attr(u"to"_s) };
    QStringList qAttrs { u"xmlns"_s, ns() };
    qAttrs += queryAttrs;
    session.send(
        startTag(u"iq"_s, attrs) + startTag(u"query"_s, qAttrs) + queryInner + u"</query></iq>"_s);
}

void IqRequest::error(const QString &condition, const QString &detail)
{
    if (answered_)
        return;
    answered_ = true;
    session.send(Dispatcher::iqError(iq.attr(u"id"_s), ns(), condition, detail));
}

// The query element is closed at once and the error holds only the escaped text, with the caller's
// code and type cancel, and no condition element.
void IqRequest::errorText(const QString &code, const QString &text)
{
    if (answered_)
        return;
    answered_ = true;
    session.send(startTag(u"iq"_s, { u"id"_s, iq.attr(u"id"_s), u"type"_s, u"error"_s })
        + startTag(u"query"_s, { u"xmlns"_s, ns() }, true)
        + startTag(u"error"_s, { u"code"_s, code, u"type"_s, u"cancel"_s }) + xmlEscape(text)
        + u"</error></iq>"_s);
}

// The query element is left out when ns is empty. Example: 'forbidden' gives code 403 and type
// cancel, then an empty forbidden element in the stanzas namespace, then the escaped text if any.
QString Dispatcher::iqError(
    const QString &id, const QString &ns, const QString &condition, const QString &text)
{
    const QString stanzasNs = u"urn:ietf:params:xml:ns:xmpp-stanzas"_s;
    // The id comes first: the client takes the first "id=" of the reply.
    return startTag(u"iq"_s, { u"id"_s, id, u"type"_s, u"error"_s })
        + (ns.isEmpty() ? QString() : startTag(u"query"_s, { u"xmlns"_s, ns }, true))
        + startTag(u"error"_s,
            { u"code"_s, QString::number(errorCode(condition)), u"type"_s, errorType(condition) })
        + startTag(condition, { u"xmlns"_s, stanzasNs }, true)
        + (text.isEmpty()
                ? QString()
                : startTag(u"text"_s, { u"xmlns"_s, stanzasNs }) + xmlEscape(text) + u"</text>"_s)
        + u"</error></iq>"_s;
}

// One sign-in on its way through the gate and the password check.
struct Dispatcher::SignIn
{
    // Turns null if the session is destroyed during the check; checkPassword and finishSignIn test
    // it before touching the session.
    QPointer<ClientSession> session;
    QString address;
    QString id;
    QString name;
    QString resource;
    // No value when unscramblePassword gave none; such a sign-in still runs the full hash check
    // but cannot succeed.
    std::optional<QByteArray> password;
    QString randKey; // with the scrambled password, the key of the signed-in web addresses
    QString scrambled;
};

Dispatcher::Dispatcher(Services &services, int authThreads)
    : services_(services)
    // One address keeps a thread free for the others whenever there are two.
    , signInGate_(std::max(1, authThreads - 1))
{
    authPool_.setMaxThreadCount(authThreads);
    // 32 random bytes hashed once at the configured cost, so a check against it takes as long as
    // one against a real account.
    QByteArray random(32, '\0');
    for (char &c : random)
        c = char(QRandomGenerator::system()->generate());
    dummyHash_ = PasswordHash::hash(random, services.config.hashCost);
    registerManageHandler(*this);
    registerGroupHandlers(*this);
    registerRosterHandlers(*this);
    registerUrlHistoryHandler(*this);
    registerVersionHandler(*this);
    registerItemHandlers(*this);
    registerNewsHandlers(*this);
    registerNoteHandlers(*this);
    registerSmsHandler(*this);
    registerReviewHandler(*this);
    registerSecretHandlers(*this);
}

Dispatcher::~Dispatcher()
{
    authPool_.waitForDone();
}

void Dispatcher::registerHandler(const QString &ns, IqHandler handler)
{
    handlers_[ns] = std::move(handler);
}

bool Dispatcher::handle(ClientSession &session, const Element &stanza)
{
    if (stanza.name == u"iq"_s) {
        handleIq(session, stanza);
        return true;
    }
    if (stanza.name == u"message"_s) {
        if (session.isSignedIn())
            services_.router.routeMessage(session, stanza);
        return true;
    }
    if (stanza.name == u"presence"_s) {
        // Presence is derived from the sign-in; what the client announces
        // only tells that it is past its sign-in steps.
        session.markTakesMessages();
        return true;
    }
    // Any other element ends the session; the false return tells the caller.
    session.fail(u"unsupported-stanza-type"_s, u"unknown element <"_s + stanza.name + u'>');
    return false;
}

void Dispatcher::handleIq(ClientSession &session, const Element &iq)
{
    const Element *query = iq.child(u"query"_s);
    const QString ns = query ? query->attr(u"xmlns"_s) : QString();
    const QString type = iq.attr(u"type"_s);
    if (type == u"result"_s || type == u"error"_s)
        return; // answers to nothing the service asked; dropped
    // An ns equal to AuthNs implies a query element, since ns is empty without one; sign-in is the
    // only request served before it.
    if (ns == AuthNs) {
        handleAuth(session, iq, *query);
        return;
    }
    if (!session.isSignedIn()) {
        session.send(iqError(iq.attr(u"id"_s), ns, u"not-authorized"_s));
        return;
    }
    // A client that heard nothing for a while asks whether we are still
    // there; the answer carries our clock, which the client takes as the
    // reference for the times it proposes.
    if (const Element *ping = iq.child(u"ping"_s);
        !query && ping && ping->attr(u"xmlns"_s) == u"urn:xmpp:ping"_s) {
        session.send(startTag(u"iq"_s,
            { u"id"_s, iq.attr(u"id"_s), u"type"_s, u"result"_s, u"stamp"_s,
                QString::number(Store::nowSeconds()) },
            true));
        return;
    }
    const auto handler = handlers_.constFind(ns);
    if (!query || handler == handlers_.cend()) {
        session.send(iqError(iq.attr(u"id"_s), ns, u"feature-not-implemented"_s));
        return;
    }
    // Handlers answer before returning: the request refers to the iq and session only for this
    // call, and the bad-request that follows goes out only if nothing was sent.
    IqRequest request(services_, session, iq, *query);
    (*handler)(request);
    request.error(
        u"bad-request"_s); // a handler that answered nothing met a request it cannot serve
}

// The name is normalised and the password unscrambled with randKey and the configured scramble
// key; randKey and the scrambled text are also kept as they came, for the page key.
void Dispatcher::handleAuth(ClientSession &session, const Element &iq, const Element &query)
{
    SignIn signIn { &session, session.address(), iq.attr(u"id"_s),
        normalisedUser(query.childText(u"username"_s)), query.childText(u"resource"_s).trimmed(),
        unscramblePassword(query.childText(u"password"_s).trimmed(),
            query.childText(u"randKey"_s).trimmed(), services_.config.scrambleKey),
        query.childText(u"randKey"_s).trimmed(), query.childText(u"password"_s).trimmed() };
    // This session's later stanzas wait for the outcome.
    session.beginWait();
    // The lambda keeps its own copy of the sign-in, as the check may run after this call returns.
    signInGate_.enqueue(signIn.address, [this, signIn] { checkPassword(signIn); });
}

void Dispatcher::checkPassword(const SignIn &signIn)
{
    // The session has gone: nothing to answer, yet every path out of here still reports checkDone
    // to the gate.
    if (!signIn.session)
        return signInGate_.checkDone(signIn.address);
    // An address in its waiting time is refused before any hash work, and this refusal is not
    // counted as a failure.
    if (const int wait = signInGate_.waitSeconds(signIn.address); wait > 0) {
        logLine(signIn.session->peer() + u": sign-in refused for \""_s + signIn.name
            + u"\": too many failed sign-ins from "_s + signIn.address);
        signIn.session->send(iqError(signIn.id, AuthNs, u"resource-constraint"_s,
            u"Too many failed sign-ins from this address; try again in %1 seconds."_s.arg(wait)));
        signIn.session->endWait();
        return signInGate_.checkDone(signIn.address);
    }
    // A malformed name is refused at once through finishSignIn, which counts it as a failure at
    // the gate.
    if (!isValidUserName(signIn.name))
        return finishSignIn(signIn, false);
    // The slow check runs on the pool, for unknown accounts too.
    const auto account = services_.store.user(signIn.name);
    const QByteArray hash = account ? account->passwordHash : dummyHash_;
    // known is false for an unknown account or a missing password; the hash check still runs so
    // such refusals take the usual time, and its result is and-ed with known.
    const bool known = account && signIn.password;
    const QByteArray plain = signIn.password.value_or(QByteArray());
    // The outcome comes back through a queued call on mainThread_, so finishSignIn runs on that
    // object's thread, not on the pool.
    authPool_.start([this, signIn, hash, plain, known]() {
        const bool ok = PasswordHash::verify(hash, plain) && known;
        QMetaObject::invokeMethod(
            &mainThread_, [this, signIn, ok]() { finishSignIn(signIn, ok); }, Qt::QueuedConnection);
    });
}

// Every outcome reaches the gate, even when the session has gone meanwhile; a failure is recorded
// before checkDone.
void Dispatcher::finishSignIn(const SignIn &signIn, bool ok)
{
    if (!ok)
        signInGate_.failed(signIn.address);
    signInGate_.checkDone(signIn.address);
    ClientSession *target = signIn.session;
    if (!target)
        return;
    if (ok) {
        target->signIn(signIn.name, signIn.resource.isEmpty() ? u"pintaro"_s : signIn.resource);
        target->setPageKey(signIn.randKey, signIn.scrambled);
        target->send(
            startTag(u"iq"_s, { u"id"_s, signIn.id, u"type"_s, u"result"_s }) + u"</iq>"_s);
        logLine(target->peer() + u": signed in as "_s + target->fullJid());
    } else {
        logLine(target->peer() + u": sign-in refused for \""_s + signIn.name + u'"');
        target->send(iqError(signIn.id, AuthNs, u"not-authorized"_s));
    }
    // Releases the stanzas held since handleAuth, on success and refusal alike.
    target->endWait();
}

} // namespace devserver
