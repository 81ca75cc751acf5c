// The program entry: settles a pending update hand-off, then brings up the
// main window and the login window and waits for the sign-in.

#include "app/CommandLine.h"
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

// The file version another copy of the program reads from this file.
extern "C" {
[[gnu::used]] const char pintaro_file_version[] = "PINTARO-FILE-VERSION:" PINTARO_VERSION_TEXT;
}

int main(int argc, char *argv[])
{
    // Read before any application object: without a display the widget
    // application would abort before --help could answer.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const pintaro::TCommandLine command
        = pintaro::ReadCommandLine(arguments, pintaro::CommandLineLanguage(arguments));
    switch (command.Command) {
    case pintaro::TCommand::Help:
    case pintaro::TCommand::Version:
    case pintaro::TCommand::Error: {
        const bool failed = command.Command == pintaro::TCommand::Error;
        const QByteArray text = command.Text.toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), failed ? stderr : stdout);
        return failed ? pintaro::CommandLineErrorExit : 0;
    }
    case pintaro::TCommand::ListFavorites: {
        QCoreApplication core(argc, argv); // needs no display
        return pintaro::RunListFavoritesCommand();
    }
    case pintaro::TCommand::DetectPage: {
        QCoreApplication core(argc, argv); // the session bus wants one; no display
        return pintaro::RunDetectPageCommand();
    }
    case pintaro::TCommand::Desktop:
        break;
    }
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
