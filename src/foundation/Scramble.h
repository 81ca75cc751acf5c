#pragma once

#include <QByteArray>
#include <QString>

namespace pintaro {

// A fresh random key: 32 upper-case hexadecimal digits. The server takes it
// as sent, so only its form matters.
QString NewRandKey();

// The password as sent at sign-in: XOR-chained 16-character blocks keyed by
// the scrambling key (ServiceConfig::ScrambleKey, shared with the server)
// and the random key, written as two upper-case hexadecimal digits per
// character. Empty for an empty password.
QString ScramblePassword(
    const QString &password, const QString &randKey, const QString &scrambleKey);

// The form in which the login window remembers the account name: four digits
// per character, with random digits in between, reversed. Characters above
// code 255 are written as a marker and two more pairs, so they survive.
QString EncodeStoredCredential(const QString &text);
QString DecodeStoredCredential(const QString &encoded);

// MD5 of the first text.size() bytes of the text's UTF-16LE form (the way the
// random key has always been derived from its decimal seed).
QByteArray Md5(const QString &text);
QByteArray Md5(const QByteArray &bytes);

} // namespace pintaro
