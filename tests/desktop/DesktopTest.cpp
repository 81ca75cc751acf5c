// The real program on a virtual X display with a window manager (openbox)
// and, where the test wants one, a tray host (trayer), signed in to a real
// devserver and driven from outside with xdotool, as a user would: the tray
// icon, the global hotkeys, every entry of the tray menu, the floating
// window's own menu on a desktop without a tray, and two copies lining up.
//
// Every test starts its own display. Windows are found by their window
// role (the program gives each top-level window one). Run alone with
// `ctest -L desktop`; without Xvfb, openbox, trayer or xdotool the tests are
// skipped with the reason.

#include "DevserverProcess.h"
#include "GuiApp.h"
#include "TestProgram.h"
#include "foundation/RegEdit.h"
#include "foundation/Scramble.h"
#include "foundation/Settings.h"
#include "platform/Folders.h"
#include "platform/SecretStore.h"
#include "session/Commands.h"
#include "session/U_Main.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QAction>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QMenu>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <optional>
// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef None
#undef Bool
#undef Status
constexpr int XSuccess = Success;
#undef Success

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

bool Eventually(const std::function<bool()> &condition, int ms = 15000)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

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

// A top-level window of the display as the tests look at it.
struct XWindow
{
    unsigned long Id = 0;
    QString Role;
    QRect Geometry; // in root coordinates
};

// A virtual display of its own, with openbox and optionally a tray host.
class VirtualDesktop
{
public:
    // An empty text when the desktop runs, else why it could not start.
    QString Start(bool withTray)
    {
        QStringList programs { u"Xvfb"_s, u"openbox"_s, u"xdotool"_s };
        if (withTray)
            programs << u"trayer"_s;
        for (const QString &program : programs)
            if (QStandardPaths::findExecutable(program).isEmpty())
                return program + u" is not installed (./run deps installs it)"_s;
        // Xvfb picks a free display number and writes it to descriptor 3.
        const QString numberFile = folder.filePath(u"display"_s);
        xvfb.setStandardOutputFile(QProcess::nullDevice());
        xvfb.setStandardErrorFile(QProcess::nullDevice());
        xvfb.start(u"/bin/sh"_s,
            { u"-c"_s, u"exec Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>\"$0\""_s,
                numberFile });
        Eventually(
            [&] {
                QFile file(numberFile);
                bool ok = false;
                const QByteArray number
                    = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
                number.toInt(&ok);
                if (ok)
                    DisplayName = u':' + QString::fromLatin1(number);
                return ok;
            },
            15000);
        if (DisplayName.isEmpty())
            return u"Xvfb did not start"_s;
        qputenv("DISPLAY", DisplayName.toLatin1()); // for xdotool
        // Windows come and go while the tests walk the tree: a window gone
        // in between is no reason to end the test program.
        XSetErrorHandler([](::Display *, XErrorEvent *) { return 0; });
        m_x = XOpenDisplay(DisplayName.toLatin1().constData());
        if (!m_x)
            return u"cannot open the display "_s + DisplayName;
        StartQuiet(windowManager, u"openbox"_s, {});
        if (!Eventually([&] { return HasProperty("_NET_SUPPORTING_WM_CHECK"); }))
            return u"openbox did not start"_s;
        if (withTray) {
            StartQuiet(trayHost, u"trayer"_s,
                { u"--edge"_s, u"bottom"_s, u"--align"_s, u"right"_s, u"--widthtype"_s,
                    u"request"_s, u"--height"_s, u"24"_s, u"--transparent"_s, u"false"_s });
            if (!Eventually([&] { return SelectionOwned("_NET_SYSTEM_TRAY_S0"); }))
                return u"trayer did not take the tray"_s;
        }
        return {};
    }

    ~VirtualDesktop()
    {
        Stop(trayHost);
        Stop(windowManager);
        if (m_x)
            XCloseDisplay(m_x);
        Stop(xvfb);
    }

    // The viewable windows with this role, at any depth (the window manager
    // reparents top-level windows into its frames).
    QList<XWindow> Viewable(const QString &role)
    {
        QList<XWindow> found;
        Walk(DefaultRootWindow(m_x), [&](Window window) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_x, window, &attributes)
                || attributes.map_state != IsViewable)
                return;
            const QString own = RoleOf(window);
            if (own.isEmpty() || !own.contains(role, Qt::CaseInsensitive))
                return;
            int x = 0, y = 0;
            Window child;
            XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), 0, 0, &x, &y, &child);
            found.append({ window, own, QRect(x, y, attributes.width, attributes.height) });
        });
        return found;
    }

    std::optional<XWindow> WaitViewable(const QString &role, int ms = 10000)
    {
        std::optional<XWindow> window;
        Eventually(
            [&] {
                const QList<XWindow> all = Viewable(role);
                if (!all.isEmpty())
                    window = all.first();
                return window.has_value();
            },
            ms);
        return window;
    }

    bool WaitGone(const QString &role, int ms = 10000)
    {
        return Eventually([&] { return Viewable(role).isEmpty(); }, ms);
    }

    // The frame the window manager drew around a window: left, right, top,
    // bottom (_NET_FRAME_EXTENTS); empty when it has not said.
    QList<long> FrameExtents(unsigned long window)
    {
        QList<long> extents;
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(m_x, window, XInternAtom(m_x, "_NET_FRAME_EXTENTS", False), 0, 4,
                False, XA_CARDINAL, &type, &format, &count, &after, &data)
                == XSuccess
            && data) {
            const auto *values = reinterpret_cast<const long *>(data);
            for (unsigned long i = 0; i < count; ++i)
                extents << values[i];
        }
        if (data)
            XFree(data);
        return extents;
    }

    QString DisplayName;
    QTemporaryDir folder;
    QProcess xvfb, windowManager, trayHost;

private:
    static void StartQuiet(QProcess &process, const QString &program, const QStringList &arguments)
    {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, arguments);
    }

    bool HasProperty(const char *name)
    {
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char *data = nullptr;
        XGetWindowProperty(m_x, DefaultRootWindow(m_x), XInternAtom(m_x, name, False), 0, 1, False,
            AnyPropertyType, &type, &format, &count, &after, &data);
        if (data)
            XFree(data);
        return count > 0;
    }

    bool SelectionOwned(const char *name)
    {
        return XGetSelectionOwner(m_x, XInternAtom(m_x, name, False)) != 0;
    }

    QString RoleOf(Window window)
    {
        XTextProperty text;
        if (!XGetTextProperty(m_x, window, &text, XInternAtom(m_x, "WM_WINDOW_ROLE", False)))
            return {};
        const QString role = QString::fromLatin1(
            reinterpret_cast<const char *>(text.value), qsizetype(text.nitems));
        XFree(text.value);
        return role;
    }

    void Walk(Window window, const std::function<void(Window)> &visit)
    {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_x, window, &root, &parent, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            visit(children[i]);
            Walk(children[i], visit);
        }
        if (children)
            XFree(children);
    }

    ::Display *m_x = nullptr;
};

int Xdotool(const QStringList &arguments)
{
    QProcess xdotool;
    xdotool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xdotool.start(u"xdotool"_s, arguments);
    if (!xdotool.waitForFinished(10000)) {
        Stop(xdotool);
        return -1;
    }
    return xdotool.exitCode();
}

void Keys(const QStringList &keys)
{
    Xdotool(QStringList { u"key"_s, u"--delay"_s, u"60"_s } + keys);
}

// Moves the mouse to a point of the root window and clicks there.
void ClickAt(const QPoint &at, int button, int repeat = 1)
{
    Xdotool({ u"mousemove"_s, QString::number(at.x()), QString::number(at.y()) });
    QThread::msleep(150);
    Xdotool({ u"click"_s, u"--repeat"_s, QString::number(repeat), u"--delay"_s, u"80"_s,
        QString::number(button) });
}

// The service with two friends, shared by the tests of the executable.
testsupport::DevserverProcess *TheServer = nullptr;
QString ServerProblem;
const QString ScrambleKey = u"pintarohubk"_s;

// A signed-in copy of the program with its own home, settings and browser.
class Client
{
public:
    Client(const QString &account, const QString &password, const QString &display,
        const QString &language)
    {
        QDir(home.path()).mkpath(u"runtime"_s);
        QFile::setPermissions(home.filePath(u"runtime"_s),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        WriteConfig();
        WriteBrowser();
        WriteSettings(account, password);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "LC_MESSAGES" })
            environment.remove(QString::fromLatin1(name));
        environment.insert(u"DISPLAY"_s, display);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        environment.insert(u"HOME"_s, home.path());
        environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"runtime"_s));
        environment.insert(u"PINTARO_HOME"_s, home.path());
        environment.insert(u"PINTARO_CONFIG"_s, home.filePath(u"pintaro.conf"_s));
        environment.insert(u"PINTARO_SECRET_BACKEND"_s, u"file"_s);
        environment.insert(u"LANG"_s, language);
        environment.insert(u"LC_ALL"_s, language);
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(home.filePath(u"client.out"_s));
        process.setStandardErrorFile(home.filePath(u"client.log"_s));
    }
    ~Client() { Stop(process); }

    void Start() { process.start(QStringLiteral(PINTARO_PROGRAM_PATH), {}); }

    // What the test browser was asked to open, with the pages it was given.
    QString BrowserRecord() const
    {
        QFile file(home.filePath(u"browser.txt"_s));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString Log() const
    {
        QFile file(home.filePath(u"client.log"_s));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir home;
    QProcess process;

private:
    void WriteConfig()
    {
        const int http = TheServer->HttpPort;
        QFile file(home.filePath(u"pintaro.conf"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QString site = u"http://127.0.0.1:%1/"_s.arg(http);
        file.write(
            QStringLiteral("[Service]\nServerDomain=localhost\nBriefService=brief.localhost\n"
                           "UrlService=www.localhost\nNewsService=news.localhost\n"
                           "NoteService=note.localhost\nEventService=event.localhost\n"
                           "SmsService=sms.localhost\nSysService=sys.localhost\n"
                           "NewsCommentGateway=newscomment.localhost\n"
                           "HttpBindUrl=%1JHB/\nWebSiteUrl=%1\n"
                           "ImageUploadUrl=%1tmpImg/uploadTmpImage.php\n"
                           "ForumLoginUrl=%1forum/preauth.php?username=%s&password=%s\n"
                           "ScrambleKey=%2\nSocketPort=%3\nHttpBindPort=%4\n")
                .arg(site, ScrambleKey)
                .arg(TheServer->SocketPort)
                .arg(http)
                .toUtf8());
    }

    // The browser of the settings: records the page it is handed and what
    // that page sends it on to.
    void WriteBrowser()
    {
        const QString script = home.filePath(u"browser.sh"_s);
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\n{ printf '%s\\n' \"$1\"; cat \"${1#file://}\"; } >> '"
            + home.filePath(u"browser.txt"_s).toUtf8() + "'\n"));
        file.close();
        file.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A remembered password with automatic sign-in, no quick launch panel.
    void WriteSettings(const QString &account, const QString &password)
    {
        qputenv("PINTARO_SECRET_BACKEND", "file");
        SetPintaroHome(home.path());
        ResetSecretBackendChoice();
        {
            TRegEdit settings;
            settings.WriteBool(settings::Remember, true);
            settings.WriteBool(settings::AutoRun, true);
            settings.WriteText(settings::Name, EncodeStoredCredential(account));
            settings.WriteText(settings::Password, EncodeStoredCredential(password));
            settings.WriteBool(settings::NotOpenQuickLaunch, true);
            settings.WriteText(settings::GenerallyBrowser, home.filePath(u"browser.sh"_s));
        }
        SetPintaroHome(QString());
        ResetSecretBackendChoice();
    }
};

class Desktop : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TheServer = new testsupport::DevserverProcess;
        if (!TheServer->Start({ u"--hash-cost"_s, u"min"_s, u"--scramble-key"_s, ScrambleKey,
                u"--user"_s, u"alice:wonder"_s, u"--user"_s, u"bob:builder"_s, u"--friend"_s,
                u"alice:bob"_s }))
            ServerProblem = testsupport::DevserverProcess::Placeholder()
                ? u"the devserver is not part of this tree yet"_s
                : u"the devserver did not start"_s;
    }
    static void TearDownTestSuite()
    {
        delete TheServer;
        TheServer = nullptr;
    }

    // A desktop and a signed-in client whose floating window has docked.
    // False (the test is skipped or has failed) otherwise.
    bool StartSignedIn(bool withTray, const QString &language = u"en_US.UTF-8"_s)
    {
        if (!ServerProblem.isEmpty()) {
            skip = ServerProblem;
            return false;
        }
        const QString problem = desktop.Start(withTray);
        if (!problem.isEmpty()) {
            skip = problem;
            return false;
        }
        client = std::make_unique<Client>(u"alice"_s, u"wonder"_s, desktop.DisplayName, language);
        client->Start();
        return WaitDocked(*client);
    }

    // Signed in, the entry animation over: the window sits hidden behind
    // the top edge but for its strip.
    bool WaitDocked(Client &which)
    {
        std::optional<XWindow> floating;
        const bool docked = Eventually(
            [&] {
                const QList<XWindow> all = desktop.Viewable(u"frm_Main"_s);
                floating = all.isEmpty() ? std::nullopt : std::optional(all.last());
                // Hidden by the first auto-hide tick, which also lets the
                // collect button and hotkey act.
                return floating && floating->Geometry.bottom() == 4;
            },
            30000);
        EXPECT_TRUE(docked) << "the floating window did not dock\n" << which.Log().toStdString();
        return docked;
    }

    XWindow Floating(int index = 0)
    {
        const QList<XWindow> all = desktop.Viewable(u"frm_Main"_s);
        return all.value(index);
    }

    // Brings the docked window out by moving the mouse onto its strip.
    XWindow RevealFloating()
    {
        const XWindow docked = Floating();
        Xdotool({ u"mousemove"_s, QString::number(docked.Geometry.center().x()), u"2"_s });
        Eventually([&] { return Floating().Geometry.top() > -10; }, 3000);
        return Floating();
    }

    std::optional<XWindow> TrayIcon() { return desktop.WaitViewable(u"QSystemTrayIconSys"_s); }

    void OpenTrayMenu()
    {
        const std::optional<XWindow> icon = TrayIcon();
        ASSERT_TRUE(icon.has_value()) << "no tray icon";
        ClickAt(icon->Geometry.center(), 3);
        ASSERT_TRUE(desktop.WaitViewable(u"PopupMenu"_s, 5000).has_value()) << "no menu";
    }

    QString skip;
    VirtualDesktop desktop;
    std::unique_ptr<Client> client;
};

#define START_SIGNED_IN(...)                                                                       \
    do {                                                                                           \
        if (!StartSignedIn(__VA_ARGS__)) {                                                         \
            if (!skip.isEmpty())                                                                   \
                GTEST_SKIP() << skip.toStdString();                                                \
            return;                                                                                \
        }                                                                                          \
    } while (false)

} // namespace

TEST_F(Desktop, DoubleClickOnTheTrayIconOpensTheCollectDialog)
{
    START_SIGNED_IN(true);
    const std::optional<XWindow> icon = TrayIcon();
    ASSERT_TRUE(icon.has_value());
    ClickAt(icon->Geometry.center(), 1, 2);
    EXPECT_TRUE(desktop.WaitViewable(u"Tfrm_Collected"_s).has_value())
        << client->Log().toStdString();
}

TEST_F(Desktop, HotkeysOpenTheCollectDialogAndTheCaptureToolWhateverTheLocks)
{
    START_SIGNED_IN(true, u"zh_CN.UTF-8"_s);
    // The grabs cover every combination of the lock keys.
    for (const QString &lock : { QString(), u"Num_Lock"_s, u"Caps_Lock"_s }) {
        SCOPED_TRACE(lock.toStdString());
        if (!lock.isEmpty())
            Keys({ lock });
        Keys({ u"alt+F2"_s });
        EXPECT_TRUE(desktop.WaitViewable(u"Tfrm_Collected"_s).has_value()) << "Alt+F2";
        Keys({ u"Escape"_s });
        EXPECT_TRUE(desktop.WaitGone(u"Tfrm_Collected"_s));

        Keys({ u"alt+F3"_s });
        EXPECT_TRUE(desktop.WaitViewable(u"Tfrm_Capture"_s).has_value()) << "Alt+F3";
        Keys({ u"Escape"_s });
        EXPECT_TRUE(desktop.WaitGone(u"Tfrm_Capture"_s));
        if (!lock.isEmpty())
            Keys({ lock }); // off again
    }
}

// A desktop that binds Alt+F2 for itself (GNOME, KDE, Xfce run dialogs):
// the program says which key it could not have and opens the settings.
TEST_F(Desktop, TakenHotkeyIsReportedAndTheSettingsOpen)
{
    if (!ServerProblem.isEmpty())
        GTEST_SKIP() << ServerProblem.toStdString();
    const QString problem = desktop.Start(true);
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    // Another X client holds Alt+F2 with every lock combination first.
    ::Display *other = XOpenDisplay(desktop.DisplayName.toLatin1().constData());
    ASSERT_NE(other, nullptr);
    const KeyCode f2 = XKeysymToKeycode(other, XK_F2);
    for (unsigned locks :
        { 0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask) })
        XGrabKey(other, f2, Mod1Mask | locks, DefaultRootWindow(other), False, GrabModeAsync,
            GrabModeAsync);
    XSync(other, False);

    client
        = std::make_unique<Client>(u"alice"_s, u"wonder"_s, desktop.DisplayName, u"en_US.UTF-8"_s);
    client->Start();
    const std::optional<XWindow> box = desktop.WaitViewable(u"QMessageBox"_s, 20000);
    ASSERT_TRUE(box.has_value()) << "no message about the taken key\n"
                                 << client->Log().toStdString();
    ClickAt(box->Geometry.center(), 1);
    Keys({ u"Return"_s });
    EXPECT_TRUE(desktop.WaitGone(u"QMessageBox"_s));
    EXPECT_TRUE(desktop.WaitViewable(u"frm_Set"_s).has_value()) << client->Log().toStdString();
    XCloseDisplay(other);
}

namespace {

// The bytes of the service's store, its journal included: what it keeps.
QByteArray ServerStore()
{
    QByteArray bytes;
    for (const char *name : { "devserver.sqlite", "devserver.sqlite-wal" }) {
        QFile file(QDir(TheServer->DataFolder()).filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}

void Type(const QString &text)
{
    Xdotool({ u"type"_s, u"--delay"_s, u"40"_s, text });
}

} // namespace

// The keyboard alone saves a bookmark: the hotkey opens the dialog with the
// keyboard in the name field (no browser shows a page here), typing starts
// at once, Tab goes on through the page to the groups and Enter saves into
// the first one.
TEST_F(Desktop, KeyboardAloneSavesABookmark)
{
    START_SIGNED_IN(true);
    ASSERT_FALSE(ServerStore().contains("kbd.example")) << "a fresh address";
    Keys({ u"alt+F2"_s });
    ASSERT_TRUE(desktop.WaitViewable(u"Tfrm_Collected"_s).has_value());
    Type(u"Typed at once"_s);
    Keys({ u"Tab"_s });
    Type(u"http://kbd.example/tea"_s);
    // keywords, recipients, share, new group, the groups
    Keys({ u"Tab"_s, u"Tab"_s, u"Tab"_s, u"Tab"_s, u"Tab"_s, u"Return"_s });
    EXPECT_TRUE(desktop.WaitGone(u"Tfrm_Collected"_s)) << "saving closes the dialog";
    EXPECT_TRUE(Eventually([] {
        const QByteArray store = ServerStore();
        return store.contains("http://kbd.example/tea") && store.contains("Typed at once");
    })) << client->Log().toStdString();
}

namespace {

// Rows of a query on a copy of an SQLite database another process keeps
// open (the copy takes its write-ahead log along); -1 when it cannot be read.
int CountRows(const QString &database, const QString &query)
{
    QTemporaryDir copy;
    const QString target = copy.filePath(u"copy.sqlite"_s);
    for (const QString &suffix : { QString(), u"-wal"_s })
        QFile::copy(database + suffix, target + suffix);
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"count"_s);
        db.setDatabaseName(target);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(query) && q.next())
                rows = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(u"count"_s);
    return rows;
}

QString AccountDatabase(const QString &home)
{
    QDirIterator it(home, { u"account.sqlite"_s }, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

} // namespace

// The client is killed while the service has its save but has not answered
// (frozen): the next start sends the save again from the account's outbox,
// the service keeps the bookmark once, and the outbox empties.
TEST_F(Desktop, ASaveInFlightWhenTheClientIsKilledIsKeptOnce)
{
    START_SIGNED_IN(true);
    const QString address = u"http://killed.example/in-flight"_s;
    const QString storeFile = QDir(TheServer->DataFolder()).filePath(u"devserver.sqlite"_s);
    const QString count = u"SELECT COUNT(*) FROM items WHERE url = '%1'"_s.arg(address);
    ASSERT_EQ(CountRows(storeFile, count), 0);

    ::kill(pid_t(TheServer->ProcessId()), SIGSTOP);
    Keys({ u"alt+F2"_s });
    ASSERT_TRUE(desktop.WaitViewable(u"Tfrm_Collected"_s).has_value());
    Type(u"Saved while frozen"_s);
    Keys({ u"Tab"_s });
    Type(address);
    Keys({ u"Tab"_s, u"Tab"_s, u"Tab"_s, u"Tab"_s, u"Tab"_s, u"Return"_s });
    EXPECT_TRUE(desktop.WaitGone(u"Tfrm_Collected"_s));
    const QString outbox = u"SELECT COUNT(*) FROM outbox_requests"_s;
    EXPECT_TRUE(Eventually([&] {
        return CountRows(AccountDatabase(client->home.path()), outbox) == 1;
    })) << "the save waits in the outbox";
    QThread::msleep(500); // written to the frozen service's socket
    client->process.kill();
    client->process.waitForFinished(5000);
    ::kill(pid_t(TheServer->ProcessId()), SIGCONT);
    EXPECT_TRUE(Eventually([&] { return CountRows(storeFile, count) == 1; }))
        << "the service took what it had been sent";

    client->Start();
    ASSERT_TRUE(WaitDocked(*client));
    EXPECT_TRUE(Eventually([&] {
        return CountRows(AccountDatabase(client->home.path()), outbox) == 0;
    })) << "the save sent again is answered and leaves the outbox\n"
        << client->Log().toStdString();
    EXPECT_EQ(CountRows(storeFile, count), 1);
}

namespace {

// What one tray menu entry does, seen from outside.
struct MenuEntry
{
    const char *Action; // object name of the entry
    QString Command; // the hub command it needs; empty: always there
    QString Window; // a window role it shows, or
    QString Page; // a part of the web page it opens in the browser
};

const MenuEntry MenuEntries[] = {
    { "N_CreateNewCollect", commands::CollectBookmark, u"Tfrm_Collected"_s, {} },
    { "N_OpenMainForm", commands::ShowFloatingWindow, u"frm_Main"_s, {} },
    { "N_Search", commands::OpenSearch, u"frm_Search"_s, {} },
    { "N_Import", commands::FavoritesUpload, u"Tfrm_Favorites"_s, {} },
    { "N_DowntoLocalWWW", commands::FavoritesDownloadWww, u"Tfrm_Export"_s, {} },
    { "N_DowntoLocalBrief", commands::FavoritesDownloadBrief, u"Tfrm_Export"_s, {} },
    { "N_MyPintaro", {}, {}, u"index.jsp?action=index"_s },
    { "N_CaptureScreen", commands::Capture, u"Tfrm_Capture"_s, {} },
    { "N_ReceivedHistory", commands::ReceivedHistory, u"frm_ReceivedHistory"_s, {} },
    { "N_Friend", {}, {}, u"sendPintaro.jsp?fjid=alice"_s },
    { "N_Advice", {}, {}, u"forum/preauth.php?username=alice"_s },
    { "N_ChangeSkin", commands::OpenSkins, u"frm_ChangeSkin"_s, {} },
    { "N_Set", commands::OpenSettings, u"frm_Set"_s, {} }, { "N_Logout", {}, u"frm_Login"_s, {} },
    { "N_Exit", {}, {}, {} }, // the program ends
};

// The entries the menu shows, in its order, and which of them this build
// enables: the program's own menu, built offscreen in this process.
struct MenuShape
{
    QStringList Shown;
    QStringList Enabled;
};

MenuShape ProgramMenu()
{
    static const MenuShape shape = [] {
        GuiApp();
        QTemporaryDir home;
        SetPintaroHome(home.path());
        MenuShape result;
        {
            testsupport::TestProgram program;
            program.main.UpdateMenuStates();
            for (QAction *action : program.main.PopupMenu->actions()) {
                if (action->isSeparator() || !action->isVisible())
                    continue;
                result.Shown << action->objectName();
                if (action->isEnabled())
                    result.Enabled << action->objectName();
            }
        }
        SetPintaroHome(QString());
        return result;
    }();
    return shape;
}

class TrayMenu : public Desktop, public ::testing::WithParamInterface<MenuEntry>
{
};

} // namespace

TEST(DesktopMenuTable, CoversEveryEntryTheMenuShows)
{
    QStringList table;
    for (const MenuEntry &entry : MenuEntries)
        table << QString::fromLatin1(entry.Action);
    EXPECT_EQ(ProgramMenu().Shown, table);
}

// Each entry is chosen with the keyboard, which passes over disabled
// entries: an entry whose command this build lacks must be disabled, and
// choosing "it" lands on the next enabled entry.
TEST_P(TrayMenu, EntryOpensItsWindowOrPage)
{
    const MenuShape menu = ProgramMenu();
    const QString name = QString::fromLatin1(GetParam().Action);
    const bool registered = GetParam().Command.isEmpty() || menu.Enabled.contains(name);
    EXPECT_EQ(menu.Enabled.contains(name), registered);
    // The entry the keyboard reaches at this place: itself, or the next
    // enabled one.
    const qsizetype place = menu.Shown.indexOf(name);
    qsizetype downs = 0;
    for (qsizetype i = 0; i < place; ++i)
        downs += menu.Enabled.contains(menu.Shown[i]) ? 1 : 0;
    const QString reached = menu.Enabled.value(downs);
    const MenuEntry *expected = nullptr;
    for (const MenuEntry &entry : MenuEntries)
        if (reached == QString::fromLatin1(entry.Action))
            expected = &entry;
    ASSERT_NE(expected, nullptr);
    if (!registered)
        std::cout << "[ info ] " << name.toStdString() << " is disabled in this build; "
                  << reached.toStdString() << " is chosen in its place\n";

    START_SIGNED_IN(true);
    if (expected->Window == u"frm_Main") {
        // Shown again after the minimise button hid it.
        const XWindow floating = RevealFloating();
        ClickAt(floating.Geometry.topLeft() + QPoint(258, 37), 1); // the minimise button
        ASSERT_TRUE(desktop.WaitGone(u"frm_Main"_s)) << "the minimise button did not hide it";
    }
    OpenTrayMenu();
    QStringList keys;
    for (qsizetype i = 0; i <= downs; ++i)
        keys << u"Down"_s;
    Keys(keys);
    Keys({ u"Return"_s });

    if (!expected->Window.isEmpty()) {
        EXPECT_TRUE(desktop.WaitViewable(expected->Window).has_value())
            << expected->Window.toStdString() << "\n"
            << client->Log().toStdString();
    } else if (!expected->Page.isEmpty()) {
        EXPECT_TRUE(Eventually([&] { return client->BrowserRecord().contains(expected->Page); }))
            << client->BrowserRecord().toStdString();
        EXPECT_TRUE(client->BrowserRecord().startsWith(u"file://"_s))
            << "the address went to the browser's command line";
    } else {
        ASSERT_TRUE(client->process.waitForFinished(15000)) << "the program did not end";
        EXPECT_EQ(client->process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(client->process.exitCode(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, TrayMenu, ::testing::ValuesIn(MenuEntries),
    [](const ::testing::TestParamInfo<MenuEntry> &info) { return std::string(info.param.Action); });

namespace {

enum class MenuWay { RightClick, MenuButton };

class WithoutTray : public Desktop, public ::testing::WithParamInterface<MenuWay>
{
};

} // namespace

// Without a tray host the floating window carries the menu; its last entry
// ends the program.
TEST_P(WithoutTray, FloatingWindowMenuReachesQuit)
{
    START_SIGNED_IN(false);
    const XWindow floating = RevealFloating();
    ASSERT_TRUE(floating.Geometry.top() > -10) << "the window did not come out";
    if (GetParam() == MenuWay::RightClick)
        ClickAt(floating.Geometry.topLeft() + QPoint(256, 8), 3); // between the drag handles
    else
        ClickAt(floating.Geometry.topLeft() + QPoint(258, 22), 1); // the small menu button
    ASSERT_TRUE(desktop.WaitViewable(u"PopupMenu"_s, 5000).has_value()) << "no menu";
    QStringList keys;
    for (qsizetype i = 0; i < ProgramMenu().Enabled.size(); ++i)
        keys << u"Down"_s;
    Keys(keys);
    Keys({ u"Return"_s });
    ASSERT_TRUE(client->process.waitForFinished(15000)) << "the program did not end";
    EXPECT_EQ(client->process.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, WithoutTray,
    ::testing::Values(MenuWay::RightClick, MenuWay::MenuButton),
    [](const ::testing::TestParamInfo<MenuWay> &info) {
        return info.param == MenuWay::RightClick ? std::string("RightClick")
                                                 : std::string("MenuButton");
    });

// A right click on the collect, recommend and note pictures opens My
// Bookmarks, the dig page and My Notes; the menu stays closed.
TEST_F(Desktop, RightClickOnTheBigButtonsOpensTheirPages)
{
    START_SIGNED_IN(true);
    struct Button
    {
        QPoint At; // inside the floating window (the first skin)
        QString Page;
    };
    const Button buttons[] = {
        { { 31, 21 }, u"index.jsp?action=index&"_s },
        { { 93, 21 }, u"index.jsp?action=dig&"_s },
        { { 155, 21 }, u"index.jsp?action=note&"_s },
    };
    for (const Button &button : buttons) {
        SCOPED_TRACE(button.Page.toStdString());
        const XWindow floating = RevealFloating();
        ASSERT_GT(floating.Geometry.top(), -10) << "the window did not come out";
        ClickAt(floating.Geometry.topLeft() + button.At, 3);
        EXPECT_TRUE(Eventually([&] { return client->BrowserRecord().contains(button.Page); }))
            << client->BrowserRecord().toStdString();
        EXPECT_FALSE(desktop.WaitViewable(u"PopupMenu"_s, 1000).has_value()) << "the menu opened";
        Keys({ u"Escape"_s });
    }
}

// Hidden with its minimise button and brought back from the tray menu, the
// window docks at its edge again and slides out when the mouse comes.
TEST_F(Desktop, AfterMinimiseAndShowTheWindowSlidesOutOnHover)
{
    START_SIGNED_IN(true);
    const XWindow floating = RevealFloating();
    ClickAt(floating.Geometry.topLeft() + QPoint(258, 37), 1); // the minimise button
    ASSERT_TRUE(desktop.WaitGone(u"frm_Main"_s)) << "the minimise button did not hide it";
    OpenTrayMenu();
    Keys({ u"Down"_s, u"Down"_s, u"Return"_s }); // the second entry: show the window
    ASSERT_TRUE(desktop.WaitViewable(u"frm_Main"_s).has_value());
    // The mouse is at the tray: the window tucks itself away.
    ASSERT_TRUE(Eventually([&] { return Floating().Geometry.bottom() == 4; }, 5000))
        << "not docked: " << Floating().Geometry.top();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_GT(RevealFloating().Geometry.top(), -10) << "it did not slide out";
        Xdotool({ u"mousemove"_s, u"600"_s, u"600"_s });
        EXPECT_TRUE(Eventually([&] { return Floating().Geometry.bottom() == 4; }, 5000))
            << "it did not hide again";
    }
}

// The second copy counts two running copies and ends its entry one window
// width and 5 pixels to the right of the first, both docked at the top.
TEST_F(Desktop, TwoCopiesLineUpSideBySide)
{
    START_SIGNED_IN(true);
    const XWindow first = Floating();
    Client second(u"bob"_s, u"builder"_s, desktop.DisplayName, u"zh_CN.UTF-8"_s);
    second.Start();
    ASSERT_TRUE(Eventually([&] { return desktop.Viewable(u"frm_Main"_s).size() == 2; }, 30000))
        << second.Log().toStdString();
    ASSERT_TRUE(Eventually(
        [&] {
            const QList<XWindow> both = desktop.Viewable(u"frm_Main"_s);
            return both.size() == 2 && both[0].Geometry.top() < 0 && both[1].Geometry.top() < 0
                && both[0].Geometry.top() == both[1].Geometry.top();
        },
        30000));
    QList<XWindow> both = desktop.Viewable(u"frm_Main"_s);
    std::sort(both.begin(), both.end(),
        [](const XWindow &a, const XWindow &b) { return a.Geometry.left() < b.Geometry.left(); });
    EXPECT_EQ(both[0].Geometry.left(), first.Geometry.left()) << "the first copy moved";
    EXPECT_EQ(both[1].Geometry.left(), first.Geometry.left() + first.Geometry.width() + 5);
}

// A refused password brings the notice: the window manager draws no frame
// around it (no minimise or maximise button), and the notice's own close
// button closes it.
TEST_F(Desktop, NoticeWindowsShowNoMinimiseOrMaximiseButton)
{
    if (!ServerProblem.isEmpty())
        GTEST_SKIP() << ServerProblem.toStdString();
    const QString problem = desktop.Start(true);
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    Client refused(u"alice"_s, u"not-her-password"_s, desktop.DisplayName, u"en_US.UTF-8"_s);
    refused.Start();
    const std::optional<XWindow> notice = desktop.WaitViewable(u"frm_Message"_s, 20000);
    ASSERT_TRUE(notice.has_value()) << refused.Log().toStdString();
    QList<long> extents;
    ASSERT_TRUE(
        Eventually([&] { return (extents = desktop.FrameExtents(notice->Id)).size() == 4; }, 3000));
    EXPECT_EQ(extents, QList<long>({ 0, 0, 0, 0 })) << "the window manager framed the notice";
    ClickAt(notice->Geometry.topRight() + QPoint(-10, 10), 1);
    EXPECT_TRUE(desktop.WaitGone(u"frm_Message"_s, 3000)) << "the close button did not close it";
}
