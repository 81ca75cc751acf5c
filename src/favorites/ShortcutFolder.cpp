/*
 * Builds folder and link nodes from a folder tree of Internet shortcut files. ReadShortcutFolder
 * starts a depth-first walk with an empty set of visited canonical paths. ReadFolder adds a folder
 * node for each subfolder and recurses into it before adding that folder's own links.
 * FolderShortcuts reads, sorts and de-duplicates the .url files of one folder, and ShortcutFileUrl
 * pulls the address out of each file's bytes.
 */
#include "favorites/StoreReaders.h"
#include "favorites/StoreText.h"

#include <QtCore/QCollator>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <algorithm>

namespace pintaro {

QString ShortcutFileUrl(const QByteArray &bytes)
{
    // Searching a lowered copy matches "URL=" in any case; lowering bytes keeps their length, so
    // an offset found here also indexes the original bytes.
    const QByteArray lower = bytes.toLower();
    const qsizetype at = lower.indexOf("\nurl=");
    if (at < 0)
        return QString();
    const qsizetype start = at + 5;
    qsizetype end = start;
    while (end < bytes.size() && bytes.at(end) != '\0' && bytes.at(end) != '\r'
        && bytes.at(end) != '\n')
        ++end;
    return DecodeAnsi(bytes.mid(start, end - start));
}

namespace {

    struct TShortcut
    {
        QString Caption;
        QString Url;
    };

    // The links of one folder, sorted by caption without regard to case,
    // the first one read kept where captions are equal.
    std::vector<TShortcut> FolderShortcuts(const QDir &dir, int longestCaption)
    {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<TShortcut> links;
        const QFileInfoList files = dir.entryInfoList(
            QDir::Files | QDir::Hidden | QDir::System | QDir::Readable, QDir::Unsorted);
        for (const QFileInfo &file : files) {
            const QString name = file.fileName();
            if (!name.endsWith(QLatin1StringView(".url"), Qt::CaseInsensitive))
                continue;
            const QString url = ShortcutFileUrl(ReadWholeFile(file.filePath()));
            if (url.isEmpty())
                continue;
            // The caption is the file name without its four-character ".url" suffix, passed
            // through CleanCaption; files with no address were skipped above.
            links.push_back({ CleanCaption(name.left(name.size() - 4), longestCaption), url });
        }
        std::stable_sort(links.begin(), links.end(), [&](const TShortcut &a, const TShortcut &b) {
            return collator.compare(a.Caption, b.Caption) < 0;
        });
        // After the stable sort, equal captions sit together in reading order and unique keeps the
        // first of each run; the comparison is on cleaned captions, so two long names that shorten
        // to the same text also count as one.
        links.erase(std::unique(links.begin(), links.end(),
                        [&](const TShortcut &a, const TShortcut &b) {
                            return collator.compare(a.Caption, b.Caption) == 0;
                        }),
            links.end());
        return links;
    }

    void ReadFolder(const QString &path, TFavNode *under, const TStoreSink &sink,
        int longestCaption, QSet<QString> &visited)
    {
        // A folder linked back into itself is read once.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // An empty canonical path means the folder cannot be resolved, and a path already visited
        // would loop, so both add nothing.
        if (canonical.isEmpty() || visited.contains(canonical))
            return;
        visited.insert(canonical);

        const QDir dir(path);
        const QStringList subfolders = dir.entryList(
            QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString &name : subfolders) {
            if (name.startsWith(u'.'))
                continue;
            // The folder node is added before the recursion, so a subfolder whose canonical path
            // was already visited still appears, as an empty folder.
            TFavNode *folder = sink.AddFolder(under, name);
            ReadFolder(dir.filePath(name), folder, sink, longestCaption, visited);
        }
        for (const TShortcut &link : FolderShortcuts(dir, longestCaption))
            sink.AddLink(under, link.Caption, link.Url);
    }

} // namespace

void ReadShortcutFolder(
    const QString &folder, TFavNode *under, const TStoreSink &sink, int longestCaption)
{
    QSet<QString> visited;
    ReadFolder(folder, under, sink, longestCaption, visited);
}

} // namespace pintaro
