#pragma once

#include "core/Element.h"
#include "stream/SignInGate.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>

namespace devserver {

class ClientSession;
struct Services;

// One iq request as a handler sees it, with the ways to answer it.
class IqRequest
{
public:
    IqRequest(Services &services, ClientSession &session, const Element &iq, const Element &query);

    Services &services;
    ClientSession &session;
    const Element &iq;
    const Element &query;

    const QString &user() const;
    QString type() const { return iq.attr(QStringLiteral("type")); }
    QString ns() const { return query.attr(QStringLiteral("xmlns")); }

    // "<iq id type='result'><query xmlns ...attrs>inner</query></iq>"; extra
    // iq attributes (such as a list timestamp) come after id and type.
    void result(const QString &queryInner, const QStringList &queryAttrs = {},
        const QStringList &iqAttrs = {});
    // An error with its condition; `detail` (if any) travels as the error's text element.
    void error(const QString &condition, const QString &detail = {});
    // An error whose `error` element carries a code of this service and nothing but `text`,
    // which is what the client compares.
    void errorText(const QString &code, const QString &text);

private:
    bool answered_ = false;
};

using IqHandler = std::function<void(IqRequest &)>;

// Decides what happens with each received stanza: the sign-in, then iq
// requests by query namespace through the handler table, messages and
// presences through the router.
class Dispatcher
{
public:
    Dispatcher(Services &services, int authThreads);
    ~Dispatcher();

    void registerHandler(const QString &ns, IqHandler handler);

    // Returns false when the stanza ended the session.
    bool handle(ClientSession &session, const Element &stanza);

    // `text` (optional) explains the error to a person.
    static QString iqError(
        const QString &id, const QString &ns, const QString &condition, const QString &text = {});

private:
    struct SignIn;

    void handleIq(ClientSession &session, const Element &iq);
    void handleAuth(ClientSession &session, const Element &iq, const Element &query);
    void checkPassword(const SignIn &signIn);
    void finishSignIn(const SignIn &signIn, bool ok);

    Services &services_;
    QHash<QString, IqHandler> handlers_;
    QObject mainThread_; // receives the results of the password checks
    QThreadPool authPool_;
    SignInGate signInGate_;
    // Unknown accounts are checked against this, so that the time of a
    // refusal does not tell which accounts exist.
    QByteArray dummyHash_;
};

// The handler groups, one file each.
void registerManageHandler(Dispatcher &dispatcher);
void registerGroupHandlers(Dispatcher &dispatcher);
void registerRosterHandlers(Dispatcher &dispatcher);
void registerUrlHistoryHandler(Dispatcher &dispatcher);
void registerVersionHandler(Dispatcher &dispatcher);
void registerItemHandlers(Dispatcher &dispatcher);
void registerNewsHandlers(Dispatcher &dispatcher);
void registerNoteHandlers(Dispatcher &dispatcher);
void registerSmsHandler(Dispatcher &dispatcher);
void registerReviewHandler(Dispatcher &dispatcher);
void registerSecretHandlers(Dispatcher &dispatcher);

} // namespace devserver
