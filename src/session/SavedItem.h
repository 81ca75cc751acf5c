#pragma once

// An item the service has confirmed as the account's own: saved from the
// collect dialog (the user's page, or one a friend sent him), or sent
// later from the requests that waited for the connection. Whoever keeps a
// local copy of the account's items (the search index) hears of it through
// the hub's ItemSaved signal, so the item is found before the next full
// fetch of the lists.

#include <QDateTime>
#include <QString>

namespace pintaro {

class TSessionHub;

struct TSavedItem
{
    enum Kind : int { Page = 1, Site = 2, Note = 4 };
    int Kind = Page;
    QString Name; // a page's or site's title; a note's plain text
    QString Url; // empty for a note
    QString Keywords; // as typed, unescaped
    QString GroupId;
    QString GroupName; // empty when not known
    QString SourceJid; // the friend it came from; empty for the user's own
    QDateTime Saved; // invalid: now
};

// Announces the item on the hub (TSessionHub::ItemSaved).
void IndexSavedItem(TSessionHub &hub, const TSavedItem &item);

} // namespace pintaro
