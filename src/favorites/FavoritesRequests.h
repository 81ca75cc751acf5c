#pragma once

// What the favorites windows ask of the service: a new group and a new
// item for the upload, the number of navigation sites before an upload to
// them, and the group list and item list of one kind for the download. Each
// is a stanza with the "%s" id; the reply readers below take the answers
// apart.

#include "favorites/ExportWriters.h"
#include "favorites/UploadTree.h"
#include "session/Group.h"
#include "session/Request.h"

#include <QtCore/QString>
#include <optional>
#include <vector>

namespace pintaro {

// A group of the pending upload (kind 1 or 2), created under the parent id
// it carries; the reply holds the service's id for it.
QString GroupAddStanza(const TGroup &group);
// One item of the upload: under the batch namespace unless it is the
// upload's last (single) one.
QString ItemAddStanza(const TUploadItem &item);
// The same with the group id text written as given (an id still to come).
QString ItemAddStanza(const TUploadItem &item, const QString &groupIdText);
// How many navigation sites the account holds.
QString NavigationCountStanza(const QString &ownBareJid);
// The whole group list, or every item, of kind 1 (brief) or 2 (www).
QString GroupListStanza(int kind);
QString ItemListStanza(int kind);

// True for a non-empty id of ASCII digits only: the service's ids; the
// upload's local ids ("L<n>") are not.
bool IsDecimalId(const QString &text);
// The service's id of a group just created; empty when the reply is no
// result or carries no decimal id.
QString CreatedGroupId(const TIqReply &reply);
// The id of the account's group the new group's request (as filed) would
// have made, found by name as the upload finds the groups it need not
// create; empty when groups is null or holds no such group.
QString ExistingGroupId(const TGroupList *groups, const QString &groupRequest);
// The count of a navigation-count reply: the trimmed "counts" of its last
// item, 0 when that is no number or the reply is an error.
int NavigationCountOf(const TIqReply &reply);
// The items of an item-list reply in reply order: names and descriptions
// unescaped, addresses as received with "http://" in front when they name
// no known scheme.
std::vector<TExportItem> ReadExportItems(const QString &reply);

// More navigation sites than this and the upload advises to collect the
// links as bookmarks instead.
constexpr int NavigationAdviceLimit = 300;
inline bool NeedsNavigationAdvice(int navigationCount)
{
    return navigationCount > NavigationAdviceLimit;
}

} // namespace pintaro
