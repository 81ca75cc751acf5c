/*
 * Looks up, edits and writes back one parsed XML element. The lookups scan their lists in order
 * and return the first match, and toXml writes the whole tree back recursively.
 */
#include "core/Element.h"

#include "core/Xml.h"

using namespace Qt::StringLiterals;

namespace devserver {

QString Element::attr(const QString &attributeName) const
{
    // Returns an empty string both for a missing attribute and for one set to "", so hasAttr is
    // needed to tell them apart.
    for (const auto &a : attributes)
        if (a.first == attributeName)
            return a.second;
    return {};
}

bool Element::hasAttr(const QString &attributeName) const
{
    for (const auto &a : attributes)
        if (a.first == attributeName)
            return true;
    return false;
}

void Element::setAttr(const QString &attributeName, const QString &value)
{
    // An existing attribute keeps its place in document order; a new one goes last.
    for (auto &a : attributes)
        if (a.first == attributeName) {
            a.second = value;
            return;
        }
    attributes.append({ attributeName, value });
}

void Element::removeAttr(const QString &attributeName)
{
    // Removes every attribute of that name, not only the first.
    attributes.removeIf([&](const auto &a) { return a.first == attributeName; });
}

const Element *Element::child(const QString &childName) const
{
    // The returned pointer points into children and stays valid only while that list is not
    // changed.
    for (const auto &c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

QString Element::childText(const QString &childName) const
{
    const Element *c = child(childName);
    return c ? c->text : QString();
}

QList<const Element *> Element::childrenNamed(const QString &childName) const
{
    QList<const Element *> found;
    for (const auto &c : children)
        if (c.name == childName)
            found.append(&c);
    return found;
}

const Element *Element::find(const QString &elementName) const
{
    // Checks each child before its descendants, so a direct child wins over a deeper element of
    // the same name. The element itself is never matched.
    for (const auto &c : children) {
        if (c.name == elementName)
            return &c;
        if (const Element *deeper = c.find(elementName))
            return deeper;
    }
    return nullptr;
}

QString Element::toXml() const
{
    QString out = u'<' + name;
    for (const auto &a : attributes)
        out += u' ' + a.first + u"='"_s + xmlEscape(a.second) + u'\'';
    // An element with no text and no children is written self-closing, for example "<ping/>".
    if (text.isEmpty() && children.isEmpty())
        return out + u"/>"_s;
    out += u'>' + xmlEscape(text);
    for (const auto &c : children)
        out += c.toXml();
    return out + u"</"_s + name + u'>';
}

} // namespace devserver
