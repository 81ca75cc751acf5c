// The service's stream reading and password unscrambling, without a network.
#include "TestPeer.h"
#include "devserver/stream/Scramble.h"
#include "devserver/stream/StreamParser.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using devserver::StreamParser;

namespace {

// Cuts the text into pieces of chunk bytes, with a shorter last piece (10 bytes with chunk 3 gives
// 3, 3, 3, 1), and joins the events from every feed in order.
QList<StreamParser::Event> feedAll(StreamParser &parser, const QByteArray &text, int chunk)
{
    QList<StreamParser::Event> events;
    for (qsizetype i = 0; i < text.size(); i += chunk)
        events += parser.feed(text.mid(i, chunk));
    return events;
}

// Each test starts with this header, so the parser's first event is always the stream Open.
const QByteArray Header = "<stream:stream to=\"localhost\" xmlns=\"jabber:client\" "
                          "xmlns:stream=\"http://etherx.jabber.org/streams\" version=\"1.0\" >";

TEST(StreamParser, ReadsTheSameStanzasWhateverTheChunkSize)
{
    const QByteArray text = Header
        + "  <iq id='1' type='get'><query xmlns='jabber:iq:roster'/></iq> "
          "<message to='b@localhost'><body>\xe4\xbd\xa0\xe5\xa5\xbd</body><x "
          "xmlns='jabber:x:briefUser'/></message>"
          "</stream:stream>";
    // Chunk 1 splits every multi-byte UTF-8 character and every tag, while 4096 feeds the whole
    // text at once; each size must yield the same four events.
    for (int chunk : { 1, 3, 7, 4096 }) {
        StreamParser parser;
        const auto events = feedAll(parser, text, chunk);
        // The four events are Open, iq, message and Close; the whitespace before and between the
        // stanzas produces no event.
        ASSERT_EQ(events.size(), 4) << "chunk " << chunk;
        EXPECT_EQ(events[0].kind, StreamParser::Kind::Open);
        EXPECT_EQ(events[0].element.name, u"stream:stream"_s);
        EXPECT_EQ(events[1].element.child(u"query"_s)->attr(u"xmlns"_s), u"jabber:iq:roster"_s);
        EXPECT_EQ(events[2].element.childText(u"body"_s), u"你好"_s) << "chunk " << chunk;
        EXPECT_EQ(events[3].kind, StreamParser::Kind::Close);
    }
}

TEST(StreamParser, RepairsStrayAmpersandsButKeepsEntities)
{
    // A "&" the client did not escape, split across two reads.
    StreamParser parser;
    // The first feed ends inside "&amp;", so the parser has to hold those bytes back until the
    // next read completes them.
    auto events = parser.feed(Header + "<iq id='1'><query><url>http://a/?x=1&am");
    events += parser.feed("p;y=2&b=3&#38;&lt;</url></query></iq>");
    ASSERT_EQ(events.size(), 2);
    // "&amp;", "&#38;" and "&lt;" are decoded as entities, while the bare "&" before "b=3" is kept
    // as a literal character.
    EXPECT_EQ(events[1].element.find(u"url"_s)->text, u"http://a/?x=1&y=2&b=3&<"_s);
}

TEST(StreamParser, RejectsBadInputWithAStreamCondition)
{
    struct Case
    {
        const char *what;
        QByteArray input;
        const char *condition;
    };
    // The 200 nested a tags take only 600 bytes, under the 1024 limit, so that case fails on
    // nesting depth rather than on size.
    const Case cases[] = {
        { "mismatched tags", Header + "<iq><query></iq>", "xml-not-well-formed" },
        { "text between stanzas", Header + "hello<iq/>", "bad-format" },
        { "bytes that are not UTF-8",
            Header
                + "<message><body>a\xc3\x28"
                  "b</body></message>",
            "xml-not-well-formed" },
        { "a lone continuation byte", Header + "<iq id='\x80'/>", "xml-not-well-formed" },
        { "an overlong form", Header + "<iq id='\xc0\xaf'/>", "xml-not-well-formed" },
        { "a surrogate", Header + "<iq id='\xed\xa0\x80'/>", "xml-not-well-formed" },
        { "past U+10FFFF", Header + "<iq id='\xf4\x90\x80\x80'/>", "xml-not-well-formed" },
        { "stanza over the limit", Header + "<message><body>" + QByteArray(2048, 'a'),
            "policy-violation" },
        { "deep nesting", Header + QByteArray("<a>").repeated(200), "policy-violation" },
        { "unfinished start tag over the limit", Header + "<message to='" + QByteArray(2048, 'a'),
            "policy-violation" },
    };
    for (const auto &c : cases) {
        // A 1024-byte limit, so each 2048-byte case goes past it while it is fed in pieces of 100
        // bytes.
        StreamParser parser(1024);
        const auto events = feedAll(parser, c.input, 100);
        ASSERT_FALSE(events.isEmpty()) << c.what;
        EXPECT_EQ(events.last().kind, StreamParser::Kind::Error) << c.what;
        EXPECT_EQ(events.last().condition, QString::fromLatin1(c.condition)) << c.what;
        // After an error the parser must report itself finished, not merely end with an Error
        // event.
        EXPECT_TRUE(parser.finished()) << c.what;
    }
}

// Together the 200 presences take about 5.4 KB, well over the 1024 limit, yet none is refused
// because the limit applies to each stanza alone; 201 events means Open plus 200 stanzas.
TEST(StreamParser, ManySmallStanzasDoNotAddUpToTheLimit)
{
    StreamParser parser(1024);
    QByteArray text = Header;
    for (int i = 0; i < 200; ++i)
        text += "<presence type='offline'/> ";
    const auto events = feedAll(parser, text, 50);
    EXPECT_EQ(events.size(), 201);
    EXPECT_EQ(events.last().kind, StreamParser::Kind::Stanza);
}

TEST(Scramble, RecoversWhatTheClientScrambled)
{
    const QString randKey = u"0123456789ABCDEF0123456789ABCDEF"_s;
    // Lengths just under, at and over 16 characters, one long password and one non-ASCII password
    // all have to survive the round trip.
    const QString passwords[] = { u"secret"_s, u"exactly16chars!!"_s, u"seventeen chars!!"_s,
        u"a much longer password of forty chars.."_s, u"中文密码"_s };
    for (const QString &password : passwords) {
        const auto plain = devserver::unscramblePassword(
            devtest::scramble(password, randKey), randKey, u"pintarohubk"_s);
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(*plain, devserver::passwordBytes(password)) << password.toStdString();
    }
    // Unscrambling with a different key must not give back the original password bytes.
    EXPECT_NE(devserver::unscramblePassword(
                  devtest::scramble(u"secret"_s, randKey), randKey, u"otherkeyabc"_s),
        devserver::passwordBytes(u"secret"_s));
    // Short malformed input must yield no value at all, not some bytes.
    EXPECT_FALSE(devserver::unscramblePassword(u"ABC"_s, randKey, u"pintarohubk"_s).has_value());
    EXPECT_FALSE(devserver::unscramblePassword(u"ZZ"_s, randKey, u"pintarohubk"_s).has_value());
}

} // namespace
