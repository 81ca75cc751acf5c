#pragma once

// The desktop's Screenshot portal (org.freedesktop.portal.Screenshot on the
// session bus), the one way to a picture of the screen on Wayland.
//
// The call returns at once with the path of a Request object; the picture
// comes later, in that object's Response signal, once the desktop took it
// (and asked the user, where it does). The program subscribes to the path
// it expects before calling, so that a quick answer is not missed, and
// follows the path the portal actually returns when an older portal made
// up another one.

#include "platform/ScreenGrab.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>

namespace pintaro {

// The Request object's path for a caller's unique bus name (":1.42") and
// the handle token it passed: /org/freedesktop/portal/desktop/request/1_42/<token>.
QString PortalRequestPath(const QString &uniqueBusName, const QString &token);

// What a Response signal means: 0 with the picture's "uri" (a local file
// URI), 1 the user cancelled, anything else (or a success without a usable
// file) a failure.
TScreenPicture PortalResponseOutcome(uint response, const QVariantMap &results);

class ScreenshotPortal : public QObject, public ScreenGrabber
{
    Q_OBJECT
public:
    explicit ScreenshotPortal(QObject *parent = nullptr);
    ~ScreenshotPortal() override;

    // How long the user may take to allow the picture before it counts as
    // failed.
    int TimeoutMs = 120000;

    void Request(std::function<void(const TScreenPicture &)> done) override;

public slots:
    // The Request object's Response signal.
    void Response(uint response, const QVariantMap &results);

protected:
    // Sends the Screenshot call with the handle token and listens for its
    // answer; returns why it could not be sent. A test answers instead.
    virtual QString Call(const QString &token);

private:
    void Finish(const TScreenPicture &picture);
    void Listen(const QString &path);
    void StopListening();

    std::function<void(const TScreenPicture &)> m_done;
    QString m_listening;
    QTimer m_timeout;
};

// The way the session allows: the portal on Wayland, the X11 screen
// otherwise; null where there is neither.
std::unique_ptr<ScreenGrabber> MakeScreenGrabber(ScreenGrabRoute route);

} // namespace pintaro
