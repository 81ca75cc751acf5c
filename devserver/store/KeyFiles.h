#pragma once

#include <QByteArray>
#include <QString>

namespace devserver {

// The small secret files of the service: made at the first start, readable
// by their owner only, read again at every later start.

// The admin token of `path` (one line of random hex), made when missing.
bool loadOrCreateAdminToken(const QString &path, QByteArray &token, QString &error);

// Compares a token someone sent with the real one in constant time.
bool sameToken(const QByteArray &sent, const QByteArray &token);

// Signs the update file with an Ed25519 key kept in a file as the base64 of
// the 64-byte secret key. The public key goes beside it, in "<file>.pub", so
// it can be handed to the client.
class UpdateSigner
{
public:
    ~UpdateSigner();

    bool loadOrCreate(const QString &path, QString &error);
    QByteArray publicKey() const; // 32 bytes
    QByteArray sign(const QByteArray &data) const; // detached, 64 bytes

private:
    QByteArray secretKey_;
};

} // namespace devserver
