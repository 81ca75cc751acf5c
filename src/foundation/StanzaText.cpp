/*
 * Reads and builds stanza text at the string level. FindStanzaEnd cuts a stream into stanzas by
 * counting nested start and end tags that carry the outer element's name, keeping its progress in
 * a ScanState so TStanzaBuffer can resume without scanning again. WalkStartTag is the attribute
 * walker shared with the parsed tree in Stanza.cpp, and the AttributeIn and ChildTextIn readers
 * search raw text with Needle search texts. TInterface reads a request and reply pair, optionally
 * narrowed to a focused fragment of one side, which FocusNext steps through using TSideText's
 * lazily trimmed text and cached search. The remaining functions escape and unescape text,
 * percent-decode it, convert server times at a fixed eight-hour offset from UTC, and check simple
 * inputs.
 */
#include "foundation/StanzaText.h"

#include <QDate>
#include <QDateTime>
#include <QStringEncoder>
#include <QTime>
#include <QVarLengthArray>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // Returns -1 for any character that is not a hex digit, which PercentDecode treats as a
    // malformed escape.
    int HexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool IsBlank(QChar c)
    {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    }

    // A search text such as "<" + name or "</" + name + ">", built on the stack
    // for the usual short names: readers build one for every read.
    class Needle
    {
    public:
        // Joins the three parts in order: ("</", "b", ">") gives "</b>". Up to 64 characters stay
        // in the array's inline storage.
        Needle(QStringView prefix, QStringView name, QStringView suffix = {})
        {
            for (QStringView part : { prefix, name, suffix })
                m_chars.append(part.utf16(), part.size());
        }
        operator QStringView() const { return QStringView(m_chars.constData(), m_chars.size()); }
        qsizetype size() const { return m_chars.size(); }

    private:
        QVarLengthArray<char16_t, 64> m_chars;
    };

    // Characters that never go into a stanza.
    bool IsDroppedControl(QChar c)
    {
        // Only codes 0 to 7, 11, 12, 14, 31 and 127 are dropped; tab, line feed, carriage return
        // and the others pass.
        const char16_t u = c.unicode();
        return u <= 7 || u == 11 || u == 12 || u == 14 || u == 31 || u == 127;
    }

    // The value of an attribute of the start tag that begins with "<" at
    // position start; false when the tag has none or is malformed before it.
    bool AttributeOfTag(
        QStringView source, qsizetype start, QStringView attribute, QStringView *value)
    {
        // The visitor stops the walk at the first attribute of the name, so a later repeat of it
        // is never seen. A tag that ends or breaks before that name is reached gives false.
        bool found = false;
        WalkStartTag(source, start, [&](QStringView name, QStringView quoted) {
            if (name != attribute)
                return false;
            *value = quoted;
            found = true;
            return true;
        });
        return found;
    }

    const QString &DefaultTimeText()
    {
        // Built once and shared; it is the answer for server seconds that cannot be read or lie
        // out of range.
        static const QString text = QStringLiteral("1899-12-30 00:00:00");
        return text;
    }

    // Server times are taken as eight hours ahead of UTC, in both directions of conversion.
    constexpr qint64 ServerZoneOffsetSecs = qint64(8) * 3600;
    // Years 1 to 9999, the range a date-time text can show.
    constexpr double MinServerSecs = -62135596800.0;
    constexpr double MaxServerSecs = 253402271999.0;

} // namespace

// ---------------------------------------------------------------------------
// Start tags

qsizetype WalkStartTag(QStringView source, qsizetype start,
    const std::function<bool(QStringView name, QStringView value)> &visit)
{
    const qsizetype n = source.size();
    const auto endsName = [&](qsizetype i) {
        const QChar c = source[i];
        return IsBlank(c) || c == u'=' || c == u'>' || c == u'/' || c == u'<';
    };
    // Skips the tag name, which starts one past the "<" at start.
    qsizetype i = start + 1;
    while (i < n && !endsName(i))
        ++i;
    for (;;) {
        while (i < n && IsBlank(source[i]))
            ++i;
        // The walk ends at ">", "/", "<" or the end of the text, and returns that position so
        // callers can test for "/>".
        if (i >= n || source[i] == u'>' || source[i] == u'/' || source[i] == u'<')
            return i;
        const qsizetype nameStart = i;
        while (i < n && !endsName(i))
            ++i;
        const QStringView name = source.mid(nameStart, i - nameStart);
        while (i < n && IsBlank(source[i]))
            ++i;
        // A name with no "=" after it is passed over without a visit, and the loop looks for the
        // next name.
        if (i >= n || source[i] != u'=')
            continue; // a name without a value
        ++i;
        while (i < n && IsBlank(source[i]))
            ++i;
        // A value that is not quoted ends the walk with -1; any attributes visited before it have
        // already been reported.
        if (i >= n || (source[i] != u'\'' && source[i] != u'"'))
            return -1;
        // The value ends at the next matching quote, so a ">" inside it belongs to the value:
        // title='a>b' gives "a>b".
        const qsizetype close = source.indexOf(source[i], i + 1);
        if (close < 0)
            return -1;
        // A visitor that returns true stops the walk, and the position just past the closing quote
        // is returned.
        if (visit(name, source.mid(i + 1, close - i - 1)))
            return close + 1;
        i = close + 1;
    }
}

// ---------------------------------------------------------------------------
// Splitting

qsizetype FindStanzaEnd(QStringView text, TStanzaBuffer::ScanState &state)
{
    const qsizetype n = text.size();
    // First phase, run once per stanza: find the outer element's name. The length returned counts
    // from offset 0, so any text before the first "<" is part of the cut piece.
    if (!state.HaveName) {
        const qsizetype lt = text.indexOf(u'<');
        if (lt < 0)
            return -1;
        // The name ends before the first blank, ">" or "/>".
        qsizetype end = lt + 1;
        for (; end < n; ++end) {
            const QChar c = text[end];
            if (IsBlank(c) || c == u'>')
                break;
            if (c == u'/') {
                // A trailing "/" could still turn out to be part of "/>", so the scan waits for
                // more text.
                if (end + 1 >= n)
                    return -1; // cannot tell "/>" from a "/" inside the name yet
                if (text[end + 1] == u'>')
                    break;
            }
        }
        if (end >= n)
            return -1;
        const qsizetype gt = text.indexOf(u'>', lt + 1);
        if (gt < 0)
            return -1;
        // gt is the first ">" after the "<"; when a "/" precedes it the whole stanza is that one
        // tag.
        if (text[gt - 1] == u'/')
            return gt + 1; // the first element is written in the short form
        // The state holds offsets into text, so until a stanza is cut, each call must pass text
        // that begins at the same place.
        state.HaveName = true;
        state.NameStart = lt + 1;
        state.NameLength = end - (lt + 1);
        state.Depth = 0;
        state.ScanPos = end;
    }

    const QStringView name = text.mid(state.NameStart, state.NameLength);
    // A "<" is judged once the longest tag it is compared with ("</name>")
    // could be there; until then the scan waits at it.
    const qsizetype needed = state.NameLength + 3;
    // The scan starts after the outer name, so the outer start tag itself never raises Depth.
    for (qsizetype i = state.ScanPos;; ++i) {
        i = text.indexOf(u'<', i);
        if (i < 0) {
            state.ScanPos = n;
            return -1;
        }
        // ScanPos stays at this "<", so the next call examines it again once more text has
        // arrived.
        if (n - i < needed) {
            state.ScanPos = i;
            return -1;
        }
        const QStringView after = text.mid(i + 1);
        // A start tag beginning with the name raises Depth unless the first ">" after the name has
        // a "/" right before it.
        if (after.startsWith(name)) {
            // A start tag of the same name opens a level unless it ends in
            // "/>": a short-form element has no end tag to wait for.
            const qsizetype gt = text.indexOf(u'>', i + 1 + state.NameLength);
            if (gt < 0) {
                state.ScanPos = i;
                return -1;
            }
            if (text[gt - 1] != u'/')
                ++state.Depth;
        }
        if (after.startsWith(u'/') && after.mid(1).startsWith(name)) {
            // The wait for needed characters guarantees that the character after "</name" exists.
            const bool endTag = after[1 + state.NameLength] == u'>';
            // At depth 0 a complete "</name>" closes the outer element. For "<m><m>a</m></m>", the
            // inner start tag sets Depth to 1, the first "</m>" lowers it to 0, and the second
            // ends the stanza.
            if (state.Depth == 0 && endTag)
                return i + needed;
            if (state.Depth > 0)
                --state.Depth;
        }
    }
}

QString CutStanza(QString &buffer, bool remove)
{
    // A fresh state each time, so every call scans the buffer from its start; remove false only
    // peeks at the next stanza.
    TStanzaBuffer::ScanState state;
    const qsizetype length = FindStanzaEnd(buffer, state);
    if (length < 0)
        return {};
    QString piece = buffer.left(length);
    if (remove)
        buffer.remove(0, length);
    return piece;
}

void TStanzaBuffer::Append(QStringView text)
{
    // Dropping already-cut text before appending keeps the buffer from growing by text that is no
    // longer read.
    Compact();
    m_text.append(text);
}

QString TStanzaBuffer::CutNext()
{
    // m_state carries over between calls, so a stanza arriving in pieces is scanned only once.
    const qsizetype length = FindStanzaEnd(Pending(), m_state);
    if (length < 0)
        return {};
    QString piece = Pending().left(length).toString();
    m_head += length;
    // The state belongs to the stanza just cut; the next stanza may have a different outer name.
    m_state = {};
    // Once everything has been cut, the text is emptied at once instead of waiting for Compact.
    if (m_head == m_text.size()) {
        m_text.truncate(0);
        m_head = 0;
    }
    return piece;
}

bool TStanzaBuffer::IsBlank() const
{
    // True when only blanks are left unread, so nothing more could form a stanza.
    return Pending().trimmed().isEmpty();
}

void TStanzaBuffer::Clear()
{
    m_text.clear();
    m_head = 0;
    m_state = {};
}

void TStanzaBuffer::Compact()
{
    // Moving the rest costs no more than the text cut since the last move.
    if (m_head > 0 && m_head >= m_text.size() / 2) {
        // With 100 characters and a head of 60, the 60 cut characters are dropped and the 40
        // unread ones move to the front.
        m_text.remove(0, m_head);
        m_head = 0;
    }
}

QStringView StanzaName(QStringView text)
{
    // Only blanks may stand before the "<"; any other character means no name. For "  <iq
    // type='get'>" the name is "iq".
    qsizetype at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    if (at >= text.size() || text[at] != u'<')
        return {};
    const qsizetype start = at + 1;
    qsizetype end = start;
    while (end < text.size() && !IsBlank(text[end]) && text[end] != u'>' && text[end] != u'/')
        ++end;
    return text.mid(start, end - start);
}

int StanzaKind(const QString &text)
{
    // Only the outer element counts: a friend's message may carry anything
    // inside, including text that looks like an iq.
    const QStringView name = StanzaName(text);
    if (name == u"iq")
        return StanzaIq;
    if (name == u"message")
        return StanzaMessage;
    if (name == u"presence")
        return StanzaPresence;
    return StanzaNone;
}

QString StanzaAttribute(QStringView stanza, QStringView attribute)
{
    const QStringView name = StanzaName(stanza);
    if (name.isEmpty())
        return {};
    // Only blanks precede this "<", so it is the same tag StanzaName read.
    const qsizetype start = stanza.indexOf(u'<');
    QStringView value;
    return AttributeOfTag(stanza, start, attribute, &value) ? value.toString() : QString();
}

QString IqReplyId(const QString &stanza)
{
    // Only an iq's id is returned; any other kind gives an empty text.
    if (StanzaKind(stanza) != StanzaIq)
        return {};
    return StanzaAttribute(stanza, u"id");
}

// ---------------------------------------------------------------------------
// TSideText

TSideText &TSideText::operator=(const QString &text)
{
    // A new text resets the read position and forgets the cached search, whose offsets belonged to
    // the old text.
    m_text = text;
    m_pos = 0;
    m_searchedFrom = -1;
    return *this;
}

const QString &TSideText::Text() const
{
    // Advance only moves m_pos; the characters read past are removed here, on demand, and the
    // cache is dropped because every offset shifts.
    if (m_pos > 0) {
        m_text.remove(0, m_pos);
        m_pos = 0;
        m_searchedFrom = -1;
    }
    return m_text;
}

void TSideText::Advance(qsizetype n)
{
    // Negative steps count as 0, and the position never passes the end of the text.
    m_pos = std::min(m_pos + std::max<qsizetype>(n, 0), m_text.size());
}

qsizetype TSideText::CachedIndexOf(QStringView needle, qsizetype from) const
{
    // Cached offsets are absolute in m_text; results are returned relative to m_pos.
    const qsizetype start = m_pos + from;
    if (m_searchedFrom >= 0 && start >= m_searchedFrom && needle == m_needle) {
        // A search for the same needle from an earlier start found nothing, so nothing can be
        // found from a later one.
        if (m_found < 0)
            return -1; // none after an earlier start, so none after this one
        // The earlier hit is still at or after the new start, so it is also the first hit from
        // there: a search from 10 that found 40 answers a search from 25 with 40, without scanning
        // again.
        if (m_found >= start)
            return m_found - m_pos;
    }
    // Otherwise a real search is made, and its start, needle and hit are remembered.
    m_found = QStringView(m_text).indexOf(needle, start);
    if (needle != m_needle)
        m_needle = needle.toString();
    m_searchedFrom = start;
    return m_found < 0 ? -1 : m_found - m_pos;
}

// ---------------------------------------------------------------------------
// TInterface

void TInterface::Load(const QString &request, const QString &reply)
{
    Request = request;
    Reply = reply;
}

void TInterface::Focus(const QString &name, bool replySide)
{
    // The name is kept per side; Fragment runs from the side's current position through the first
    // end tag of that name, or through the first "/>".
    Focused = true;
    FocusSide = replySide;
    (replySide ? ReplyFocusName : RequestFocusName) = name;
    Fragment = SideElementText(name);
}

bool TInterface::FocusExhausted() const
{
    // Exhausted when no "<name" is left on the focused side from its current position.
    return !Side().contains(Needle(u"<", FocusName()));
}

void TInterface::FocusNext()
{
    TSideText &side = Side();
    const QString name = FocusName();
    const Needle open(u"<", name);
    // Each step moves past the current "<name" and then to the next one. For the side "<i
    // a='1'/><i a='2'/>" and the name "i", it advances 3, finds the next "<i" 7 further on, and
    // ends at 10, at the second element.
    const qsizetype at = side.indexOf(open);
    if (at < 0)
        return;
    side.Advance(at + open.size() + 1);
    const qsizetype next = side.indexOf(open);
    // When no further element of the name exists, the side is advanced to its end.
    side.Advance(next < 0 ? side.size() : next);
    if (Focused)
        Fragment = SideElementText(name);
}

QString TInterface::ElementText(const QString &name, const QString &text)
{
    // The end tag is searched as "/name>", without its "<". For "<a>x</a>" and the name "a", the
    // whole text is returned; without such an end tag, the text through the first "/>" is
    // returned, else an empty text.
    const QString endTag = u'/' + name + u'>';
    qsizetype end = text.indexOf(endTag);
    if (end >= 0)
        return text.left(end + endTag.size());
    end = text.indexOf(u"/>");
    return end < 0 ? QString() : text.left(end + 2);
}

QString TInterface::SideElementText(const QString &name) const
{
    // As ElementText on the side's text, but the search for the end tag
    // remembers its last hit, so walking many short-form elements does not
    // search the whole rest of the text again for each of them.
    const TSideText &side = Side();
    const Needle endTag(u"/", name, u">");
    qsizetype end = side.CachedIndexOf(endTag);
    if (end >= 0)
        return side.View().left(end + endTag.size()).toString();
    end = side.indexOf(u"/>");
    return end < 0 ? QString() : side.View().left(end + 2).toString();
}

QStringView TInterface::Source(bool replySide) const
{
    // While focused, every reader uses Fragment whichever side is asked for.
    if (Focused)
        return Fragment;
    return replySide ? Reply.View() : Request.View();
}

QString AttributeIn(QStringView source, QStringView element, QStringView attribute)
{
    // Only the first "<element" found is examined; if it lacks the attribute, later tags are not
    // tried.
    const qsizetype start = source.indexOf(Needle(u"<", element));
    if (start < 0)
        return {};
    QStringView value;
    return AttributeOfTag(source, start, attribute, &value) ? value.toString() : QString();
}

QString ChildTextIn(QStringView source, QStringView name)
{
    const Needle endTag(u"</", name, u">");
    const qsizetype end = source.indexOf(endTag);
    if (end < 0)
        return {};
    // The text starts after the last ">" before the end tag: for "<a><b>t</b></a>" and the name
    // "b", it is "t".
    const qsizetype gt = end > 0 ? source.lastIndexOf(u'>', end - 1) : -1;
    const qsizetype start = gt < 0 ? 0 : gt + 1;
    return source.mid(start, end - start).toString();
}

QString TInterface::Attribute(
    const QString &element, const QString &attribute, bool replySide) const
{
    return AttributeIn(Source(replySide), element, attribute);
}

QString TInterface::ChildText(const QString &name, bool replySide) const
{
    return ChildTextIn(Source(replySide), name);
}

bool TInterface::HasElementWithAttribute(
    const QString &element, const QString &attribute, bool replySide, const QString &value) const
{
    const QStringView source = Source(replySide);
    const Needle open(u"<", element);
    // Every start tag of the name is tried in turn, from one past the previous one, until some tag
    // has the attribute with that value.
    for (qsizetype from = 0;;) {
        const qsizetype start = source.indexOf(open, from);
        if (start < 0)
            return false;
        from = start + 1;
        QStringView found;
        if (AttributeOfTag(source, start, attribute, &found) && found == value)
            return true;
    }
}

// ---------------------------------------------------------------------------
// Escaping

namespace {

    QString WithoutDroppedControls(QString text)
    {
        // Control characters are dropped after escaping, since none of them appear in the escapes.
        text.removeIf(IsDroppedControl);
        return text;
    }

    // "&name;", "&#nn;" or "&#xhh;" at text[at]: the character and the
    // length of the reference, or a length of 0 when it is none.
    std::pair<QString, qsizetype> Entity(const QString &text, qsizetype at)
    {
        // A ";" must come within 10 characters of the "&"; for "&amp;" the reference is 5 long.
        const qsizetype end = text.indexOf(u';', at);
        if (end < 0 || end - at > 10)
            return { {}, 0 };
        const QStringView name = QStringView(text).mid(at + 1, end - at - 1);
        static const std::pair<QStringView, QChar> named[] = { { u"lt", u'<' }, { u"gt", u'>' },
            { u"amp", u'&' }, { u"apos", u'\'' }, { u"quot", u'"' } };
        for (const auto &[entity, character] : named)
            if (name == entity)
                return { QString(character), end - at + 1 };
        // Anything other than the five named entities must be numeric: "&#65;" gives "A", and
        // "&#x41;" does too.
        if (name.size() < 2 || name[0] != u'#')
            return { {}, 0 };
        bool ok = false;
        const uint code = name[1] == u'x' || name[1] == u'X' ? name.mid(2).toUInt(&ok, 16)
                                                             : name.mid(1).toUInt(&ok, 10);
        // Zero, values above the Unicode range and surrogate codes are not references; the "&" is
        // then copied as it stands.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return { {}, 0 };
        const char32_t c = code;
        return { QString::fromUcs4(&c, 1), end - at + 1 };
    }

} // namespace

QString EscapeText(const QString &text)
{
    QString out = text;
    // "&" is replaced first, so the "&" of the entities added after it are not escaped again: "<"
    // becomes "&lt;", not "&amp;lt;".
    out.replace(u"&"_s, u"&amp;"_s);
    out.replace(u">"_s, u"&gt;"_s);
    out.replace(u"<"_s, u"&lt;"_s);
    out.replace(u"'"_s, u"&apos;"_s);
    out.replace(u"\""_s, u"&quot;"_s);
    out.replace(u"%"_s, u"%25"_s);
    return WithoutDroppedControls(std::move(out));
}

QString EscapeStyledText(const QString &text)
{
    QString out = text;
    out.replace(u"&"_s, u"&amp;"_s);
    // "<" and ">" get a "$" form here, so that the "&lt;" and "&gt;" of a typed character stay
    // apart from them; UnescapeStyledText undoes this.
    out.replace(u">"_s, u"$gt;"_s);
    out.replace(u"<"_s, u"$lt;"_s);
    out.replace(u"'"_s, u"&apos;"_s);
    out.replace(u"\""_s, u"&quot;"_s);
    return WithoutDroppedControls(std::move(out));
}

QString ServiceText(const QString &raw)
{
    // Text without "&" contains no reference and is returned unchanged.
    if (!raw.contains(u'&'))
        return raw;
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'&') {
            const auto [character, length] = Entity(raw, i);
            if (length > 0) {
                out += character;
                // Skips the rest of the reference; an "&" that starts none is copied as it is.
                i += length - 1;
                continue;
            }
        }
        out += raw[i];
    }
    return out;
}

QString SharedText(const QString &raw)
{
    // Entities are decoded first, then "%25" becomes "%": "50%25 &amp;" gives "50% &".
    return ServiceText(raw).replace(u"%25"_s, u"%"_s);
}

QString HtmlEscape(const QString &text)
{
    // Unlike EscapeText, the apostrophe is left as is, and CR and LF each become one space, so
    // "a\r\nb" gives "a  b".
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;"_s;
            break;
        case u'<':
            out += u"&lt;"_s;
            break;
        case u'>':
            out += u"&gt;"_s;
            break;
        case u'"':
            out += u"&quot;"_s;
            break;
        case u'\r':
        case u'\n':
            out += u' ';
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString UnescapeStyledText(const QString &text)
{
    QString out = text;
    out.replace(u"$lt;"_s, u"<"_s);
    out.replace(u"$gt;"_s, u">"_s);
    out.replace(u"&apos;"_s, u"'"_s);
    out.replace(u"&quot;"_s, u"\""_s);
    // Last, so that the markup's own entities ("&lt;" for a typed "<",
    // "&quot;") come back as entities.
    out.replace(u"&amp;"_s, u"&"_s);
    return out;
}

QByteArray ToAnsiCodePage(const QString &text)
{
    // Text is encoded as GBK when the codec is available, and as Latin-1 otherwise.
    QStringEncoder encoder("GBK");
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

std::optional<QString> PercentDecode(const QString &text)
{
    // The text becomes bytes first, so escaped bytes and plain characters join into one sequence
    // that is then decoded as UTF-8: "a+b%41" gives "a bA".
    const QByteArray in = ToAnsiCodePage(text);
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c != '%') {
            out += c;
        } else if (i + 1 < in.size() && in[i + 1] == '%') {
            // "%%" stands for one "%".
            out += '%';
            ++i;
        } else {
            // A "%" needs two hex digits after it; a trailing "%" or "%4" makes the whole text
            // unreadable.
            if (i + 2 >= in.size())
                return std::nullopt;
            const int high = HexValue(in[i + 1]);
            const int low = HexValue(in[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out += char(high * 16 + low);
            i += 2;
        }
    }
    return QString::fromUtf8(out);
}

// ---------------------------------------------------------------------------
// Time values

QString ServerTimeToText(const QString &seconds)
{
    // An empty or "0" value stands for the current local time.
    if (seconds.isEmpty() || seconds == u"0")
        return QDateTime::currentDateTime().toString(ServerTimeFormat);
    bool ok = false;
    const double secs = seconds.toDouble(&ok);
    if (!ok || !std::isfinite(secs) || secs < MinServerSecs || secs > MaxServerSecs)
        return DefaultTimeText();
    // Seconds are rounded to milliseconds and shifted by eight hours, then formatted as UTC, so
    // "3600" shows 09:00 on 1970-01-01.
    const qint64 msecs = std::llround(secs * 1000.0) + ServerZoneOffsetSecs * 1000;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(ServerTimeFormat);
}

QString TextToServerTime(const QString &dateTime)
{
    if (dateTime.isEmpty())
        return QDateTime::currentDateTime().toString(ServerTimeFormat);
    // Expects a date and an optional time separated by spaces; more parts, or a date or time that
    // cannot be read, give "0".
    const QStringList parts = dateTime.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2)
        return u"0"_s;
    // One- or two-digit months, days and hours are accepted; a time may omit its seconds.
    const QDate date = QDate::fromString(parts[0], u"yyyy-M-d");
    QTime time(0, 0);
    if (parts.size() == 2) {
        time = QTime::fromString(parts[1], u"H:m:s");
        if (!time.isValid())
            time = QTime::fromString(parts[1], u"H:m");
    }
    if (!date.isValid() || !time.isValid())
        return u"0"_s;
    // The text is read at eight hours ahead of UTC, so "1970-01-01 08:00:00" gives "0", the same
    // text as the failure value.
    const QDateTime inServerZone(date, time, Qt::OffsetFromUTC, int(ServerZoneOffsetSecs));
    return QString::number(inServerZone.toSecsSinceEpoch());
}

// ---------------------------------------------------------------------------
// Checks and utilities

bool CheckChars(const QString &text, int kind, bool firstLetter)
{
    // Text that is empty or only blanks always fails, whatever the kind.
    if (text.trimmed().isEmpty())
        return false;
    const auto isLetter
        = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // Kind 0 allows ASCII letters and digits (optionally requiring a leading letter), 1 only
    // letters, 2 only digits, and any other kind accepts any non-blank text. The text is not
    // trimmed, so a space fails kinds 0 to 2.
    switch (kind) {
    case 0:
        if (firstLetter && !isLetter(text[0]))
            return false;
        return std::all_of(
            text.begin(), text.end(), [&](QChar c) { return isLetter(c) || isDigit(c); });
    case 1:
        return std::all_of(text.begin(), text.end(), isLetter);
    case 2:
        return std::all_of(text.begin(), text.end(), isDigit);
    default:
        return true;
    }
}

bool LooksLikeEmail(const QString &text)
{
    // Only checks that "@" and "." appear somewhere, in any order.
    return !text.trimmed().isEmpty() && text.contains(u'@') && text.contains(u'.');
}

void TProgressAttemper::SetTotal(int total)
{
    // With a total of 4, each step adds 25; the position itself is not reset here.
    m_total = total;
    // No step for an empty job: there is nothing to advance through.
    m_step = total > 0 ? 100.0 / total : 0.0;
    m_count = 0;
}

void TProgressAttemper::Advance()
{
    // Each step adds the same share; Percent truncates the sum, so a running 99.9 shows as 99.
    m_position += m_step;
    ++m_count;
}

int TProgressAttemper::Percent() const
{
    // Clamped so that an oversized position never overflows the int conversion.
    if (m_position >= double(INT_MAX))
        return INT_MAX;
    return int(std::trunc(m_position));
}

bool ParseHostPort(const QString &text, QString &host, int &port)
{
    QString rest = text.trimmed();
    // Anything from the first ";" on is ignored, then the text splits at its first ":":
    // "proxy:8080;x" gives host "proxy" and port 8080.
    const qsizetype semicolon = rest.indexOf(u';');
    if (semicolon >= 0)
        rest.truncate(semicolon);
    const qsizetype colon = rest.indexOf(u':');
    // Without a ":", the host is set but false is returned and port is left unchanged.
    if (colon < 0) {
        host = rest;
        return false;
    }
    host = rest.left(colon);
    bool ok = false;
    const int value = rest.mid(colon + 1).toInt(&ok, 10);
    // A port that is not a number or lies outside 0 to 65535 gives false and leaves port
    // unchanged; host is already set.
    if (!ok || value < 0 || value > 65535)
        return false;
    port = value;
    return true;
}

} // namespace pintaro
