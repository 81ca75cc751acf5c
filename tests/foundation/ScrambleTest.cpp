/*
 * Tests password scrambling, fresh random keys, the Md5 helpers and the stored-credential
 * encoding. ScramblePassword is checked against fixed outputs for a fixed random key and key,
 * NewRandKey for its form and freshness, and EncodeStoredCredential with DecodeStoredCredential
 * for their layout, round trips and damaged input.
 */
#include "foundation/Scramble.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {
// Key has eleven characters; RandKey has the thirty-two upper-case hex digits NewRandKey produces.
const QString Key = u"pintarohubk"_s;
const QString RandKey = u"0123456789ABCDEF0123456789ABCDEF"_s;
} // namespace

TEST(Scramble, KnownValues)
{
    // Each input character gives two hex digits, so six characters give twelve.
    EXPECT_EQ(ScramblePassword(u"secret"_s, RandKey, Key), u"030C0D060406"_s);
    // 17 characters: a second block of one character, chained on the first
    EXPECT_EQ(ScramblePassword(u"abcdefghijklmnopq"_s, RandKey, Key),
        u"110B0D10041408001C08006C6D6E6F7015"_s);
    // characters above 255 keep the low 8 bits of the XOR
    EXPECT_EQ(
        ScramblePassword(u"中文pw"_s, u"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"_s, u"abcdefghijk"_s),
        u"4CE51313"_s);
    // An empty password scrambles to an empty string.
    EXPECT_EQ(ScramblePassword(QString(), RandKey, Key), QString());
}

TEST(Scramble, SameKeySameTextFreshKeysDiffer)
{
    const QString password = u"pass word 123"_s;
    // Scrambling is deterministic for fixed keys, while two fresh random keys give different
    // output for the same password.
    EXPECT_EQ(ScramblePassword(password, RandKey, Key), ScramblePassword(password, RandKey, Key));
    const QString first = NewRandKey(), second = NewRandKey();
    ASSERT_NE(first, second);
    EXPECT_NE(ScramblePassword(password, first, Key), ScramblePassword(password, second, Key));
}

TEST(Scramble, RandKeyIsThirtyTwoUpperCaseHexDigits)
{
    static const QRegularExpression form(u"^[0-9A-F]{32}$"_s);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(form.match(NewRandKey()).hasMatch());
}

TEST(Scramble, Md5OfAStringDigestsHalfItsUtf16Bytes)
{
    // "12" is four UTF-16 bytes and only the first two are digested; the QByteArray overload
    // digests all its bytes.
    EXPECT_EQ(Md5(u"12"_s).toHex().toUpper(), "06D49632C9DC9BCB62AEAEF99612BA6B"); // "1\0"
    EXPECT_EQ(Md5(u"1234"_s).toHex().toUpper(), "08985FAAB9F27113EEF8ADFC2200AC27");
    EXPECT_EQ(Md5(QByteArray("abc")).toHex(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(StoredCredential, EncodingOfAbInterleavesRandomDigitsReversed)
{
    static const QRegularExpression randomDigit(u"^[0-8]$"_s);
    for (int i = 0; i < 20; ++i) {
        const QString encoded = EncodeStoredCredential(u"ab"_s);
        // Indices 7, 5, 3 and 1 hold 6, 1, 6, 2, the hex codes of a and b read backwards, and
        // indices 0, 2, 4 and 6 each hold a random digit from 0 to 8, so two characters take
        // eight.
        ASSERT_EQ(encoded.size(), 8);
        EXPECT_EQ(encoded[7], u'6');
        EXPECT_EQ(encoded[5], u'1');
        EXPECT_EQ(encoded[3], u'6');
        EXPECT_EQ(encoded[1], u'2');
        for (int odd : { 0, 2, 4, 6 })
            EXPECT_TRUE(randomDigit.match(QString(encoded[odd])).hasMatch());
        EXPECT_EQ(DecodeStoredCredential(encoded), u"ab"_s);
    }
}

TEST(StoredCredential, RoundTrips)
{
    for (const QString &text :
        { u"alice@example.com"_s, u"Ünïcödé ÿ"_s, u"名字 mixed 中文"_s, u"x"_s, QString() })
        EXPECT_EQ(DecodeStoredCredential(EncodeStoredCredential(text)), text) << text.toStdString();
    // A round trip keeps the text, except that surrounding spaces are dropped.
    EXPECT_EQ(DecodeStoredCredential(EncodeStoredCredential(u"  padded  "_s)), u"padded"_s);
}

TEST(StoredCredential, DecodingOddAndDamagedTexts)
{
    const std::pair<QString, QString> cases[] = {
        { QString(), QString() },
        // "4121" reversed is "1214": digits "11" -> one character 0x11
        { u"4121"_s, QString(QChar(0x11)) },
        // an unreadable pair repeats the character before it (0 before the first)
        { u"0G0G0104"_s, u"AA"_s },
        { u"0G0G"_s, QString(QChar(0)) },
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(DecodeStoredCredential(in), out) << in.toStdString();
}
