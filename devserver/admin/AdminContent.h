#pragma once

#include "http/HttpServer.h"

#include <QUrlQuery>
#include <optional>

namespace devserver {

struct Services;

// The admin commands for content: items, news, comments, notes, reminders,
// messages, the simulated SMS gateway and the service clock. Nothing when
// the command is not one of them.
std::optional<HttpResponse> contentAdminCommand(
    const QString &command, const QUrlQuery &params, Services &services);

} // namespace devserver
