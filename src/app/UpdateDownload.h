#pragma once

// Downloads a new program file and checks it before anything may start it.
//
// The service publishes, beside every update file, at the same address
// with ".sig" appended, the version of the file and a detached Ed25519
// signature over that version and the file together (SignedUpdateMessage):
// the version text on the first line, then the 64 signature bytes as
// standard, padded base64 (a trailing newline allowed). The download fetches
// the signature, then the file into a temporary name beside the target, no
// more than a size limit; only a file whose signature verifies with the
// public key of the service configuration (UpdatePublicKey), whose signed
// version is the one offered and newer than this program's, part by part,
// is renamed to the target name and made executable. Whoever can answer the
// update check cannot sign, and an older release signed in its day cannot
// be passed off as a newer one. On any failure nothing is left at the target.

#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkProxy>
#include <memory>
#include <optional>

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

// What the signature covers: the version and the file together.
QByteArray SignedUpdateMessage(const QString &version, const QByteArray &file);

// A ".sig" file: the signed version, and the 64 signature bytes.
struct UpdateSignature
{
    QString Version;
    QByteArray Signature;
};
// Nothing unless the text is a version line, then the canonical base64 of
// 64 bytes (with at most a trailing line break).
std::optional<UpdateSignature> ParseSignatureText(const QByteArray &text);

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
    TooLarge, // the file grew past the size limit
    NotNewer, // signed for another version than offered, or not newer than this program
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
    // A program file is a few megabytes; a download that grows past this is
    // stopped and deleted.
    static constexpr qint64 DefaultMaxBytes = 256LL << 20;
    void SetMaxBytes(qint64 bytes) { maxBytes_ = bytes; }
    // The version of the running program the offer must be newer than.
    void SetRunningVersion(const QString &version) { runningVersion_ = version; }

    // Starts the download of url, offered as offeredVersion, into targetPath
    // (replacing it). Progress and the outcome arrive through the signals.
    void Start(const QUrl &url, const QString &offeredVersion, const QString &targetPath,
        const QNetworkProxy &proxy);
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
    QString signedVersion_;
    QString offeredVersion_;
    QString runningVersion_ = QStringLiteral(PINTARO_VERSION_TEXT);
    qint64 maxBytes_ = DefaultMaxBytes;
    qint64 written_ = 0;
    bool tooLarge_ = false;
    QFile temp_;
    UpdateRefusal refusal_ = UpdateRefusal::None;
    bool running_ = false;
    bool announced_ = false;
};

} // namespace pintaro
