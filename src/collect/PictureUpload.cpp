/*
 * Sends a picture file to the image store as one multipart POST through a manager shared by all
 * uploads. The answer body is collected up to a limit, and success is judged by IsUploadAnswer.
 * The outcome reaches the caller through done, only while owner still exists. The file belongs to
 * the multipart body, which belongs to the reply, so all three go when the reply is deleted.
 */
#include "collect/PictureUpload.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace pintaro {

using namespace Qt::StringLiterals;

QNetworkProxy UploadProxy(
    int proxyType, const QString &host, int port, const QString &user, const QString &password)
{
    // Any type other than 1 or 2, or an empty host, means a direct connection.
    if (host.isEmpty() || (proxyType != 1 && proxyType != 2))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QNetworkProxy proxy(proxyType == 1 ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy,
        host, quint16(port));
    // The credentials are set only when both are given; one without the other is dropped.
    if (!user.isEmpty() && !password.isEmpty()) {
        proxy.setUser(user);
        proxy.setPassword(password);
    }
    return proxy;
}

bool IsUploadAnswer(const QByteArray &answer)
{
    return answer.contains(".jpg");
}

namespace {

    QNetworkAccessManager &Network()
    {
        // One manager serves every upload. It is created on first use and lives for the rest of
        // the program.
        static QNetworkAccessManager *manager = new QNetworkAccessManager;
        return *manager;
    }

} // namespace

void UploadPicture(const QString &fileName, const QString &bareJid, const TUploadSettings &settings,
    QObject *owner, const std::function<void(bool ok, const QString &address)> &done)
{
    QPointer<QObject> guard(owner);
    // Every outcome goes through this check, so done never runs once owner has been destroyed.
    auto finish = [guard, done](bool ok, const QString &address) {
        if (guard)
            done(ok, address);
    };
    auto *file = new QFile(fileName);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        // The failure is posted to the event loop, so done always runs after UploadPicture has
        // returned, as it does on the network path.
        QTimer::singleShot(0, owner, [finish] { finish(false, {}); });
        return;
    }
    const QString baseName = QFileInfo(fileName).fileName();
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, u"image/form-data"_s);
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
        u"form-data; name=\"userfile\"; filename=\"%1\""_s.arg(baseName));
    part.setBodyDevice(file);
    // The multipart body now owns the file, and the reply will own the body (below), so the file
    // is closed and freed with the reply.
    file->setParent(multipart);
    multipart->append(part);

    QNetworkRequest request { QUrl(settings.UploadUrl) };
    request.setHeader(QNetworkRequest::UserAgentHeader, u"Mirvex/1.0"_s);
    // The store reads these three exactly as written, without a blank.
    request.setRawHeader("File-Name", baseName.toUtf8());
    request.setRawHeader("Mirvex-JID", bareJid.toUtf8());
    request.setRawHeader("filepath", fileName.toUtf8());
    // Proves the upload comes from this sign-in, not merely from this computer.
    if (!settings.SessionKey.isEmpty())
        request.setRawHeader("Mirvex-Key", settings.SessionKey.toLatin1());
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // If no data moves for TimeoutMs, the transfer is aborted and ends with an error.
    request.setTransferTimeout(settings.TimeoutMs);

    // The proxy is set on the shared manager just before each post, so each upload uses the
    // settings it was given.
    Network().setProxy(settings.Proxy);
    QNetworkReply *reply = Network().post(request, multipart);
    multipart->setParent(reply);
    auto answer = std::make_shared<QByteArray>();
    const qint64 limit = settings.AnswerLimit;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, answer, limit] {
        // At most one byte past the limit is read. For a limit of 65536, the answer stops at 65537
        // bytes, which marks it as too long, and the reply is aborted.
        answer->append(reply->read(limit + 1 - answer->size()));
        if (answer->size() > limit)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, answer, limit, finish] {
        reply->deleteLater();
        // Bytes still buffered when the reply finishes are read here, within the same limit.
        if (answer->size() <= limit && reply->isOpen())
            answer->append(reply->read(limit + 1 - answer->size()));
        // Success needs three things together: no network error, an answer within the limit, and
        // ".jpg" in it. Only then does the answer become the address.
        const bool ok = reply->error() == QNetworkReply::NoError && answer->size() <= limit
            && IsUploadAnswer(*answer);
        finish(ok, ok ? QString::fromUtf8(*answer) : QString());
    });
}

} // namespace pintaro
