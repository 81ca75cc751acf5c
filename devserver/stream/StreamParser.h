#pragma once

#include "core/Element.h"

#include <QByteArray>
#include <QList>
#include <QXmlStreamReader>

namespace devserver {

// Repairs a stray "&" that does not start one of the five XML entities or a
// character reference ("a=1&b=2" in an address, a reminder text typed with
// "&"): the client's writer passes such characters through unescaped, and
// one of them must not cost the user his connection. Works on a byte
// stream, holding back an unfinished "&..." until the next chunk.
class AmpRepair
{
public:
    QByteArray filter(const QByteArray &chunk);

private:
    QByteArray held_;
};

// Checks that a byte stream is UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF), a sequence split across chunks included.
class Utf8Check
{
public:
    // False from the first byte that cannot be UTF-8 on.
    bool feed(const QByteArray &bytes);

private:
    int need_ = 0; // continuation bytes still to come
    char32_t value_ = 0;
    char32_t least_ = 0; // the smallest value its length may carry
    bool failed_ = false;
};

// Incremental reader of one XML stream: the outer element (the stream header
// or an HTTP-binding body) and the complete elements directly inside it.
class StreamParser
{
public:
    enum class Kind { Open, Stanza, Close, Error };
    struct Event
    {
        Kind kind;
        Element element; // Open: the outer element without children; Stanza: the stanza
        QString condition; // Error: a stream error condition name
        QString detail; // Error: for the log
    };

    static constexpr qint64 DefaultStanzaLimit = qint64(1024) * 1024;
    static constexpr int MaxDepth = 128;

    explicit StreamParser(qint64 stanzaLimit = DefaultStanzaLimit);

    // Feeds raw bytes; returns the events they completed, in order. After an
    // Error or a Close event the parser ignores further input.
    QList<Event> feed(const QByteArray &bytes);

    bool finished() const { return finished_; }

private:
    void fail(QList<Event> &events, const QString &condition, const QString &detail);
    // The reader's current token; false when it ended the stream (an error or
    // the outer element's end).
    bool startElement(QList<Event> &events);
    bool characters(QList<Event> &events);
    bool endElement(QList<Event> &events);

    QXmlStreamReader reader_;
    // The reader alone waits for more input after a byte that is not
    // UTF-8 and never fails: the connection would hang silently.
    Utf8Check utf8_;
    AmpRepair repair_;
    QList<Element> open_; // open elements below the outer one
    bool rootSeen_ = false;
    bool finished_ = false;
    qint64 stanzaLimit_;
    qint64 stanzaSize_ = 0; // characters gathered for the stanza being read
    qint64 unparsed_ = 0; // bytes fed since the reader last produced a token
};

} // namespace devserver
