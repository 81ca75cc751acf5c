#pragma once

// Downloads a new program file and checks it before anything may start it.
//
// The service publishes, beside every update file, a detached Ed25519
// signature over the whole file at the same address with ".sig" appended:
// the 64 signature bytes as standard, padded base64 (a trailing newline
// allowed). The download fetches the signature, then the file into a
// temporary name beside the target; only a file whose signature verifies
// with the public key of the service configuration (UpdatePublicKey) is
// renamed to the target name and made executable. Whoever can answer the
// update check cannot sign: a digest from the same address would prove
// nothing. On any failure nothing is left at the target.

#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkProxy>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace pintaro {

// The proxy record the connection worker shares (type 0 none, 1 SOCKS5,
// 2 HTTP); a blank address and port 0 mean a direct connection.
struct DownloadProxy
{
    int ProxyType = 0;
    QString Address;
    int Port = 0;
    QString User;
    QString PasswordText;
};
QNetworkProxy NetworkProxyFor(const DownloadProxy &proxy);

// The update check: a server version text newer than this program's, in
// ordinal order of the texts ("v1.1.10.0" sorts before "v1.1.2.6").
bool IsNewerVersionText(
    const QString &serverVersion, const QString &ownVersion = QStringLiteral(PINTARO_VERSION_TEXT));

// The address of the signature published beside an update file.
QUrl SignatureUrlFor(const QUrl &fileUrl);

// The 64 signature bytes of a ".sig" file; empty when the text is not the
// canonical base64 of 64 bytes (with at most a trailing line break).
QByteArray ParseSignatureText(const QByteArray &text);

// Whether signature is a valid Ed25519 signature of data by publicKey (32
// bytes). False for keys or signatures of the wrong size.
bool VerifyUpdateSignature(
    const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey);

// Why a download ended without a file in place.
enum class UpdateRefusal {
    None,
    Network, // the file or its signature could not be fetched or stored
    NoKey, // no UpdatePublicKey configured: no file can be trusted
    BadSignature, // missing, malformed or not matching the file
};

class UpdateDownload : public QObject
{
    Q_OBJECT
public:
    // Checks files with the configured UpdatePublicKey.
    explicit UpdateDownload(QObject *parent = nullptr);
    ~UpdateDownload() override;

    // Another key (32 bytes; empty: every file is refused).
    void SetPublicKey(const QByteArray &publicKey) { publicKey_ = publicKey; }
    // Why the last download failed (None after a success).
    UpdateRefusal Refusal() const { return refusal_; }

    // Starts the download of url into targetPath (replacing it). Progress
    // and the outcome arrive through the signals.
    void Start(const QUrl &url, const QString &targetPath, const QNetworkProxy &proxy);
    bool IsRunning() const { return running_; }

signals:
    void TransferStarted(qint64 total);
    void Progress(qint64 received, qint64 total);
    // ok: the verified file is in place. Otherwise the target is gone and
    // Refusal() tells why.
    void Finished(bool ok, const QString &reason);

private:
    void SignatureArrived();
    void FileDataArrived();
    void FileFinished();
    bool TempFileVerifies() const;
    void Fail(UpdateRefusal refusal, const QString &reason);
    QString TempPath() const { return targetPath_ + QStringLiteral(".download"); }

    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> reply_;
    QUrl url_;
    QString targetPath_;
    QByteArray publicKey_;
    QByteArray signature_;
    QFile temp_;
    UpdateRefusal refusal_ = UpdateRefusal::None;
    bool running_ = false;
    bool announced_ = false;
};

} // namespace pintaro
