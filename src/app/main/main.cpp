// The program entry: settles a pending update hand-off, then brings up the
// main window and the login window and waits for the sign-in.

#include "app/U_AppWindows.h"
#include "app/UpdateHandoff.h"
#include "platform/QuitSignals.h"
#include "session/U_Main.h"
#include "session/U_Texts.h"

#include <QtCore/QEventLoop>
#include <QtGui/QSessionManager>
#include <QtWidgets/QApplication>
#include <cstdio>

// The file version another copy of the program reads from this file.
extern "C" {
[[gnu::used]] const char pintaro_file_version[] = "PINTARO-FILE-VERSION:" PINTARO_VERSION_TEXT;
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pintaro书签"));
    QApplication::setQuitOnLastWindowClosed(false);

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

    pintaro::InstallAppWindows();
    pintaro::Tfrm_Main mainWindow;
    QApplication::setFont(pintaro::WindowFont());
    // Logging out of the desktop, kill or Ctrl+C end the program as its own
    // Quit command does: the cache is saved and the stream closed.
    pintaro::WatchQuitSignals([&mainWindow] { mainWindow.N_ExitClick(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainWindow,
        [&mainWindow](QSessionManager &) { mainWindow.N_ExitClick(); });
    mainWindow.SecondInit();
    mainWindow.StartOutcome = 0;
    mainWindow.ShowLoginWindow(true);

    while (mainWindow.StartOutcome.load() == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    if (mainWindow.StartOutcome.load() == 1)
        return QApplication::exec();
    return 0;
}
