#pragma once

#include "Element.h"

#include <QByteArray>
#include <QList>
#include <QStringDecoder>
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

    static constexpr qint64 DefaultStanzaLimit = 1024 * 1024;
    static constexpr int MaxDepth = 128;

    explicit StreamParser(qint64 stanzaLimit = DefaultStanzaLimit);

    // Feeds raw bytes; returns the events they completed, in order. After an
    // Error or a Close event the parser ignores further input.
    QList<Event> feed(const QByteArray &bytes);

    bool finished() const { return finished_; }

private:
    void fail(QList<Event> &events, const QString &condition, const QString &detail);

    QXmlStreamReader reader_;
    // Checks the raw bytes are UTF-8, a sequence split across chunks included:
    // the reader alone waits for more input after a bad byte and never fails.
    QStringDecoder utf8_ { QStringDecoder::Utf8 };
    AmpRepair repair_;
    QList<Element> open_; // open elements below the outer one
    bool rootSeen_ = false;
    bool finished_ = false;
    qint64 stanzaLimit_;
    qint64 stanzaSize_ = 0; // characters gathered for the stanza being read
    qint64 unparsed_ = 0; // bytes fed since the reader last produced a token
};

} // namespace devserver
