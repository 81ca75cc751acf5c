// The program entry: settles a pending update hand-off, then brings up the
// main window and the login window and waits for the sign-in.

#include "app/U_AppWindows.h"
#include "app/UpdateHandoff.h"
#include "collect/PageDetect.h"
#include "favorites/ListFavorites.h"
#include "platform/QuitSignals.h"
#include "session/AppContext.h"
#include "session/U_Main.h"
#include "session/U_PlainText.h"
#include "session/U_Texts.h"

#include <QtCore/QEventLoop>
#include <QtGui/QSessionManager>
#include <QtWidgets/QApplication>
#include <cstdio>
#include <cstring>

// The file version another copy of the program reads from this file.
extern "C" {
[[gnu::used]] const char pintaro_file_version[] = "PINTARO-FILE-VERSION:" PINTARO_VERSION_TEXT;
}

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--list-favorites") == 0) {
        QCoreApplication core(argc, argv); // needs no display
        return pintaro::RunListFavoritesCommand();
    }
    if (argc > 1 && std::strcmp(argv[1], "--detect-page") == 0)
        return pintaro::RunDetectPageCommand();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pintaro书签"));
    QApplication::setQuitOnLastWindowClosed(false);
    pintaro::InstallWindowRoles();
    pintaro::InstallPlainTextLabels();

    const QString program = QCoreApplication::applicationFilePath();
    qint64 nextCopy = 0;
    const pintaro::HandoffStep step
        = pintaro::RunHandoff(program, QCoreApplication::applicationPid(), &nextCopy);
    // Normally the next copy ends us during this wait; when it died instead,
    // this start goes on as a normal one.
    if (step != pintaro::HandoffStep::NormalStart)
        pintaro::WaitForNextCopy(nextCopy);
    if (qEnvironmentVariableIsSet("PINTARO_HANDOFF_ONLY")) {
        // Used by the hand-off test: report the version that started normally.
        std::printf(
            "normal start %lld\n", static_cast<long long>(pintaro::FileVersionNumber(program)));
        return 0;
    }

    pintaro::TAppContext context(QCoreApplication::arguments());
    pintaro::TDesktopUiServices desktop(context);
    pintaro::InstallUiServices(&desktop);
    pintaro::Tfrm_Main mainWindow(context);
    pintaro::InstallFeatures(context, mainWindow);
    QApplication::setFont(pintaro::WindowFont());
    // Logging out of the desktop, kill or Ctrl+C end the program as its own
    // Quit command does: the cache is saved and the stream closed.
    pintaro::WatchQuitSignals([&mainWindow] { mainWindow.N_ExitClick(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainWindow,
        [&mainWindow](QSessionManager &) { mainWindow.N_ExitClick(); });
    mainWindow.SecondInit();
    mainWindow.ShowLoginWindow(true);

    using pintaro::TStartOutcome;
    while (context.StartOutcome() == TStartOutcome::Waiting)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    const int exitCode
        = context.StartOutcome() == TStartOutcome::SignedIn ? QApplication::exec() : 0;
    pintaro::InstallUiServices(nullptr);
    return exitCode;
}
