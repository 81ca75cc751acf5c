#pragma once

// The requests on the account's bookmarks (kind 1) and navigation sites
// (kind 2) that more than one window sends: adding one, fetching them all,
// counting them. Each is a stanza with the "%s" id, as it goes into the
// queue; empty for any other kind.

#include <QtCore/QString>

namespace pintaro {

struct TBookmarkFields
{
    QString SrcJid; // the friend who shared it
    QString GroupId;
    QString GroupName; // bookmarks only
    QString Private; // "0" public, "1" private
    QString Name;
    QString Desc; // left out when empty
    QString Url;
    bool IsSingle = false; // false: under the batch namespace
};

QString BookmarkAddStanza(int kind, const TBookmarkFields &fields);
QString BookmarkListStanza(int kind);
// Both counts are kept by the navigation-site service.
QString BookmarkCountStanza(int kind, const QString &destJid);

} // namespace pintaro
