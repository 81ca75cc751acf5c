/*
 * Keeps short beginnings of the notes and messages the user sent, so that a later reply can be
 * matched to what it answers. Notes go into a list per recipient, keyed by the lower-cased name.
 * Messages go into a hash keyed by id, with a separate insertion-order list used to evict the
 * oldest. SentTexts() hands out one shared record.
 */
#include "collect/SentTexts.h"

namespace pintaro {

using namespace Qt::StringLiterals;

QString TextBeginning(const QString &text, int length)
{
    QString line = text.simplified();
    if (line.size() <= length)
        return line;
    line.truncate(length);
    // A cut between the halves of a surrogate pair would leave half a character; with length 60
    // and a pair at characters 60 and 61, 59 characters plus "…" remain.
    if (line.back().isHighSurrogate())
        line.chop(1);
    return line + u'…';
}

void TSentTexts::NoteSent(const QString &recipient, const QString &text)
{
    QStringList &notes = m_notes[recipient.toLower()];
    notes << TextBeginning(text, BeginningLength);
    while (notes.size() > MaxNotesPerFriend)
        notes.removeFirst();
}

void TSentTexts::MessageLeft(const QString &reviewId, const QString &text)
{
    const QString id = reviewId.trimmed();
    // Empty and "0" are not message ids, since "0" marks a reply to a note.
    if (id.isEmpty() || id == u"0")
        return;
    // A repeated id replaces its text but keeps its first place in the eviction order.
    if (!m_messages.contains(id))
        m_messageOrder << id;
    m_messages.insert(id, TextBeginning(text, BeginningLength));
    while (m_messageOrder.size() > MaxMessages)
        m_messages.remove(m_messageOrder.takeFirst());
}

std::optional<TSentTexts::TAnswered> TSentTexts::Answered(
    const QString &author, const QString &parentId) const
{
    const QString id = parentId.trimmed();
    if (id.isEmpty() || id == u"0") {
        const QStringList notes = m_notes.value(author.toLower());
        if (notes.isEmpty())
            return std::nullopt;
        return TAnswered { true, notes.last() };
    }
    const auto found = m_messages.constFind(id);
    if (found == m_messages.constEnd())
        return std::nullopt;
    return TAnswered { false, *found };
}

void TSentTexts::Clear()
{
    m_notes.clear();
    m_messages.clear();
    m_messageOrder.clear();
}

TSentTexts &SentTexts()
{
    static TSentTexts record;
    return record;
}

} // namespace pintaro
