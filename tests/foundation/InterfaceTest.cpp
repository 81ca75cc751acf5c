/*
 * Checks TInterface, which holds a request text and a reply text loaded together and reads
 * attributes, child text and repeated elements out of them as text, leaving entities undecoded.
 * Every reading call takes a side flag: false reads the request (the first argument of Load), true
 * reads the reply. Focus, FocusNext and FocusExhausted walk the elements of one name on one side:
 * Focus moves that side's text to the first such element, each FocusNext cuts it to the next one,
 * and reads on that side meanwhile give the current element's values.
 */
#include "foundation/StanzaText.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

TEST(Interface, AttributeReading)
{
    // One lookup: the text loaded as the request, the element and attribute asked for, and the
    // value expected, where an empty QString means no match.
    struct Case
    {
        QString source, element, attribute, value;
    };
    // Besides partial names, the table covers a '>' inside a quoted value not ending the tag,
    // spaces around '=', double quotes holding an apostrophe, and a value that is unterminated or
    // missing, which gives an empty result.
    const Case cases[] = {
        { u"<iq type='get' id='5'>"_s, u"iq"_s, u"type"_s, u"get"_s },
        { u"<iq type='get' id='5'>"_s, u"iq"_s, u"id"_s, u"5"_s },
        // only a whole name matches: neither one that ends another name...
        { u"<iq jid='x' id='5'>"_s, u"iq"_s, u"id"_s, u"5"_s },
        { u"<message xfrom='ceo@x' from='friend@x'>"_s, u"message"_s, u"from"_s, u"friend@x"_s },
        { u"<message xfrom='ceo@x'>"_s, u"message"_s, u"from"_s, QString() },
        // ...nor one that begins it, nor text inside another value
        { u"<iq idx='1' id='2'>"_s, u"iq"_s, u"id"_s, u"2"_s },
        { u"<message subject=\"x from='ceo@x'\" from='f@x'>"_s, u"message"_s, u"from"_s, u"f@x"_s },
        { u"<x a='1>2' type='t'>"_s, u"x"_s, u"type"_s, u"t"_s },
        { u"<iq type = 'get' id=\"5\">"_s, u"iq"_s, u"id"_s, u"5"_s },
        { u"<q/><item name=\"a'b\" v='1'/>"_s, u"item"_s, u"name"_s, u"a'b"_s },
        // only the first start tag of the element is read
        { u"<item a='1'/><item b='2'/>"_s, u"item"_s, u"b"_s, QString() },
        { u"<iq type='get'>"_s, u"query"_s, u"type"_s, QString() },
        { u"<iq type='get'>"_s, u"iq"_s, u"id"_s, QString() },
        { u"<iq id='5"_s, u"iq"_s, u"id"_s, QString() },
        { u"<iq id"_s, u"iq"_s, u"id"_s, QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        TInterface in;
        in.Load(c.source, QString());
        EXPECT_EQ(in.Attribute(c.element, c.attribute, false), c.value);
        // The source is loaded on the request side, so the same question asked of the empty reply
        // side must give nothing.
        EXPECT_EQ(in.Attribute(c.element, c.attribute, true), QString()); // other side
    }
}

TEST(Interface, ChildTextIsTheCharacterDataBeforeTheEndTag)
{
    TInterface in;
    // For x the result is the text between the last inner end tag, </b>, and </x>, not the whole
    // content.
    in.Load(QString(), u"<query><username>abc</username><x><b>i</b>tail &amp;</x></query>"_s);
    EXPECT_EQ(in.ChildText(u"username"_s, true), u"abc"_s);
    EXPECT_EQ(in.ChildText(u"x"_s, true), u"tail &amp;"_s); // entities stay
    EXPECT_EQ(in.ChildText(u"missing"_s, true), QString());
    // No start tag is needed; the text ahead of the end tag still counts.
    in.Load(u"plain</a>"_s, QString());
    EXPECT_EQ(in.ChildText(u"a"_s, false), u"plain"_s);
}

TEST(Interface, HasElementWithAttributeLooksAtEveryStartTag)
{
    TInterface in;
    // Unlike Attribute, which reads only the first start tag, this looks at every item tag;
    // jid='c' sits on another element name and must not count.
    in.Load(u"<item jid='a'/><item sub='none' jid='b'/><other jid='c'/>"_s, QString());
    EXPECT_TRUE(in.HasElementWithAttribute(u"item"_s, u"jid"_s, false, u"b"_s));
    EXPECT_TRUE(in.HasElementWithAttribute(u"item"_s, u"jid"_s, false, u"a"_s));
    EXPECT_FALSE(in.HasElementWithAttribute(u"item"_s, u"jid"_s, false, u"c"_s));
    // The reply side was loaded empty.
    EXPECT_FALSE(in.HasElementWithAttribute(u"item"_s, u"jid"_s, true, u"a"_s));
    // only a whole attribute name counts
    in.Load(u"<item xjid='q' jid='r'/>"_s, QString());
    EXPECT_FALSE(in.HasElementWithAttribute(u"item"_s, u"jid"_s, false, u"q"_s));
    EXPECT_TRUE(in.HasElementWithAttribute(u"item"_s, u"jid"_s, false, u"r"_s));
}

TEST(Interface, ElementTextEndsAtTheEndTagOrTheFirstShortForm)
{
    // The cut runs to the end of the first </item>, so the later <item/> is left out; with no end
    // tag but a short form the short form ends it, and with neither the result is empty.
    EXPECT_EQ(
        TInterface::ElementText(u"item"_s, u"<a><item>x</item><item/>"_s), u"<a><item>x</item>"_s);
    EXPECT_EQ(TInterface::ElementText(u"item"_s, u"<a><item k='1'/><b/>"_s), u"<a><item k='1'/>"_s);
    EXPECT_EQ(TInterface::ElementText(u"item"_s, u"<a><item>"_s), QString());
}

TEST(Interface, FocusWalksEveryElementOfANameOnTheReplySide)
{
    const QString reply = u"<iq type='result'><query xmlns='jabber:iq:briefUser'>"
                          "<item id='1'><briefName>one</briefName><groupId>g1</groupId></item>"
                          "<item id='2'><briefName>two</briefName><groupId>g2</groupId></item>"
                          "<item id='3'><briefName>three</briefName><groupId></groupId></item>"
                          "</query></iq>"_s;
    TInterface in;
    in.Load(u"<iq id='4'/>"_s, reply);
    QStringList read;
    // Each pass reads the current item; the third item's empty groupId gives an empty field rather
    // than skipping the element.
    for (in.Focus(u"item"_s, true); !in.FocusExhausted(); in.FocusNext())
        read << in.Attribute(u"item"_s, u"id"_s, true) + u':' + in.ChildText(u"briefName"_s, true)
                + u':' + in.ChildText(u"groupId"_s, true);
    EXPECT_EQ(read, (QStringList { u"1:one:g1"_s, u"2:two:g2"_s, u"3:three:"_s }));
    EXPECT_TRUE(in.Reply.isEmpty());
    EXPECT_EQ(in.Request, u"<iq id='4'/>"_s); // the other side is untouched
    EXPECT_EQ(in.ReplyFocusName, u"item"_s);
    EXPECT_TRUE(in.RequestFocusName.isEmpty());
}

TEST(Interface, FocusNextLeavesTheRestOfTheTextFromTheNextElement)
{
    TInterface in;
    // A fragment holds the focused element and whatever text lies up to the first end tag of the
    // name.
    in.Load(QString(), u"<r><item a='1'/><item a='2'/>tail<item a='3'>x</item>end"_s);
    in.Focus(u"item"_s, true);
    // the first end tag of the name ends the fragment, wherever it is
    EXPECT_EQ(in.Fragment, u"<r><item a='1'/><item a='2'/>tail<item a='3'>x</item>"_s);
    in.FocusNext();
    // FocusNext drops the text ahead of the next start tag of the name and keeps everything after
    // it, including the trailing "end".
    EXPECT_EQ(in.Reply, u"<item a='2'/>tail<item a='3'>x</item>end"_s);
    // an end tag further on wins over the nearer short form
    EXPECT_EQ(in.Fragment, u"<item a='2'/>tail<item a='3'>x</item>"_s);
    in.FocusNext();
    EXPECT_EQ(in.Reply, u"<item a='3'>x</item>end"_s);
    EXPECT_EQ(in.Attribute(u"item"_s, u"a"_s, true), u"3"_s);
    // No further item start tag remains, so the reply side becomes empty and the walk ends.
    in.FocusNext();
    EXPECT_EQ(in.Reply, QString());
    EXPECT_TRUE(in.FocusExhausted());
    in.FocusNext(); // nothing left: no change
    EXPECT_TRUE(in.Reply.isEmpty());
    // the side reads as a text again after an assignment
    in.Reply = u"<item a='9'/>"_s;
    EXPECT_FALSE(in.FocusExhausted());
    // The reply field is not a plain QString: it is read back through toString.
    EXPECT_EQ(in.Reply.toString(), u"<item a='9'/>"_s);
}

TEST(Interface, UnfocusedReadsUseTheMovedSideText)
{
    TInterface in;
    in.Load(u"<item a='1'/><item a='2'/>"_s, QString());
    // Focus on the request side and step once, so the request text now starts at the second item.
    in.Focus(u"item"_s, false);
    in.FocusNext();
    in.Focused = false;
    // With focus turned off, Attribute reads the moved request text, whose first item carries
    // a='2'.
    EXPECT_EQ(in.Attribute(u"item"_s, u"a"_s, false), u"2"_s);
}

// Walking ten thousand short-form elements reads each one once; the search
// for an end tag that never comes must not restart from every element.
TEST(Interface, WalksManyShortFormElementsInOrder)
{
    // None of these items has an end tag, so every search for </item> fails; the walk must still
    // end after exactly count elements.
    QString reply = u"<iq><query>"_s;
    const int count = 10000;
    for (int i = 0; i < count; ++i)
        reply += u"<item jid='u%1@x' name='n%1'/>"_s.arg(i);
    reply += u"</query></iq>"_s;
    TInterface in;
    in.Load(QString(), reply);
    int seen = 0;
    for (in.Focus(u"item"_s, true); !in.FocusExhausted(); in.FocusNext()) {
        // ASSERT stops the loop at the first mismatch instead of reporting thousands of failures.
        ASSERT_EQ(in.Attribute(u"item"_s, u"jid"_s, true), u"u%1@x"_s.arg(seen));
        ++seen;
    }
    EXPECT_EQ(seen, count);
}
