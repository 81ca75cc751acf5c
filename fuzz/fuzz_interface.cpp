// Runs the reply readers over arbitrary text: the focus walk is compared
// step by step with a plain re-implementation that copies the rest of the
// text on every step, and every read must end.

#include "foundation/StanzaText.h"

#include <cstdint>
#include <cstdlib>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The walk as plain text surgery: what the reader must behave like.
struct PlainWalk
{
    QString Text;
    QString Name;
    QString Fragment;

    void Focus() { Fragment = TInterface::ElementText(Name, Text); }
    bool Exhausted() const { return !Text.contains(u'<' + Name); }
    void Next()
    {
        const QString open = u'<' + Name;
        const qsizetype at = Text.indexOf(open);
        if (at < 0)
            return;
        QString rest = Text.mid(at + open.size() + 1);
        const qsizetype next = rest.indexOf(open);
        rest = next < 0 ? QString() : rest.mid(next);
        Fragment = TInterface::ElementText(Name, rest);
        Text = rest;
    }
};

const QString Names[] = { u"item"_s, u"iq"_s, u"query"_s, u"x"_s, QString(), u"a b"_s };
const QString Attributes[] = { u"id"_s, u"jid"_s, u"type"_s, u"="_s, QString() };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QString &name = Names[data[0] % std::size(Names)];
    const QString &attribute = Attributes[data[1] % std::size(Attributes)];
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    // Request and reply: the text cut at its first line break.
    const qsizetype cut = text.indexOf(u'\n');
    const QString request = cut < 0 ? QString() : text.left(cut);
    const QString reply = cut < 0 ? text : text.mid(cut + 1);

    TInterface in;
    in.Load(request, reply);
    PlainWalk plain { reply, name, {} };
    in.Focus(name, true);
    plain.Focus();
    qsizetype steps = 0;
    while (true) {
        Check(in.Fragment == plain.Fragment);
        Check(in.Reply == plain.Text);
        Check(in.FocusExhausted() == plain.Exhausted());
        if (in.FocusExhausted())
            break;
        (void)in.Attribute(name, attribute, true);
        (void)in.ChildText(name, true);
        (void)in.HasElementWithAttribute(name, attribute, true, u"1"_s);
        const qsizetype before = in.Reply.size();
        in.FocusNext();
        plain.Next();
        Check(in.Reply.size() < before); // every step moves on
        Check(++steps <= text.size());
    }
    Check(in.Request == request);

    in.Focused = false;
    (void)in.Attribute(name, attribute, false);
    (void)in.ChildText(name, false);
    (void)in.HasElementWithAttribute(name, attribute, false, QString());
    (void)AttributeIn(text, name, attribute);
    (void)ChildTextIn(text, name);

    (void)SharedText(EscapeText(text));
    (void)ServiceText(text);
    (void)HtmlEscape(text);
    (void)EscapeStyledText(text);
    (void)PercentDecode(text);
    (void)ServerTimeToText(text.left(40));
    (void)TextToServerTime(text.left(40));
    QString host;
    int port = 0;
    (void)ParseHostPort(text, host, port);
    return 0;
}
