#pragma once

// TFavHtml reads one bookmark HTML file that the user drops onto the upload
// window: every line that holds a link gives a link node (there are no
// folders), unless the upload tree already holds its address.

#include "favorites/FavTree.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace pintaro {

class TFavHtml
{
public:
    // Adds the links of file under `under`, a node of the upload tree whose
    // top is top. Their ids are firstId + 1, firstId + 2, ... Returns how
    // many links were added.
    static int Read(const QString &file, TFavNode &top, TFavNode *under, int firstId);
    static int ReadText(const QString &text, TFavNode &top, TFavNode *under, int firstId);

    // The text of a bookmark file: the encoding of its byte-order mark, else
    // UTF-8 when a meta line declares it, else the ANSI code page.
    static QString DecodeFile(const QByteArray &bytes);
};

// Adds the first of paths (or file URLs) whose extension is "html" or "htm"
// (any case) to the upload tree as a new top-level folder named after the
// file, with the file's links below it. Ids come from nodeCounter. Returns
// the new folder, or nullptr when no path qualified.
TFavNode *ImportDroppedFile(TFavNode &top, const QStringList &paths, int &nodeCounter);

} // namespace pintaro
