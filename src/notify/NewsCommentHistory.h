#pragma once

// The news comments kept between sign-ins: the last ten comments of every
// news item, one line per item in "NewsCommentHistroy.xml" of the account's
// data folder:
//
//   <newsCommentHistroy>
//   <newsComment url="..."
//   title="..."><item><jid>..</jid><content>..</content><timestamp>..</timestamp></item>...</newsComment>
//   </newsCommentHistroy>
//
// Every text is stored escaped (markup characters and line breaks as
// entities), so any comment or title survives and stays on its line. The
// file is UTF-8 and is replaced as a whole on save.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pintaro {

struct TCommentRow
{
    QString Jid;
    QString Content;
    QString TimeText; // as shown
};

struct THistoryEntry
{
    QString Url;
    QString Title;
    std::vector<TCommentRow> Rows;
};

// How many comments of an item are kept.
inline constexpr int HistoryRowsKept = 10;

// One item's line; the last HistoryRowsKept rows are written.
QString HistoryLine(const THistoryEntry &entry);
// The item of a line; nullopt for a line that is not one.
std::optional<THistoryEntry> ParseHistoryLine(const QString &line);

class TnewsCommentHistroyFile
{
public:
    // Reads the file. A file that is cut short or holds lines that are not
    // UTF-8 keeps the item lines that can still be read. False when there is
    // no file (the history then starts empty under that path).
    bool Load(const QString &path);
    // An empty history that will be saved under path.
    void New(const QString &path);
    // Forgets everything, the path too: nothing is saved until the next
    // Load or New.
    void Clear();

    // The saved comments of the news item with exactly this address.
    std::optional<THistoryEntry> Find(const QString &url) const;
    // Replaces the item's line, or inserts it as the first item line.
    void Store(const THistoryEntry &entry);
    // Writes all lines; false when the file could not be replaced.
    bool Save() const;

    QString Path() const { return m_path; }
    QStringList Lines() const;

private:
    int IndexOf(const QString &url) const;

    QString m_path;
    std::vector<THistoryEntry> m_items; // in file order
};

} // namespace pintaro
