#pragma once

#include "PasswordHash.h"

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
    QString scrambleKey; // from --scramble-key or the client's pintaro.conf
    PasswordHash::Cost hashCost = PasswordHash::Cost::Moderate;
    int authThreads = 2;
    int httpTimeoutSeconds = 60;
    QString publicUrl; // base of the addresses the service hands out; empty = from bind and port
    bool admin = true;
    qint64 maxPictureBytes = 10 * 1024 * 1024; // largest picture upload taken
};

// Parses the command line into `config`. Returns false and fills `message`
// with the help text (asked for or after an error); `isError` tells which.
bool parseCommandLine(
    const QStringList &arguments, ServerConfig &config, QString &message, bool &isError);

// Account names are compared as the client sends them: trimmed, lower case.
QString normalisedUser(const QString &name);

} // namespace devserver
