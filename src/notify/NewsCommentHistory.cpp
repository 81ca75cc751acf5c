/*
 * Writes and reads the news comment history file, one escaped line per item between a fixed
 * opening and closing line. HistoryLine and ParseHistoryLine turn an entry into its line and back.
 * TnewsCommentHistroyFile keeps the entries in file order together with the path they save to;
 * Load or New must set that path before Save writes anything. Store matches an item by exact url,
 * replacing it or putting a new one first.
 */
#include "notify/NewsCommentHistory.h"

#include "foundation/StanzaText.h"
#include "platform/FileReplace.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // These lines carry no item: ParseHistoryLine returns nullopt for them, so Load skips them.
    const QString FirstLine = u"<newsCommentHistroy>"_s;
    const QString LastLine = u"</newsCommentHistroy>"_s;

    // The history file's own writing rule: the XML entities, with line
    // breaks as character references so each entry stays on its line. It is
    // read back with ServiceText.
    QString Escaped(const QString &text)
    {
        QString out = text;
        // The ampersand goes first, so ampersands added by the later replacements are not escaped
        // again: "<" becomes "&lt;", not "&amp;lt;".
        out.replace(u"&"_s, u"&amp;"_s);
        out.replace(u"<"_s, u"&lt;"_s);
        out.replace(u">"_s, u"&gt;"_s);
        out.replace(u"\""_s, u"&quot;"_s);
        out.replace(u"'"_s, u"&apos;"_s);
        // Both LF and CR are encoded, so CRLF breaks inside a comment survive as well.
        out.replace(u"\n"_s, u"&#10;"_s);
        out.replace(u"\r"_s, u"&#13;"_s);
        return out;
    }

    const QRegularExpression &LinePattern()
    {
        // Because Escaped turns every quote and angle bracket into an entity, a written url or
        // title holds no quote to end its capture early.
        static const QRegularExpression pattern(
            u"^<newsComment url=\"([^\"]*)\" title=\"([^\"]*)\">(.*)</newsComment>$"_s);
        return pattern;
    }

    const QRegularExpression &ItemPattern()
    {
        // Escaped fields hold no literal "<", so [^<]* stops each one at its closing tag; items
        // not in exactly this shape are skipped.
        static const QRegularExpression pattern(
            u"<item><jid>([^<]*)</jid><content>([^<]*)</content><timestamp>([^<]*)</timestamp></item>"_s);
        return pattern;
    }

} // namespace

QString HistoryLine(const THistoryEntry &entry)
{
    QString items;
    // Only the newest rows are written: with 14 rows and HistoryRowsKept 10, first is 4, and rows
    // 4 to 13 go out.
    const size_t first = entry.Rows.size() > size_t(HistoryRowsKept)
        ? entry.Rows.size() - size_t(HistoryRowsKept)
        : 0;
    for (size_t i = first; i < entry.Rows.size(); ++i) {
        const TCommentRow &row = entry.Rows[i];
        items += u"<item><jid>"_s + Escaped(row.Jid) + u"</jid><content>"_s + Escaped(row.Content)
            + u"</content><timestamp>"_s + Escaped(row.TimeText) + u"</timestamp></item>"_s;
    }
    return u"<newsComment url=\""_s + Escaped(entry.Url) + u"\" title=\""_s + Escaped(entry.Title)
        + u"\">"_s + items + u"</newsComment>"_s;
}

std::optional<THistoryEntry> ParseHistoryLine(const QString &line)
{
    const QRegularExpressionMatch match = LinePattern().match(line);
    if (!match.hasMatch())
        return std::nullopt;
    THistoryEntry entry;
    entry.Url = ServiceText(match.captured(1));
    entry.Title = ServiceText(match.captured(2));
    const QString items = match.captured(3);
    for (auto it = ItemPattern().globalMatch(items); it.hasNext();) {
        const QRegularExpressionMatch item = it.next();
        entry.Rows.push_back({ ServiceText(item.captured(1)), ServiceText(item.captured(2)),
            ServiceText(item.captured(3)) });
    }
    return entry;
}

bool TnewsCommentHistroyFile::Load(const QString &path)
{
    New(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    // Line by line, so one damaged line costs that item only.
    for (QByteArray raw : content.split('\n')) {
        // Save ends lines with CRLF, so splitting on LF leaves a trailing CR to drop.
        if (raw.endsWith('\r'))
            raw.chop(1);
        // A fresh decoder for each line keeps one line's bad bytes from affecting the next; a line
        // that is not valid UTF-8 is dropped whole.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString line = decoder.decode(raw);
        if (decoder.hasError())
            continue;
        std::optional<THistoryEntry> entry = ParseHistoryLine(line);
        // When the file holds the same url twice, the first line wins.
        if (entry && IndexOf(entry->Url) < 0)
            m_items.push_back(std::move(*entry));
    }
    return true;
}

void TnewsCommentHistroyFile::New(const QString &path)
{
    m_path = path;
    m_items.clear();
}

void TnewsCommentHistroyFile::Clear()
{
    m_path.clear();
    m_items.clear();
}

int TnewsCommentHistroyFile::IndexOf(const QString &url) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Url == url)
            return int(i);
    return -1;
}

std::optional<THistoryEntry> TnewsCommentHistroyFile::Find(const QString &url) const
{
    const int index = IndexOf(url);
    if (index < 0)
        return std::nullopt;
    return m_items[size_t(index)];
}

void TnewsCommentHistroyFile::Store(const THistoryEntry &entry)
{
    THistoryEntry kept = entry;
    if (kept.Rows.size() > size_t(HistoryRowsKept))
        kept.Rows.erase(kept.Rows.begin(), kept.Rows.end() - HistoryRowsKept);
    const int index = IndexOf(entry.Url);
    if (index >= 0)
        m_items[size_t(index)] = std::move(kept);
    else
        m_items.insert(m_items.begin(), std::move(kept));
}

QStringList TnewsCommentHistroyFile::Lines() const
{
    QStringList lines { FirstLine };
    for (const THistoryEntry &entry : m_items)
        lines << HistoryLine(entry);
    lines << LastLine;
    return lines;
}

bool TnewsCommentHistroyFile::Save() const
{
    if (m_path.isEmpty())
        return false;
    return ReplaceFileContents(m_path, Lines().join(u"\r\n"_s).toUtf8() + "\r\n");
}

} // namespace pintaro
