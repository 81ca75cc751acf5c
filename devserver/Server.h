#pragma once

#include "core/Config.h"
#include "core/Services.h"

#include <QObject>
#include <QTcpServer>
#include <memory>

namespace devserver {

class Dispatcher;
class HttpBinding;
class HttpServer;
class Router;
class Store;
class ContentStore;
class UpdateSigner;

// The whole service: data, routing, the stream listener and the HTTP side.
class Server : public QObject
{
    Q_OBJECT
public:
    explicit Server(ServerConfig config, QObject *parent = nullptr);
    ~Server() override;

    // Opens the data, applies the accounts and friends of the command line
    // and starts listening. On failure `error` says why.
    bool start(QString &error);

    quint16 streamPort() const { return streamServer_.serverPort(); }
    quint16 httpPort() const;

private:
    bool prepareDataFolder(QString &error);
    bool applyCommandLineData(QString &error);
    bool seedNewsGroups();

    ServerConfig config_;
    QByteArray adminToken_;
    std::unique_ptr<UpdateSigner> updateSigner_;
    struct Core;
    std::unique_ptr<Store> store_;
    std::unique_ptr<ContentStore> content_;
    std::unique_ptr<Core> core_;
    QTcpServer streamServer_;
    std::unique_ptr<HttpServer> httpServer_;
};

} // namespace devserver
