/*
 * Keeps the received-items window's rows in arrival order in one vector, along with a running
 * unread count. Add raises the count; MarkRead, Collect and DropOldest lower it when an unread row
 * turns read or leaves. DropRead removes only rows already read, so it leaves the count alone. Row
 * names come from a counter that only grows, and Clear does not reset it.
 */
#include "notify/ReceivedRows.h"

#include <algorithm>

namespace pintaro {

QString TReceivedRows::Add(TUrlInfo info, qint64 historyId)
{
    Row row;
    row.HistoryId = historyId;
    // Pre-increment, so the first row is "Frame1" and the next "Frame2"; after Clear the numbering
    // carries on from where it was.
    row.Name = QStringLiteral("Frame") + QString::number(++m_counter);
    row.Info = std::move(info);
    m_rows.push_back(std::move(row));
    // Every new row starts unread.
    ++m_unread;
    return m_rows.back().Name;
}

TReceivedRows::Row *TReceivedRows::FindRow(const QString &name)
{
    const auto found = std::find_if(
        m_rows.begin(), m_rows.end(), [&](const Row &row) { return row.Name == name; });
    // The pointer stays valid only until the vector next changes; a later Add or erase can move
    // the rows.
    return found == m_rows.end() ? nullptr : &*found;
}

const TReceivedRows::Row *TReceivedRows::Find(const QString &name) const
{
    // Reuses the non-const search and hands the row back as const.
    return const_cast<TReceivedRows *>(this)->FindRow(name);
}

bool TReceivedRows::MarkRead(const QString &name)
{
    Row *row = FindRow(name);
    // Returning early for a row already read keeps m_unread from being lowered twice for it.
    if (!row || row->Read)
        return false;
    row->Read = true;
    --m_unread;
    return true;
}

std::optional<TReceivedRows::Row> TReceivedRows::Collect(const QString &name)
{
    const auto found = std::find_if(
        m_rows.begin(), m_rows.end(), [&](const Row &row) { return row.Name == name; });
    if (found == m_rows.end())
        return std::nullopt;
    // The row is moved out before the erase, because the erase destroys the element.
    Row row = std::move(*found);
    m_rows.erase(found);
    // Only unread rows were ever counted.
    if (!row.Read)
        --m_unread;
    return row;
}

QStringList TReceivedRows::DropOldest(int keep)
{
    QStringList dropped;
    while (int(m_rows.size()) > keep) {
        // The first read row is the oldest read one, since rows are kept in arrival order; when
        // none is read, the very first row goes. Example: A unread, B read, C unread, keep 2: B
        // goes and A, C stay.
        auto oldest
            = std::find_if(m_rows.begin(), m_rows.end(), [](const Row &row) { return row.Read; });
        if (oldest == m_rows.end())
            oldest = m_rows.begin();
        dropped << oldest->Name;
        if (!oldest->Read)
            --m_unread;
        m_rows.erase(oldest);
    }
    return dropped;
}

QStringList TReceivedRows::DropRead()
{
    QStringList dropped;
    // Order is kept. m_unread is untouched because only read rows go.
    std::erase_if(m_rows, [&](const Row &row) {
        if (!row.Read)
            return false;
        dropped << row.Name;
        return true;
    });
    return dropped;
}

QString CounterText(int count, const QString &suffix)
{
    // For example, a count of 3 gives "3" followed by the suffix.
    return QString::number(count) + suffix;
}

} // namespace pintaro
