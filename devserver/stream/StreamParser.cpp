/*
 * Turns a client's raw bytes into XML stream events in three stages. Each chunk is first checked
 * as UTF-8 by Utf8Check, then stray ampersands are escaped by AmpRepair, and the result goes to a
 * QXmlStreamReader whose tokens feed() hands to startElement, characters and endElement. The first
 * start element becomes an Open event at once. Deeper elements are built into a tree in open_, and
 * an element that closes directly inside the outer one becomes a Stanza event. Both filters keep
 * state between calls, so chunks must be fed in arrival order, and after fail() or a Close every
 * later feed returns no events.
 */
#include "stream/StreamParser.h"

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    // Characters that may sit between "&" and ";" of a reference: ASCII letters, digits and "#".
    // The first other character ends the scan in filter.
    bool isEntityChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '#';
    }

    // Accepts the five predefined names, "#x" followed by one or more hex digits, or "#" followed
    // by digits only. For example "#x" and "#12a" are refused, and so is "#" alone.
    bool knownEntity(const QByteArray &name)
    {
        static const QByteArray known[] = { "amp", "lt", "gt", "apos", "quot" };
        for (const auto &k : known)
            if (name == k)
                return true;
        // A name shorter than two characters, or one not starting with "#", is neither predefined
        // nor a character reference.
        if (name.size() < 2 || name[0] != '#')
            return false;
        if (name[1] == 'x' || name[1] == 'X') {
            if (name.size() < 3)
                return false;
            for (qsizetype i = 2; i < name.size(); ++i)
                if (!std::isxdigit(static_cast<unsigned char>(name[i])))
                    return false;
            return true;
        }
        // Decimal form: every character after "#" must be a digit; the value itself is not
        // range-checked here.
        for (qsizetype i = 1; i < name.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(name[i])))
                return false;
        return true;
    }

} // namespace

// Bytes held from the previous chunk are prepended. Input is copied up to each "&", and for each
// one the method decides whether it starts a known reference ended by ";". It writes "&" when it
// does and "&amp;" when it does not. The characters after the "&" are copied unchanged by the next
// loop round.
QByteArray AmpRepair::filter(const QByteArray &chunk)
{
    // Bounds the scan to 12 name characters after "&". A chunk that ends after more name
    // characters than that is not held back, and its "&" is escaped.
    static constexpr qsizetype LongestReference = 12;
    QByteArray in = held_ + chunk;
    held_.clear();
    QByteArray out;
    out.reserve(in.size() + 16);
    qsizetype i = 0;
    while (i < in.size()) {
        const qsizetype amp = in.indexOf('&', i);
        if (amp < 0) {
            out.append(in.constData() + i, in.size() - i);
            break;
        }
        out.append(in.constData() + i, amp - i);
        qsizetype j = amp + 1;
        while (j < in.size() && j - amp <= LongestReference && isEntityChar(in[j]))
            ++j;
        // The data ended inside what may still become a reference, so everything from the "&" on
        // is kept for the next call. For example "a&am" then "p;b" first yields "a", holds "&am",
        // and the next call sees "&amp;b" and passes it unchanged.
        if (j == in.size() && j - amp <= LongestReference) {
            held_ = in.mid(amp); // the reference may continue in the next chunk
            break;
        }
        // Only a ";" right after a known name keeps the "&". In "a=1&b=2" the scan stops at "=",
        // so the output becomes "a=1&amp;b=2".
        const bool entity
            = j < in.size() && in[j] == ';' && knownEntity(in.mid(amp + 1, j - amp - 1));
        out += entity ? QByteArrayView("&") : QByteArrayView("&amp;");
        // Resumes just past the "&" so that the name and its ";" are copied by the next round
        // exactly as they came.
        i = amp + 1;
    }
    return out;
}

// A decoder state machine whose state survives between calls, so a sequence split over two chunks
// is checked whole. A lead byte sets how many continuation bytes follow, the bits it contributes,
// and the smallest value that length may encode. Each continuation byte adds six bits. Once
// failed_ is set, this and every later call returns false.
bool Utf8Check::feed(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (failed_)
            break;
        const auto b = static_cast<unsigned char>(c);
        if (need_ == 0) {
            if (b < 0x80)
                continue;
            // 0xC0 and 0xC1 could only start overlong two-byte forms, and leads from 0xF5 up would
            // exceed U+10FFFF, so both fall to the failing branch.
            if (b >= 0xC2 && b <= 0xDF) {
                need_ = 1, value_ = b & 0x1F, least_ = 0x80;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need_ = 2, value_ = b & 0x0F, least_ = 0x800;
            } else if (b >= 0xF0 && b <= 0xF4) {
                need_ = 3, value_ = b & 0x07, least_ = 0x10000;
            } else {
                failed_ = true;
            }
            continue;
        }
        // Where a continuation byte is due, anything not of the form 10xxxxxx fails.
        if ((b & 0xC0) != 0x80) {
            failed_ = true;
            continue;
        }
        value_ = (value_ << 6) | (b & 0x3F);
        // Checked once the last continuation byte arrives. E2 82 AC builds 0x2, then 0x82, then
        // 0x20AC, which is at least 0x800 and passes. E0 80 80 ends at 0, below 0x800, and fails
        // as overlong.
        if (--need_ == 0
            && (value_ < least_ || (value_ >= 0xD800 && value_ <= 0xDFFF) || value_ > 0x10FFFF))
            failed_ = true;
    }
    return !failed_;
}

StreamParser::StreamParser(qint64 stanzaLimit)
    : stanzaLimit_(stanzaLimit)
{
    // With namespace processing off, qualifiedName keeps the prefix, so the header is seen as
    // "stream:stream".
    reader_.setNamespaceProcessing(false);
}

void StreamParser::fail(QList<Event> &events, const QString &condition, const QString &detail)
{
    finished_ = true;
    // The Error event carries an empty element. finished_ makes every later feed return nothing.
    events.append({ Kind::Error, {}, condition, detail });
}

// The first element is the outer one: it is reported at once, not stored in open_, and not
// counted. Each later element is depth-checked, then sized as name plus 2 for its brackets and,
// per attribute, name plus value plus 4. For example <message to="a"> counts 7+2+2+1+4 = 16. The
// count restarts when an element opens with nothing else open, that is, at a new stanza.
bool StreamParser::startElement(QList<Event> &events)
{
    Element e;
    e.name = reader_.qualifiedName().toString();
    for (const auto &a : reader_.attributes())
        e.attributes.append({ a.qualifiedName().toString(), a.value().toString() });
    if (!rootSeen_) {
        rootSeen_ = true;
        events.append({ Kind::Open, e, {}, {} });
        return true;
    }
    // open_ may hold at most MaxDepth elements, so a 129th nested element below the outer one
    // fails.
    if (open_.size() >= MaxDepth) {
        fail(events, u"policy-violation"_s, u"elements nested too deeply"_s);
        return false;
    }
    if (open_.isEmpty())
        stanzaSize_ = 0;
    stanzaSize_ += e.name.size() + 2;
    for (const auto &a : e.attributes)
        stanzaSize_ += a.first.size() + a.second.size() + 4;
    open_.append(std::move(e));
    return true;
}

bool StreamParser::characters(QList<Event> &events)
{
    // Text is appended to the innermost open element and counted toward the stanza. Between
    // stanzas only whitespace is allowed.
    if (!open_.isEmpty()) {
        open_.last().text += reader_.text();
        stanzaSize_ += reader_.text().size();
    } else if (!reader_.isWhitespace()) {
        fail(events, u"bad-format"_s, u"text outside a stanza"_s);
        return false;
    }
    return true;
}

bool StreamParser::endElement(QList<Event> &events)
{
    // With no element open, this end tag closes the outer element, which ends the stream with a
    // Close event.
    if (open_.isEmpty()) {
        finished_ = true;
        events.append({ Kind::Close, {}, {}, {} });
        return false;
    }
    // The popped element becomes a Stanza event when it sat directly inside the outer element.
    // Otherwise it becomes the last child of its parent.
    Element done = open_.takeLast();
    if (open_.isEmpty())
        events.append({ Kind::Stanza, std::move(done), {}, {} });
    else
        open_.last().children.append(std::move(done));
    return true;
}

QList<StreamParser::Event> StreamParser::feed(const QByteArray &bytes)
{
    QList<Event> events;
    if (finished_)
        return events;
    // UTF-8 is checked on the raw bytes, before AmpRepair changes anything.
    if (!utf8_.feed(bytes)) {
        fail(events, u"xml-not-well-formed"_s, u"bytes that are not UTF-8"_s);
        return events;
    }
    const QByteArray data = repair_.filter(bytes);
    // unparsed_ grows by each chunk and is reset whenever the reader produces a token. It
    // therefore measures input the reader holds without having produced a token from it.
    unparsed_ += data.size();
    reader_.addData(data);

    while (!finished_) {
        const auto token = reader_.readNext();
        if (reader_.hasError()) {
            // The reader needs more input, so the loop stops and the next feed continues from
            // here.
            if (reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                break;
            fail(events, u"xml-not-well-formed"_s, reader_.errorString());
            return events;
        }
        unparsed_ = 0;
        bool goOn = true;
        switch (token) {
        case QXmlStreamReader::StartElement:
            goOn = startElement(events);
            break;
        case QXmlStreamReader::Characters:
            goOn = characters(events);
            break;
        case QXmlStreamReader::EndElement:
            goOn = endElement(events);
            break;
        // Document type declarations and entity references end the stream instead of being
        // expanded.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            fail(events, u"restricted-xml"_s, u"document type declarations are not accepted"_s);
            return events;
        default:
            break;
        }
        if (!goOn)
            return events;
        // Checked after every token, so a stanza fails as soon as its counted size passes the
        // limit.
        if (stanzaSize_ > stanzaLimit_) {
            fail(events, u"policy-violation"_s, u"stanza larger than the limit"_s);
            return events;
        }
    }
    // At the end of a chunk, bytes still buffered in an unfinished token also count. This way one
    // token that never ends, such as a very long text, still hits the limit. Between stanzas only
    // those bytes count.
    if ((open_.isEmpty() ? 0 : stanzaSize_) + unparsed_ > stanzaLimit_)
        fail(events, u"policy-violation"_s, u"stanza larger than the limit"_s);
    return events;
}

} // namespace devserver
