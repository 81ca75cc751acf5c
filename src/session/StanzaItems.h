#pragma once

// Small helpers shared by the session lists for reading replies.

#include "foundation/StanzaText.h"

#include <QString>

namespace pintaro {

// Calls read(fragment) for every element of that name in text, in order.
// Each fragment holds one element (the first one also what precedes it), so
// AttributeIn and ChildTextIn read that element's values.
template <typename Read> void ForEachElement(const QString &text, const QString &name, Read read)
{
    TInterface reader;
    reader.Load(QString(), text);
    for (reader.Focus(name, true); !reader.FocusExhausted(); reader.FocusNext())
        read(reader.Fragment);
}

inline QString ItemAttribute(const QString &fragment, const QString &attribute)
{
    return AttributeIn(fragment, u"item", attribute);
}

} // namespace pintaro
