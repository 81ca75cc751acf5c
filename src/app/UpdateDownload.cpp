#include "app/UpdateDownload.h"

#include <QtCore/QFileInfo>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

namespace pintaro {

namespace {

    constexpr int kTransferTimeoutMs = 30000;

    bool IsHexDigit(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    bool HttpOk(QNetworkReply *reply)
    {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
    }

    QNetworkRequest RequestFor(const QUrl &url)
    {
        QNetworkRequest request(url);
        request.setTransferTimeout(kTransferTimeoutMs);
        request.setAttribute(
            QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        return request;
    }

} // namespace

QNetworkProxy NetworkProxyFor(const DownloadProxy &proxy)
{
    if (proxy.Address.trimmed().isEmpty() || proxy.Port <= 0)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const auto type = proxy.ProxyType == 1 ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy;
    QNetworkProxy result(type, proxy.Address.trimmed(), static_cast<quint16>(proxy.Port));
    // Credentials are offered only when both are filled.
    if (!proxy.User.isEmpty() && !proxy.PasswordText.isEmpty()) {
        result.setUser(proxy.User);
        result.setPassword(proxy.PasswordText);
    }
    return result;
}

bool IsNewerVersionText(const QString &serverVersion, const QString &ownVersion)
{
    return QString::compare(serverVersion, ownVersion, Qt::CaseSensitive) > 0;
}

QUrl DigestUrlFor(const QUrl &fileUrl)
{
    QUrl digest = fileUrl;
    digest.setPath(fileUrl.path() + QStringLiteral(".sha256"));
    return digest;
}

QByteArray ParseDigestText(const QByteArray &text)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.size() < 64)
        return {};
    for (int i = 0; i < 64; ++i)
        if (!IsHexDigit(trimmed.at(i)))
            return {};
    if (trimmed.size() > 64 && !QChar::isSpace(trimmed.at(64)))
        return {};
    return trimmed.left(64).toLower();
}

UpdateDownload::UpdateDownload(QObject *parent)
    : QObject(parent)
    , network_(std::make_unique<QNetworkAccessManager>())
{
}

UpdateDownload::~UpdateDownload()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
    if (running_) {
        temp_.close();
        QFile::remove(TempPath());
    }
}

void UpdateDownload::Start(const QUrl &url, const QString &targetPath, const QNetworkProxy &proxy)
{
    if (running_)
        return;
    running_ = true;
    announced_ = false;
    url_ = url;
    targetPath_ = targetPath;
    expectedDigest_.clear();
    hash_.reset();
    QFile::remove(targetPath_); // the new copy replaces whatever was staged before
    network_->setProxy(proxy);
    if (!url_.isValid() || url_.scheme().isEmpty()) {
        Fail(QStringLiteral("invalid address"));
        return;
    }
    reply_ = network_->get(RequestFor(DigestUrlFor(url_)));
    connect(reply_, &QNetworkReply::finished, this, &UpdateDownload::DigestArrived);
}

void UpdateDownload::DigestArrived()
{
    QNetworkReply *reply = reply_;
    reply->deleteLater();
    if (!HttpOk(reply)) {
        Fail(QStringLiteral("digest not available: %1").arg(reply->errorString()));
        return;
    }
    expectedDigest_ = ParseDigestText(reply->read(4096));
    if (expectedDigest_.isEmpty()) {
        Fail(QStringLiteral("digest unreadable"));
        return;
    }
    temp_.setFileName(TempPath());
    if (!temp_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Fail(QStringLiteral("cannot write %1").arg(TempPath()));
        return;
    }
    reply_ = network_->get(RequestFor(url_));
    connect(reply_, &QNetworkReply::readyRead, this, &UpdateDownload::FileDataArrived);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (!announced_) {
            announced_ = true;
            emit TransferStarted(total);
        }
        emit Progress(received, total);
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateDownload::FileFinished);
}

void UpdateDownload::FileDataArrived()
{
    const QByteArray block = reply_->readAll();
    hash_.addData(block);
    if (temp_.write(block) != block.size()) {
        reply_->abort(); // FileFinished reports the failure
        temp_.close();
    }
}

void UpdateDownload::FileFinished()
{
    QNetworkReply *reply = reply_;
    reply->deleteLater();
    if (reply->bytesAvailable() > 0 && temp_.isOpen())
        FileDataArrived();
    const bool written = temp_.isOpen() && temp_.flush();
    temp_.close();
    if (!HttpOk(reply) || !written) {
        Fail(QStringLiteral("download failed: %1").arg(reply->errorString()));
        return;
    }
    if (hash_.result().toHex() != expectedDigest_) {
        Fail(QStringLiteral("digest mismatch"));
        return;
    }
    QFile::remove(targetPath_);
    if (!QFile::rename(TempPath(), targetPath_)) {
        Fail(QStringLiteral("cannot store %1").arg(targetPath_));
        return;
    }
    QFile::setPermissions(targetPath_,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::ExeOther);
    running_ = false;
    emit Finished(true, QString());
}

void UpdateDownload::Fail(const QString &reason)
{
    if (temp_.isOpen())
        temp_.close();
    QFile::remove(TempPath());
    QFile::remove(targetPath_);
    running_ = false;
    emit Finished(false, reason);
}

} // namespace pintaro
