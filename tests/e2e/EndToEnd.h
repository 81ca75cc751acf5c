#pragma once

// What the whole-program tests share: one application object, waiting on
// the event loop, and the client's service addresses for a devserver on
// this machine.

#include "WidgetApp.h"
#include "foundation/ServiceConfig.h"

namespace e2e {

// On whatever platform the environment names (the test runner says offscreen).
inline QApplication &App()
{
    return testsupport::EnsureWidgetApp("e2e_tests", false);
}

inline bool Await(const std::function<bool()> &condition, int ms = 15000)
{
    return testsupport::WaitFor(condition, ms);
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
