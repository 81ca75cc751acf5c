// Reading a large fetch-all reply and cutting a received stream into stanzas.

#include "foundation/StanzaText.h"

#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <map>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// The reply to a fetch of every brief: one item per bookmark, with its
// fields as children.
QString FetchAllReply(int items)
{
    // QString::arg fills the lowest-numbered placeholder first, so the chained calls set %1 to i,
    // %2 to i % 97 and %3 to i % 31; for i = 100 that gives briefId 100, host example3 and groupId
    // 7.
    QString reply = u"<iq xmlns='jabber:client' type='result' id='12' from='brief.localhost' "
                    "to='alice@localhost/Pintaro'><query xmlns='jabber:iq:briefUser'>"_s;
    for (int i = 0; i < items; ++i) {
        reply += u"<item type='1' private='0'><briefId>%1</briefId>"
                 "<briefName>Bookmark number %1 &amp; its title</briefName>"
                 "<briefURL>http://www.example%2.com/path/to/page%1.html?q=%1&amp;r=2</briefURL>"
                 "<briefDesc>Description of page %1, a few words long.</briefDesc>"
                 "<groupId>%3</groupId><groupName>Group %3</groupName><private>0</private></item>"_s
                     .arg(i)
                     .arg(i % 97)
                     .arg(i % 31);
    }
    reply += u"</query></iq>"_s;
    return reply;
}

// Each size's reply is built once and kept for the whole process; the returned reference stays
// valid because inserting into a std::map never moves existing entries.
const QString &CachedReply(int items)
{
    static std::map<int, QString> replies;
    auto found = replies.find(items);
    if (found == replies.end())
        found = replies.emplace(items, FetchAllReply(items)).first;
    return found->second;
}

void BM_ReadItems(benchmark::State &state)
{
    const QString &reply = CachedReply(int(state.range(0)));
    const QString request = u"<iq type='get' id='12'/>"_s;
    // The names are made once outside the loop, so the timed part is the reading, not the building
    // of lookup strings.
    const QString item = u"item"_s, type = u"type"_s, id = u"briefId"_s, name = u"briefName"_s,
                  url = u"briefURL"_s, groupId = u"groupId"_s, groupName = u"groupName"_s;
    qint64 read = 0;
    for (auto _ : state) {
        TInterface in;
        in.Load(request, reply);
        // Every item element is visited in turn until the focus is exhausted, and each visit reads
        // six fields, as a full fetch does.
        for (in.Focus(item, true); !in.FocusExhausted(); in.FocusNext()) {
            const QString values[] = {
                in.Attribute(item, type, true),
                in.ChildText(id, true),
                ServiceText(in.ChildText(name, true)),
                in.ChildText(url, true),
                in.ChildText(groupId, true),
                in.ChildText(groupName, true),
            };
            benchmark::DoNotOptimize(values);
            ++read;
        }
    }
    // The count covers all iterations, so 10,000 items over 3 iterations must give 30,000.
    if (read != state.range(0) * qint64(state.iterations()))
        state.SkipWithError("not every item was read");
    state.SetItemsProcessed(read);
    // A QString holds UTF-16, two bytes per character, so the byte rate is counted in that form.
    state.SetBytesProcessed(qint64(state.iterations()) * reply.size() * 2);
}
BENCHMARK(BM_ReadItems)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// About 20 MB (UTF-8) of messages, iq replies and presences of varied size.
struct Stream
{
    QString Text;
    // The number of top-level stanzas appended, used to check every splitter's count.
    int Stanzas = 0;
};

const Stream &GeneratedStream()
{
    static const Stream stream = [] {
        Stream s;
        // A fixed seed makes the stream identical on every run, so results can be compared.
        QRandomGenerator random(20250101);
        // The target counts characters; the text is all ASCII, so it matches its UTF-8 size, and
        // the last stanza may go past it because the check runs only before each append.
        const qsizetype target = 20 * 1024 * 1024;
        while (s.Text.size() < target) {
            const int n = s.Stanzas++;
            switch (random.bounded(3)) {
            case 0: {
                // The body is 20 to 3999 characters long.
                const QString body(random.bounded(20, 4000), u'w');
                s.Text += u"<message from='bob@localhost/Pintaro' to='alice@localhost' "
                          "type='headline' id='m%1'><body>%2</body><x xmlns='jabber:x:briefUser'>"
                          "<item><briefName>Shared &lt;page&gt; %1</briefName><briefURL>"
                          "http://example.com/%1</briefURL></item></x></message>"_s.arg(n)
                              .arg(body);
                break;
            }
            case 1: {
                s.Text += u"<iq type='result' id='%1' from='www.localhost'>"
                          "<query xmlns='jabber:iq:wwwUserGroup'>"_s.arg(n);
                // Between 1 and 59 items; each contains a self-closing iq element, so the stanza
                // must not end at that inner iq.
                const int items = random.bounded(1, 60);
                for (int i = 0; i < items; ++i)
                    s.Text += u"<item groupId='%1' kind='2'><groupName>Group %1</groupName>"
                              "<iq a='nested'/><timestamp>1700000000</timestamp></item>"_s.arg(i);
                s.Text += u"</query></iq>"_s;
                break;
            }
            default:
                // The trailing newline puts text between stanzas, which the splitter must skip.
                s.Text += u"<presence from='carol%1@localhost/Pintaro' type='%2'>"
                          "<show>away</show><status>back soon</status></presence>\n"_s.arg(n)
                              .arg(n % 2 ? u"available"_s : u"unavailable"_s);
                break;
            }
        }
        return s;
    }();
    return stream;
}

// What the socket reader does: append each read (at most 15360 characters)
// and cut every complete stanza off the front.
void BM_SplitStream(benchmark::State &state)
{
    const Stream &stream = GeneratedStream();
    // Stanzas regularly straddle two chunks, so the buffer has to keep an incomplete tail until
    // the next append completes it.
    const qsizetype chunk = 15360;
    for (auto _ : state) {
        TStanzaBuffer buffer;
        int cut = 0;
        for (qsizetype at = 0; at < stream.Text.size(); at += chunk) {
            buffer.Append(QStringView(stream.Text).mid(at, chunk));
            // An empty piece means no complete stanza is left, so all finished stanzas are drained
            // after each append before more text arrives.
            for (QString piece = buffer.CutNext(); !piece.isEmpty(); piece = buffer.CutNext()) {
                benchmark::DoNotOptimize(piece.constData());
                ++cut;
            }
        }
        if (cut != stream.Stanzas)
            state.SkipWithError("wrong number of stanzas");
    }
    state.SetBytesProcessed(qint64(state.iterations()) * stream.Text.size() * 2);
    state.counters["stanzas"] = stream.Stanzas;
}
BENCHMARK(BM_SplitStream)->Unit(benchmark::kMillisecond);

// The same text through a general XML reader, counting the elements under a
// wrapping root: the reference speed for the splitter.
void BM_SplitStreamQXml(benchmark::State &state)
{
    const Stream &stream = GeneratedStream();
    // The stream has many top-level elements, and an XML reader accepts only one root, so a
    // wrapper is added.
    const QString wrapped = u"<stream>"_s + stream.Text + u"</stream>"_s;
    for (auto _ : state) {
        QXmlStreamReader reader(wrapped);
        int depth = 0, topLevel = 0;
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                // Depth 1 is the wrapper and depth 2 a stanza; deeper elements, such as the nested
                // iq, are not counted.
                if (++depth == 2)
                    ++topLevel;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            default:
                break;
            }
        }
        if (reader.hasError() || topLevel != stream.Stanzas)
            state.SkipWithError("wrong number of stanzas");
    }
    state.SetBytesProcessed(qint64(state.iterations()) * stream.Text.size() * 2);
}
BENCHMARK(BM_SplitStreamQXml)->Unit(benchmark::kMillisecond);

} // namespace
