// Parses arbitrary text as a received stanza and checks every read against
// the string functions it stands in for, on every name the text contains.

#include "foundation/Stanza.h"
#include "foundation/StanzaText.h"

#include <QStringList>
#include <cstdint>
#include <cstdlib>

using namespace pintaro;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool EndsName(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'=' || c == u'>'
        || c == u'/' || c == u'<';
}

// The names written after each "<" and "</", and the attribute names.
QStringList Names(QStringView text)
{
    QStringList names;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'<' && !text[i].isSpace())
            continue;
        qsizetype start = i + 1;
        if (start < text.size() && text[start] == u'/')
            ++start;
        qsizetype end = start;
        while (end < text.size() && !EndsName(text[end]))
            ++end;
        if (end > start && names.size() < 32)
            names << text.mid(start, end - start).toString();
    }
    names.removeDuplicates();
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const TStanza stanza(text);
    Check(stanza.Text() == text);
    Check(stanza.Kind() == StanzaKind(text));
    const QStringList names = Names(text);
    for (const QString &name : names) {
        Check(stanza.ChildText(name) == ChildTextIn(text, name));
        Check(stanza.Attribute(name) == StanzaAttribute(text, name));
        // A text search for "<name" also stops at a longer name.
        bool prefix = false;
        for (const TElement &element : stanza.Elements())
            prefix = prefix || (element.Name() != name && element.Name().startsWith(name));
        if (prefix || name.startsWith(u'!') || name.startsWith(u'?'))
            continue;
        for (const QString &attribute : names)
            Check(stanza.AttributeOf(name, attribute) == AttributeIn(text, name, attribute));
    }
    // Walking the tree ends and stays inside it.
    for (const TElement &element : stanza.Elements()) {
        for (const TElement *child : element.Children())
            Check(child->Parent() == &element);
        (void)element.Text();
    }
    return 0;
}
