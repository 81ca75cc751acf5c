/*
 * Checks the one item of a request against a field list and reads the client's escaping: read
 * walks the item's children once, stopping at the first problem with a reason in *why, and then
 * checks the required fields. The free functions normalise addresses and test numeric text.
 */
#include "handlers/ItemFields.h"

#include "core/Element.h"
#include "core/Xml.h"

using namespace Qt::StringLiterals;

namespace devserver {

std::optional<ItemFields> ItemFields::read(
    const Element &query, const QList<FieldSpec> &specs, QString *why)
{
    const Element *item = query.child(u"item"_s);
    if (!item) {
        *why = u"the request has no item"_s;
        return std::nullopt;
    }
    // children counts the query's direct children, so anything beside the item fails.
    if (query.children.size() != 1) {
        *why = u"one item per request, and nothing beside it"_s;
        return std::nullopt;
    }
    ItemFields fields;
    for (const Element &child : item->children) {
        const auto spec = std::find_if(
            specs.cbegin(), specs.cend(), [&](const FieldSpec &s) { return s.name == child.name; });
        if (spec == specs.cend()) {
            *why = u"unknown element <"_s + child.name + u"> in the item"_s;
            return std::nullopt;
        }
        if (fields.values_.contains(child.name)) {
            *why = u"<"_s + child.name + u"> given twice"_s;
            return std::nullopt;
        }
        if (!child.children.isEmpty()) {
            *why = u"<"_s + child.name + u"> holds elements, not text"_s;
            return std::nullopt;
        }
        // Length counts UTF-16 units of the text as received, before any unescaping.
        if (child.text.size() > spec->maxChars) {
            *why = u"<"_s + child.name + u"> is longer than "_s + QString::number(spec->maxChars)
                + u" characters"_s;
            return std::nullopt;
        }
        fields.values_.insert(child.name, child.text);
    }
    for (const FieldSpec &spec : specs)
        if (spec.required && !fields.values_.contains(spec.name)) {
            *why = u"the item has no <"_s + spec.name + u'>';
            return std::nullopt;
        }
    return fields;
}

QString ItemFields::userText(const QString &name) const
{
    return decodePercent25(text(name));
}

QString normalisedAddress(const QString &address)
{
    QString out = decodePercent25(address.trimmed());
    if (!out.contains(u'&'))
        return out;
    // &amp; is read last, so '&amp;lt;' becomes '&lt;' and not '<': each escape is read once.
    static const QList<QPair<QString, QString>> entities {
        { u"&lt;"_s, u"<"_s },
        { u"&gt;"_s, u">"_s },
        { u"&apos;"_s, u"'"_s },
        { u"&quot;"_s, u"\""_s },
        { u"&amp;"_s, u"&"_s },
    };
    for (const auto &[entity, character] : entities)
        out.replace(entity, character);
    return out;
}

bool isNumberText(const QString &text)
{
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    const qsizetype digits = text.size() - start;
    // Eighteen digits always fit a signed 64-bit integer. Example: '-123' passes; '-' and '1.5'
    // fail.
    if (digits < 1 || digits > 18)
        return false;
    for (qsizetype i = start; i < text.size(); ++i)
        if (!text[i].isDigit() || text[i].unicode() > '9')
            return false;
    return true;
}

} // namespace devserver
