#pragma once

// The title and address of the page the user is looking at, as proposed to
// the collect dialog, and the title clean-up that drops a browser's name
// from a window title.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace pintaro {

struct TSiteInfo
{
    QString Title; // default item name
    QString ShortTitle; // first 16 characters of Title followed by ".."
    QString Url; // as the browser reports it, not yet decoded

    void Clear();
};

// The program's one record, shared by detection and the collect dialog.
TSiteInfo &SiteInfo();

QString ShortTitleOf(const QString &title);

// The browser names that window titles carry, removed by CleanTitle in
// this order: the classic table first, then today's Linux browsers.
const QStringList &TitleSuffixes();

// Every occurrence of every suffix removed, case-sensitively; nothing
// trimmed, so "Page - Windows Internet Explorer" becomes "Page ".
QString CleanTitle(QString title);

} // namespace pintaro
