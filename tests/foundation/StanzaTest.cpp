/*
 * Tests TStanza, the parsed stanza, against the string functions of StanzaText and TInterface on
 * fixture stanzas and odd texts, then checks its element tree. For each fixture every element and
 * attribute name found in the text is queried both ways and the answers must agree. AttributeOf is
 * skipped for names that begin another element's name, where a string search stops at the wrong
 * tag. The last tests cover parent and child links, each element's own text, copies, and
 * whole-name matching.
 */
#include "foundation/Stanza.h"

#include "foundation/StanzaText.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// The stanzas the tests send and receive, one a line.
QStringList Fixtures()
{
    // Read from the test data folder; a missing file gives no lines, which the fixture test then
    // fails on.
    QFile file(QStringLiteral(PINTARO_TEST_DATA "/foundation/stanzas.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Lines are split on \n only, and empty lines are skipped.
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return lines;
}

// Every name written after "<" or "</", and every attribute name.
QSet<QString> NamesIn(const QString &text)
{
    // A name is everything after < or </ up to white space, =, >, / or <, so names inside text and
    // comments are collected too; extra names only add queries.
    static const QRegularExpression name(u"</?([^\\s=>/<]+)"_s);
    // An attribute name is a run without white space, =, >, /, < or quotes that stands before =.
    static const QRegularExpression attribute(u"([^\\s=>/<'\"]+)\\s*="_s);
    QSet<QString> names;
    for (const auto &re : { name, attribute })
        for (auto it = re.globalMatch(text); it.hasNext();)
            names.insert(it.next().captured(1));
    return names;
}

// Whether another element name in text begins with name: the string search
// for "<name" finds that one too, the parsed stanza does not.
bool PrefixOfAnother(const QString &text, const QString &name)
{
    static const QRegularExpression start(u"<([^\\s=>/<]+)"_s);
    for (auto it = start.globalMatch(text); it.hasNext();) {
        const QString other = it.next().captured(1);
        if (other != name && other.startsWith(name))
            return true;
    }
    return false;
}

TEST(StanzaTest, ReadsEveryFixtureAsTheStringFunctionsDo)
{
    const QStringList fixtures = Fixtures();
    // More than 100 fixtures are required, so an empty or cut-short data file fails.
    ASSERT_GT(fixtures.size(), 100);
    int compared = 0;
    for (const QString &text : fixtures) {
        SCOPED_TRACE(text.toStdString());
        const TStanza stanza(text);
        EXPECT_EQ(stanza.Text(), text);
        EXPECT_EQ(stanza.Kind(), StanzaKind(text));
        EXPECT_EQ(stanza.Name(), StanzaName(text));
        const QSet<QString> names = NamesIn(text);
        // TInterface is loaded with the same text so that its HasElementWithAttribute can be
        // compared.
        TInterface reader;
        reader.Load(QString(), text);
        for (const QString &element : names) {
            EXPECT_EQ(stanza.ChildText(element), ChildTextIn(text, element))
                << "text of " << element.toStdString();
            // Where another element name starts with this one, the string functions may read the
            // wrong tag, so the AttributeOf checks are skipped.
            const bool comparable = !PrefixOfAnother(text, element);
            for (const QString &attribute : names) {
                EXPECT_EQ(stanza.Attribute(attribute), StanzaAttribute(text, attribute));
                if (!comparable)
                    continue;
                const QString value = AttributeIn(text, element, attribute);
                EXPECT_EQ(stanza.AttributeOf(element, attribute), value)
                    << element.toStdString() << " " << attribute.toStdString();
                // Any value the string search finds must also be matched by the parsed stanza's
                // element-and-attribute search.
                if (!value.isEmpty()) {
                    EXPECT_TRUE(stanza.HasElementWithAttribute(element, attribute, value));
                }
                // Both readers must agree on "send", whether or not the fixture carries that
                // value.
                EXPECT_EQ(stanza.HasElementWithAttribute(element, attribute, u"send"),
                    reader.HasElementWithAttribute(element, attribute, true, u"send"_s));
                ++compared;
            }
        }
    }
    // The count shows that the loops really compared enough name pairs.
    EXPECT_GT(compared, 1000);
}

TEST(StanzaTest, ReadsOddTextsAsTheStringFunctionsDo)
{
    // What the reading rules say about texts no service writes.
    const QString texts[] = {
        u""_s,
        u"no markup"_s,
        u"  \n<message from='a'>"_s,
        u"<a><a>inner</a>outer</a>"_s,
        u"<a>one<b/>two</a>"_s,
        u"</a>stray<a>x</a>"_s,
        u"<a v='x>y' w=\"1\">t</a>"_s,
        u"<a v=unquoted w='1'>t</a>"_s,
        u"<a v='open>t</a>"_s,
        u"<a xfrom='1' from='2' from='3'/>"_s,
        u"<a k='1' / >"_s,
        u"<a><!-- <b c='1'> --></a>"_s,
        u"<a v='<b c=\"1\">'>x</b></a>"_s,
        u"<a>x</a<b>y</b>"_s,
        u"<?xml version='1.0'?><a c='2'>z</a>"_s,
        u"<a b c='3'>&lt;&amp;</a>"_s,
        u"<a c='1'"_s,
        u"<"_s,
        u"</"_s,
        u"<a></a></a></a>"_s,
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const TStanza stanza(text);
        EXPECT_EQ(stanza.Kind(), StanzaKind(text));
        EXPECT_EQ(stanza.Name(), StanzaName(text));
        // The name a<b checks that a name containing < is read the same way by both.
        for (const QString &name : { u"a"_s, u"b"_s, u"a<b"_s }) {
            EXPECT_EQ(stanza.ChildText(name), ChildTextIn(text, name)) << name.toStdString();
            for (const QString &attribute : { u"v"_s, u"w"_s, u"c"_s, u"from"_s, u"k"_s }) {
                EXPECT_EQ(stanza.AttributeOf(name, attribute), AttributeIn(text, name, attribute))
                    << name.toStdString() << " " << attribute.toStdString();
                EXPECT_EQ(stanza.Attribute(attribute), StanzaAttribute(text, attribute));
            }
        }
    }
}

TEST(StanzaTest, ElementsFormATreeWithTheirOwnTexts)
{
    const TStanza stanza(u"<message from='a@p/r'><x xmlns='jabber:x:one' type='send'>"
                         u"<item id='1'><name>A &amp; B</name></item><item id='2'/>"
                         u"</x><x xmlns='jabber:x:two'/>tail</message>"_s);
    // Elements come in document order: message, x, item, name, item, x.
    ASSERT_EQ(stanza.Elements().size(), 6u);
    const TElement &message = stanza.Elements()[0];
    EXPECT_EQ(message.Parent(), nullptr);
    // An element's Text is its own text only, not that of its children.
    EXPECT_EQ(message.Text(), u"tail"_s);
    const std::vector<const TElement *> children = message.Children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->Attribute(u"xmlns"), u"jabber:x:one"_s);
    EXPECT_EQ(children[1]->Attribute(u"xmlns"), u"jabber:x:two"_s);
    // The short-form second x reports Closed() false.
    EXPECT_FALSE(children[1]->Closed());
    const std::vector<const TElement *> items = children[0]->Children();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->Attribute(u"id"), u"2"_s);
    EXPECT_EQ(items[1]->Parent(), children[0]);
    // Entities stay as they are.
    EXPECT_EQ(stanza.Find(u"name")->Text(), u"A &amp; B"_s);
    EXPECT_EQ(stanza.Find(u"name")->Parent(), items[0]);
    // Carries finds a namespace on a nested element; QueryNamespace is empty because there is no
    // query element.
    EXPECT_TRUE(stanza.Carries(u"jabber:x:two"));
    EXPECT_FALSE(stanza.Carries(u"jabber:x:three"));
    EXPECT_EQ(stanza.QueryNamespace(), QString());

    // A copy reads its own elements, also once the original is gone.
    auto original = std::make_unique<TStanza>(stanza);
    const TStanza copy = *original;
    original.reset();
    EXPECT_EQ(copy.Find(u"item")->Attribute(u"id"), u"1"_s);
    // Elements()[2] is the first item, whose parent is the first x.
    EXPECT_EQ(copy.Elements()[2].Parent()->Name(), u"x");
}

TEST(StanzaTest, NamesMatchWhole)
{
    // Where a text search for "<x" would also stop at "<xy".
    const TStanza stanza(u"<message><xy xmlns='other'/><x xmlns='mine'/></message>"_s);
    // AttributeOf and Find match the whole name, so xy is not taken for x.
    EXPECT_EQ(stanza.AttributeOf(u"x", u"xmlns"), u"mine"_s);
    EXPECT_EQ(stanza.Find(u"xy")->Attribute(u"xmlns"), u"other"_s);
}

} // namespace
