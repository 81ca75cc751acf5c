/*
 * Parses profile data: ReadProfileList reads name and path entries from a sectioned text, while
 * NsregProfileFolders and MozillaRegistryFolders scan binary registry bytes for NUL-terminated
 * folder paths, found after a "profilelocation" marker or at a letter followed by ":\".
 */
#include "favorites/StoreReaders.h"
#include "favorites/StoreText.h"

namespace pintaro {

std::vector<TProfileEntry> ReadProfileList(const QString &text)
{
    std::vector<TProfileEntry> profiles;
    TProfileEntry entry;
    bool hasName = false;
    bool hasPath = false;
    const auto forget = [&]() {
        entry = TProfileEntry();
        hasName = hasPath = false;
    };
    const QStringList lines = SplitStoreLines(text);
    for (const QString &line : lines) {
        // A section header drops any half-read entry.
        if (line.startsWith(u'[')) {
            forget();
            continue;
        }
        if (line.startsWith(QLatin1StringView("name="), Qt::CaseInsensitive)) {
            entry.Name = line.mid(5);
            hasName = true;
        } else if (line.startsWith(QLatin1StringView("path="), Qt::CaseInsensitive)) {
            entry.Path = line.mid(5);
            hasPath = true;
        } else if (line.toLower() == QLatin1StringView("isrelative=1")) {
            entry.IsRelative = true;
        }
        // An entry is stored once both Name and Path are seen, so IsRelative=1 counts only before
        // the later of the two: Name=a, IsRelative=1, Path=p gives a relative entry.
        if (hasName && hasPath) {
            profiles.push_back(entry);
            forget();
        }
    }
    return profiles;
}

namespace {

    // The NUL-terminated text at from (to the end when there is no NUL).
    QByteArray TextAt(const QByteArray &bytes, qsizetype from)
    {
        const qsizetype end = bytes.indexOf('\0', from);
        return end < 0 ? bytes.mid(from) : bytes.mid(from, end - from);
    }

} // namespace

QStringList NsregProfileFolders(const QByteArray &bytes)
{
    static const QByteArray marker("profilelocation");
    // Lowercasing keeps each byte at its offset, so positions found in lower index bytes directly
    // while the marker matches in any ASCII case.
    const QByteArray lower = bytes.toLower();
    QStringList folders;
    qsizetype at = 0;
    while ((at = lower.indexOf(marker, at)) >= 0) {
        qsizetype start = at + marker.size();
        while (start < bytes.size() && bytes.at(start) == '\0')
            ++start;
        const QByteArray folder = TextAt(bytes, start);
        folders.append(DecodeAnsi(folder));
        at = start + folder.size();
    }
    return folders;
}

QStringList MozillaRegistryFolders(const QByteArray &bytes)
{
    QStringList folders;
    qsizetype at = 0;
    while ((at = bytes.indexOf(":\\", at)) >= 0) {
        if (at > 0) {
            const char letter = bytes.at(at - 1);
            if ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))
                folders.append(DecodeUtf8OrAnsi(TextAt(bytes, at - 1)));
        }
        // The scan resumes just past ":\", not past the taken text, so each ":\" preceded by a
        // letter yields its own entry.
        at += 2;
    }
    return folders;
}

} // namespace pintaro
