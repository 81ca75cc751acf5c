#include "Server.h"
#include "core/Config.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int signalPipe[2];

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so the data is closed cleanly.
void quitOnSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    // A file grown to its size limit makes the write fail, which the store
    // answers as an error, instead of ending the service.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    devserver::ServerConfig config;
    QString message;
    bool isError = false;
    if (!devserver::parseCommandLine(app.arguments(), config, message, isError)) {
        QTextStream(isError ? stderr : stdout) << message;
        return isError ? 2 : 0;
    }
    quitOnSignals(app);
    devserver::Server server(config);
    QString error;
    if (!server.start(error)) {
        QTextStream(stderr) << "pintaro-devserver: " << error << '\n';
        return 1;
    }
    QTextStream out(stdout);
    out << "listening socket=" << server.streamPort() << " http=" << server.httpPort() << Qt::endl;
    return app.exec();
}
