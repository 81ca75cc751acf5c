#pragma once

// The rows of the received-items window without their widgets: names in
// order of arrival, the read and collected flags, and the 200 ms tick that
// counts the unread rows and removes the collected ones.

#include "notify/ReceivedStanzas.h"

#include <QString>
#include <QStringList>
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
        bool Collected = false;
        qint64 HistoryId = 0; // its record in the received history, 0: none
    };

    // Appends a row and returns its name. The counter never goes back, so
    // names stay unique for the run.
    QString Add(TUrlInfo info, qint64 historyId = 0);
    const Row *Find(const QString &name) const;
    void MarkRead(const QString &name);
    // The collect click: true the first time (the row goes to the collect
    // dialog), false when it was collected already.
    bool Collect(const QString &name);

    struct Tick
    {
        int Unread = 0;
        QStringList Removed; // the collected rows, gone now
        bool Empty = false; // close the window
    };
    Tick RunTick();
    // Closing the window: the rows already read go, the unread ones stay
    // for the next time it shows. The names of the rows gone.
    QStringList DropRead();
    // Keeps at most keep rows: past that the oldest go, read ones before
    // unread ones (the received history keeps them all). The names gone.
    QStringList DropOldest(int keep);

    void Clear()
    {
        m_rows.clear();
        m_unread = m_collected = 0;
    }
    int Count() const { return int(m_rows.size()); }
    int Unread() const { return m_unread; }
    const std::vector<Row> &Rows() const { return m_rows; }

private:
    Row *FindRow(const QString &name);

    std::vector<Row> m_rows;
    int m_counter = 0;
    int m_unread = 0;
    int m_collected = 0;
};

// The counter of a notification window: the number, then the suffix.
QString CounterText(int count, const QString &suffix);

} // namespace pintaro
