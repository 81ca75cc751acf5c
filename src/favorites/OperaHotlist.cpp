/*
 * Reads an Opera hotlist text into folders and links through the sink. THotlistCursor hands out
 * trimmed lines in order; the main loop skips to the next line starting with "#" or "-", where "-"
 * closes the current folder and "#FOLDER" or "#URL" begins an entry whose NAME and URL lines are
 * then searched for. Running out of lines during a search ends the read without adding that entry.
 */
#include "favorites/StoreReaders.h"
#include "favorites/StoreText.h"

namespace pintaro {

namespace {

    bool Begins(const QString &line, QLatin1StringView marker)
    {
        return line.startsWith(marker, Qt::CaseInsensitive);
    }

    bool IsEntryLine(const QString &line)
    {
        return line.startsWith(u'#') || line.startsWith(u'-');
    }

    // The text after the first "=" (the whole line when it has none).
    QString ValueOf(const QString &line)
    {
        return line.mid(line.indexOf(u'=') + 1);
    }

    // Where a search for a NAME or URL line ended.
    enum class TFound { Wanted, Other, Closing, EndOfFile };

    class THotlistCursor
    {
    public:
        explicit THotlistCursor(QStringList lines)
            : m_lines(std::move(lines))
        {
        }

        bool AtEnd() const { return m_next >= m_lines.size(); }
        QString Take() { return m_lines.at(m_next++).trimmed(); }

        // Reads lines until one is wanted or ends the search. A blank line
        // ends it; so does a "#" or "-" line, which is used up (Closing for
        // "-", Other for "#"). The line that ended it is left in line.
        template <typename Wanted> TFound Search(Wanted wanted, QString &line)
        {
            while (!AtEnd()) {
                line = Take();
                if (wanted(line))
                    return TFound::Wanted;
                if (line.isEmpty())
                    return TFound::Other;
                if (line.startsWith(u'-'))
                    return TFound::Closing;
                if (line.startsWith(u'#'))
                    return TFound::Other;
            }
            return TFound::EndOfFile;
        }

    private:
        QStringList m_lines;
        qsizetype m_next = 0;
    };

} // namespace

void ReadOperaHotlist(const QString &text, TFavNode *under, const TStoreSink &sink)
{
    THotlistCursor cursor(SplitStoreLines(text));
    TFavNode *level = under;
    // Placeholders used when a NAME or URL line is missing; ValueOf turns each into a single
    // space.
    const QString missingName = QStringLiteral("NAME= ");
    const QString missingUrl = QStringLiteral("URL= ");
    const auto isName = [](const QString &line) { return Begins(line, QLatin1StringView("NAME")); };

    while (true) {
        QString line;
        do {
            if (cursor.AtEnd())
                return;
            line = cursor.Take();
        } while (!IsEntryLine(line));

        if (line.startsWith(u'-')) {
            // A "-" at under ends the read rather than leaving under.
            if (level == under)
                return;
            level = level->Parent();
        } else if (Begins(line, QLatin1StringView("#folder"))) {
            QString found;
            const TFound result = cursor.Search(isName, found);
            if (result == TFound::EndOfFile)
                return;
            TFavNode *folder
                = sink.AddFolder(level, ValueOf(result == TFound::Wanted ? found : missingName));
            // On Closing the search already used up the "-" that ends this folder, so the folder
            // stays empty and level is not entered; on Other, what follows belongs inside it.
            if (result != TFound::Closing)
                level = folder;
        } else if (Begins(line, QLatin1StringView("#url"))) {
            QString found;
            const TFound first = cursor.Search(
                [&](const QString &l) { return isName(l) || Begins(l, QLatin1StringView("URL=")); },
                found);
            if (first == TFound::EndOfFile)
                return;
            QString name = missingName;
            QString url = missingUrl;
            // A URL= line found first leaves the name as the placeholder; a NAME line leads to a
            // second search for a line beginning with URL.
            if (first == TFound::Wanted && !isName(found)) {
                url = found;
            } else if (first == TFound::Wanted) {
                name = found;
                QString urlLine;
                const TFound second = cursor.Search(
                    [](const QString &l) { return Begins(l, QLatin1StringView("URL")); }, urlLine);
                if (second == TFound::EndOfFile)
                    return;
                if (second == TFound::Wanted)
                    url = urlLine;
            }
            sink.AddLink(level, ValueOf(name), ValueOf(url));
        }
    }
}

} // namespace pintaro
