/*
 * Tests cutting XML stanzas off the front of a receive buffer, and reading the outer element's
 * kind and iq id. CutStanza returns the first complete element, removing it from the buffer when
 * asked, and an empty string while no element is complete. TStanzaBuffer must give the same pieces
 * as CutStanza however the stream is split across Append calls. StanzaKind and IqReplyId must look
 * only at the outer element.
 */
#include "foundation/StanzaText.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

QStringList CutAll(QString &buffer)
{
    QStringList pieces;
    // Cuts until CutStanza returns empty; whatever stays in buffer is the incomplete rest.
    for (QString piece = CutStanza(buffer, true); !piece.isEmpty(); piece = CutStanza(buffer, true))
        pieces << piece;
    return pieces;
}

} // namespace

TEST(CutStanza, CutsCompleteElementsOffTheFront)
{
    struct Case
    {
        QString buffer;
        QStringList pieces;
        QString rest;
    };
    // Each case gives the pieces in order and the text left behind, for example a short-form and a
    // full element cut apart, or an inner iq kept inside its outer iq.
    const Case cases[] = {
        { u"<iq id='1'/><iq id='2'>x</iq>"_s, { u"<iq id='1'/>"_s, u"<iq id='2'>x</iq>"_s }, {} },
        { u"<iq type='result'><iq>inner</iq></iq>"_s,
            { u"<iq type='result'><iq>inner</iq></iq>"_s }, {} },
        // leading white space belongs to the piece; the caller trims it
        { u"\r\n <presence from='a'/>"_s, { u"\r\n <presence from='a'/>"_s }, {} },
        { u"<message><body>hi"_s, {}, u"<message><body>hi"_s },
        { u"no tag at all"_s, {}, u"no tag at all"_s },
        { u"<message"_s, {}, u"<message"_s },
        // a nested "<x/>" of the same name opens nothing
        { u"<x><x/></x><y/>"_s, { u"<x><x/></x>"_s, u"<y/>"_s }, {} },
        // an element whose name only starts the same is counted by both its
        // start and its end tag, so they balance
        { u"<item><items>a</items></item>"_s, { u"<item><items>a</items></item>"_s }, {} },
        // a name ended by a line break
        { u"<iq\ntype='get'>a</iq>"_s, { u"<iq\ntype='get'>a</iq>"_s }, {} },
        // the end tag is still incomplete
        { u"<iq>a</iq"_s, {}, u"<iq>a</iq"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.buffer.toStdString());
        QString buffer = c.buffer;
        // Both the pieces and the rest are compared, so cutting too much or too little fails.
        EXPECT_EQ(CutAll(buffer), c.pieces);
        EXPECT_EQ(buffer, c.rest);
    }
}

TEST(CutStanza, WithoutRemoveLeavesTheBuffer)
{
    QString buffer = u"<a>1</a><b/>"_s;
    // With remove false the first element is returned and the buffer is left as it was.
    EXPECT_EQ(CutStanza(buffer, false), u"<a>1</a>"_s);
    EXPECT_EQ(buffer, u"<a>1</a><b/>"_s);
}

TEST(CutStanza, IncompleteMessageCompletesWhenTheRestArrives)
{
    QString buffer = u"<message from='a'><body>hi"_s;
    // While the end tag is missing nothing is cut and the buffer keeps the partial text.
    EXPECT_EQ(CutStanza(buffer, true), QString());
    buffer += u"</body></message>"_s;
    EXPECT_EQ(CutStanza(buffer, true), u"<message from='a'><body>hi</body></message>"_s);
    EXPECT_TRUE(buffer.isEmpty());
}

// A short-form element of the stanza's own name, with attributes, used to
// be counted as opening a level that never closed: that stanza and every
// one behind it would wait for ever.
TEST(CutStanza, ShortFormNestedElementWithAttributesDoesNotStallTheStream)
{
    QString buffer
        = u"<message to='b'><message a='1'/><body>x</body></message><presence from='c'/>"_s;
    EXPECT_EQ(CutAll(buffer),
        (QStringList { u"<message to='b'><message a='1'/><body>x</body></message>"_s,
            u"<presence from='c'/>"_s }));
    EXPECT_TRUE(buffer.isEmpty());

    // The same holds when the short-form element with attributes comes before a full nested
    // element of the same name.
    QString nested = u"<x><x k='v'/><x>in</x></x>"_s;
    EXPECT_EQ(CutStanza(nested, true), u"<x><x k='v'/><x>in</x></x>"_s);
}

TEST(StanzaBuffer, GivesTheSamePiecesAsCutStanzaWhateverTheChunking)
{
    // Five stanzas with leading white space, nested elements and an iq inside an iq; the pieces
    // from one whole CutAll are the reference.
    const QString stream = u" <iq id='1'/><message from='a'><body>h<i>i</i></body></message>"
                           "<presence from='b'><show>away</show></presence>"
                           "<iq type='result'><iq>x</iq><iq a='1'/></iq>\n<message/>"_s;
    QString whole = stream;
    const QStringList expected = CutAll(whole);
    ASSERT_EQ(expected.size(), 5);
    // Chunks run from one character to more than the whole stream; mid past the end gives a
    // shorter view.
    for (qsizetype chunk : { 1, 2, 3, 7, 16, 1000 }) {
        SCOPED_TRACE(chunk);
        TStanzaBuffer buffer;
        QStringList pieces;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            buffer.Append(QStringView(stream).mid(at, chunk));
            // Cutting after every Append shows that a stanza split across calls is held until it
            // is complete.
            for (QString piece = buffer.CutNext(); !piece.isEmpty(); piece = buffer.CutNext())
                pieces << piece;
        }
        EXPECT_EQ(pieces, expected);
        // Once the last stanza is cut, only blank text may remain.
        EXPECT_TRUE(buffer.IsBlank());
    }
}

TEST(StanzaBuffer, KeepsTheIncompleteRestAndClears)
{
    TStanzaBuffer buffer;
    buffer.Append(u"<a>1</a><b>2"_s);
    EXPECT_EQ(buffer.CutNext(), u"<a>1</a>"_s);
    EXPECT_EQ(buffer.CutNext(), QString());
    // Pending shows the uncut rest, and Clear empties it so later Appends start afresh.
    EXPECT_EQ(buffer.Pending(), u"<b>2"_s);
    EXPECT_FALSE(buffer.IsBlank());
    buffer.Clear();
    EXPECT_EQ(buffer.Size(), 0);
    buffer.Append(u"<c/>"_s);
    EXPECT_EQ(buffer.CutNext(), u"<c/>"_s);
}

TEST(StanzaBuffer, CutsThousandsOfStanzasInOrder)
{
    TStanzaBuffer buffer;
    const int count = 5000;
    int next = 0;
    for (int i = 0; i < count; ++i) {
        buffer.Append(u"<iq id='%1'><q>%1</q></iq>"_s.arg(i));
        // Cutting only after every seventh Append lets up to seven stanzas build up, and they must
        // still come out in order.
        if (i % 7 == 0) {
            for (QString piece = buffer.CutNext(); !piece.isEmpty(); piece = buffer.CutNext())
                ASSERT_EQ(piece, u"<iq id='%1'><q>%1</q></iq>"_s.arg(next++));
        }
    }
    for (QString piece = buffer.CutNext(); !piece.isEmpty(); piece = buffer.CutNext())
        ASSERT_EQ(piece, u"<iq id='%1'><q>%1</q></iq>"_s.arg(next++));
    // Every stanza came out exactly once and the buffer ends empty.
    EXPECT_EQ(next, count);
    EXPECT_EQ(buffer.Size(), 0);
}

TEST(StanzaKind, IsTheNameOfTheOuterElement)
{
    // The kind comes from the outer element's whole name after leading white space; iq elements
    // nested in a message or presence do not count, and longer names, text before the tag, other
    // names and empty text give StanzaNone.
    const std::pair<QString, int> cases[] = {
        { u"<iq type='get'/>"_s, StanzaIq },
        { u"  \n<iq>x</iq>"_s, StanzaIq },
        // what a friend's message carries inside never makes it an iq
        { u"<message><iq/></message>"_s, StanzaMessage },
        { u"<message type='headline'><body>a</body><iq id='5' type='result'><query "
          u"xmlns='jabber:iq:versionCtl'/></iq></message>"_s,
            StanzaMessage },
        { u"<presence><iq/></presence>"_s, StanzaPresence },
        { u"<message to='a'/>"_s, StanzaMessage },
        { u"<presence/>"_s, StanzaPresence },
        { u"<iqx id='1'/>"_s, StanzaNone },
        { u"<messages/>"_s, StanzaNone },
        { u"text<iq/>"_s, StanzaNone },
        { u"<stream:features/>"_s, StanzaNone },
        { QString(), StanzaNone },
    };
    for (const auto &[text, kind] : cases)
        EXPECT_EQ(StanzaKind(text), kind) << text.toStdString();
}

TEST(IqReplyId, IsTheIdOfTheOuterIqWithEitherQuote)
{
    // Only the id attribute of an outer iq counts, in either quote; jid is not taken for id, ids
    // on children or on a non-iq outer element are ignored, and an unterminated or missing value
    // gives an empty string.
    const std::pair<QString, QString> cases[] = {
        { u"<iq type='result' id='17'/>"_s, u"17"_s },
        { u"<iq type=\"result\" id=\"a'b\"/>"_s, u"a'b"_s },
        { u"<iq from='x' jid='j1' id='2'/>"_s, u"2"_s },
        { u"<iq type='result'><query id='3'/></iq>"_s, QString() },
        { u"<message id='9'/><iq id='3'/>"_s, QString() },
        { u"<message><iq id='5' type='result'/></message>"_s, QString() },
        { u"<iq type='result'/>"_s, QString() },
        { u"<iq id='open"_s, QString() },
        { u"<iq id="_s, QString() },
        { u"<message id='1'/>"_s, QString() },
    };
    for (const auto &[stanza, id] : cases)
        EXPECT_EQ(IqReplyId(stanza), id) << stanza.toStdString();
}
