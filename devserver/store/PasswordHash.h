#pragma once

#include <QByteArray>
#include <QString>

namespace devserver {

// Salted slow hashes of account passwords (Argon2id through libsodium).
// "moderate" (the default: 4 passes over 9 MiB) keeps a check near 20 ms on
// an idle core, so a burst of sign-ins stays short; "interactive" is the
// library's heavier setting (64 MiB); "min" its lowest cost, for test runs.
// A stored hash carries its own cost, so changing the setting affects only
// passwords set afterwards.
class PasswordHash
{
public:
    enum class Cost { Moderate, Interactive, Min };

    static bool initialise();
    static bool parseCost(const QString &text, Cost &cost);

    static QByteArray hash(const QByteArray &password, Cost cost);
    static bool verify(const QByteArray &storedHash, const QByteArray &password);
};

} // namespace devserver
