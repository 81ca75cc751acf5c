// The favorites readers that take whole files or replies: a Firefox
// places.sqlite (with or without its write-ahead log), an existing workbook
// whose other sheet the spreadsheet export keeps, and the replies of the
// favorites windows (created group, navigation count, item list). The first
// byte picks the reader. Every read must end; a link node must point into
// the URL list; a workbook the reader takes either takes the exported sheet
// and stays readable, or is refused with a reason and left as it was (a
// package may lack the parts a new sheet goes into).

#include "favorites/FavoritesRequests.h"
#include "favorites/StoreReaders.h"
#include "favorites/Workbook.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <cstdint>
#include <cstdlib>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
    case 1: {
        // The database alone, or a valid empty database's bytes split
        // between it and a log: both are read from a private copy.
        QTemporaryDir dir;
        const QString places = WriteFile(dir, u"places.sqlite"_s, bytes);
        if (data[0] % 4 == 1)
            WriteFile(dir, u"places.sqlite-wal"_s, bytes.mid(bytes.size() / 2));
        TFavNode top;
        QStringList urls { u"Bookmarks"_s };
        ReadFirefoxPlaces(places, &top, TStoreSink(urls, 0, 1));
        ForEachBelow(top, [&](const TFavNode &node) {
            if (node.NodeKind == TFavNodeKind::Link)
                Check(node.Data > 0 && node.Data < urls.size());
        });
        break;
    }
    case 2: {
        QTemporaryDir dir;
        const QString file = WriteFile(dir, u"book.xlsx"_s, bytes);
        if (const auto sheets = ReadWorkbook(file)) {
            TFavNode top;
            TFavNode *item = top.Add(TFavNodeKind::Link, u"x"_s, 1);
            item->Record.Kind = RrdKindLink;
            top.SetChecked(true);
            QString error;
            if (WriteWorkbook(top, file, 2, &error)) {
                Check(ReadWorkbook(file).has_value());
            } else {
                Check(!error.isEmpty());
                QFile kept(file);
                Check(kept.open(QIODevice::ReadOnly) && kept.readAll() == bytes);
            }
        }
        break;
    }
    case 3: {
        const QString text = QString::fromUtf8(bytes);
        const TIqReply reply { QString(), text, u"result"_s };
        const QString id = CreatedGroupId(reply);
        for (const QChar c : id)
            Check(c.isDigit());
        NavigationCountOf(reply);
        for (const TExportItem &item : ReadExportItems(text))
            Check(!item.Url.isEmpty());
        break;
    }
    }
    return 0;
}
