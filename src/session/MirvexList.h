#pragma once

// Base of the lists that are cached between sessions (the three group lists,
// the roster groups and the roster).
//
// A cache file holds one XML document shaped like the server's reply to the
// list's full request, so the same merge code reads both. On disk:
//   4 bytes   signed 32-bit little-endian length of the UTF-8 document
//   the rest  the document as one zlib stream at the default level
// Files are replaced atomically: a crash or a full disk while saving leaves
// the previous file as it was. A damaged file (short, bad zlib data, wrong length, not
// well-formed XML) fails its load and leaves the list untouched.

#include <QString>
#include <optional>

namespace pintaro {

// The document of a cache file, or nothing when the file is missing or
// damaged.
std::optional<QString> ReadCacheDocument(const QString &path);
// Writes the document as a cache file; false when it could not be written.
bool WriteCacheDocument(const QString &path, const QString &document);

class TMirvexList
{
public:
    virtual ~TMirvexList() = default;

    QString CachedText; // document text of the last cache load
    QString Timestamp = QStringLiteral("0");

    // A blank text is stored as "0".
    void SetTimestamp(const QString &text);
    // Timestamps are compared as texts, never as numbers.
    void RaiseTimestamp(const QString &text);

    // Reads one cache file and merges it as a full reply; false (and the
    // list unchanged) when the file is missing or damaged.
    bool LoadFromFile(const QString &path);
    bool SaveToFile(const QString &path) const;

    virtual QString CacheDocument() const = 0;

protected:
    virtual void MergeCachedDocument(const QString &document) = 0;
};

} // namespace pintaro
