#pragma once

#include <QByteArray>
#include <QString>

namespace devserver {

// Salted slow hashes of account passwords (Argon2id through libsodium).
// "interactive" is the normal cost (tens of milliseconds per check); "min" is
// the library's lowest cost, meant for test runs with many sign-ins.
class PasswordHash
{
public:
    enum class Cost { Interactive, Min };

    static bool initialise();
    static bool parseCost(const QString &text, Cost &cost);

    static QByteArray hash(const QByteArray &password, Cost cost);
    static bool verify(const QByteArray &storedHash, const QByteArray &password);
};

} // namespace devserver
