#pragma once

// What a list window of pushed texts keeps: the notes (or the replies) in
// order of arrival, the one on show, and which were read. The window shows
// one at a time and says how many there are and how many are unread, so a
// burst from anyone is one window and a bounded list, not a window each.

#include <QtGlobal>
#include <deque>
#include <utility>

namespace pintaro {

template <typename T> class TWaitingList
{
public:
    struct Entry
    {
        T Value;
        qsizetype Size = 0; // characters it holds
        bool Read = false;
    };

    // At most maxEntries entries and about maxChars characters: past that
    // the oldest read entries go first, then the oldest unread ones (the
    // one on show stays).
    TWaitingList(int maxEntries, qsizetype maxChars)
        : m_maxEntries(maxEntries)
        , m_maxChars(maxChars)
    {
    }

    // Appends an entry; the first one becomes the one on show.
    void Add(T value, qsizetype size)
    {
        m_entries.push_back({ std::move(value), size, false });
        m_chars += size;
        if (m_current < 0)
            m_current = 0;
        while (int(m_entries.size()) > m_maxEntries || m_chars > m_maxChars) {
            if (!DropOldest())
                break;
        }
    }

    bool IsEmpty() const { return m_entries.empty(); }
    int Count() const { return int(m_entries.size()); }
    int Unread() const
    {
        int unread = 0;
        for (const Entry &entry : m_entries)
            unread += entry.Read ? 0 : 1;
        return unread;
    }
    // Entries dropped by the bounds since the start.
    int Dropped() const { return m_dropped; }
    qsizetype Chars() const { return m_chars; }

    // -1 when empty.
    int CurrentIndex() const { return m_current; }
    const T *Current() const
    {
        return m_current < 0 ? nullptr : &m_entries[size_t(m_current)].Value;
    }
    const Entry &At(int index) const { return m_entries[size_t(index)]; }

    // The entry on show has been seen.
    void MarkCurrentRead()
    {
        if (m_current >= 0)
            m_entries[size_t(m_current)].Read = true;
    }
    bool Next()
    {
        if (m_current < 0 || m_current + 1 >= Count())
            return false;
        ++m_current;
        return true;
    }
    bool Previous()
    {
        if (m_current <= 0)
            return false;
        --m_current;
        return true;
    }
    // The entry on show is done with (answered): the next one shows, or
    // the one before when it was the last.
    void RemoveCurrent()
    {
        if (m_current < 0)
            return;
        Erase(m_current);
        if (m_current >= Count())
            m_current = Count() - 1;
    }
    // The window closed: what was read goes, the unread entries wait for
    // the next showing, the oldest of them on show.
    void DropRead()
    {
        for (int i = Count() - 1; i >= 0; --i)
            if (m_entries[size_t(i)].Read)
                Erase(i);
        m_current = IsEmpty() ? -1 : 0;
    }

private:
    void Erase(int index)
    {
        m_chars -= m_entries[size_t(index)].Size;
        m_entries.erase(m_entries.begin() + index);
        if (index < m_current)
            --m_current;
    }

    bool DropOldest()
    {
        int victim = -1;
        for (int i = 0; i < Count() && victim < 0; ++i)
            if (m_entries[size_t(i)].Read && i != m_current)
                victim = i;
        for (int i = 0; i < Count() && victim < 0; ++i)
            if (i != m_current)
                victim = i;
        if (victim < 0)
            return false;
        Erase(victim);
        ++m_dropped;
        return true;
    }

    std::deque<Entry> m_entries;
    int m_current = -1;
    int m_maxEntries;
    qsizetype m_maxChars;
    qsizetype m_chars = 0;
    int m_dropped = 0;
};

} // namespace pintaro
