/*
 * Small helpers that build XML text by joining strings, escaping each value on the way.
 */
#include "core/Xml.h"

using namespace Qt::StringLiterals;

namespace devserver {

QString xmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    // Because both quote kinds are escaped, the result fits in single- and double-quoted
    // attributes alike.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += u"&amp;"_s;
            break;
        case '<':
            out += u"&lt;"_s;
            break;
        case '>':
            out += u"&gt;"_s;
            break;
        case '\'':
            out += u"&apos;"_s;
            break;
        case '"':
            out += u"&quot;"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString decodePercent25(const QString &text)
{
    QString out = text;
    // Only "%25" is turned back: "50%25" becomes "50%", while "%20" stays as written.
    return out.replace(u"%25"_s, u"%"_s);
}

QString textElement(const QString &name, const QString &text)
{
    return u'<' + name + u'>' + xmlEscape(text) + u"</"_s + name + u'>';
}

QString startTag(const QString &name, const QStringList &nameValuePairs, bool selfClosing)
{
    QString out = u'<' + name;
    // Reads the list as pairs, and a trailing name without a value is dropped; with the name "x",
    // {"a","1","b"} gives "<x a='1'>".
    for (qsizetype i = 0; i + 1 < nameValuePairs.size(); i += 2)
        out += u' ' + nameValuePairs[i] + u"='"_s + xmlEscape(nameValuePairs[i + 1]) + u'\'';
    out += selfClosing ? u"/>"_s : u">"_s;
    return out;
}

} // namespace devserver
