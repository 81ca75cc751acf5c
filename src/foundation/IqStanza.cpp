/*
 * Builds iq stanza documents: an iq element with the given attributes in their given order, and
 * one query child whose xmlns is the namespace.
 */
#include "foundation/IqStanza.h"

namespace pintaro {

TIqStanza::TIqStanza(const TAttributePairs &iqAttributes, const QString &queryNamespace)
{
    Iq = Doc.AddElement(0, QStringLiteral("iq"));
    for (const auto &[name, value] : iqAttributes)
        Doc.AddAttribute(Iq, name, value);
    Query = Doc.AddElement(Iq, QStringLiteral("query"));
    Doc.AddAttribute(Query, QStringLiteral("xmlns"), queryNamespace);
}

// Both request helpers set the same four attributes, and both store the literal text "%s" as the
// id.
TIqStanza IqRequest(const QString &type, const QString &to, const QString &queryNamespace)
{
    return TIqStanza({ { QStringLiteral("xmlns"), QStringLiteral("jabber:client") },
                         { QStringLiteral("id"), QStringLiteral("%s") },
                         { QStringLiteral("type"), type }, { QStringLiteral("to"), to } },
        queryNamespace);
}

// This variant differs only in attribute order, writing type before id.
TIqStanza TypeFirstRequest(const QString &type, const QString &to, const QString &queryNamespace)
{
    return TIqStanza(
        { { QStringLiteral("xmlns"), QStringLiteral("jabber:client") },
            { QStringLiteral("type"), type }, { QStringLiteral("id"), QStringLiteral("%s") },
            { QStringLiteral("to"), to } },
        queryNamespace);
}

} // namespace pintaro
