// Page detection against the real browsers: firefox-esr and chromium on a
// virtual display with a window manager, each with a fresh profile in a
// temporary home, showing pages served on loopback. The detected title and
// address come from `pintaro --detect-page`, as a user would see them.
//
// Run alone with `ctest -L browser`. Without the browsers, Xvfb or openbox
// the tests are skipped with the reason.

#include "collect/PageDetect.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// These titles are not ASCII, so the check covers the title's whole way from the page's UTF-8
// bytes to the lines the detector prints.
const QString FirstTitle = u"拼塔罗测试页面一"_s;
const QString SecondTitle = u"第二个标签页 Second"_s;

// Pages on a free loopback port, served from a thread of its own: the test
// thread blocks while it waits for the browsers.
class PageServer
{
public:
    // Port 0 (the zeroed address) lets the kernel choose a free port, and getsockname reads back
    // which one it chose. The socket is listening before the worker starts, so the worker never
    // calls accept on a socket that is not yet listening.
    PageServer()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        listen(listener, 16);
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        worker = std::thread([this] { Serve(); });
    }
    ~PageServer()
    {
        // stopping is set before shutdown: shutdown wakes the worker from a blocked accept, the
        // failed accept loops back, the loop sees the flag and ends, and join waits for that.
        stopping = true;
        shutdown(listener, SHUT_RDWR);
        close(listener);
        worker.join();
    }

    void Add(const QByteArray &path, const QString &title)
    {
        // Pages are added in SetUpTestSuite before any browser starts, so once browsers connect
        // the worker only reads the map.
        pages[path] = "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title.toUtf8()
            + "</title></head><body><p>" + title.toUtf8() + "</p></body></html>";
    }
    QString Url(const char *path) const
    {
        return u"http://127.0.0.1:%1%2"_s.arg(port).arg(QLatin1StringView(path));
    }

private:
    // One request per connection: the worker reads until the blank line that ends the headers, or
    // until the peer stops sending. The path is the second space-separated token, so "GET
    // /second.html HTTP/1.1" serves "/second.html", and any other path gets a 404 with the body
    // "not found". Connection: close, together with closing the socket, means each request needs a
    // new connection.
    void Serve()
    {
        while (!stopping) {
            const int client = accept(listener, nullptr, nullptr);
            // A failed accept, as after shutdown in the destructor, goes back to the loop's check
            // of stopping.
            if (client < 0)
                continue;
            QByteArray request;
            char buffer[4096];
            ssize_t got = 0;
            while (!request.contains("\r\n\r\n") && (got = read(client, buffer, sizeof buffer)) > 0)
                request.append(buffer, got);
            const QByteArray path = request.split(' ').value(1);
            const auto page = pages.find(path);
            const QByteArray body = page == pages.end() ? QByteArray("not found") : page->second;
            const QByteArray reply
                = (page == pages.end() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n")
                + QByteArray("Content-Type: text/html; charset=utf-8\r\nContent-Length: ")
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            (void)write(client, reply.constData(), size_t(reply.size()));
            close(client);
        }
    }

    int listener = -1;
    quint16 port = 0;
    std::map<QByteArray, QByteArray> pages;
    std::atomic<bool> stopping { false };
    std::thread worker;
};

// Asks the process to end; it is killed only if it is still running after five seconds.
void Stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

// A virtual display with a window manager, shared by the tests.
class Desktop
{
public:
    // Returns an empty text when the display and window manager run, otherwise the reason that the
    // tests show when they skip.
    QString Start()
    {
        for (const char *program : { "Xvfb", "openbox", "xdotool" }) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                return u"%1 is not installed (./run deps installs it)"_s.arg(
                    QLatin1StringView(program));
        }
        // Xvfb picks a free display and writes its number to descriptor 3.
        const QString numberFile = folder.filePath(u"display"_s);
        xvfb.setStandardOutputFile(QProcess::nullDevice());
        xvfb.setStandardErrorFile(QProcess::nullDevice());
        xvfb.setProgram(u"/bin/sh"_s);
        // With sh -c, the first argument after the script becomes $0, so descriptor 3 of Xvfb is
        // redirected into numberFile.
        xvfb.setArguments({ u"-c"_s,
            u"exec Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>\"$0\""_s, numberFile });
        xvfb.start();
        QDeadlineTimer deadline(15000);
        // The file appears, or fills, only once Xvfb has chosen a display, so it is read again
        // every 100 ms until it holds a number or 15 seconds pass.
        while (display.isEmpty() && !deadline.hasExpired()) {
            QThread::msleep(100);
            QFile file(numberFile);
            const QByteArray number
                = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
            bool ok = false;
            number.toInt(&ok);
            if (ok)
                display = u':' + QString::fromLatin1(number);
        }
        if (display.isEmpty())
            return u"Xvfb did not start"_s;
        // Set in this process so that openbox, the browsers, xdotool and pintaro --detect-page all
        // inherit the virtual display.
        qputenv("DISPLAY", display.toLatin1());
        windowManager.setStandardOutputFile(QProcess::nullDevice());
        windowManager.setStandardErrorFile(QProcess::nullDevice());
        windowManager.setProgram(u"openbox"_s);
        windowManager.start();
        // A fixed pause for openbox to take over the display; nothing checks that it did.
        QThread::msleep(1500);
        return {};
    }
    ~Desktop()
    {
        Stop(windowManager);
        Stop(xvfb);
    }

    QString display;
    QTemporaryDir folder;
    QProcess xvfb;
    QProcess windowManager;
};

// Created in SetUpTestSuite and shared by every test of the suite; TearDownTestSuite deletes them.
Desktop *TheDesktop = nullptr;
PageServer *TheServer = nullptr;
QString DesktopProblem;

struct Detected
{
    QString Title;
    QString Address;
    QString Output;
};

// What `pintaro --detect-page` prints.
Detected RunDetectPage()
{
    // Runs the detector for at most 20 seconds and parses its output. mid(7) and mid(9) cut off
    // "title: " and "address: ", and a later matching line replaces an earlier one. The whole
    // output is kept for failure messages.
    QProcess pintaro;
    pintaro.start(QStringLiteral(PINTARO_PROGRAM_PATH), { u"--detect-page"_s });
    pintaro.waitForFinished(20000);
    Detected found;
    found.Output = QString::fromUtf8(pintaro.readAllStandardOutput());
    for (const QString &line : found.Output.split(u'\n')) {
        if (line.startsWith(u"title: "))
            found.Title = line.mid(7);
        else if (line.startsWith(u"address: "))
            found.Address = line.mid(9);
    }
    return found;
}

// The detection as it stands once the browser has written the address,
// or as it stood when the time ran out.
Detected DetectUntilAddress(const QString &address, int timeoutMs = 90000)
{
    // Runs the detector at least once and again every half second, since the browser reports a
    // newly shown address only after some delay; the last result is returned even when it never
    // matched.
    QDeadlineTimer deadline(timeoutMs);
    Detected found;
    do {
        found = RunDetectPage();
        if (found.Address == address)
            break;
        QThread::msleep(500);
    } while (!deadline.hasExpired());
    return found;
}

std::optional<DesktopWindow> WaitForWindow(const QString &title, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        const auto windows = OpenDesktopWindowList();
        for (const DesktopWindow &window : windows->TopLevelWindows()) {
            // Matched by prefix, so any text the browser puts after the page title in the window
            // title still matches.
            if (window.Title.startsWith(title))
                return window;
        }
        QThread::msleep(300);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

void Xdotool(const QStringList &arguments)
{
    QProcess xdotool;
    // The child's error output goes to the test's own stderr; a run that takes longer than ten
    // seconds is stopped.
    xdotool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xdotool.start(u"xdotool"_s, arguments);
    if (!xdotool.waitForFinished(10000))
        Stop(xdotool);
}

class BrowserDetect : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TheDesktop = new Desktop;
        // A desktop that fails to start is recorded rather than failed, so each test skips with
        // the reason; the page server starts in any case.
        DesktopProblem = TheDesktop->Start();
        TheServer = new PageServer;
        TheServer->Add("/first.html", FirstTitle);
        TheServer->Add("/second.html", SecondTitle);
    }
    static void TearDownTestSuite()
    {
        delete TheServer;
        delete TheDesktop;
        TheServer = nullptr;
        TheDesktop = nullptr;
    }
    // Every test ends its own browser, whether it passed, failed or was skipped.
    void TearDown() override { Stop(browser); }

    // Starts the browser with the two pages as two tabs, the first in front.
    bool StartBrowser(const QString &program, QStringList arguments)
    {
        if (!DesktopProblem.isEmpty()) {
            skipReason = DesktopProblem;
            return false;
        }
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            skipReason = program + u" is not installed (./run deps installs it)"_s;
            return false;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A temporary HOME gives each browser a fresh profile, and with XDG_CONFIG_HOME removed
        // the configuration also falls under that home.
        environment.insert(u"HOME"_s, home.path());
        environment.remove(u"XDG_CONFIG_HOME"_s);
        browser.setProcessEnvironment(environment);
        // Browsers complain loudly about the missing desktop bus and GPU.
        browser.setStandardOutputFile(QProcess::nullDevice());
        browser.setStandardErrorFile(QProcess::nullDevice());
        // The two addresses go last, in this order, so they open as two tabs with the first one in
        // front.
        arguments << TheServer->Url("/first.html") << TheServer->Url("/second.html");
        browser.start(program, arguments);
        // Only the process start is waited for; CheckDetection then waits for the window itself.
        return browser.waitForStarted(10000);
    }

    // The full walk for one browser: the first tab, a switch to the second
    // one, then another program's window put in front of the browser.
    void CheckDetection(const QString &browserName)
    {
        const std::optional<DesktopWindow> window = WaitForWindow(FirstTitle);
        ASSERT_TRUE(window.has_value()) << "no browser window showing the first page";

        Detected found = DetectUntilAddress(TheServer->Url("/first.html"));
        EXPECT_EQ(found.Address, TheServer->Url("/first.html")) << found.Output.toStdString();
        // The test expects the title followed by exactly one space, as the detector prints it.
        EXPECT_EQ(found.Title, FirstTitle + u' ') << found.Output.toStdString();
        EXPECT_TRUE(found.Output.contains(u"browser: "_s + browserName))
            << found.Output.toStdString();

        // --sync waits until the browser window is active, so the ctrl+Tab that follows goes to
        // the browser and not to another window.
        Xdotool({ u"windowactivate"_s, u"--sync"_s, QString::number(window->Id) });
        Xdotool({ u"key"_s, u"--clearmodifiers"_s, u"ctrl+Tab"_s });
        ASSERT_TRUE(WaitForWindow(SecondTitle, 20000).has_value())
            << "the second tab did not come up";
        found = DetectUntilAddress(TheServer->Url("/second.html"));
        EXPECT_EQ(found.Address, TheServer->Url("/second.html")) << found.Output.toStdString();
        EXPECT_EQ(found.Title, SecondTitle + u' ');

        // Another program's window in front is passed over.
        QProcess other;
        other.start(u"xlogo"_s, { u"-name"_s, u"pintaro-front"_s });
        // Without xlogo this last part is left out without a failure.
        if (other.waitForStarted(5000)) {
            QDeadlineTimer deadline(10000);
            bool inFront = false;
            while (!inFront && !deadline.hasExpired()) {
                const auto windows = OpenDesktopWindowList()->TopLevelWindows();
                // The first entry of TopLevelWindows is taken as the window in front.
                inFront = !windows.isEmpty() && windows.first().InstanceName == u"pintaro-front";
                QThread::msleep(200);
            }
            EXPECT_TRUE(inFront) << "the other window did not come to the front";
            // With a window of another program in front, the detector must still report the
            // browser's second tab.
            found = RunDetectPage();
            EXPECT_EQ(found.Address, TheServer->Url("/second.html")) << found.Output.toStdString();
            Stop(other);
        }
    }

    QTemporaryDir home;
    QProcess browser;
    QString skipReason;
};

} // namespace

TEST_F(BrowserDetect, FirefoxEsr)
{
    // A profile of its own, with the session written every second instead
    // of every fifteen.
    const QString profile = home.filePath(u"profile"_s);
    // user.js in the profile folder is written before the browser starts;
    // browser.sessionstore.interval is given in milliseconds.
    QDir().mkpath(profile);
    QFile prefs(profile + u"/user.js"_s);
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write("user_pref(\"browser.sessionstore.interval\", 1000);\n"
                "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                "user_pref(\"startup.homepage_welcome_url\", \"\");\n"
                "user_pref(\"startup.homepage_welcome_url.additional\", \"\");\n"
                "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                "user_pref(\"datareporting.policy.firstRunURL\", \"\");\n"
                "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                "user_pref(\"app.update.auto\", false);\n");
    prefs.close();
    // --no-remote keeps the new instance from handing the pages to a firefox already running.
    if (!StartBrowser(u"firefox-esr"_s, { u"--no-remote"_s, u"-profile"_s, profile }))
        GTEST_SKIP() << skipReason.toStdString();
    CheckDetection(u"Firefox ESR"_s);
}

TEST_F(BrowserDetect, Chromium)
{
    // The profile is Chromium's default one in the temporary home; as root
    // Chromium runs only without its sandbox.
    if (!StartBrowser(u"chromium"_s,
            { u"--no-sandbox"_s, u"--no-first-run"_s, u"--no-default-browser-check"_s,
                u"--password-store=basic"_s, u"--disable-gpu"_s, u"--disable-dev-shm-usage"_s }))
        GTEST_SKIP() << skipReason.toStdString();
    CheckDetection(u"Chromium"_s);
}
