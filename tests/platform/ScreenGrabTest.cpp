// The way to the desktop's picture: the choice by the session's variables,
// the portal's answer read without a portal, and the failures that must
// reach the user as a reason rather than an empty screen.

#include "platform/ScreenGrab.h"

#include "TestApp.h"
#include "platform/ScreenshotPortal.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

TEST(ScreenGrab, TheSessionChoosesTheWay)
{
    // Each row gives the three variables and the expected route: a wayland session type or a
    // WAYLAND_DISPLAY wins even with DISPLAY set, and " Wayland " must count despite spaces and
    // case; x11 or DISPLAY alone gives X11; nothing usable gives Unavailable.
    const struct
    {
        const char *SessionType, *WaylandDisplay, *Display;
        ScreenGrabRoute Route;
    } cases[] = {
        { "wayland", "wayland-0", ":0", ScreenGrabRoute::Portal }, // Xwayland beside it
        { "", "wayland-1", "", ScreenGrabRoute::Portal },
        { " Wayland ", "", ":0", ScreenGrabRoute::Portal },
        { "x11", "", ":0", ScreenGrabRoute::X11Screen },
        { "", "", ":1", ScreenGrabRoute::X11Screen },
        { "tty", "", "", ScreenGrabRoute::Unavailable },
        { "", "", "", ScreenGrabRoute::Unavailable },
    };
    for (const auto &c : cases) {
        QProcessEnvironment environment;
        const auto set = [&](const QString &name, const char *value) {
            // An empty field leaves the variable out of the environment, so "" tests an unset
            // variable, not an empty one.
            if (*value)
                environment.insert(name, QString::fromLatin1(value));
        };
        set(u"XDG_SESSION_TYPE"_s, c.SessionType);
        set(u"WAYLAND_DISPLAY"_s, c.WaylandDisplay);
        set(u"DISPLAY"_s, c.Display);
        EXPECT_EQ(ChooseScreenGrabRoute(environment), c.Route)
            << c.SessionType << " | " << c.WaylandDisplay << " | " << c.Display;
    }
    EXPECT_EQ(MakeScreenGrabber(ScreenGrabRoute::Unavailable), nullptr);
}

TEST(ScreenGrab, TheRequestPathFollowsTheCallersBusName)
{
    // The caller's unique bus name loses its leading colon and its dots become underscores, then
    // the token follows; ":1.42" gives the segment 1_42.
    EXPECT_EQ(PortalRequestPath(u":1.42"_s, u"pintaro7"_s),
        u"/org/freedesktop/portal/desktop/request/1_42/pintaro7");
    EXPECT_EQ(
        PortalRequestPath(u":1.2.3"_s, u"t"_s), u"/org/freedesktop/portal/desktop/request/1_2_3/t");
}

TEST(ScreenGrab, ThePortalsResponse)
{
    QTemporaryDir dir;
    // A file that exists, with spaces in its name, so the path taken back from the URI must match
    // it exactly.
    const QString file = dir.filePath(u"Screenshot from today.png"_s);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("png");
    out.close();
    const QString uri = QUrl::fromLocalFile(file).toString();

    // Response 0 with the URI of an existing local file is the only picture; 1 is a cancel; 2, a
    // missing uri, a non-file URL or a file that is gone all fail.
    const struct
    {
        uint Response;
        QVariantMap Results;
        TScreenPicture::Outcome Outcome;
        QString File;
    } cases[] = {
        { 0, { { u"uri"_s, uri } }, TScreenPicture::Picture, file },
        { 1, {}, TScreenPicture::Cancelled, {} },
        { 2, { { u"uri"_s, uri } }, TScreenPicture::Failed, {} },
        { 0, {}, TScreenPicture::Failed, {} },
        { 0, { { u"uri"_s, u"https://example.com/shot.png"_s } }, TScreenPicture::Failed, {} },
        { 0, { { u"uri"_s, QUrl::fromLocalFile(dir.filePath(u"gone.png"_s)).toString() } },
            TScreenPicture::Failed, {} },
    };
    for (const auto &c : cases) {
        const TScreenPicture picture = PortalResponseOutcome(c.Response, c.Results);
        SCOPED_TRACE(c.Response);
        EXPECT_EQ(picture.Result, c.Outcome);
        EXPECT_EQ(picture.File, c.File);
        // The error text is empty exactly when the outcome is not Failed, so every failure here
        // carries a reason to show.
        EXPECT_EQ(picture.Error.isEmpty(), c.Outcome != TScreenPicture::Failed);
    }
}

namespace {

// The portal with the bus left out: the call counts as sent, and the test
// delivers the Response signal itself.
class UnsentPortal : public ScreenshotPortal
{
protected:
    QString Call(const QString &) override { return {}; }
};

// Collects each outcome delivered; the callback from Done captures this, so an Outcomes must
// outlive the request it is handed to.
struct Outcomes
{
    QList<TScreenPicture> Heard;
    std::function<void(const TScreenPicture &)> Done()
    {
        return [this](const TScreenPicture &p) { Heard << p; };
    }
};

// Runs the event loop for ms milliseconds in slices of up to 10 ms, letting the portal's timeout
// timer fire.
void Settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

// The Response signal reaches the caller once; a repeated or late signal,
// or one nobody asked for, changes nothing; silence ends in a failure.
TEST(ScreenGrab, ThePortalAnswersItsCallerOnce)
{
    testsupport::EnsureCoreApp();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"shot.png"_s);
    QFile(file).open(QIODevice::WriteOnly);

    UnsentPortal portal;
    Outcomes o;
    portal.Response(0, { { u"uri"_s, QUrl::fromLocalFile(file).toString() } });
    EXPECT_TRUE(o.Heard.isEmpty());
    portal.Request(o.Done());
    EXPECT_TRUE(o.Heard.isEmpty()) << "the answer comes with the signal";
    // The first Response after the Request is delivered; the second, a cancel, comes after the
    // answer and is dropped, leaving one Picture.
    portal.Response(0, { { u"uri"_s, QUrl::fromLocalFile(file).toString() } });
    portal.Response(1, {});
    ASSERT_EQ(o.Heard.size(), 1);
    EXPECT_EQ(o.Heard[0].Result, TScreenPicture::Picture);
    EXPECT_EQ(o.Heard[0].File, file);

    UnsentPortal silent;
    // A 50 ms timeout against a 300 ms wait makes the timer fire first; the Response sent
    // afterwards is late and ignored.
    silent.TimeoutMs = 50;
    Outcomes s;
    silent.Request(s.Done());
    Settle(300);
    silent.Response(0, { { u"uri"_s, QUrl::fromLocalFile(file).toString() } });
    ASSERT_EQ(s.Heard.size(), 1);
    EXPECT_EQ(s.Heard[0].Result, TScreenPicture::Failed);
    EXPECT_FALSE(s.Heard[0].Error.isEmpty());
}

// Where the desktop has no portal, the request fails with a reason instead
// of waiting for ever.
TEST(ScreenGrab, WithoutAPortalTheRequestFailsWithAReason)
{
    testsupport::EnsureCoreApp();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With a real portal on the bus the request would open the desktop's screenshot flow, so the
    // test only runs where none is registered.
    if (bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(u"org.freedesktop.portal.Desktop"_s).value())
        GTEST_SKIP() << "this desktop has a portal; it would really take a picture";
    ScreenshotPortal portal;
    // The 8 s deadline outlasts the 5 s timeout, so an outcome comes whether the call fails or the
    // timeout ends it.
    portal.TimeoutMs = 5000;
    bool done = false;
    TScreenPicture outcome;
    portal.Request([&](const TScreenPicture &picture) {
        done = true;
        outcome = picture;
    });
    QDeadlineTimer deadline(8000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(done);
    EXPECT_EQ(outcome.Result, TScreenPicture::Failed);
    EXPECT_FALSE(outcome.Error.isEmpty());
}

TEST(ScreenGrab, AnX11DisplayThatIsNotThereFails)
{
    const TScreenPicture picture = GrabX11Screen(u":4711"_s);
    EXPECT_EQ(picture.Result, TScreenPicture::Failed);
    EXPECT_TRUE(picture.Pixels.isEmpty());
    EXPECT_FALSE(picture.Error.isEmpty());
}
