#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace devserver {

// Recovers what the client's login scramble carries: the low 8 bits of each
// password character. The client XORs every block of 16 characters with a
// key stream folded from the shared scrambling key and a chain value (the
// random key for the first block, the previous scrambled block after it).
// Returns nothing when the text is not an even number of hex digits.
std::optional<QByteArray> unscramblePassword(
    const QString &scrambledHex, const QString &randKey, const QString &scrambleKey);

// The byte form of a password as the scramble can carry it; accounts store a
// hash of exactly this.
QByteArray passwordBytes(const QString &password);

} // namespace devserver
