/*
 * Collects the rows one news item's comment window shows, and hands the last HistoryRowsKept of
 * them back for saving.
 */
#include "notify/NewsCommentLog.h"

namespace pintaro {

std::vector<TCommentRow> TNewsCommentLog::Add(
    const TPushedComment &comment, const TnewsCommentHistroyFile &history, const QString &nowText)
{
    LastSender = comment.From;
    LastContent = comment.Content;
    if (!comment.NewsName.isEmpty())
        NewsName = comment.NewsName;

    std::vector<TCommentRow> added;
    // Only the first pushed comment brings in the saved rows, so they appear once and ahead of
    // everything pushed later.
    if (!HistoryLoaded) {
        if (const std::optional<THistoryEntry> saved = history.Find(NewsUrl))
            added = saved->Rows;
        HistoryLoaded = true;
    }
    added.push_back({ comment.From, comment.Content, nowText });
    Rows.insert(Rows.end(), added.begin(), added.end());
    return added;
}

THistoryEntry TNewsCommentLog::ForHistory() const
{
    THistoryEntry entry { NewsUrl, NewsName, {} };
    // With 13 rows, first is 3, and rows 3 to 12 form the entry.
    const size_t first
        = Rows.size() > size_t(HistoryRowsKept) ? Rows.size() - size_t(HistoryRowsKept) : 0;
    entry.Rows.assign(Rows.begin() + qsizetype(first), Rows.end());
    return entry;
}

} // namespace pintaro
