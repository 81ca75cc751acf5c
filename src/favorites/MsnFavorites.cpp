/*
 * Turns a text of favfolder and favorite tags into folders and links without an XML parser.
 * TTagScanner moves forward through the text, yielding tag names and the text after markers.
 * ReadMsnFavorites keeps the current folder in level, entering one per favfolder and leaving it on
 * /favfolder, and ReadFavorite gathers one favorite's title and href. MsnUserLabel builds a
 * display name from a settings text.
 */
#include "favorites/StoreReaders.h"

namespace pintaro {

namespace {

    // Holds a reference to the text, so the text must outlive the scanner; every search starts at
    // m_pos, which only moves forward.
    class TTagScanner
    {
    public:
        explicit TTagScanner(const QString &text)
            : m_text(text)
        {
        }

        // The next tag: the character after a "<", then every following
        // letter, digit or "/". False at the end of the text.
        bool NextTag(QString &tag)
        {
            const qsizetype open = m_text.indexOf(u'<', m_pos);
            if (open < 0 || open + 1 >= m_text.size()) {
                m_pos = m_text.size();
                return false;
            }
            // The character right after "<" is always taken, so a closing tag keeps its "/":
            // "</favfolder>" yields "/favfolder".
            qsizetype end = open + 2;
            while (end < m_text.size()
                && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == u'/'))
                ++end;
            tag = m_text.mid(open + 1, end - open - 1);
            m_pos = end;
            return true;
        }

        // The text after the next occurrence of marker up to the next stop
        // character. False when either is missing.
        bool TextAfter(QStringView marker, QChar stop, QString &text)
        {
            const qsizetype at = m_text.indexOf(marker, m_pos);
            if (at < 0)
                return false;
            const qsizetype start = at + marker.size();
            const qsizetype end = m_text.indexOf(stop, start);
            if (end < 0)
                return false;
            text = m_text.mid(start, end - start);
            m_pos = end;
            return true;
        }

    private:
        const QString &m_text;
        qsizetype m_pos = 0;
    };

    // One favorite: its "title" and "href" tags up to "/favorite". False
    // when the text ends first.
    bool ReadFavorite(TTagScanner &scanner, QString &title, QString &href)
    {
        QString tag;
        while (scanner.NextTag(tag)) {
            if (tag == u"/favorite")
                return true;
            // For "<title>News</title>" the marker ">" is the tag's own end, so title becomes
            // "News"; a later title or href tag overwrites the earlier value.
            if (tag == u"title")
                scanner.TextAfter(u">", u'<', title);
            else if (tag == u"href")
                scanner.TextAfter(u">", u'<', href);
        }
        return false;
    }

    QString TextAfterMarker(const QString &text, QStringView marker)
    {
        const qsizetype at = text.indexOf(marker);
        if (at < 0)
            return QString();
        const qsizetype start = at + marker.size();
        const qsizetype end = text.indexOf(u'<', start);
        return end < 0 ? text.mid(start) : text.mid(start, end - start);
    }

} // namespace

void ReadMsnFavorites(const QString &text, TFavNode *under, const TStoreSink &sink)
{
    TTagScanner scanner(text);
    TFavNode *level = under;
    QString tag;
    // Returns false at under, so a stray close there ends the whole read instead of climbing above
    // under.
    const auto endLevel = [&]() {
        if (level == under)
            return false;
        level = level->Parent();
        return true;
    };
    while (scanner.NextTag(tag)) {
        if (tag == u"/favfolder") {
            if (!endLevel())
                return;
        } else if (tag == u"favfolder") {
            QString title;
            // TextAfter searches the rest of the text; when it finds no title=" with a closing
            // quote, the tag is handled like /favfolder.
            if (!scanner.TextAfter(u"title=\"", u'"', title)) {
                if (!endLevel())
                    return;
                continue;
            }
            level = sink.AddFolder(level, title);
        } else if (tag == u"favorite") {
            QString title;
            QString href;
            if (!ReadFavorite(scanner, title, href))
                return;
            sink.AddLink(level, title, href);
        }
    }
}

QString MsnUserLabel(const QString &folderName, const QString &localSettings)
{
    QString label = folderName;
    // With FirstName present the label is replaced even by an empty name; LastName is appended
    // after a space, so folder "u1" with only last name "Lee" gives "u1 Lee".
    const QString first = TextAfterMarker(localSettings, u"<k i=\"FirstName\">");
    if (localSettings.contains(u"<k i=\"FirstName\">"))
        label = first;
    if (localSettings.contains(u"<k i=\"LastName\">"))
        label += u' ' + TextAfterMarker(localSettings, u"<k i=\"LastName\">");
    return label;
}

} // namespace pintaro
