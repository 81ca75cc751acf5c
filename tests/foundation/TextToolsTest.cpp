/*
 * Checks the text helpers that prepare strings for stanzas and read them back, each case pairing
 * an input with the one output it must give. Writing goes through EscapeText (entities, plus "%25"
 * for a percent) or EscapeStyledText (dollar forms for angle brackets, percent kept), and reading
 * goes through ServiceText, SharedText or UnescapeStyledText. Several tests chain a writer into
 * its reader to require a round trip. The file also pins PercentDecode, the server-time
 * conversions both ways, the character and address checks, the progress counter and the host:port
 * reader.
 */
#include "foundation/StanzaText.h"

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

TEST(Escaping, EscapeText)
{
    // Each character is escaped on its own, so an existing entity is escaped again ("&amp;" gives
    // "&amp;amp;"), and a percent becomes "%25".
    const std::pair<QString, QString> cases[] = {
        { u"a<b & 50%"_s, u"a&lt;b &amp; 50%25"_s },
        { u"'\">"_s, u"&apos;&quot;&gt;"_s },
        { u"&amp;"_s, u"&amp;amp;"_s },
        // controls 0-7, 11, 12, 14, 31 and 127 go; tab, line feed, 15-30 stay
        { QString::fromUtf16(u"a\u0001\u0007\u000B\u000C\u000E\u001F\u007Fb\t\n\r\u000F\u001E"),
            QString::fromUtf16(u"ab\t\n\r\u000F\u001E") },
        { u"中文"_s, u"中文"_s },
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(EscapeText(in), out) << in.toStdString();
}

TEST(Escaping, EscapeStyledTextKeepsPercentAndUsesDollarEntities)
{
    // Only < and > take the dollar form ($lt;, $gt;); &, ' and " keep ampersand entities, the
    // percent stays, and the control character is dropped as in EscapeText.
    EXPECT_EQ(EscapeStyledText(u"<p class='x'>5% & \"q\"</p>\u0001"_s),
        u"$lt;p class=&apos;x&apos;$gt;5% &amp; &quot;q&quot;$lt;/p$gt;"_s);
}

TEST(Escaping, StyledTextComesBackAsTheMarkupThatWasSent)
{
    // The markup's own entities stay entities: "a<b" typed in the editor
    // is "a&lt;b" in its HTML.
    const QString cases[] = {
        u"<p style=\"color:red\">a&lt;b and c&gt;d</p>"_s,
        u"<span title='x'>&amp;lt; &quot; &apos; 5% 中文 😀</span>"_s,
        u"plain"_s,
        QString(),
    };
    // The markup's "&lt;" is written as "&amp;lt;" and must read back as "&lt;", never "<"; empty
    // text comes back empty.
    for (const QString &html : cases)
        EXPECT_EQ(UnescapeStyledText(EscapeStyledText(html)), html) << html.toStdString();
}

TEST(Escaping, ServiceTextResolvesEntitiesOnce)
{
    // ServiceText knows only ampersand entities, so "$lt;" passes through untouched.
    const std::pair<QString, QString> cases[] = {
        { u"&lt;a&gt; &amp; &apos;&quot;"_s, u"<a> & '\""_s },
        { u"&amp;lt;"_s, u"&lt;"_s }, // entities are resolved once
        { u"$lt;"_s, u"$lt;"_s },
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ServiceText(in), out) << in.toStdString();
    // ServiceText does not undo the "%25" that EscapeText writes for a percent, so this round trip
    // holds only because the input has no percent sign.
    EXPECT_EQ(ServiceText(EscapeText(u"<a & 'b'>"_s)), u"<a & 'b'>"_s);
}

// The readers of both rules on the inputs where a reader that replaces one
// entity after the other, or one that forgets a rule, would go wrong.
TEST(Escaping, EachRuleHasOneReader)
{
    struct Case
    {
        QString raw;
        QString service; // ServiceText: entities only, once
        QString shared; // SharedText: entities once, then "%25"
    } cases[] = {
        { u"&amp;apos;"_s, u"&apos;"_s, u"&apos;"_s },
        { u"&amp;quot;&amp;amp;"_s, u"&quot;&amp;"_s, u"&quot;&amp;"_s },
        { u"&amp;lt;b&amp;gt;"_s, u"&lt;b&gt;"_s, u"&lt;b&gt;"_s },
        { u"50%25 &amp; 50%2525"_s, u"50%25 & 50%2525"_s, u"50% & 50%25"_s },
        { u"&#37;25"_s, u"%25"_s, u"%"_s },
        { u"&#x41;&#66;&#X43;"_s, u"ABC"_s, u"ABC"_s },
        { u"&#128512;"_s, u"😀"_s, u"😀"_s },
        // not references: kept as they are
        { u"&nbsp; &#0; &#xD800; &#; &; & &amp"_s, u"&nbsp; &#0; &#xD800; &#; &; & &amp"_s,
            u"&nbsp; &#0; &#xD800; &#; &; & &amp"_s },
        { u"&#x110000; &toolongname12;"_s, u"&#x110000; &toolongname12;"_s,
            u"&#x110000; &toolongname12;"_s },
    };
    // Worked case: for "50%2525", SharedText resolves entities (none), then each "%25" once from
    // left to right, giving "50%25"; ServiceText stops after the entities. "&#37;25" shows the
    // order: the entity yields "%25" first, and the percent step then makes it "%". Numeric
    // references take decimal or "x"/"X" hex, including values beyond the basic plane.
    for (const Case &c : cases) {
        EXPECT_EQ(ServiceText(c.raw), c.service) << c.raw.toStdString();
        EXPECT_EQ(SharedText(c.raw), c.shared) << c.raw.toStdString();
    }
}

TEST(Escaping, HtmlEscapeKeepsMarkupOutAndTextOnOneLine)
{
    // Unlike EscapeText, the apostrophe and percent are kept, and each carriage return or line
    // feed becomes one space, so "\r\n" gives two.
    const std::pair<QString, QString> cases[] = {
        { u"<b>Tom & \"Jerry\"</b>"_s, u"&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;"_s },
        { u"&amp; it's"_s, u"&amp;amp; it's"_s },
        { u"two\r\nlines\n"_s, u"two  lines "_s },
        { u"中文 %25"_s, u"中文 %25"_s },
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(HtmlEscape(in), out) << in.toStdString();
}

TEST(PercentDecode, DecodesBytesAndReadsThemAsUtf8)
{
    // A plus reads as a space and "%%" as one percent sign. Hex may be lower case, and the decoded
    // bytes are read as UTF-8. Empty input gives an empty result, not a failure.
    const std::pair<QString, QString> cases[] = {
        { u"a+b%20c"_s, u"a b c"_s },
        { u"100%%"_s, u"100%"_s },
        { u"%E4%B8%AD%e6%96%87"_s, u"中文"_s },
        // characters outside ASCII go through the ANSI code page first:
        // "中" is D6 D0 there, which is not UTF-8
        { u"中"_s, QString::fromUtf8(QByteArray::fromHex("d6d0")) },
        { QString(), QString() },
    };
    for (const auto &[in, out] : cases) {
        const auto decoded = PercentDecode(in);
        ASSERT_TRUE(decoded.has_value()) << in.toStdString();
        EXPECT_EQ(*decoded, out) << in.toStdString();
    }
    // ASCII passes the code page unchanged: "a" is the byte 0x61 after the two bytes of "中".
    EXPECT_EQ(ToAnsiCodePage(u"中a"_s), QByteArray::fromHex("d6d061"));
}

TEST(PercentDecode, FailsOnAPercentWithoutTwoHexDigits)
{
    // Every percent needs exactly two hex digits after it; a plus in place of a digit also fails
    // the whole decode.
    for (const QString &bad : { u"%"_s, u"a%4"_s, u"%G1"_s, u"%1Z"_s, u"x%+1"_s })
        EXPECT_FALSE(PercentDecode(bad).has_value()) << bad.toStdString();
}

TEST(ServerTime, SecondsToText)
{
    // The expected texts are eight hours ahead of UTC: 86400 s is 1970-01-02 00:00 UTC, shown as
    // 08:00:00. A fraction is cut ("1.9" gives 08:00:01). Non-numbers and "1e300" give the fixed
    // 1899-12-30 text, not a failure.
    const std::pair<QString, QString> cases[] = {
        { u"86400"_s, u"1970-01-02 08:00:00"_s },
        { u"1"_s, u"1970-01-01 08:00:01"_s },
        { u"1700000000"_s, u"2023-11-15 06:13:20"_s },
        { u"4000000000"_s, u"2096-10-02 15:06:40"_s },
        { u"1.9"_s, u"1970-01-01 08:00:01"_s },
        { u"abc"_s, u"1899-12-30 00:00:00"_s },
        { u"1e300"_s, u"1899-12-30 00:00:00"_s },
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ServerTimeToText(in), out) << in.toStdString();
}

TEST(ServerTime, EmptyOrZeroIsNow)
{
    for (const QString &in : { QString(), u"0"_s }) {
        const QDateTime shown = QDateTime::fromString(ServerTimeToText(in), u"yyyy-MM-dd hh:mm:ss");
        ASSERT_TRUE(shown.isValid());
        EXPECT_LE(qAbs(shown.secsTo(QDateTime::currentDateTime())), 5);
    }
}

TEST(ServerTime, TextToSeconds)
{
    // The same offset applies in reverse: "1970-01-01" is -8 × 3600 = -28800. Missing seconds
    // count as zero (06:13 is 1700000000 - 20). Spaces and one-digit fields are accepted; an
    // impossible date or hour, or a word, gives "0".
    const std::pair<QString, QString> cases[] = {
        { u"1970-01-02 08:00:00"_s, u"86400"_s },
        { u"2023-11-15 06:13:20"_s, u"1700000000"_s },
        { u" 2023-11-15 06:13 "_s, u"1699999980"_s },
        { u"2023-1-5 8:00:00"_s, u"1672876800"_s },
        { u"1970-01-01"_s, u"-28800"_s },
        { u"2023-02-30 00:00:00"_s, u"0"_s },
        { u"yesterday"_s, u"0"_s },
        { u"2023-11-15 25:00:00"_s, u"0"_s },
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TextToServerTime(in), out) << in.toStdString();
    const QString now = TextToServerTime(QString());
    EXPECT_TRUE(QDateTime::fromString(now, u"yyyy-MM-dd hh:mm:ss").isValid()) << now.toStdString();
}

TEST(Checks, CheckChars)
{
    struct Case
    {
        QString text;
        int kind;
        bool firstLetter;
        bool ok;
    };
    // Kind 0 takes ASCII letters and digits, and firstLetter also demands a letter first. Kind 1
    // takes letters, kind 2 only 0-9, and kind 9 any non-blank text.
    const Case cases[] = {
        { u"abc123"_s, 0, true, true },
        { u"1abc"_s, 0, true, false },
        { u"1abc"_s, 0, false, true },
        { u"ab_c"_s, 0, false, false },
        { u"ab中"_s, 0, false, false },
        { u"abcXYZ"_s, 1, false, true },
        { u"abc1"_s, 1, false, false },
        { u"0123"_s, 2, false, true },
        { u"12a"_s, 2, false, false },
        { u"١٢"_s, 2, false, false }, // digits of other scripts are not 0-9
        { u"any text!"_s, 9, false, true },
        { u"   "_s, 9, false, false },
        { QString(), 0, false, false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckChars(c.text, c.kind, c.firstLetter), c.ok)
            << c.text.toStdString() << " kind " << c.kind;
}

TEST(Checks, LooksLikeEmail)
{
    // Only an "@" and a "." are required, in either order: ".@" passes, "a@b" fails.
    EXPECT_TRUE(LooksLikeEmail(u"a@b.c"_s));
    EXPECT_TRUE(LooksLikeEmail(u".@"_s));
    EXPECT_FALSE(LooksLikeEmail(u"a@b"_s));
    EXPECT_FALSE(LooksLikeEmail(u"a.b"_s));
    EXPECT_FALSE(LooksLikeEmail(u"  "_s));
}

TEST(ProgressAttemper, CountsPercentByTruncatedSteps)
{
    TProgressAttemper progress;
    EXPECT_EQ(progress.Percent(), 0);
    progress.SetTotal(3);
    progress.Advance();
    EXPECT_EQ(progress.Percent(), 33);
    progress.Advance();
    EXPECT_EQ(progress.Percent(), 66);
    // a new total keeps the position and restarts the count
    progress.SetTotal(200);
    EXPECT_EQ(progress.Count(), 0);
    progress.Advance();
    // 67 fits a position kept with its fraction: 2 × 100/3 = 66.67, plus one step of 100/200 =
    // 0.5, gives 67.17, truncated to 67. Truncating each step would stay at 66.
    EXPECT_EQ(progress.Percent(), 67);
    EXPECT_EQ(progress.Count(), 1);
    // an empty job does not divide by zero
    progress.SetTotal(0);
    progress.Advance();
    EXPECT_EQ(progress.Percent(), 67);
}

TEST(ParseHostPort, SplitsHostAndPort)
{
    struct Case
    {
        QString text;
        QString host;
        int port;
        bool read;
    };
    // Only the part before a ';' is read, trimmed. The host is written even when false is
    // returned; the port only with a number up to 65535, so "h:70000", "h:x1" and "h:" keep 3128.
    // No scheme is split: "http=p:81" gives host "http=p".
    const Case cases[] = {
        { u" proxy.lan:8080 "_s, u"proxy.lan"_s, 8080, true },
        { u"a:1;b:2"_s, u"a"_s, 1, true },
        { u"hostonly"_s, u"hostonly"_s, 3128, false },
        { u"h:x1"_s, u"h"_s, 3128, false },
        { u"h:"_s, u"h"_s, 3128, false },
        { u"h:70000"_s, u"h"_s, 3128, false },
        { u"http=p:81"_s, u"http=p"_s, 81, true },
    };
    for (const Case &c : cases) {
        QString host = u"old"_s;
        int port = 3128;
        EXPECT_EQ(ParseHostPort(c.text, host, port), c.read) << c.text.toStdString();
        EXPECT_EQ(host, c.host) << c.text.toStdString();
        EXPECT_EQ(port, c.port) << c.text.toStdString();
    }
}

TEST(Escaping, UserTextComesBackAsTyped)
{
    // Whatever the user typed, entities and percent signs included, reads
    // back through the rule's inverse; only the dropped controls are lost.
    const std::pair<QString, QString> cases[] = {
        { u"100% 免费"_s, u"100% 免费"_s },
        { u"%25 stays %25, %2 and %"_s, u"%25 stays %25, %2 and %"_s },
        { u"x<y> \"q\" 'a' & b"_s, u"x<y> \"q\" 'a' & b"_s },
        { u"&amp; &lt; &#38; &apos; as typed"_s, u"&amp; &lt; &#38; &apos; as typed"_s },
        { u"https://s.example/?wd=%E4%B8%AD&ie=utf-8"_s,
            u"https://s.example/?wd=%E4%B8%AD&ie=utf-8"_s },
        { u"&apos; &quot; &amp;amp; &#39; &lt;"_s, u"&apos; &quot; &amp;amp; &#39; &lt;"_s },
        { u"100% off, %25 and %2525"_s, u"100% off, %25 and %2525"_s },
        { u"<a href=\"x?y=1&z='2'\">中文 😀</a>"_s, u"<a href=\"x?y=1&z='2'\">中文 😀</a>"_s },
        { u"line\nbreak\ttab"_s, u"line\nbreak\ttab"_s },
        { QString::fromUtf16(u"a\u0001b\u007F 🍵"), u"ab 🍵"_s },
        { QString(), QString() },
    };
    // Worked case: "%25" is escaped to "%2525", and SharedText's single percent step gives back
    // "%25"; "&amp;" becomes "&amp;amp;", then "&amp;".
    for (const auto &[typed, back] : cases)
        EXPECT_EQ(SharedText(EscapeText(typed)), back) << typed.toStdString();
}
