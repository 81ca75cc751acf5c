/*
 * Takes a desktop picture through the desktop portal's Screenshot method on the session bus.
 * Request stores the callback, starts a timeout and calls Screenshot. Before the call, it listens
 * for the Response signal on the request path worked out from the bus name and a random token, and
 * it moves to another path if the reply names one. A Response, an error reply or the timeout all
 * end in Finish, which stops the timer, stops listening and runs the callback at most once.
 */
#include "platform/ScreenshotPortal.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    const QString PortalService = u"org.freedesktop.portal.Desktop"_s;
    const QString PortalPath = u"/org/freedesktop/portal/desktop"_s;
    const QString ScreenshotInterface = u"org.freedesktop.portal.Screenshot"_s;
    const QString RequestInterface = u"org.freedesktop.portal.Request"_s;

    // Result keeps its default of Failed.
    TScreenPicture Failure(const QString &why)
    {
        TScreenPicture picture;
        picture.Error = why;
        return picture;
    }

} // namespace

// Example: the bus name ":1.42" with the token "pintaro7" gives
// "/org/freedesktop/portal/desktop/request/1_42/pintaro7".
QString PortalRequestPath(const QString &uniqueBusName, const QString &token)
{
    QString sender = uniqueBusName;
    if (sender.startsWith(u':'))
        sender.remove(0, 1);
    sender.replace(u'.', u'_');
    return PortalPath + u"/request/"_s + sender + u'/' + token;
}

TScreenPicture PortalResponseOutcome(uint response, const QVariantMap &results)
{
    // The portal answers 0 for success and 1 when the user cancelled; any other number counts as a
    // failure.
    if (response == 1) {
        TScreenPicture cancelled;
        cancelled.Result = TScreenPicture::Cancelled;
        return cancelled;
    }
    if (response != 0)
        return Failure(u"the desktop did not take the picture (answer %1)"_s.arg(response));
    // Only a file: URI counts, and the file it names must exist now.
    const QUrl uri(results.value(u"uri"_s).toString());
    if (!uri.isLocalFile())
        return Failure(u"the desktop named no picture file"_s);
    const QString file = uri.toLocalFile();
    if (!QFileInfo(file).isFile())
        return Failure(u"the picture file is missing: "_s + file);
    TScreenPicture picture;
    picture.Result = TScreenPicture::Picture;
    picture.File = file;
    return picture;
}

ScreenshotPortal::ScreenshotPortal(QObject *parent)
    : QObject(parent)
{
    // The timer covers a desktop that never answers. Finish stops it on any other outcome.
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this,
        [this] { Finish(Failure(u"the desktop did not answer in time"_s)); });
}

ScreenshotPortal::~ScreenshotPortal()
{
    // Stops listening, so the bus no longer delivers Response to a destroyed object.
    StopListening();
}

void ScreenshotPortal::Listen(const QString &path)
{
    StopListening();
    // m_listening records the path only when connecting worked, so StopListening disconnects only
    // what was connected.
    if (QDBusConnection::sessionBus().connect(PortalService, path, RequestInterface, u"Response"_s,
            this, SLOT(Response(uint, QVariantMap))))
        m_listening = path;
}

void ScreenshotPortal::StopListening()
{
    if (m_listening.isEmpty())
        return;
    QDBusConnection::sessionBus().disconnect(PortalService, m_listening, RequestInterface,
        u"Response"_s, this, SLOT(Response(uint, QVariantMap)));
    m_listening.clear();
}

void ScreenshotPortal::Request(std::function<void(const TScreenPicture &)> done)
{
    // The callback is stored before the call, so an answer that arrives at any later point finds
    // it.
    m_done = std::move(done);
    m_timeout.start(TimeoutMs);
    // The random number is masked to a non-negative 31-bit value, and the token also names the
    // request path.
    const QString token = u"pintaro%1"_s.arg(QRandomGenerator::global()->generate() & 0x7fffffff);
    const QString why = Call(token);
    // When the call cannot be made, the request ends at once, and done runs before Request
    // returns.
    if (!why.isEmpty())
        Finish(Failure(why));
}

QString ScreenshotPortal::Call(const QString &token)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return u"no session bus"_s;
    // Listening starts before the call, so a Response sent soon after the reply is not missed.
    Listen(PortalRequestPath(bus.baseService(), token));

    QDBusMessage call = QDBusMessage::createMethodCall(
        PortalService, PortalPath, ScreenshotInterface, u"Screenshot"_s);
    // The empty string names no parent window. With interactive false, the portal is not asked to
    // show its options dialog.
    const QVariantMap options { { u"handle_token"_s, token }, { u"modal"_s, true },
        { u"interactive"_s, false } };
    call << QString() << options;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *call;
            // m_done is empty once the timeout or a Response has already run Finish, and a late
            // reply is then ignored.
            if (!m_done)
                return; // answered already
            if (reply.isError())
                return Finish(Failure(reply.error().message().isEmpty() ? reply.error().name()
                                                                        : reply.error().message()));
            // When the returned handle differs from the path worked out in advance, listening
            // moves to the returned one.
            if (reply.value().path() != m_listening)
                Listen(reply.value().path());
        });
    return {};
}

void ScreenshotPortal::Response(uint response, const QVariantMap &results)
{
    Finish(PortalResponseOutcome(response, results));
}

void ScreenshotPortal::Finish(const TScreenPicture &picture)
{
    m_timeout.stop();
    StopListening();
    // exchange empties m_done before calling it, so a later answer or timeout can never run the
    // same callback a second time.
    if (auto done = std::exchange(m_done, nullptr))
        done(picture);
}

std::unique_ptr<ScreenGrabber> MakeScreenGrabber(ScreenGrabRoute route)
{
    switch (route) {
    case ScreenGrabRoute::X11Screen:
        return MakeX11ScreenGrabber();
    case ScreenGrabRoute::Portal:
        return std::make_unique<ScreenshotPortal>();
    case ScreenGrabRoute::Unavailable:
        break;
    }
    // The Unavailable route gets no grabber, so the caller receives null.
    return nullptr;
}

} // namespace pintaro
