// Runs the bookmark store readers over arbitrary bytes. The first byte picks
// the reader. Every read must end, every link node must point into the URL
// list, and the dropped-file reader must never add an address twice.

#include "favorites/FavHtml.h"
#include "favorites/StoreReaders.h"
#include "favorites/StoreText.h"

#include <QtCore/QSet>
#include <cstdint>
#include <cstdlib>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Aborting makes the fuzzer report the input as a crash whenever a promise is broken.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Visits every node below top: a link's Data must index urls past slot 0, and every node must have
// a parent.
void CheckLinks(const TFavNode &top, const QStringList &urls)
{
    ForEachBelow(top, [&](const TFavNode &node) {
        if (node.NodeKind == TFavNodeKind::Link)
            Check(node.Data > 0 && node.Data < urls.size());
        Check(node.Parent() != nullptr);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte is only the selector; the reader gets the bytes after it.
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QString text = DecodeUtf8OrAnsi(bytes);
    TFavNode top;
    // Seeds slot 0, so the readers' first added address gets index 1, which is why CheckLinks
    // wants Data above 0.
    QStringList urls { u"Bookmarks"_s };
    const TStoreSink sink(urls, 0, 1);
    // Every selector byte maps to one of the seven cases.
    switch (data[0] % 7) {
    case 0:
        ReadNetscapeBookmarkFile(text, &top, sink);
        break;
    case 1:
        ReadOperaHotlist(text, &top, sink);
        break;
    case 2:
        ReadMsnFavorites(text, &top, sink);
        break;
    case 3: {
        TFavNode *folder = top.Add(TFavNodeKind::Folder, u"dropped"_s, 0);
        // The dropped-file reader fills a folder of its own. This case returns early and skips
        // CheckLinks, checking instead that no address appears twice anywhere in the tree.
        TFavHtml::ReadText(TFavHtml::DecodeFile(bytes), top, folder, 0);
        QSet<QString> seen;
        ForEachBelow(top, [&](const TFavNode &node) {
            if (node.NodeKind != TFavNodeKind::Link)
                return;
            Check(!seen.contains(node.Record.Url));
            seen.insert(node.Record.Url);
        });
        return 0;
    }
    case 4:
        // These results are dropped: the readers only have to end without a fault.
        ShortcutFileUrl(bytes);
        ReadProfileList(text);
        MsnUserLabel(u"user"_s, text);
        break;
    case 5:
        NsregProfileFolders(bytes);
        MozillaRegistryFolders(bytes);
        CleanCaption(text, 75);
        ReadableLabel(text);
        break;
    case 6:
        ReadChromiumBookmarks(bytes, &top, sink);
        break;
    }
    CheckLinks(top, urls);
    return 0;
}
