/*
 * Builds and runs the development service. start prepares the data folder and its secrets, opens
 * the store and the content store, and writes the accounts, friendships and news groups given on
 * the command line. It then builds the shared core and listens on the stream and HTTP ports, and
 * each stream connection becomes a StreamSession child of the server. HTTP routes and the reminder
 * scheduler are added last. The destructor tears these down in an order that keeps the router and
 * store alive while sessions sign out.
 */
#include "Server.h"

#include "admin/AdminRoutes.h"
#include "handlers/Dispatcher.h"
#include "handlers/ReminderScheduler.h"
#include "handlers/Router.h"
#include "http/HttpBinding.h"
#include "http/HttpServer.h"
#include "store/ContentStore.h"
#include "store/KeyFiles.h"
#include "store/PasswordHash.h"
#include "store/Store.h"
#include "stream/Scramble.h"
#include "stream/StreamSession.h"
#include "web/PictureRoutes.h"
#include "web/UpdateRoutes.h"
#include "web/WebPages.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <deque>
#include <future>

using namespace Qt::StringLiterals;

namespace devserver {

// The parts that refer to each other through Services. References to the
// members are bound before the members are built; nothing uses them earlier.
struct Server::Core
{
    // Declaration order is construction order. services is built first, holding references to
    // router, dispatcher and reminders before they exist, and each of those is then built with
    // services.
    Services services;
    Router router;
    Dispatcher dispatcher;
    ReminderScheduler reminders;

    Core(const ServerConfig &config, Store &store, ContentStore &content)
        : services { config, store, router, dispatcher, {}, content, reminders }
        , router(services)
        , dispatcher(services, config.authThreads)
        , reminders(services)
    {
    }
};

Server::Server(ServerConfig config, QObject *parent)
    : QObject(parent)
    , config_(std::move(config))
{
}

Server::~Server()
{
    // Sessions sign out through the router and the store: end them first.
    httpServer_.reset();
    // Stream sessions are children of this object. Deleting them here, while core_ and the store
    // still exist, lets each one sign out through the router.
    const auto sessions = findChildren<StreamSession *>();
    qDeleteAll(sessions);
    core_.reset();
    content_.reset();
}

quint16 Server::httpPort() const
{
    return httpServer_ ? httpServer_->port() : 0;
}

// Each step depends on the ones before it. The first failure fills error and returns false, and
// pieces already made stay in place.
bool Server::start(QString &error)
{
    if (!PasswordHash::initialise()) {
        error = u"the password hash library failed to start"_s;
        return false;
    }
    if (!prepareDataFolder(error))
        return false;
    store_ = std::make_unique<Store>();
    if (!store_->open(config_.dataDir, &error))
        return false;
    content_ = std::make_unique<ContentStore>(*store_);
    if (!content_->open(&error))
        return false;
    if (!applyCommandLineData(error))
        return false;
    if (!seedNewsGroups()) {
        error = u"cannot store the news groups"_s;
        return false;
    }
    core_ = std::make_unique<Core>(config_, *store_, *content_);

    if (!streamServer_.listen(config_.bind, config_.port)) {
        error = u"cannot listen on the stream port: "_s + streamServer_.errorString();
        return false;
    }
    connect(&streamServer_, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several sockets, so the loop drains them all.
        while (QTcpSocket *socket = streamServer_.nextPendingConnection())
            new StreamSession(core_->services, socket, this);
    });

    httpServer_ = std::make_unique<HttpServer>();
    if (!httpServer_->listen(config_.bind, config_.httpPort)) {
        error = u"cannot listen on the HTTP port: "_s + httpServer_->errorString();
        return false;
    }
    if (!config_.publicUrl.isEmpty()) {
        core_->services.httpBaseUrl = config_.publicUrl;
    } else {
        const bool anyAddress = config_.bind == QHostAddress::Any
            || config_.bind == QHostAddress::AnyIPv4 || config_.bind == QHostAddress::AnyIPv6;
        QString host = anyAddress ? u"127.0.0.1"_s : config_.bind.toString();
        if (config_.bind.protocol() == QAbstractSocket::IPv6Protocol && !anyAddress)
            host = u'[' + host + u']';
        core_->services.httpBaseUrl
            = u"http://"_s + host + u':' + QString::number(httpServer_->port()) + u'/';
    }
    new HttpBinding(core_->services, *httpServer_);
    addUpdateRoutes(*httpServer_, core_->services, *updateSigner_);
    if (config_.admin)
        addAdminRoutes(*httpServer_, core_->services, adminToken_);
    addPictureRoutes(*httpServer_, core_->services);
    addWebPages(*httpServer_, core_->services); // last: it answers for the user pages "/<name>"
    core_->reminders.start();
    return true;
}

bool Server::prepareDataFolder(QString &error)
{
    // The folder holds password hashes and the service's secrets: a new one
    // is for its owner only.
    const QString folder = config_.dataDir;
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            error = u"cannot create the data folder "_s + folder;
            return false;
        }
        // Permissions are set only on a folder created here; an existing folder keeps its own.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (config_.admin && !loadOrCreateAdminToken(adminTokenPath(folder), adminToken_, error))
        return false;
    updateSigner_ = std::make_unique<UpdateSigner>();
    return updateSigner_->loadOrCreate(config_.updateKeyFile, error);
}

bool Server::applyCommandLineData(QString &error)
{
    // Hashing is slow on purpose: the accounts of the command line are
    // hashed in parallel, and only when new or when their password changed.
    std::deque<std::pair<QString, std::future<QByteArray>>> pending;
    for (const auto &[name, password] : config_.users) {
        const auto existing = store_->user(name);
        const QByteArray bytes = passwordBytes(password);
        const PasswordHash::Cost cost = config_.hashCost;
        // The lambda captures the account row, the bytes and the cost by value, so it needs
        // nothing from this loop after the iteration ends.
        pending.emplace_back(name, std::async(std::launch::async, [existing, bytes, cost]() {
            if (existing && PasswordHash::verify(existing->passwordHash, bytes))
                return QByteArray();
            return PasswordHash::hash(bytes, cost);
        }));
        if (static_cast<int>(pending.size()) >= std::max(2, config_.authThreads)) {
            auto &[pendingName, future] = pending.front();
            const QByteArray hash = future.get();
            if (!hash.isEmpty() && !store_->putUser(pendingName, hash)) {
                error = u"cannot store the account "_s + pendingName;
                return false;
            }
            pending.pop_front();
        }
    }
    for (auto &[name, future] : pending) {
        const QByteArray hash = future.get();
        if (!hash.isEmpty() && !store_->putUser(name, hash)) {
            error = u"cannot store the account "_s + name;
            return false;
        }
    }
    for (const auto &[a, b] : config_.friends) {
        if (a == b || !store_->userExists(a) || !store_->userExists(b)) {
            error = u"--friend "_s + a + u':' + b + u" needs two different existing users"_s;
            return false;
        }
        // Both directions of the friendship are written in one write call.
        const bool stored = store_->write([&, &a = a, &b = b] {
            store_->addFriend(a, b);
            store_->addFriend(b, a);
            return true;
        });
        if (!stored) {
            error = u"cannot store the friendship "_s + a + u':' + b;
            return false;
        }
    }
    // These timestamps are set only after every account of the command line has been stored.
    for (const auto &user : config_.users)
        if (!content_->initialiseListStamps(user.first)) {
            error = u"cannot store the list timestamps of "_s + user.first;
            return false;
        }
    return true;
}

bool Server::seedNewsGroups()
{
    // The news groups are written once; a flag in the store marks it done.
    if (store_->newsSeeded())
        return true;
    const QList<QPair<QString, QString>> news {
        { u"国内"_s, u"China"_s },
        { u"国际"_s, u"World"_s },
        { u"科技"_s, u"Technology"_s },
        { u"财经"_s, u"Business"_s },
        { u"体育"_s, u"Sports"_s },
        { u"娱乐"_s, u"Entertainment"_s },
    };
    // All or nothing: a start stopped half-way must not seed twice.
    return store_->write([&] {
        for (const auto &[chinese, english] : news)
            if (!store_->addGroup(QString(), 6, u"0"_s, chinese, english))
                return false;
        return store_->markNewsSeeded();
    });
}

} // namespace devserver
