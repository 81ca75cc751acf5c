/*
 * Reverses the client's login scramble. The hex text is decoded and walked in 16-byte blocks. Each
 * block is XORed with a key stream that foldKey() builds from the scramble key's bytes followed by
 * a chain value. The chain starts as the random key and then becomes each scrambled block in turn.
 */
#include "stream/Scramble.h"

namespace devserver {

namespace {

    // 16 bytes: the low bytes of the first 16 characters of S, later characters
    // XORed in round-robin, zero padded when S is shorter.
    QByteArray foldKey(const QByteArray &s)
    {
        QByteArray folded(16, '\0');
        // For example, with a 20-byte input, bytes 0–15 are copied and bytes 16–19 are XORed into
        // positions 0–3.
        for (qsizetype j = 0; j < s.size(); ++j) {
            if (j < 16)
                folded[j] = s[j];
            else
                folded[(j - 16) % 16] = static_cast<char>(folded[(j - 16) % 16] ^ s[j]);
        }
        return folded;
    }

    QByteArray lowBytes(const QString &text)
    {
        QByteArray out(text.size(), '\0');
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = static_cast<char>(text[i].unicode() & 0xFF);
        return out;
    }

} // namespace

QByteArray passwordBytes(const QString &password)
{
    return lowBytes(password);
}

std::optional<QByteArray> unscramblePassword(
    const QString &scrambledHex, const QString &randKey, const QString &scrambleKey)
{
    // The whole text is validated before decoding, so only an even run of hex digits reaches
    // fromHex.
    if (scrambledHex.size() % 2 != 0)
        return std::nullopt;
    for (const QChar c : scrambledHex)
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return std::nullopt;
    const QByteArray scrambled = QByteArray::fromHex(scrambledHex.toLatin1());
    const QByteArray keyBytes = lowBytes(scrambleKey);
    QByteArray chain = lowBytes(randKey);
    QByteArray plain;
    plain.reserve(scrambled.size());
    for (qsizetype start = 0; start < scrambled.size(); start += 16) {
        const QByteArray block = scrambled.mid(start, 16);
        const QByteArray stream = foldKey(keyBytes + chain);
        for (qsizetype i = 0; i < block.size(); ++i)
            plain.append(static_cast<char>(block[i] ^ stream[i]));
        // The scrambled block, not the recovered one, feeds the next key stream. A short final
        // block uses only the first bytes of its stream.
        chain = block;
    }
    return plain;
}

} // namespace devserver
