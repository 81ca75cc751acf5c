#pragma once

// A note: a short text with an HTML rendering, saved to the account and
// shared with friends.

#include "session/Request.h"

#include <QString>

namespace pintaro {

class TNote
{
public:
    QString NoteId = QStringLiteral("0");
    QString NoteFrom; // sender's bare JID, for a received note
    QString Private = QStringLiteral("1"); // "0" public, "1" private
    QString GroupId = QStringLiteral("0");
    QString AlarmDate = QStringLiteral("0");
    QString AlarmType = QStringLiteral("0");
    QString Content; // plain text, escaped (EscapeText)
    QString StyleContent; // HTML, escaped (EscapeStyledText)
    QString Abstract; // the start of the plain text, escaped
    QString Timestamp; // the server's, once saved
    QString Keywords; // as typed
    QString Music;

    // Characters of the plain text that make the abstract.
    static constexpr int AbstractLength = 400;

    // Back to a blank note; the styled content, abstract, sender, timestamp
    // and keywords stay.
    void Reset();
    // The note page's fields: the editor's plain text and HTML as they are,
    // the keyword text as typed.
    void SetFromEditor(
        const QString &plainText, const QString &html, const QString &keywords, bool isPublic);

    // Always carries noteId "0": the service hands out the id.
    QString AddStanza() const;
    QString SendAdd(
        TRequestSender &sender, TReplyHandler onReply = {}, QObject *owner = nullptr) const;
};

} // namespace pintaro
