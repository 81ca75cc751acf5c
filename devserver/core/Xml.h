#pragma once

#include <QString>
#include <QStringList>

namespace devserver {

// Escapes text for element content and for attribute values in either quote.
QString xmlEscape(const QString &text);

// The client writes "%" in user text as "%25"; stored text holds the plain "%".
QString decodePercent25(const QString &text);

// "<name>escaped text</name>", always with an explicit end tag: the client
// reads element texts by looking for the end tag.
QString textElement(const QString &name, const QString &text);

// Builds a start tag from name/value pairs, values escaped, single-quoted.
QString startTag(const QString &name, const QStringList &nameValuePairs, bool selfClosing = false);

} // namespace devserver
