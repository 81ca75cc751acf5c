/*
 * Fetches an update file and its detached signature, and keeps the file only when the signature
 * verifies. Start resets the state, removes any staged target and requests the ".sig" address.
 * SignatureArrived parses it, checks the signed version against the offered and running ones,
 * opens the temporary file and requests the file itself. FileDataArrived streams blocks into that
 * file under the size limit, and FileFinished verifies the whole file before renaming it onto the
 * target. Every failure goes through Fail, which deletes both files, clears running_ and emits
 * Finished(false).
 */
#include "app/UpdateDownload.h"

#include "app/UpdateHandoff.h"
#include "foundation/ServiceConfig.h"

#include <QtCore/QFileInfo>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <sodium.h>

namespace pintaro {

namespace {

    constexpr int kTransferTimeoutMs = 30000;

    // A signature file is a line of base64; anything much longer is not one.
    constexpr qint64 kMaxSignatureText = 4096;

    // Success needs both no network error and a 2xx status; a reply with no HTTP status at all
    // reads as 0 and fails.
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

// Example: ProxyType 1 with port 1080 gives SOCKS5, and any other type with an address and port, 0
// included, gives an HTTP proxy. A blank address or a port of 0 or below means no proxy.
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

// The version line is part of the signed bytes, so a signature made for one version does not
// verify the same file under another version text.
QByteArray SignedUpdateMessage(const QString &version, const QByteArray &file)
{
    return "PINTARO-UPDATE\n" + version.toUtf8() + '\n' + file;
}

QUrl SignatureUrlFor(const QUrl &fileUrl)
{
    QUrl signature = fileUrl;
    signature.setPath(fileUrl.path() + QStringLiteral(".sig"));
    return signature;
}

// The first line must be a four-part version. After one trailing line break is dropped, the rest
// must decode strictly to exactly crypto_sign_BYTES bytes. Re-encoding the result and comparing it
// with the input refuses any non-canonical base64, such as unpadded text.
std::optional<UpdateSignature> ParseSignatureText(const QByteArray &text)
{
    const qsizetype lineEnd = text.indexOf('\n');
    if (lineEnd < 0)
        return std::nullopt;
    const QString version = QString::fromLatin1(text.left(lineEnd));
    if (!VersionParts(version))
        return std::nullopt;
    QByteArray encoded = text.mid(lineEnd + 1);
    if (encoded.endsWith('\n'))
        encoded.chop(1);
    if (encoded.endsWith('\r'))
        encoded.chop(1);
    const auto decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_BYTES
        || decoded.decoded.toBase64() != encoded)
        return std::nullopt;
    return UpdateSignature { version, decoded.decoded };
}

// sodium_init runs before every check and may run repeatedly; a negative result refuses the file.
// crypto_sign_verify_detached returns 0 only for a valid signature.
bool VerifyUpdateSignature(
    const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey)
{
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES
        || sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char *>(signature.constData()),
               reinterpret_cast<const unsigned char *>(data.constData()),
               static_cast<unsigned long long>(data.size()),
               reinterpret_cast<const unsigned char *>(publicKey.constData()))
        == 0;
}

UpdateDownload::UpdateDownload(QObject *parent)
    : QObject(parent)
    , network_(std::make_unique<QNetworkAccessManager>())
    , publicKey_(Service().UpdatePublicKey)
{
}

// Disconnecting first keeps the aborted reply's finished signal from reaching slots of an object
// being destroyed. The temporary file is removed only while a download is still in progress.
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

void UpdateDownload::Start(const QUrl &url, const QString &offeredVersion,
    const QString &targetPath, const QNetworkProxy &proxy)
{
    if (running_)
        return;
    running_ = true;
    announced_ = false;
    refusal_ = UpdateRefusal::None;
    url_ = url;
    offeredVersion_ = offeredVersion;
    targetPath_ = targetPath;
    signature_.clear();
    signedVersion_.clear();
    written_ = 0;
    tooLarge_ = false;
    QFile::remove(targetPath_); // the new copy replaces whatever was staged before
    network_->setProxy(proxy);
    // The key is checked before any request. With an empty or wrongly sized key, Finished(false)
    // is emitted synchronously from inside Start, so slots must be connected before calling it.
    if (publicKey_.size() != crypto_sign_PUBLICKEYBYTES) {
        Fail(UpdateRefusal::NoKey, QStringLiteral("no update key configured"));
        return;
    }
    if (!url_.isValid() || url_.scheme().isEmpty()) {
        Fail(UpdateRefusal::Network, QStringLiteral("invalid address"));
        return;
    }
    reply_ = network_->get(RequestFor(SignatureUrlFor(url_)));
    connect(reply_, &QNetworkReply::finished, this, &UpdateDownload::SignatureArrived);
}

void UpdateDownload::SignatureArrived()
{
    // The pointer is copied because the file request replaces reply_ below; deleteLater keeps this
    // reply usable until the slot returns.
    QNetworkReply *reply = reply_;
    reply->deleteLater();
    if (!HttpOk(reply)) {
        // A server that answers without a signature publishes an unsigned
        // file; no answer at all is a network failure.
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        Fail(answered ? UpdateRefusal::BadSignature : UpdateRefusal::Network,
            QStringLiteral("signature not available: %1").arg(reply->errorString()));
        return;
    }
    // At most kMaxSignatureText bytes are read. A longer body leaves an encoded part far above 64
    // bytes, which fails the size check.
    const std::optional<UpdateSignature> signature
        = ParseSignatureText(reply->read(kMaxSignatureText));
    if (!signature) {
        Fail(UpdateRefusal::BadSignature, QStringLiteral("signature unreadable"));
        return;
    }
    // Known before a byte of the file is fetched: the file is signed as
    // another version than the one offered, or is no upgrade.
    if (VersionParts(signature->Version) != VersionParts(offeredVersion_)
        || !IsNewerVersion(signature->Version, runningVersion_)) {
        Fail(UpdateRefusal::NotNewer,
            QStringLiteral("signed as version %1, offered %2, running %3")
                .arg(signature->Version, offeredVersion_, runningVersion_));
        return;
    }
    signature_ = signature->Signature;
    signedVersion_ = signature->Version;
    temp_.setFileName(TempPath());
    if (!temp_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Fail(UpdateRefusal::Network, QStringLiteral("cannot write %1").arg(TempPath()));
        return;
    }
    reply_ = network_->get(RequestFor(url_));
    connect(reply_, &QNetworkReply::readyRead, this, &UpdateDownload::FileDataArrived);
    // TransferStarted fires once per download, on the first progress report, with the declared
    // total (-1 when unknown).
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
    if (!temp_.isOpen())
        return;
    // One byte more than the remaining budget is read so that an oversized body shows itself. With
    // maxBytes_ 100 and written_ 95, up to 6 bytes are read, and 95 + 6 = 101 exceeds the limit. A
    // declared Content-Length above the limit also stops the download at once.
    const QByteArray block = reply_->read(maxBytes_ + 1 - written_);
    const qint64 declared = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (written_ + block.size() > maxBytes_ || declared > maxBytes_) {
        tooLarge_ = true;
        temp_.close();
        reply_->abort(); // FileFinished reports the failure
        return;
    }
    written_ += block.size();
    if (temp_.write(block) != block.size()) {
        temp_.close();
        reply_->abort();
    }
}

bool UpdateDownload::TempFileVerifies() const
{
    QFile file(TempPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size > maxBytes_)
        return false;
    return VerifyUpdateSignature(
        SignedUpdateMessage(signedVersion_, file.readAll()), signature_, publicKey_);
}

void UpdateDownload::FileFinished()
{
    QNetworkReply *reply = reply_;
    reply->deleteLater();
    if (reply->bytesAvailable() > 0 && temp_.isOpen())
        FileDataArrived();
    const bool written = temp_.isOpen() && temp_.flush();
    temp_.close();
    // This is checked before the HTTP status, because the size abort also makes the reply fail and
    // would otherwise be reported as a network failure.
    if (tooLarge_) {
        Fail(UpdateRefusal::TooLarge,
            QStringLiteral("the file is larger than %1 bytes").arg(maxBytes_));
        return;
    }
    if (!HttpOk(reply) || !written) {
        Fail(UpdateRefusal::Network,
            QStringLiteral("download failed: %1").arg(reply->errorString()));
        return;
    }
    if (!TempFileVerifies()) {
        Fail(UpdateRefusal::BadSignature, QStringLiteral("signature does not match the file"));
        return;
    }
    // QFile::rename does not overwrite an existing file, so the old target goes first.
    QFile::remove(targetPath_);
    if (!QFile::rename(TempPath(), targetPath_)) {
        Fail(UpdateRefusal::Network, QStringLiteral("cannot store %1").arg(targetPath_));
        return;
    }
    // Started by the hand-off only while nobody else may write it.
    QFile::setPermissions(targetPath_,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::ExeOther);
    // running_ is cleared before Finished so a slot may start another download.
    running_ = false;
    emit Finished(true, QString());
}

// refusal_ is set before the signal, so Refusal() is already correct inside the slots of Finished.
void UpdateDownload::Fail(UpdateRefusal refusal, const QString &reason)
{
    if (temp_.isOpen())
        temp_.close();
    QFile::remove(TempPath());
    QFile::remove(targetPath_);
    running_ = false;
    refusal_ = refusal;
    emit Finished(false, reason);
}

} // namespace pintaro
