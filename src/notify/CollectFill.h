#pragma once

// What a notification window hands to the collect dialog when the user
// collects a received item, note or reminder.

#include "notify/ReceivedStanzas.h"

#include <QVariantMap>

namespace pintaro {

struct TCollectFill
{
    enum class Page { Brief, Www, Note, Reminder };
    Page Target = Page::Brief;
    // Brief and www: the proposed page and the friend whose item it was;
    // the dialog skips the browser detection.
    QString Title;
    QString Url;
    QString SourceJid;
    // Note page: the text as received, and the sender's styled rendering
    // of it (HTML; empty when none came).
    QString NoteText;
    QString NoteStyle;
    // Reminder page.
    TReminderPageFill Reminder;

    // The fields by name, as the collect dialog's OpenReceived takes them.
    QVariantMap ToMap() const;
};

} // namespace pintaro
