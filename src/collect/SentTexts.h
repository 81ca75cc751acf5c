#pragma once

// What the user sent that a reply can answer: the notes he shared with each
// friend and the messages he left, for this run. A reply names what it
// answers only by its parent id (a message's id, "0" for a note), so the
// reply window looks the beginning up here when the program still has it.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace pintaro {

class TSentTexts
{
public:
    // Characters of a text kept and shown.
    static constexpr int BeginningLength = 60;
    // Texts kept: per friend for notes, in all for messages.
    static constexpr int MaxNotesPerFriend = 20;
    static constexpr int MaxMessages = 500;

    // text as the user wrote it.
    void NoteSent(const QString &recipient, const QString &text);
    void MessageLeft(const QString &reviewId, const QString &text);

    struct TAnswered
    {
        bool Note = false; // false: a message the user left
        QString Beginning;
    };
    // What a reply from author with parentId answers: the message of that
    // id, or for "0" the note sent to the author last. nullopt when unknown.
    std::optional<TAnswered> Answered(const QString &author, const QString &parentId) const;

    void Clear();

private:
    QHash<QString, QStringList> m_notes; // recipient: beginnings, oldest first
    QHash<QString, QString> m_messages; // review id: beginning
    QStringList m_messageOrder;
};

// The program's record.
TSentTexts &SentTexts();

// The start of a text for a one-line mention: line breaks as blanks, "…"
// where it was cut.
QString TextBeginning(const QString &text, int length);

} // namespace pintaro
