#include "notify/ReceivedRows.h"

#include <algorithm>

namespace pintaro {

QString TReceivedRows::Add(TUrlInfo info, qint64 historyId)
{
    Row row;
    row.HistoryId = historyId;
    row.Name = QStringLiteral("Frame") + QString::number(++m_counter);
    row.Info = std::move(info);
    m_rows.push_back(std::move(row));
    ++m_unread;
    return m_rows.back().Name;
}

TReceivedRows::Row *TReceivedRows::FindRow(const QString &name)
{
    const auto found = std::find_if(
        m_rows.begin(), m_rows.end(), [&](const Row &row) { return row.Name == name; });
    return found == m_rows.end() ? nullptr : &*found;
}

const TReceivedRows::Row *TReceivedRows::Find(const QString &name) const
{
    return const_cast<TReceivedRows *>(this)->FindRow(name);
}

void TReceivedRows::MarkRead(const QString &name)
{
    Row *row = FindRow(name);
    if (row && !row->Read) {
        row->Read = true;
        --m_unread;
    }
}

bool TReceivedRows::Collect(const QString &name)
{
    Row *row = FindRow(name);
    if (!row || row->Collected)
        return false;
    row->Collected = true;
    ++m_collected;
    return true;
}

TReceivedRows::Tick TReceivedRows::RunTick()
{
    // Kept as running counts: the tick runs five times a second whatever
    // the number of rows, and walks them only when one was collected.
    Tick tick;
    tick.Unread = m_unread;
    if (m_collected > 0) {
        std::erase_if(m_rows, [&](const Row &row) {
            if (!row.Collected)
                return false;
            tick.Removed << row.Name;
            if (!row.Read)
                --m_unread;
            return true;
        });
        m_collected = 0;
    }
    tick.Empty = m_rows.empty();
    return tick;
}

QStringList TReceivedRows::DropOldest(int keep)
{
    QStringList dropped;
    while (int(m_rows.size()) > keep) {
        auto oldest = std::find_if(m_rows.begin(), m_rows.end(),
            [](const Row &row) { return row.Read || row.Collected; });
        if (oldest == m_rows.end())
            oldest = m_rows.begin();
        dropped << oldest->Name;
        if (!oldest->Read)
            --m_unread;
        if (oldest->Collected)
            --m_collected;
        m_rows.erase(oldest);
    }
    return dropped;
}

QStringList TReceivedRows::DropRead()
{
    QStringList dropped;
    std::erase_if(m_rows, [&](const Row &row) {
        if (!row.Read && !row.Collected)
            return false;
        dropped << row.Name;
        if (!row.Read)
            --m_unread;
        return true;
    });
    m_collected = 0;
    return dropped;
}

QString CounterText(int count, const QString &suffix)
{
    return QString::number(count) + suffix;
}

} // namespace pintaro
