/*
 * Parses the stanza text once into a flat vector of elements in start-tag order and a vector of
 * every end tag, each holding offsets into m_text rather than copied text. Elements reach their
 * text through m_stanza and their parent by index into m_elements, so every copy and move must
 * call Rebind once the vectors are in place. Parse keeps a stack of open element indexes: an end
 * tag closes the innermost open element of its name and drops any opened inside it. The lookups
 * then walk these vectors front to back, so the first start tag or end tag of a name wins.
 */
#include "foundation/Stanza.h"

#include "foundation/StanzaText.h"

namespace pintaro {

namespace {

    bool IsBlank(QChar c)
    {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    }

    // Where a tag's name ends, as the attribute walk sees it.
    bool EndsName(QChar c)
    {
        // A "<" ends a name as well, so "<a<b>" reads as the name "a" followed by a new tag at the
        // second "<".
        return IsBlank(c) || c == u'=' || c == u'>' || c == u'/' || c == u'<';
    }

} // namespace

// ---------------------------------------------------------------------------
// TElement

QStringView TElement::Name() const
{
    // The name starts one past the "<"; its length was counted up to the first character EndsName
    // accepts.
    return m_stanza->Slice(m_tagStart + 1, m_nameLength);
}

QString TElement::Attribute(QStringView name) const
{
    // The first attribute of the name wins; a repeat later in the same tag is never read. An
    // attribute written as name="" and a missing one both give an empty text here.
    for (const Attr &a : m_attributes)
        if (m_stanza->Slice(a.NameStart, a.NameLength) == name)
            return m_stanza->Slice(a.ValueStart, a.ValueLength).toString();
    return {};
}

// Only name=value pairs are stored by Parse, so a bare name with no "=" is not found here; a
// present empty value is.
bool TElement::HasAttribute(QStringView name) const
{
    for (const Attr &a : m_attributes)
        if (m_stanza->Slice(a.NameStart, a.NameLength) == name)
            return true;
    return false;
}

QString TElement::Text() const
{
    // m_textStart stays -1 unless Parse matched an end tag to this element, so short-form and
    // unclosed elements give an empty text.
    return Closed() ? m_stanza->Slice(m_textStart, m_textLength).toString() : QString();
}

const TElement *TElement::Parent() const
{
    // The parent is stored as an index, not a pointer, so it stays valid when m_elements is copied
    // or moved.
    return m_parent < 0 ? nullptr : &m_stanza->m_elements[size_t(m_parent)];
}

std::vector<const TElement *> TElement::Children() const
{
    std::vector<const TElement *> children;
    const auto &all = m_stanza->m_elements;
    // The element's own index comes from pointer arithmetic, which holds only for an element
    // living inside its stanza's m_elements.
    const int self = int(this - all.data());
    // A child is always pushed after its parent, so the scan starts just past this element; each
    // call walks the rest of the vector.
    for (size_t i = size_t(self) + 1; i < all.size(); ++i)
        if (all[i].m_parent == self)
            children.push_back(&all[i]);
    return children;
}

// ---------------------------------------------------------------------------
// TStanza

TStanza::TStanza(const QString &text)
    : m_text(text)
{
    Parse();
}

TStanza::TStanza(const TStanza &other)
    : m_text(other.m_text)
    , m_kind(other.m_kind)
    , m_elements(other.m_elements)
    , m_endTags(other.m_endTags)
{
    // The copied elements still point at other; Rebind turns them to this object so their slices
    // read this copy's text.
    Rebind();
}

TStanza &TStanza::operator=(const TStanza &other)
{
    if (this != &other) {
        m_text = other.m_text;
        m_kind = other.m_kind;
        m_elements = other.m_elements;
        m_endTags = other.m_endTags;
        Rebind();
    }
    return *this;
}

TStanza::TStanza(TStanza &&other) noexcept
    : m_text(std::move(other.m_text))
    , m_kind(other.m_kind)
    , m_elements(std::move(other.m_elements))
    , m_endTags(std::move(other.m_endTags))
{
    // After the move the elements still name other as their stanza; Rebind points them here.
    Rebind();
}

TStanza &TStanza::operator=(TStanza &&other) noexcept
{
    m_text = std::move(other.m_text);
    m_kind = other.m_kind;
    m_elements = std::move(other.m_elements);
    m_endTags = std::move(other.m_endTags);
    Rebind();
    return *this;
}

void TStanza::Rebind()
{
    // Every element must point at the stanza whose m_text holds its offsets.
    for (TElement &element : m_elements)
        element.m_stanza = this;
}

void TStanza::Parse()
{
    // The kind is judged from the outer element only, before the elements are read.
    m_kind = StanzaKind(m_text);
    const QStringView text(m_text);
    const qsizetype n = text.size();
    std::vector<int> open; // indexes of the elements not closed yet
    // Every "<" is looked at, wherever it stands, just as a search for
    // "<name" or "</name>" in the text would find it.
    for (qsizetype lt = text.indexOf(u'<'); lt >= 0; lt = text.indexOf(u'<', lt + 1)) {
        // An end tag: "</" at lt. One with no ">" anywhere after it is skipped entirely.
        if (lt + 1 < n && text[lt + 1] == u'/') {
            // The end tag's name runs from lt + 2 up to this ">", so "</a >" yields the name "a "
            // and closes no "a".
            const qsizetype gt = text.indexOf(u'>', lt + 2);
            if (gt < 0)
                continue;
            // The text runs from just after the last ">" before the end tag. For "<a>x<b/>y</a>"
            // the "</a>" at 9 finds ">" at 7, so the text is "y".
            const qsizetype before = lt > 0 ? text.lastIndexOf(u'>', lt - 1) : -1;
            const qsizetype textStart = before < 0 ? 0 : before + 1;
            // Every end tag is recorded, matched or not, because ChildText reads by end tags
            // alone.
            const EndTag end { lt + 2, gt - (lt + 2), textStart, lt - textStart };
            m_endTags.push_back(end);
            // The innermost open element of the name closes, with every one
            // opened inside it; an end tag nothing opened is passed over.
            const QStringView name = Slice(end.NameStart, end.NameLength);
            // The open stack is searched from its top, so the innermost open element of the name
            // is the one closed.
            for (size_t depth = open.size(); depth-- > 0;) {
                TElement &element = m_elements[size_t(open[depth])];
                if (element.Name() != name)
                    continue;
                element.m_textStart = end.TextStart;
                element.m_textLength = end.TextLength;
                // Cutting the stack at depth pops the closed element and every element opened
                // inside it; those inner ones stay unclosed.
                open.resize(depth);
                break;
            }
            continue;
        }
        // The name runs from after "<" to the first character EndsName accepts; an empty name (as
        // in "< x") or one starting with "!" or "?" is skipped.
        qsizetype nameEnd = lt + 1;
        while (nameEnd < n && !EndsName(text[nameEnd]))
            ++nameEnd;
        // Declarations, comments and processing instructions are no elements.
        if (nameEnd == lt + 1 || text[lt + 1] == u'!' || text[lt + 1] == u'?')
            continue;
        TElement element;
        element.m_stanza = this;
        element.m_tagStart = lt;
        element.m_nameLength = nameEnd - (lt + 1);
        // The parent is the innermost element still open when this start tag is reached, or -1
        // when none is.
        element.m_parent = open.empty() ? -1 : open.back();
        // The visitor returns false so that every attribute is visited; the views point into
        // m_text, so their offsets come from pointer differences. stop is where the walk halted,
        // or -1 when a value was unquoted or its quote never closed.
        const qsizetype stop = WalkStartTag(text, lt, [&](QStringView name, QStringView value) {
            element.m_attributes.push_back({ name.data() - text.data(), name.size(),
                value.data() - text.data(), value.size() });
            return false;
        });
        // The short form opens nothing. A tag whose attributes could not be
        // walked ends at its first ">".
        bool shortForm = false;
        if (stop >= 0) {
            // The short form is recognised only when the walk halted exactly at "/>".
            shortForm = stop + 1 < n && text[stop] == u'/' && text[stop + 1] == u'>';
        } else {
            // Fallback for a tag the walk gave up on: the first ">" after lt decides, short form
            // when a "/" stands right before it.
            const qsizetype gt = text.indexOf(u'>', lt + 1);
            shortForm = gt > 0 && text[gt - 1] == u'/';
        }
        m_elements.push_back(std::move(element));
        // Only an element that is not in the short form can receive an end tag, so only it joins
        // the open stack.
        if (!shortForm)
            open.push_back(int(m_elements.size() - 1));
    }
}

QStringView TStanza::Name() const
{
    // Reads the text itself, so leading blanks are skipped and anything else before the first "<"
    // gives an empty name.
    return StanzaName(m_text);
}

QString TStanza::Attribute(QStringView attribute) const
{
    return StanzaAttribute(m_text, attribute);
}

const TElement *TStanza::Find(QStringView name) const
{
    // First in start-tag order, so an element nested deep inside wins over a later outer one of
    // the same name.
    for (const TElement &element : m_elements)
        if (element.Name() == name)
            return &element;
    return nullptr;
}

QString TStanza::AttributeOf(QStringView element, QStringView attribute) const
{
    const TElement *found = Find(element);
    return found ? found->Attribute(attribute) : QString();
}

QString TStanza::ChildText(QStringView name) const
{
    // The first end tag of the name in the text wins, even one that closed no element. For
    // "<a><b>1</b><b>2</b></a>", ChildText("b") gives "1".
    for (const EndTag &end : m_endTags)
        if (Slice(end.NameStart, end.NameLength) == name)
            return Slice(end.TextStart, end.TextLength).toString();
    return {};
}

bool TStanza::HasElementWithAttribute(
    QStringView element, QStringView attribute, QStringView value) const
{
    for (const TElement &e : m_elements) {
        if (e.Name() != element)
            continue;
        // Each element of the name is checked in turn; within one element only the first attribute
        // of that name is compared.
        for (const TElement::Attr &a : e.m_attributes)
            if (Slice(a.NameStart, a.NameLength) == attribute) {
                if (Slice(a.ValueStart, a.ValueLength) == value)
                    return true;
                // Leaving this element's attribute list, the outer loop moves on to the next
                // element of the name.
                break; // the first of the name is the one read
            }
    }
    return false;
}

} // namespace pintaro
