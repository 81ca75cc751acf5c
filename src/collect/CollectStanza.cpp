#include "collect/CollectStanza.h"

namespace pintaro {

using namespace Qt::StringLiterals;

TIqStanza TypeFirstRequest(const QString &type, const QString &to, const QString &queryNamespace)
{
    return TIqStanza({ { u"xmlns"_s, u"jabber:client"_s }, { u"type"_s, type },
                         { u"id"_s, u"%s"_s }, { u"to"_s, to } },
        queryNamespace);
}

namespace {

    // "&name;" of the five predefined entities, or "&#digits;" / "&#xhex;".
    bool IsEntityAt(const QString &text, qsizetype at)
    {
        static const QString names[] = { u"amp;"_s, u"lt;"_s, u"gt;"_s, u"apos;"_s, u"quot;"_s };
        const QStringView rest = QStringView(text).mid(at + 1);
        for (const QString &name : names)
            if (rest.startsWith(name))
                return true;
        if (!rest.startsWith(u'#'))
            return false;
        const bool hex = rest.size() > 1 && (rest[1] == u'x' || rest[1] == u'X');
        qsizetype i = hex ? 2 : 1;
        const qsizetype digitsFrom = i;
        const auto isDigit = [hex](QChar c) {
            return (c >= u'0' && c <= u'9')
                || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
        };
        while (i < rest.size() && i < 12 && isDigit(rest[i]))
            ++i;
        return i > digitsFrom && i < rest.size() && rest[i] == u';';
    }

} // namespace

QString WellFormedText(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && !IsEntityAt(text, i))
            out += u"&amp;"_s;
        else
            out += text[i];
    }
    return out;
}

QString FileRequest(
    TRequestSender &sender, const QString &stanza, TReplyHandler onReply, WindowHandle owner)
{
    auto request = MakeRequest(stanza, std::move(onReply), owner);
    request->AwaitsReply = true;
    return sender.Send(std::move(request));
}

QString FileMessage(TRequestSender &sender, const QString &stanza)
{
    auto request = MakeRequest(stanza);
    request->AwaitsReply = false;
    return sender.Send(std::move(request));
}

} // namespace pintaro
