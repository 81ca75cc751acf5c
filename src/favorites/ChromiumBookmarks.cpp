/*
 * Reads a Chromium-style bookmarks JSON document into the favorites tree through the sink.
 * ReadChromiumBookmarks parses the text and takes the three special roots. Each root with entries
 * becomes a folder under the caller's node, and its children go to AddChildren, which walks nested
 * folders with an explicit stack instead of recursion. Nodes are made only through sink.AddFolder
 * and sink.AddLink, in document order.
 */
#include "favorites/StoreReaders.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace pintaro {

namespace {

    void AddChildren(const QJsonArray &children, TFavNode *node, const TStoreSink &sink)
    {
        // One open folder: its entries, the index of the next one to read, and the node they go
        // under.
        struct TLevel
        {
            QJsonArray Items;
            qsizetype Next;
            TFavNode *Node;
        };
        std::vector<TLevel> stack { { children, 0, node } };
        while (!stack.empty()) {
            if (stack.back().Next >= stack.back().Items.size()) {
                stack.pop_back();
                continue;
            }
            TLevel &level = stack.back();
            const QJsonObject item = level.Items.at(level.Next++).toObject();
            const QString type = item.value(QLatin1StringView("type")).toString();
            const QString name = item.value(QLatin1StringView("name")).toString();
            // under is read before push_back, because growing the stack can move its elements and
            // leave level dangling.
            TFavNode *under = level.Node;
            if (type == QLatin1StringView("folder")) {
                TFavNode *folder = sink.AddFolder(under, name);
                // A folder without a "children" array gives an empty one, so its level is popped
                // on the next pass.
                stack.push_back({ item.value(QLatin1StringView("children")).toArray(), 0, folder });
            } else if (type == QLatin1StringView("url")) {
                const QString url = item.value(QLatin1StringView("url")).toString();
                // Entries of other types and links without an address are skipped; an unnamed link
                // takes its address as its name.
                if (!url.isEmpty())
                    sink.AddLink(under, name.isEmpty() ? url : name, url);
            }
        }
    }

} // namespace

bool ReadChromiumBookmarks(const QByteArray &json, TFavNode *under, const TStoreSink &sink)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject roots = document.object().value(QLatin1StringView("roots")).toObject();
    if (roots.isEmpty())
        return false;
    static const struct
    {
        const char *Key;
        const char *Caption; // when the file names none
    } folders[] = {
        { "bookmark_bar", "Bookmarks bar" },
        { "other", "Other bookmarks" },
        { "synced", "Mobile bookmarks" },
    };
    for (const auto &special : folders) {
        const QJsonObject root = roots.value(QLatin1StringView(special.Key)).toObject();
        const QJsonArray children = root.value(QLatin1StringView("children")).toArray();
        // A root with no entries gets no folder; true is still returned, since roots exist.
        if (children.isEmpty())
            continue;
        QString caption = root.value(QLatin1StringView("name")).toString();
        if (caption.isEmpty())
            caption = QString::fromLatin1(special.Caption);
        AddChildren(children, sink.AddFolder(under, caption), sink);
    }
    return true;
}

} // namespace pintaro
