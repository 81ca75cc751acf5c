/*
 * Turns credentials into the text forms the client sends or stores. ScramblePassword XORs the
 * password block by block with a key folded from the scrambling key and a chain. The chain starts
 * as the random key and then carries each scrambled block. EncodeStoredCredential and
 * DecodeStoredCredential are a reversible pair that hides the digits among random filler. Md5 and
 * NewRandKey derive the random key.
 */
#include "foundation/Scramble.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <cmath>

namespace pintaro {

namespace {

    constexpr int BlockLength = 16;

    // A pair of stored digits that is not hexadecimal: the character that follows
    // is written as two pairs, high byte first.
    constexpr char16_t WideMarker = u'X';

    std::array<quint8, BlockLength> FoldKey(const QString &s)
    {
        std::array<quint8, BlockLength> folded {};
        // Each character's low byte is XORed into slot j mod 16, so a 20-character text folds
        // characters 16 to 19 into slots 0 to 3.
        for (qsizetype j = 0; j < s.size(); ++j)
            folded[size_t(j % BlockLength)] ^= quint8(s[j].unicode() & 0xFF);
        return folded;
    }

    QString HexOfLowBytes(const QString &text)
    {
        QByteArray bytes;
        bytes.reserve(text.size());
        for (QChar c : text)
            bytes += char(c.unicode() & 0xFF);
        return QString::fromLatin1(bytes.toHex().toUpper());
    }

    QChar RandomDigit(QRandomGenerator &random)
    {
        return QChar(u'0' + char16_t(random.bounded(9))); // 0 to 8
    }

    void AppendPair(QString &out, QChar first, QChar second, QRandomGenerator &random)
    {
        // Each stored byte is laid out as hex digit, filler, hex digit, filler; the decoder keeps
        // only the even positions.
        out += first;
        out += RandomDigit(random);
        out += second;
        out += RandomDigit(random);
    }

    QChar HexDigit(uint value)
    {
        return QChar(u"0123456789ABCDEF"[value & 0xF]);
    }

    int HexValue(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        return -1;
    }

    // Value of one or two hexadecimal digits, or -1.
    int HexPairValue(QStringView pair)
    {
        if (pair.isEmpty())
            return -1;
        int value = 0;
        for (QChar c : pair) {
            const int digit = HexValue(c);
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }
        return value;
    }

    // Rounding half to even, as the decoder has always counted its characters.
    qsizetype HalfRoundedToEven(qsizetype n)
    {
        // nearbyint under the default rounding mode rounds halves to even, so 5 gives 2 and 7
        // gives 4.
        return qsizetype(std::nearbyint(double(n) / 2.0));
    }

} // namespace

QByteArray Md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

QByteArray Md5(const QString &text)
{
    QByteArray littleEndian;
    littleEndian.reserve(text.size() * 2);
    for (QChar c : text) {
        littleEndian += char(c.unicode() & 0xFF);
        littleEndian += char(c.unicode() >> 8);
    }
    // Truncating to text.size() keeps half of the UTF-16LE bytes, so "123" yields the bytes '1',
    // 0, '2'.
    littleEndian.truncate(text.size());
    return Md5(littleEndian);
}

QString NewRandKey()
{
    // The seed is cut to 31 bits and printed in decimal, and its 16-byte MD5 becomes 32 hex
    // digits.
    const quint32 seed = QRandomGenerator::system()->generate() & 0x7FFFFFFF;
    return QString::fromLatin1(Md5(QString::number(seed)).toHex().toUpper());
}

QString ScramblePassword(
    const QString &password, const QString &randKey, const QString &scrambleKey)
{
    QString result;
    QString chain = randKey;
    for (qsizetype start = 0; start < password.size(); start += BlockLength) {
        const QStringView block = QStringView(password).mid(start, BlockLength);
        // The first block is keyed by the random key and every later one by the scrambled block
        // before it, so a change in one block changes all that follow.
        const auto folded = FoldKey(scrambleKey + chain);
        QString scrambled(block.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            scrambled[i] = QChar(char16_t((block[i].unicode() ^ folded[size_t(i)]) & 0xFF));
        result += scrambled;
        chain = scrambled;
    }
    return HexOfLowBytes(result);
}

QString EncodeStoredCredential(const QString &text)
{
    // A generator seeded on each call makes the filler digits differ between encodings of the same
    // text.
    QRandomGenerator random(QRandomGenerator::system()->generate());
    QString out;
    for (QChar c : text.trimmed()) {
        const uint code = c.unicode();
        if (code <= 0xFF) {
            AppendPair(out, HexDigit(code >> 4), HexDigit(code), random);
        } else {
            // Characters above 255 take three pairs: the non-hexadecimal "XX" marker, then the
            // high byte, then the low byte.
            AppendPair(out, QChar(WideMarker), QChar(WideMarker), random);
            AppendPair(out, HexDigit(code >> 12), HexDigit(code >> 8), random);
            AppendPair(out, HexDigit(code >> 4), HexDigit(code), random);
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

QString DecodeStoredCredential(const QString &encoded)
{
    QString reversed = encoded;
    std::reverse(reversed.begin(), reversed.end());

    QString digits;
    // Reversing restores the written order. For "A" that order is 4, filler, 1, filler, so
    // positions 0 and 2 give "41": one pair, of value 65.
    const qsizetype digitCount = HalfRoundedToEven(reversed.size());
    for (qsizetype i = 0; i < digitCount && 2 * i < reversed.size(); ++i)
        digits += reversed[2 * i];

    const QString marker(2, QChar(WideMarker));
    QString out;
    int previous = 0;
    const qsizetype pairCount = HalfRoundedToEven(digits.size());
    for (qsizetype p = 0; p < pairCount; ++p) {
        const QStringView pair = QStringView(digits).mid(2 * p, 2);
        int code = HexPairValue(pair);
        // The marker is accepted only when two full pairs follow it; otherwise it falls through as
        // unreadable.
        if (code < 0 && pair == marker && p + 2 < pairCount) {
            const int high = HexPairValue(QStringView(digits).mid(2 * (p + 1), 2));
            const int low = HexPairValue(QStringView(digits).mid(2 * (p + 2), 2));
            if (high >= 0 && low >= 0) {
                code = high * 256 + low;
                p += 2;
            }
        }
        if (code < 0)
            code = previous; // an unreadable pair repeats the character before it
        out += QChar(char16_t(code));
        previous = code;
    }
    return out;
}

} // namespace pintaro
