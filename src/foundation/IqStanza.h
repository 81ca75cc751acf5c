#pragma once

// The envelope every iq request shares: an iq element whose attributes are
// written in exactly the order given (the service's parsers are tolerant,
// but recorded traffic and tests compare whole texts), holding one query
// element with its namespace.

#include "foundation/XmlDoc.h"

#include <QString>
#include <utility>
#include <vector>

namespace pintaro {

using TAttributePairs = std::vector<std::pair<QString, QString>>;

class TIqStanza
{
public:
    // iqAttributes in wire order, usually xmlns, id (the "%s" placeholder),
    // type and to, in the order the service's records show for the request.
    TIqStanza(const TAttributePairs &iqAttributes, const QString &queryNamespace);

    TXMLDoc Doc;
    int Iq = 0;
    int Query = 0;

    // A child of the query; the usual place of a request's fields.
    int AddItem() { return Doc.AddElement(Query, QStringLiteral("item")); }
    int Add(int parent, const QString &name, const QString &text = {})
    {
        return Doc.AddElement(parent, name, text);
    }
    QString Text() const { return Doc.ToText(); }
};

// The standard envelope: xmlns="jabber:client", id="%s", type, to.
TIqStanza IqRequest(const QString &type, const QString &to, const QString &queryNamespace);

// xmlns="jabber:client", type, id="%s", to: the order in which the group,
// URL history, item, note, reminder, SMS, review and comment services
// record their requests (type before id).
TIqStanza TypeFirstRequest(const QString &type, const QString &to, const QString &queryNamespace);

} // namespace pintaro
