/*
 * Reads a Netscape bookmark HTML text line by line into folders and links through the sink. Lines
 * are classified by case-sensitive markers: "<H3" opens a folder and makes it current, "</DL"
 * returns to its parent, "<HR" is skipped, and "<A " with "HREF" adds a link; other lines, such as
 * "<DL><p>", are ignored.
 */
#include "favorites/StoreReaders.h"
#include "favorites/StoreText.h"
#include "foundation/StanzaText.h"

namespace pintaro {

namespace {

    // The folder name after "<H3": between the next ">" and the next "<".
    // False for a line without ">" after the marker.
    bool FolderName(const QString &line, qsizetype marker, QString &name)
    {
        // Searching from past "<H3" skips the tag's attributes: for "<H3 ADD_DATE="1">News</H3>"
        // the first ">" ends the tag and the name is "News".
        const qsizetype open = line.indexOf(u'>', marker + 3);
        if (open < 0)
            return false;
        const qsizetype close = line.indexOf(u'<', open + 1);
        name = close < 0 ? line.mid(open + 1) : line.mid(open + 1, close - open - 1);
        return true;
    }

    bool IsQuote(QChar c)
    {
        return c == u'"' || c == u'\'';
    }

    // URL and title of a link line. False when the line has no ">" after
    // the start of the URL.
    bool LinkParts(const QString &line, QString &url, QString &title)
    {
        // The caller ensures HREF is present. Spaces, "=" and quotes after it are skipped, and the
        // last quote seen becomes the end character; without a quote the URL ends at a space.
        qsizetype start = line.indexOf(QLatin1StringView("HREF")) + 4;
        QChar ending = u' ';
        while (start < line.size()
            && (line.at(start) == u' ' || line.at(start) == u'=' || IsQuote(line.at(start)))) {
            if (IsQuote(line.at(start)))
                ending = line.at(start);
            ++start;
        }
        qsizetype end = start;
        while (end < line.size() && line.at(end) != u'>' && line.at(end) != ending)
            ++end;
        // Reaching ">" means no end character came first, so the URL is cut at its first space:
        // HREF="a b> gives "a".
        if (end < line.size() && line.at(end) == u'>') {
            const qsizetype space = line.indexOf(u' ', start);
            if (space >= 0 && space < end)
                end = space;
        }
        url = line.mid(start, end - start);

        const qsizetype open = line.indexOf(u'>', start);
        if (open < 0)
            return false;
        const qsizetype close = line.indexOf(u'<', start);
        title = close > open ? line.mid(open + 1, close - open - 1) : QString();
        return true;
    }

} // namespace

void ReadNetscapeBookmarkFile(const QString &text, TFavNode *under, const TStoreSink &sink)
{
    TFavNode *level = under;
    const QStringList lines = SplitStoreLines(text);
    for (const QString &line : lines) {
        if (const qsizetype marker = line.indexOf(QLatin1StringView("<H3")); marker >= 0) {
            QString name;
            if (FolderName(line, marker, name))
                level = sink.AddFolder(level, ServiceText(name));
        } else if (line.contains(QLatin1StringView("</DL"))) {
            // A "</DL" at under ends the read, so the file's final closing list never climbs above
            // under.
            if (level == under)
                return;
            level = level->Parent();
        } else if (line.contains(QLatin1StringView("<HR"))) {
            continue;
        } else if (line.contains(QLatin1StringView("<A "))
            && line.contains(QLatin1StringView("HREF"))) {
            QString url;
            QString title;
            if (LinkParts(line, url, title))
                sink.AddLink(level, ServiceText(title), ServiceText(url));
        }
    }
}

} // namespace pintaro
