#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace pintaro {

// ---------------------------------------------------------------------------
// Splitting received text into stanzas

// The first complete element at the front of the buffer (with whatever white
// space precedes it), or an empty text when none is complete yet. With
// remove set, the returned piece is also taken off the buffer. A nested
// element of the same name written in the short form ("<x a='1'/>") does not
// open a level, so it cannot keep its stanza from completing.
QString CutStanza(QString &buffer, bool remove);

// The receive buffer of a stream reader: text is appended as it arrives and
// complete stanzas are cut off its front, each cut costing the size of the
// stanza, not of the whole buffer. An element that is still incomplete is not
// scanned again from its start when more text arrives.
class TStanzaBuffer
{
public:
    void Append(QStringView text);
    // Next complete piece, as CutStanza(buffer, true) would give it; empty
    // when none is complete yet.
    QString CutNext();
    // The text not cut yet.
    QStringView Pending() const { return QStringView(m_text).mid(m_head); }
    qsizetype Size() const { return m_text.size() - m_head; }
    bool IsBlank() const;
    void Clear();

    // Resumable scan of the element at the front of the pending text.
    struct ScanState
    {
        bool HaveName = false;
        qsizetype NameStart = 0; // relative to the front of the pending text
        qsizetype NameLength = 0;
        qsizetype Depth = 0;
        qsizetype ScanPos = 0; // next position to examine
    };

private:
    void Compact();

    QString m_text;
    qsizetype m_head = 0; // text before m_head has been cut already
    ScanState m_state;
};

// Length of the first complete element of text (including what precedes
// it), or -1 when it is not complete yet. The state carries the scan over
// calls with a longer text that begins with the same characters.
qsizetype FindStanzaEnd(QStringView text, TStanzaBuffer::ScanState &state);

enum StanzaKindValue { StanzaNone = 0, StanzaIq = 1, StanzaMessage = 2, StanzaPresence = 3 };

// The name of the outer element of a stanza (after any leading white
// space); empty when the text does not begin with an element.
QStringView StanzaName(QStringView text);

// By the name of the outer element: 1 "iq", 2 "message", 3 "presence",
// else 0. What a stanza carries inside never changes its kind.
int StanzaKind(const QString &text);

// An attribute of the outer element's start tag; empty when it has none.
QString StanzaAttribute(QStringView stanza, QStringView attribute);

// The id of a received iq: the id attribute of the outer iq element. Empty
// when the stanza is not an iq or has no id.
QString IqReplyId(const QString &stanza);

// ---------------------------------------------------------------------------
// Reading a request/reply pair

// One side of a TInterface: a text whose front can be dropped without copying
// the rest. Reads like a QString; assigning a text starts afresh.
class TSideText
{
public:
    TSideText() = default;
    TSideText(const QString &text)
        : m_text(text)
    {
    }
    TSideText &operator=(const QString &text);

    QStringView View() const { return QStringView(m_text).mid(m_pos); }
    // The text; the front dropped so far is removed once, here.
    const QString &Text() const;
    operator const QString &() const { return Text(); }
    QString toString() const { return Text(); }

    bool isEmpty() const { return m_pos >= m_text.size(); }
    void clear() { *this = QString(); }
    qsizetype size() const { return m_text.size() - m_pos; }
    qsizetype length() const { return size(); }
    bool contains(QStringView s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const
    {
        return View().contains(s, cs);
    }
    bool contains(QChar c) const { return View().contains(c); }
    qsizetype indexOf(
        QStringView s, qsizetype from = 0, Qt::CaseSensitivity cs = Qt::CaseSensitive) const
    {
        return View().indexOf(s, from, cs);
    }
    bool startsWith(QStringView s) const { return View().startsWith(s); }
    QString mid(qsizetype pos, qsizetype n = -1) const { return View().mid(pos, n).toString(); }
    QString left(qsizetype n) const { return View().left(n).toString(); }
    QString trimmed() const { return View().trimmed().toString(); }
    QByteArray toUtf8() const { return View().toUtf8(); }
    friend bool operator==(const TSideText &a, QStringView b) { return a.View() == b; }
    friend bool operator==(const TSideText &a, const QString &b) { return a.View() == b; }

    // Drops n more characters from the front.
    void Advance(qsizetype n);
    // Index in View() of the first needle at or after from, or -1. Repeated
    // searches for the same needle while the front moves on reuse the last
    // hit, so walking a long text costs its length once.
    qsizetype CachedIndexOf(QStringView needle, qsizetype from = 0) const;

private:
    mutable QString m_text;
    mutable qsizetype m_pos = 0;
    // Last search of CachedIndexOf, in positions of m_text.
    mutable QString m_needle;
    mutable qsizetype m_searchedFrom = -1;
    mutable qsizetype m_found = -1;
};

// Reads attribute values and element texts out of a request and its reply
// without an XML parser. Focus/FocusNext walk the elements of one name on
// one side, e.g. every "item" of a reply:
//   in.Load(request, reply);
//   for (in.Focus(u"item"_s, true); !in.FocusExhausted(); in.FocusNext())
//       ids << in.Attribute(u"item"_s, u"id"_s, true);
class TInterface
{
public:
    TSideText Request;
    TSideText Reply;
    QString RequestFocusName;
    QString ReplyFocusName;
    bool FocusSide = false; // false: request side, true: reply side
    bool Focused = false; // while set, reads use Fragment
    QString Fragment;

    void Load(const QString &request, const QString &reply);
    void Focus(const QString &name, bool replySide);
    bool FocusExhausted() const;
    void FocusNext();

    // The text up to and including the first "/" + name + ">", or else up to
    // and including its first "/>"; empty when it has neither.
    static QString ElementText(const QString &name, const QString &text);

    QString Attribute(const QString &element, const QString &attribute, bool replySide) const;
    QString ChildText(const QString &name, bool replySide) const;
    bool HasElementWithAttribute(const QString &element, const QString &attribute, bool replySide,
        const QString &value) const;

private:
    QStringView Source(bool replySide) const;
    TSideText &Side() { return FocusSide ? Reply : Request; }
    const TSideText &Side() const { return FocusSide ? Reply : Request; }
    const QString &FocusName() const { return FocusSide ? ReplyFocusName : RequestFocusName; }
    QString SideElementText(const QString &name) const;
};

// Attribute value of the first start tag of element in source (the reading
// rule of TInterface::Attribute, usable on any text). Attribute names match
// whole: "from" is never read from "xfrom=".
QString AttributeIn(QStringView source, QStringView element, QStringView attribute);
// Character data before the first end tag of name in source.
QString ChildTextIn(QStringView source, QStringView name);

// Walks the attributes of the start tag that begins with "<" at position
// start, in order, calling visit(name, value) for each one with a quoted
// value until visit returns true. Attributes are walked one by one, so only
// a whole name is ever seen ("from" is not found in "xfrom=" nor inside
// another value), and a ">" inside a quoted value does not end the tag. A
// name without a value is passed over. Returns where the walk stopped: at
// the ">", "/" or "<" that ends the attributes (or the end of the text),
// just past the value visit took, or -1 when a value is unquoted or its
// quote never closes.
qsizetype WalkStartTag(QStringView source, qsizetype start,
    const std::function<bool(QStringView name, QStringView value)> &visit);

// ---------------------------------------------------------------------------
// Escaping

// Each rule has its pair here; a text read with the pair of the rule it was
// written with comes back as it was (less the dropped control characters).

// The user-text rule, for what the user typed into a stanza: & > < ' "
// become entities, then "%" becomes "%25"; control characters 0-7, 11, 12,
// 14, 31 and 127 are dropped.
QString EscapeText(const QString &text);
// Its inverse, for a text written with it: what a friend's client wrote
// into a shared item, note, picture or reminder, and the names of the local
// cache. The XML entities (named, "&#nn;", "&#xhh;") are resolved in one
// pass ("&amp;lt;" stays "&lt;", "&amp;apos;" stays "&apos;"), then "%25"
// is read back as "%" - the service reads the items it stores the same way.
QString SharedText(const QString &raw);

// The entities-only rule: a text the service wrote itself (replies,
// comments, its lists) and the files that escape only the entities
// (bookmark files, the comment history). Only the XML entities are
// resolved, in one pass; a "%25" stays.
QString ServiceText(const QString &raw);

// The HTML rule, for every page and bookmark file the client writes: & < >
// and " become entities; a line break (CR or LF) becomes a blank, as an
// attribute or a title holds one line.
QString HtmlEscape(const QString &text);

// The styled-note rule, for the styled content of a note: angle brackets
// travel as "$lt;"/"$gt;"; no "%" rule; the same control characters are
// dropped.
QString EscapeStyledText(const QString &text);
// Its inverse: the HTML again, with the markup's own entities kept.
QString UnescapeStyledText(const QString &text);

// The text as bytes of the ANSI code page (GBK), with "%XX" made a byte,
// "%%" a "%" and "+" a blank, read back as UTF-8. std::nullopt when a "%"
// lacks two hexadecimal digits.
std::optional<QString> PercentDecode(const QString &text);
// The text as bytes of the ANSI code page (GBK); characters it lacks become "?".
QByteArray ToAnsiCodePage(const QString &text);

// ---------------------------------------------------------------------------
// Server time values: seconds since 1970-01-01 00:00 UTC as decimal text,
// shown and entered in UTC+8 as "yyyy-MM-dd hh:mm:ss".

inline constexpr QStringView ServerTimeFormat = u"yyyy-MM-dd hh:mm:ss";

// Empty or "0": the current local date and time. Not a number:
// "1899-12-30 00:00:00".
QString ServerTimeToText(const QString &seconds);
// "0" for an unreadable date; an empty text gives the current date and time
// as text.
QString TextToServerTime(const QString &dateTime);

// ---------------------------------------------------------------------------
// Checks and small utilities

// The trimmed text must not be empty. Kind 0: ASCII letters and digits only
// (with firstLetter, beginning with a letter); 1: ASCII letters only; 2:
// digits only; any other kind: anything.
bool CheckChars(const QString &text, int kind, bool firstLetter);
bool LooksLikeEmail(const QString &text);

// A percent counter for long batch jobs.
class TProgressAttemper
{
public:
    void SetTotal(int total);
    void Advance();
    int Percent() const;

    int Total() const { return m_total; }
    int Count() const { return m_count; }
    double Position() const { return m_position; }

private:
    int m_total = 0;
    int m_count = 0;
    double m_step = 0;
    double m_position = 0;
};

// "host:port;..." as found in proxy settings. The host is always set; the
// port only when a valid decimal port follows the first ":". Returns whether
// a port was read.
bool ParseHostPort(const QString &text, QString &host, int &port);

} // namespace pintaro
