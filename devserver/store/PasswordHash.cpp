/*
 * Wraps libsodium's password string hashing: initialise must succeed before hash or verify,
 * parseCost turns the configured name into a Cost, hash picks the matching pass count and memory
 * limit, and verify checks a password against a stored string, which carries its own parameters.
 */
#include "store/PasswordHash.h"

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace devserver {

bool PasswordHash::initialise()
{
    return sodium_init() >= 0;
}

bool PasswordHash::parseCost(const QString &text, Cost &cost)
{
    if (text == u"moderate"_s)
        cost = Cost::Moderate;
    else if (text == u"interactive"_s)
        cost = Cost::Interactive;
    else if (text == u"min"_s)
        cost = Cost::Min;
    else
        return false;
    return true;
}

QByteArray PasswordHash::hash(const QByteArray &password, Cost cost)
{
    unsigned long long ops = 4;
    // Moderate: 4 passes over 9u << 20 = 9,437,184 bytes, that is 9 MiB.
    size_t mem = 9u << 20;
    if (cost == Cost::Interactive) {
        ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
        mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    } else if (cost == Cost::Min) {
        ops = crypto_pwhash_OPSLIMIT_MIN;
        mem = crypto_pwhash_MEMLIMIT_MIN;
    }
    char out[crypto_pwhash_STRBYTES];
    // A failing hash, for example when the memory cannot be had, gives an empty result.
    if (crypto_pwhash_str(
            out, password.constData(), static_cast<unsigned long long>(password.size()), ops, mem)
        != 0)
        return {};
    return QByteArray(out);
}

bool PasswordHash::verify(const QByteArray &storedHash, const QByteArray &password)
{
    // Strings of crypto_pwhash_STRBYTES bytes or more are refused, so the copy into the zeroed
    // buffer always ends with a terminating zero, which crypto_pwhash_str_verify needs.
    if (storedHash.isEmpty() || storedHash.size() >= crypto_pwhash_STRBYTES)
        return false;
    char stored[crypto_pwhash_STRBYTES] = {};
    memcpy(stored, storedHash.constData(), static_cast<size_t>(storedHash.size()));
    return crypto_pwhash_str_verify(
               stored, password.constData(), static_cast<unsigned long long>(password.size()))
        == 0;
}

} // namespace devserver
