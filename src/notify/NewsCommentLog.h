#pragma once

// What the comment window of one news item holds, without its widgets: the
// item's address and name, the comments in display order (the saved ones
// of the history first, then those pushed since), and the history line
// they make at close.

#include "notify/NewsCommentHistory.h"
#include "notify/ReceivedStanzas.h"

#include <QString>
#include <vector>

namespace pintaro {

class TNewsCommentLog
{
public:
    explicit TNewsCommentLog(QString newsUrl)
        : NewsUrl(std::move(newsUrl))
    {
    }

    // A pushed comment: the rows it adds, in display order. The first one
    // also brings the item's saved comments, shown before it unchanged. A
    // comment without a news name keeps the name known so far.
    std::vector<TCommentRow> Add(const TPushedComment &comment,
        const TnewsCommentHistroyFile &history, const QString &nowText);

    // The item's line for the history: its last HistoryRowsKept rows.
    THistoryEntry ForHistory() const;

    // "Frame_Newscomment" + the next number; names never repeat.
    QString NextRowName()
    {
        return QStringLiteral("Frame_Newscomment") + QString::number(++m_rowCounter);
    }

    QString NewsUrl;
    QString NewsName;
    QString LastSender;
    QString LastContent;
    bool HistoryLoaded = false;
    std::vector<TCommentRow> Rows;

private:
    int m_rowCounter = 0;
};

} // namespace pintaro
