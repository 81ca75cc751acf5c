#pragma once

// What the whole-program tests share: one application object, waiting on
// the event loop, and the client's service addresses for a devserver on
// this machine.

#include "DevserverProcess.h"
#include "TestApp.h"
#include "foundation/ServiceConfig.h"
#include "platform/Folders.h"
#include "platform/SecretStore.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <gtest/gtest.h>
#include <sqlite3.h>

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

// One admin command of the service; its answer, trimmed ("ok ..." on
// success).
inline QString AdminCommand(const testsupport::DevserverProcess &server, const QString &command,
    const QList<std::pair<QString, QString>> &parameters)
{
    static QNetworkAccessManager network; // made on first use, once the application exists
    QUrlQuery query;
    for (const auto &[name, value] : parameters)
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1/admin/").arg(server.HttpPort) + command));
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("X-Admin-Token", server.AdminToken());
    QByteArray form = query.toString(QUrl::FullyEncoded).toUtf8();
    if (form.isNull())
        form = QByteArray(""); // a POST all the same
    QNetworkReply *reply = network.post(request, form);
    Await([&] { return reply->isFinished(); }, 10000);
    const QString answer = QString::fromUtf8(reply->readAll()).trimmed();
    reply->deleteLater();
    return answer;
}

// The first column of every row a query of a service database gives.
inline QStringList StoredRows(const QString &databasePath, const QString &sql)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    const QByteArray path = databasePath.toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// Two friends, alice (password "secret") and bob ("hunter2"), on a
// devserver of the test's own, the client's files in a fresh home.
class TwoFriendsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        qputenv("PINTARO_SECRET_BACKEND", "file");
        pintaro::SetPintaroHome(home.path());
        pintaro::ResetSecretBackendChoice();
        server.SetDataFolder(home.filePath(QStringLiteral("server")));
        if (!server.Start({ QStringLiteral("--hash-cost"), QStringLiteral("min"),
                QStringLiteral("--scramble-key"), QStringLiteral("pintarohubk"),
                QStringLiteral("--user"), QStringLiteral("alice:secret"), QStringLiteral("--user"),
                QStringLiteral("bob:hunter2"), QStringLiteral("--friend"),
                QStringLiteral("alice:bob") })) {
            if (testsupport::DevserverProcess::Placeholder())
                GTEST_SKIP() << "the devserver is not part of this tree yet";
            FAIL() << "the devserver did not start";
        }
        pintaro::SetService(LocalService(server.SocketPort, server.HttpPort));
    }
    void TearDown() override { pintaro::SetPintaroHome(QString()); }

    QString Admin(const QString &command, const QList<std::pair<QString, QString>> &parameters)
    {
        return AdminCommand(server, command, parameters);
    }
    // What the service stored, read from its database.
    QStringList Stored(const QString &sql) const
    {
        return StoredRows(home.filePath(QStringLiteral("server/devserver.sqlite")), sql);
    }

    QTemporaryDir home;
    testsupport::DevserverProcess server;
};

} // namespace e2e
