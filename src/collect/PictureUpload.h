#pragma once

// The upload of a captured picture to the service's image store: one
// multipart POST through the connection's proxy, redirects followed. The
// answer names the stored picture's address.

#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <functional>

namespace pintaro {

struct TUploadSettings
{
    QString UploadUrl; // the service's ImageUploadUrl
    QString SessionKey; // the sign-in's upload key; sent when the service handed one out
    QNetworkProxy Proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    int TimeoutMs = 60000; // a store that never answers fails the upload
    qint64 AnswerLimit = qint64(64) * 1024; // an address is short: a longer answer fails
};

// The connection's proxy (type 1 SOCKS5, 2 HTTP, else none) for the upload;
// with both user and password, the proxy's basic authentication.
QNetworkProxy UploadProxy(
    int proxyType, const QString &host, int port, const QString &user, const QString &password);

// The upload succeeded when the answer holds ".jpg": the whole answer is
// then the picture's address.
bool IsUploadAnswer(const QByteArray &answer);

// Starts the upload and returns at once; done runs on the caller's thread
// with the outcome and the address (empty on failure). Nothing runs when
// owner goes away first. A file that cannot be read fails at once.
void UploadPicture(const QString &fileName, const QString &bareJid, const TUploadSettings &settings,
    QObject *owner, const std::function<void(bool ok, const QString &address)> &done);

} // namespace pintaro
