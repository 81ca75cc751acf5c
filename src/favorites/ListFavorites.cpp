/*
 * Prints the favorites tree as indented text: RunListFavoritesCommand has TBookmarks fill a local
 * root node and an address list, and FavoritesListing renders every node below that root, finding
 * a link's address by its Data index in the list.
 */
#include "favorites/ListFavorites.h"

#include "favorites/Bookmarks.h"

#include <cstdio>

namespace pintaro {

using namespace Qt::StringLiterals;

QString FavoritesListing(const TFavNode &top, const QStringList &urls)
{
    QString text;
    ForEachBelow(top, [&](const TFavNode &node) {
        int depth = 0;
        // Children of top get depth 0, and each ancestor between the node and top adds one level
        // of two spaces.
        for (const TFavNode *up = node.Parent(); up && up != &top; up = up->Parent())
            ++depth;
        text += QString(qsizetype(depth) * 2, u' ');
        switch (node.NodeKind) {
        case TFavNodeKind::Profile:
            text += u'[' + node.Caption + u']';
            break;
        case TFavNodeKind::Folder:
            text += node.Caption + u'/';
            break;
        case TFavNodeKind::Link:
            // value() yields an empty address when Data is out of range.
            text += node.Caption + u"  "_s + urls.value(node.Data);
            break;
        default:
            text += node.Caption;
        }
        text += u'\n';
    });
    return text;
}

int RunListFavoritesCommand()
{
    TBookmarks bookmarks;
    TFavNode top;
    bookmarks.SetTarget(&top);
    QStringList urls;
    bookmarks.LoadInto(urls);
    const QByteArray text = FavoritesListing(top, urls).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace pintaro
