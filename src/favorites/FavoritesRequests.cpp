#include "favorites/FavoritesRequests.h"

#include "foundation/IqStanza.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "session/BookmarkStanzas.h"

namespace pintaro {

using namespace Qt::StringLiterals;

QString GroupAddStanza(const TGroup &group)
{
    TIqStanza iq
        = TypeFirstRequest(u"add"_s, GroupServiceAddress(group.Kind), GroupNamespace(group.Kind));
    const int item = iq.AddItem();
    iq.Add(item, u"groupId"_s, u"0"_s);
    iq.Add(item, u"groupParentId"_s, group.ParentId);
    iq.Add(item, u"order"_s, u"20"_s);
    iq.Add(item, u"groupName"_s, group.Name);
    return iq.Text();
}

QString ItemAddStanza(const TUploadItem &item)
{
    // A group id the service did not give (a pending group's local id)
    // must never reach it: such an item goes ungrouped.
    return ItemAddStanza(item, IsDecimalId(item.GroupId) ? item.GroupId : u"0"_s);
}

QString ItemAddStanza(const TUploadItem &item, const QString &groupIdText)
{
    // An imported link names no friend as its source: the service would
    // show it as shared by "0".
    return BookmarkAddStanza(item.Kind,
        { .SrcJid = QString(),
            .GroupId = groupIdText,
            .GroupName = QString(),
            .Private = item.Private,
            .Name = item.Name,
            .Desc = item.Desc,
            .Url = item.Url,
            .IsSingle = item.IsSingle });
}

QString ExistingGroupId(const TGroupList *groups, const QString &groupRequest)
{
    if (!groups)
        return {};
    const TGroup *found
        = groups->FindByName(ServiceText(ChildTextIn(groupRequest, u"groupName")), 0);
    return found ? found->GroupId : QString();
}

QString NavigationCountStanza(const QString &ownBareJid)
{
    return BookmarkCountStanza(GroupKindWww, ownBareJid);
}

QString GroupListStanza(int kind)
{
    TIqStanza iq = TypeFirstRequest(u"get"_s, GroupServiceAddress(kind), GroupNamespace(kind));
    iq.AddItem();
    return iq.Text();
}

QString ItemListStanza(int kind)
{
    return BookmarkListStanza(kind);
}

} // namespace pintaro
