/*
 * Imports links from a bookmark HTML file into the upload tree. DecodeFile picks the encoding and
 * TextLines splits the text. ReadText scans each line for an anchor's title, HREF and TAGS, adding
 * a link for every address the tree lacks. ImportDroppedFile makes a top-level folder for the
 * dropped file and draws ids from the caller's counter.
 */
#include "favorites/FavHtml.h"

#include "favorites/StoreText.h"
#include "foundation/StanzaText.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringDecoder>
#include <QtCore/QUrl>

namespace pintaro {

using namespace Qt::StringLiterals;

QString TFavHtml::DecodeFile(const QByteArray &bytes)
{
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(bytes);
    }
    // Every browser's export declares UTF-8 in a meta line and has no BOM.
    static const QRegularExpression utf8Meta(
        u"<meta[^>]*charset\\s*=\\s*\"?utf-8"_s, QRegularExpression::CaseInsensitiveOption);
    // Only the first 4096 bytes are searched, read as Latin-1 so any byte sequence converts.
    if (utf8Meta.match(QString::fromLatin1(bytes.left(4096))).hasMatch())
        return QString::fromUtf8(bytes);
    return DecodeAnsi(bytes);
}

namespace {

    // The title ends right before the first "</A>" and starts after the
    // nearest ">" before it on the same line. A line whose anchor started
    // on an earlier line has no such ">" and gives no title.
    QString LinkTitle(const QString &line)
    {
        const qsizetype close = line.indexOf(u"</A>"_s, 0, Qt::CaseInsensitive);
        // A "</A>" at position 0 leaves no room for a title before it.
        if (close <= 0)
            return QString();
        const qsizetype open = line.lastIndexOf(u'>', close - 1);
        if (open < 0)
            return QString();
        // For <DT><A HREF="x">Name</A> the ">" closing the anchor tag is found, and the title is
        // "Name".
        return line.mid(open + 1, close - open - 1);
    }

    QString QuotedAfter(const QString &line, QStringView marker, QStringView end)
    {
        const qsizetype at = line.indexOf(marker, 0, Qt::CaseInsensitive);
        if (at < 0)
            return QString();
        const qsizetype start = at + marker.size();
        const qsizetype stop = line.indexOf(end, start);
        if (stop < 0)
            return QString();
        return line.mid(start, stop - start);
    }

    QStringList TextLines(const QString &text)
    {
        // "\r\n" comes first in the alternation so a CRLF pair counts as one break.
        static const QRegularExpression lineEnd(u"\\r\\n|\\r|\\n"_s);
        return text.split(lineEnd);
    }

} // namespace

int TFavHtml::Read(const QString &file, TFavNode &top, TFavNode *under, int firstId)
{
    return ReadText(DecodeFile(ReadWholeFile(file)), top, under, firstId);
}

int TFavHtml::ReadText(const QString &text, TFavNode &top, TFavNode *under, int firstId)
{
    QSet<QString> known;
    // Addresses anywhere in the tree count, not only under `under`; each added URL joins the set,
    // so repeats within the file are skipped too.
    ForEachBelow(top, [&known](const TFavNode &node) {
        if (node.Record.Kind == RrdKindLink)
            known.insert(node.Record.Url);
    });
    int made = 0;
    const QStringList lines = TextLines(text);
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QString title = ServiceText(LinkTitle(line));
        if (title.isEmpty())
            continue;
        const QString url = ServiceText(QuotedAfter(line, u"HREF=\"", u"\""));
        if (url.isEmpty() || known.contains(url))
            continue;
        known.insert(url);
        TFavNode *link = under->Add(TFavNodeKind::Link, title, 1);
        // made grows only for added links, so ids are consecutive: firstId 12 gives 13, 14, and so
        // on.
        link->Record.Id = QString::number(firstId + made + 1);
        link->Record.ParentId = under->Record.Id;
        link->Record.Title = title;
        link->Record.Url = url;
        link->Record.Tags = ServiceText(QuotedAfter(line, u"TAGS=\"", u"\">"));
        link->Record.Kind = RrdKindLink;
        link->State
            = under->State == TCheckState::Checked ? TCheckState::Checked : TCheckState::Unchecked;
        ++made;
    }
    return made;
}

TFavNode *ImportDroppedFile(TFavNode &top, const QStringList &paths, int &nodeCounter)
{
    for (const QString &entry : paths) {
        const QString path = entry.startsWith(u"file:"_s) ? QUrl(entry).toLocalFile() : entry;
        const QString name = QFileInfo(path).fileName();
        const QString extension = name.mid(name.lastIndexOf(u'.') + 1).toLower();
        // Without the dot check, a name with no dot such as "html" would pass, since mid(0)
        // returns the whole name.
        if (!name.contains(u'.') || (extension != u"html"_s && extension != u"htm"_s))
            continue;
        // The folder starts unchecked, so ReadText leaves its links unchecked.
        TFavNode *folder = top.Add(TFavNodeKind::Folder, QString(), 0);
        folder->Record.Id = QString::number(nodeCounter++);
        folder->Record.ParentId = u"0"_s;
        folder->Record.Title = name.left(name.lastIndexOf(u'.'));
        folder->Record.Kind = RrdKindFolder;
        folder->Caption = folder->Record.Title;
        // The links take the ids after firstId; the counter moves past them
        // so no later node shares an id with one of them.
        const int firstId = nodeCounter + 1;
        // With nodeCounter 10, the folder gets 10 and firstId is 12. Two links then get 13 and 14,
        // and nodeCounter ends at 15.
        nodeCounter = firstId + 1 + TFavHtml::Read(path, top, folder, firstId);
        // Only the first qualifying path is imported.
        return folder;
    }
    return nullptr;
}

} // namespace pintaro
