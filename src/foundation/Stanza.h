#pragma once

// A received stanza, read once into its elements.
//
// The reader is tolerant: it never fails, whatever the text. It reads by the
// same rules as the string functions of StanzaText.h, so a field read from
// the parsed stanza is the field those functions give for the text:
//  - an element is looked up by its first start tag of that name;
//  - an element's text is the character data before its end tag, from the
//    last ">" in front of that end tag (the text after its last child);
//  - a text by element name is that before the first end tag of the name,
//    whichever element it closes;
//  - attribute names match whole, a quoted ">" does not end a tag, and a
//    value that is not quoted ends the walk through a tag's attributes;
//  - entities stay as they are: the escape rule of each field is the
//    reader's business.
// Names match whole: an "<xy>" is never read as an "x".

#include <QString>
#include <QStringView>
#include <vector>

namespace pintaro {

class TStanza;

class TElement
{
public:
    QStringView Name() const;
    // The value of an attribute of the start tag; empty when it has none.
    QString Attribute(QStringView name) const;
    bool HasAttribute(QStringView name) const;
    // The character data before the end tag; empty for an element written in
    // the short form or never closed.
    QString Text() const;
    bool Closed() const { return m_textStart >= 0; }
    // The enclosing element, or null for an outer one.
    const TElement *Parent() const;
    std::vector<const TElement *> Children() const;

private:
    friend class TStanza;
    struct Attr
    {
        qsizetype NameStart, NameLength, ValueStart, ValueLength;
    };
    const TStanza *m_stanza = nullptr;
    qsizetype m_tagStart = 0;
    qsizetype m_nameLength = 0;
    int m_parent = -1;
    qsizetype m_textStart = -1;
    qsizetype m_textLength = 0;
    std::vector<Attr> m_attributes;
};

class TStanza
{
public:
    TStanza() = default;
    // Parses text; implicit, so that a text can be handed where a parsed
    // stanza is read.
    TStanza(const QString &text);
    TStanza(const TStanza &other);
    TStanza &operator=(const TStanza &other);
    TStanza(TStanza &&other) noexcept;
    TStanza &operator=(TStanza &&other) noexcept;

    // The text as received, for code that stores or logs it.
    const QString &Text() const { return m_text; }
    operator const QString &() const { return m_text; }

    // StanzaKindValue of the outer element (StanzaKind).
    int Kind() const { return m_kind; }
    // The outer element's name (StanzaName).
    QStringView Name() const;
    // An attribute of the outer element (StanzaAttribute).
    QString Attribute(QStringView attribute) const;

    // Every element in the order of its start tag.
    const std::vector<TElement> &Elements() const { return m_elements; }
    // The first element of the name, or null.
    const TElement *Find(QStringView name) const;
    // An attribute of the first element of the name (AttributeIn).
    QString AttributeOf(QStringView element, QStringView attribute) const;
    // The character data before the first end tag of the name (ChildTextIn).
    QString ChildText(QStringView name) const;
    // Whether some element of the name has the attribute with that value.
    bool HasElementWithAttribute(
        QStringView element, QStringView attribute, QStringView value) const;

    // The namespace of an iq's query, of a message's first extension.
    QString QueryNamespace() const { return AttributeOf(u"query", u"xmlns"); }
    // Whether some extension (<x xmlns=...>) of the stanza has the namespace.
    bool Carries(QStringView ns) const { return HasElementWithAttribute(u"x", u"xmlns", ns); }

private:
    friend class TElement;
    void Parse();
    void Rebind();
    QStringView Slice(qsizetype start, qsizetype length) const
    {
        return QStringView(m_text).mid(start, length);
    }

    struct EndTag
    {
        qsizetype NameStart, NameLength, TextStart, TextLength;
    };

    QString m_text;
    int m_kind = 0;
    std::vector<TElement> m_elements;
    std::vector<EndTag> m_endTags;
};

} // namespace pintaro
