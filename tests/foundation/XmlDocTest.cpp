/*
 * Checks how TXMLDoc builds a tree of numbered elements and writes it on one line. AddElement
 * takes a parent id (0 for the root) and returns the new id, and AddAttribute attaches to an id.
 * ToText writes attributes in order added, text before children, and an end tag on every element.
 */
#include "foundation/XmlDoc.h"

#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

TEST(XmlDoc, WritesOneLineWithReplacedAngleBracketsAndRawAmpersands)
{
    TXMLDoc doc;
    const int root = doc.AddElement(0, u"a"_s);
    doc.AddElement(root, u"b"_s, u"x<y"_s);
    doc.AddAttribute(root, u"k"_s, u"1&2"_s);
    // In text and attribute values "<" becomes "[" and ">" becomes "]"; "&" and quotes are written
    // raw.
    EXPECT_EQ(doc.ToText(), u"<a k=\"1&2\"><b>x[y</b></a>"_s);
}

TEST(XmlDoc, RequestShapeKeepsAttributeOrderTextBeforeChildrenAndExplicitEndTags)
{
    TXMLDoc doc;
    const int iq = doc.AddElement(0, u"iq"_s);
    doc.AddAttribute(iq, u"xmlns"_s, u"jabber:client"_s);
    doc.AddAttribute(iq, u"type"_s, u"get"_s);
    doc.AddAttribute(iq, u"id"_s, u"%s"_s);
    doc.AddAttribute(iq, u"to"_s, u"brief.localhost"_s);
    const int query = doc.AddElement(iq, u"query"_s, u"t>"_s);
    doc.AddAttribute(query, u"xmlns"_s, u"jabber:iq:briefUser"_s);
    const int item = doc.AddElement(query, u"item"_s);
    doc.AddElement(item, u"name"_s, u"it's \"n\""_s);
    doc.AddElement(item, u"groupName"_s);
    doc.AddAttribute(item, u"v"_s, u"<b>"_s);
    EXPECT_EQ(doc.ToText(),
        u"<iq xmlns=\"jabber:client\" type=\"get\" id=\"%s\" to=\"brief.localhost\">"
        "<query xmlns=\"jabber:iq:briefUser\">t]<item v=\"[b]\"><name>it's \"n\"</name>"
        "<groupName></groupName></item></query></iq>"_s);
}

TEST(XmlDoc, EmptyDocumentAndBadIds)
{
    TXMLDoc doc;
    EXPECT_EQ(doc.ToText(), QString());
    doc.AddAttribute(7, u"k"_s, u"v"_s); // no such element: ignored
    const int root = doc.AddElement(0, u"r"_s);
    // Ids count from 1: the attribute on unknown id 7 took none, and an element with a missing
    // parent still takes the next id.
    EXPECT_EQ(root, 1);
    EXPECT_EQ(doc.AddElement(99, u"orphan"_s), 2); // not written: no parent holds it
    EXPECT_EQ(doc.ToText(), u"<r></r>"_s);
}

TEST(XmlDoc, ChildIdThatIsNotANumberIsSkipped)
{
    TXMLDoc doc;
    const int root = doc.AddElement(0, u"r"_s);
    doc.AddElement(root, u"a"_s);
    // Children holds ids as text; a non-number entry is passed over while the real child is still
    // written.
    const_cast<TXMLTag *>(doc.Tags().FindById(root))->Children.prepend(u"x"_s);
    EXPECT_EQ(doc.ToText(), u"<r><a></a></r>"_s);
}
