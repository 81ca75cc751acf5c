#pragma once

// Downloads a new program file and checks it before anything may start it.
//
// The service publishes, beside every update file, its SHA-256 digest at the
// same address with ".sha256" appended (the digest in hex, optionally
// followed by blanks and a file name). The download fetches the digest, then
// the file into a temporary name beside the target, and only a file whose
// digest matches is renamed to the target name and made executable. On any
// failure nothing is left at the target.

#include <QtCore/QCryptographicHash>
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

// The address of the digest published beside an update file.
QUrl DigestUrlFor(const QUrl &fileUrl);

// The hex digest at the start of a ".sha256" file, lower-cased; empty when
// the text does not start with 64 hex digits.
QByteArray ParseDigestText(const QByteArray &text);

class UpdateDownload : public QObject
{
    Q_OBJECT
public:
    explicit UpdateDownload(QObject *parent = nullptr);
    ~UpdateDownload() override;

    // Starts the download of url into targetPath (replacing it). Progress
    // and the outcome arrive through the signals.
    void Start(const QUrl &url, const QString &targetPath, const QNetworkProxy &proxy);
    bool IsRunning() const { return running_; }

signals:
    void TransferStarted(qint64 total);
    void Progress(qint64 received, qint64 total);
    // ok: the verified file is in place. Otherwise the target is gone.
    void Finished(bool ok, const QString &reason);

private:
    void DigestArrived();
    void FileDataArrived();
    void FileFinished();
    void Fail(const QString &reason);
    QString TempPath() const { return targetPath_ + QStringLiteral(".download"); }

    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> reply_;
    QUrl url_;
    QString targetPath_;
    QByteArray expectedDigest_;
    QFile temp_;
    QCryptographicHash hash_ { QCryptographicHash::Sha256 };
    bool running_ = false;
    bool announced_ = false;
};

} // namespace pintaro
