#pragma once

#include "http/HttpServer.h"

#include <QStringView>
#include <QUrlQuery>
#include <span>

namespace devserver {

struct Services;

// One admin command: the name that follows "/admin/" in the address, and
// what it does with the request's parameters (query and form together).
struct AdminCommand
{
    QStringView name;
    HttpResponse (*run)(const QUrlQuery &params, Services &services);
};

// Users, friends, groups and profiles, with the pushes a change causes.
std::span<const AdminCommand> accountAdminCommands();
// Content: items, news, comments, notes, reminders, messages, the simulated
// SMS gateway and the service clock.
std::span<const AdminCommand> contentAdminCommands();

namespace admin {

    // A parameter's decoded text; empty when it is missing.
    QString param(const QUrlQuery &params, const QString &name);
    // "ok", or "ok <detail>".
    HttpResponse ok(const QString &detail = {});
    // A request the command cannot take, with the reason.
    HttpResponse bad(const QString &why);

} // namespace admin

} // namespace devserver
