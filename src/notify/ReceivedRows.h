#pragma once

// The rows of the received-items window without their widgets: names in
// order of arrival, the read flags and the unread count. A collected row
// leaves at once.

#include "notify/ReceivedStanzas.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pintaro {

class TReceivedRows
{
public:
    struct Row
    {
        QString Name; // "Frame" + counter
        TUrlInfo Info;
        bool Read = false;
        qint64 HistoryId = 0; // its record in the received history, 0: none
    };

    // Appends a row and returns its name. The counter never goes back, so
    // names stay unique for the run.
    QString Add(TUrlInfo info, qint64 historyId = 0);
    const Row *Find(const QString &name) const;
    // False when the row was read already (or is gone).
    bool MarkRead(const QString &name);
    // The collect click: the row leaves the list and is returned, for the
    // collect dialog; none when it was collected already.
    std::optional<Row> Collect(const QString &name);
    // Closing the window: the rows already read go, the unread ones stay
    // for the next time it shows. The names of the rows gone.
    QStringList DropRead();
    // Keeps at most keep rows: past that the oldest go, read ones before
    // unread ones (the received history keeps them all). The names gone.
    QStringList DropOldest(int keep);

    void Clear()
    {
        m_rows.clear();
        m_unread = 0;
    }
    int Count() const { return int(m_rows.size()); }
    int Unread() const { return m_unread; }
    const std::vector<Row> &Rows() const { return m_rows; }

private:
    Row *FindRow(const QString &name);

    std::vector<Row> m_rows;
    int m_counter = 0;
    int m_unread = 0;
};

// The counter of a notification window: the number, then the suffix.
QString CounterText(int count, const QString &suffix);

} // namespace pintaro
