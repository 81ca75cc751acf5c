#pragma once

// What the whole-program tests share: one application object, waiting on
// the event loop, and the client's service addresses for a devserver on
// this machine.

#include "foundation/ServiceConfig.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <functional>

namespace e2e {

inline QApplication &App()
{
    static int argc = 1;
    static char name[] = "e2e_tests";
    static char *argv[] = { name, nullptr };
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qApp;
}

// Processes events until the condition holds or the time is up.
inline bool Await(const std::function<bool()> &condition, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The addresses of a devserver listening on 127.0.0.1 for the domain
// "localhost", with the scramble key it was started with.
inline pintaro::ServiceConfig LocalService(
    int socketPort, int httpPort, const QString &scrambleKey = QStringLiteral("pintarohubk"))
{
    const QString http = QStringLiteral("http://127.0.0.1:%1/").arg(httpPort);
    pintaro::ServiceConfig config;
    config.ServerDomain = QStringLiteral("localhost");
    config.SocketPort = socketPort;
    config.HttpBindPort = httpPort;
    config.HttpBindUrl = http + QStringLiteral("JHB/");
    config.WebSiteUrl = http;
    config.ImageUploadUrl = http + QStringLiteral("tmpImg/uploadTmpImage.php");
    config.ScrambleKey = scrambleKey;
    return config;
}

} // namespace e2e
