#pragma once

#include "store/PasswordHash.h"

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace devserver {

struct ServerConfig
{
    QString dataDir;
    QString domain = QStringLiteral("localhost");
    QHostAddress bind = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 5222;
    quint16 httpPort = 80;
    QList<QPair<QString, QString>> users; // name, password
    QList<QPair<QString, QString>> friends; // mutual pairs
    QString latestVersion = QStringLiteral("v1.1.2.6");
    QString updateFile;
    QString updateKeyFile; // the signing key of the update file; default <data>/update-key
    QString scrambleKey; // from --scramble-key or the client's pintaro.conf
    PasswordHash::Cost hashCost = PasswordHash::Cost::Moderate;
    int authThreads = 2;
    int httpTimeoutSeconds = 60;
    // A stream connection silent this long is gone: the client sends a
    // keep-alive after 59.6 s of silence.
    int idleTimeoutSeconds = 90;
    QString publicUrl; // base of the addresses the service hands out; empty = from bind and port
    bool admin = true;
    qint64 maxPictureBytes = qint64(10) * 1024 * 1024; // largest picture upload taken
};

// Parses the command line into `config`. Returns false and fills `message`
// with the help text (asked for or after an error); `isError` tells which.
bool parseCommandLine(
    const QStringList &arguments, ServerConfig &config, QString &message, bool &isError);

// Account names are compared as the client sends them: trimmed, lower case.
QString normalisedUser(const QString &name);

// A normalised account name is 1-64 of "a-z", "0-9", ".", "_" and "-",
// starting with a letter or digit: the name ends up in addresses and, on
// the client, in file paths.
bool isValidUserName(const QString &name);

// Where the admin token of a data folder is kept.
QString adminTokenPath(const QString &dataDir);

} // namespace devserver
