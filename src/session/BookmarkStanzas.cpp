/*
 * Builds the bookmark and navigation-site request stanzas. NamesOf supplies the namespace and
 * element names of a kind and ServiceOf the address of the service that handles it. Each public
 * function checks the kind with Known first and returns an empty string for any other kind.
 */
#include "session/BookmarkStanzas.h"

#include "foundation/IqStanza.h"
#include "foundation/ServiceConfig.h"

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    constexpr int Brief = 1;
    constexpr int Www = 2;

    struct TNames
    {
        QString Namespace, Id, Name, Url, Desc;
    };

    TNames NamesOf(int kind)
    {
        // Any kind other than Www gets the bookmark names, so callers check with Known first.
        if (kind == Www)
            return { u"jabber:iq:wwwUser"_s, u"wwwId"_s, u"wwwName"_s, u"wwwURL"_s, u"wwwDesc"_s };
        return { u"jabber:iq:briefUser"_s, u"briefId"_s, u"briefName"_s, u"briefURL"_s,
            u"briefDesc"_s };
    }

    QString ServiceOf(int kind)
    {
        return kind == Www ? Service().UrlService : Service().BriefService;
    }

    bool Known(int kind)
    {
        return kind == Brief || kind == Www;
    }

} // namespace

QString BookmarkAddStanza(int kind, const TBookmarkFields &fields)
{
    if (!Known(kind))
        return {};
    const TNames names = NamesOf(kind);
    TIqStanza iq = TypeFirstRequest(u"add"_s, ServiceOf(kind),
        fields.IsSingle ? names.Namespace : names.Namespace + u"Batch"_s);
    const int item = iq.AddItem();
    // A new item is sent with the id "0".
    iq.Add(item, names.Id, u"0"_s);
    iq.Add(item, u"srcJid"_s, fields.SrcJid);
    iq.Add(item, u"groupId"_s, fields.GroupId);
    if (kind == Brief)
        iq.Add(item, u"groupName"_s, fields.GroupName);
    iq.Add(item, u"private"_s, fields.Private);
    iq.Add(item, names.Name, fields.Name);
    if (!fields.Desc.isEmpty())
        iq.Add(item, names.Desc, fields.Desc);
    iq.Add(item, names.Url, fields.Url);
    return iq.Text();
}

QString BookmarkListStanza(int kind)
{
    if (!Known(kind))
        return {};
    TIqStanza iq = TypeFirstRequest(u"get"_s, ServiceOf(kind), NamesOf(kind).Namespace);
    // An empty item, with no fields at all.
    iq.AddItem();
    return iq.Text();
}

QString BookmarkCountStanza(int kind, const QString &destJid)
{
    if (!Known(kind))
        return {};
    TIqStanza iq
        = TypeFirstRequest(u"get"_s, Service().UrlService, NamesOf(kind).Namespace + u"Sum"_s);
    iq.Add(iq.AddItem(), u"destJid"_s, destJid);
    return iq.Text();
}

} // namespace pintaro
