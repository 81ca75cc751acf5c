#include "favorites/FavoritesRequests.h"

#include "foundation/IqStanza.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    struct TItemNames
    {
        QString Namespace, Id, Name, Url, Desc;
    };

    TItemNames NamesOf(int kind)
    {
        if (kind == GroupKindWww)
            return { u"jabber:iq:wwwUser"_s, u"wwwId"_s, u"wwwName"_s, u"wwwURL"_s, u"wwwDesc"_s };
        return { u"jabber:iq:briefUser"_s, u"briefId"_s, u"briefName"_s, u"briefURL"_s,
            u"briefDesc"_s };
    }

    QString ItemServiceOf(int kind)
    {
        return kind == GroupKindWww ? Service().UrlService : Service().BriefService;
    }

} // namespace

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
    const TItemNames names = NamesOf(item.Kind);
    // A group id the service did not give (a pending group's local id)
    // must never reach it: such an item goes ungrouped.
    const QString groupId = IsDecimalId(item.GroupId) ? item.GroupId : u"0"_s;
    TIqStanza iq = TypeFirstRequest(u"add"_s, ItemServiceOf(item.Kind),
        item.IsSingle ? names.Namespace : names.Namespace + u"Batch"_s);
    const int element = iq.AddItem();
    iq.Add(element, names.Id, u"0"_s);
    iq.Add(element, u"srcJid"_s, u"0"_s);
    iq.Add(element, u"groupId"_s, groupId);
    if (item.Kind != GroupKindWww)
        iq.Add(element, u"groupName"_s, QString());
    iq.Add(element, u"private"_s, item.Private);
    iq.Add(element, names.Name, item.Name);
    if (!item.Desc.isEmpty())
        iq.Add(element, names.Desc, item.Desc);
    iq.Add(element, names.Url, item.Url);
    return iq.Text();
}

QString NavigationCountStanza(const QString &ownBareJid)
{
    TIqStanza iq = TypeFirstRequest(u"get"_s, Service().UrlService, u"jabber:iq:wwwUserSum"_s);
    iq.Add(iq.AddItem(), u"destJid"_s, ownBareJid);
    return iq.Text();
}

QString GroupListStanza(int kind)
{
    TIqStanza iq = TypeFirstRequest(u"get"_s, GroupServiceAddress(kind), GroupNamespace(kind));
    iq.AddItem();
    return iq.Text();
}

QString ItemListStanza(int kind)
{
    TIqStanza iq = TypeFirstRequest(u"get"_s, ItemServiceOf(kind), NamesOf(kind).Namespace);
    iq.AddItem();
    return iq.Text();
}

} // namespace pintaro
