// Reading the account's items from a fetch-all reply.

#include "collect/Url.h"

#include <benchmark/benchmark.h>
#include <map>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Builds a fetch-all reply holding `items` items and caches it per count in a static map, so each
// Arg's reply is built once and handed out by reference. std::map never moves its elements and
// nothing is erased, so the returned references stay valid for the whole run.
const QString &BriefReply(int items)
{
    static std::map<int, QString> replies;
    auto found = replies.find(items);
    if (found != replies.end())
        return found->second;
    QString reply = u"<iq xmlns='jabber:client' type='result' id='12' from='brief.localhost' "
                    "to='alice@localhost/Pintaro'><query xmlns='jabber:iq:briefUser'>"_s;
    for (int i = 0; i < items; ++i)
        reply += u"<item><briefId>%1</briefId><briefName>Bookmark %1 &amp; its title</briefName>"
                 "<briefURL>http://www.example%2.com/path/to/page%1.html?q=%1&amp;r=2</briefURL>"
                 "<briefDesc>Description of page %1, a few words long.</briefDesc>"
                 "<groupId>%3</groupId><groupName>Group %3</groupName><private>0</private>"
                 "</item>"_s.arg(i)
                     .arg(i % 97)
                     .arg(i % 31);
    reply += u"</query></iq>"_s;
    return replies.emplace(items, reply).first->second;
}

void BM_LoadFromReply(benchmark::State &state)
{
    const QString &reply = BriefReply(int(state.range(0)));
    TUrlList list;
    for (auto _ : state) {
        list.LoadFromReply(reply);
        benchmark::DoNotOptimize(list.Count());
    }
    // After the loop the list holds the last parse, so a count that differs from the argument
    // means items were dropped.
    if (list.Count() != state.range(0))
        state.SkipWithError("not every item was read");
    // Items per second and the O(N) fit both use the argument as the item count.
    state.SetItemsProcessed(qint64(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadFromReply)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
