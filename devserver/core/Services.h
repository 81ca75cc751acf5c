#pragma once

#include <QString>

namespace devserver {

struct ServerConfig;
class Store;
class Router;
class Dispatcher;
class ContentStore;
class ReminderScheduler;

// What every part of the service reaches: settings, data, routing, stanza handling.
struct Services
{
    const ServerConfig &config;
    Store &store;
    Router &router;
    Dispatcher &dispatcher;
    QString httpBaseUrl; // "http://host:port/", known once the HTTP port listens
    ContentStore &content;
    ReminderScheduler &reminders;
};

struct Jid
{
    QString user;
    QString domain;
    QString resource;
};

// Splits "user@domain/resource"; the user part is lower-cased like account names.
Jid parseJid(const QString &text);

} // namespace devserver
