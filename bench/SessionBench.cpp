// Cache load and save of a large account, and the full merge of a large
// roster reply.

#include "foundation/ServiceConfig.h"
#include "session/Group.h"
#include "session/Roster.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// BM_LoadCache expects the loaded group list to hold GroupCount + 1 entries, one more than the
// groups this reply supplies.
constexpr int GroupCount = 2000;
constexpr int FriendCount = 1000;

// Group i gets timestamp "1200000" followed by i (i = 7 gives 12000007) and parent i / 10, so
// groups 1 to 9 hang under 0 and groups 10 to 19 under 1; every name carries an escaped ampersand,
// so the entities in it must be decoded.
QString GroupReply()
{
    QString items;
    for (int i = 1; i <= GroupCount; ++i) {
        items += u"<item timestamp=\"1200000"_s + QString::number(i) + u"\"><groupId>"_s
            + QString::number(i) + u"</groupId><groupName>分组 "_s + QString::number(i)
            + u" &amp; 50%25</groupName><groupParentId>"_s + QString::number(i / 10)
            + u"</groupParentId></item>"_s;
    }
    return u"<iq type=\"result\"><query xmlns=\"jabber:iq:briefUserGroup\" timestamp=\"1300000000\">"_s
        + items + u"</query></iq>"_s;
}

QString RosterReply()
{
    QString items;
    for (int i = 1; i <= FriendCount; ++i) {
        const QString n = QString::number(i);
        items += u"<item name=\"朋友 "_s + n + u"\" subscription=\"both\" jid=\"friend"_s + n
            + u"@pintaro.test\" timestamp=\"1200000"_s + n
            + u"\" actionTime=\"\" action=\"add\"><selfIntro>Hello, I collect pages about "
              u"travel &amp; food.</selfIntro><city>北京</city><prov>北京</prov><country>中国"
              u"</country><nickName>nick"_s
            + n + u"</nickName><age>30</age><sex>1</sex><email>friend"_s + n
            + u"@mail.test</email><memo>memo &lt;"_s + n + u"&gt;</memo><address>Road "_s + n
            + u"</address><points>120</points><isMember>1</isMember></item>"_s;
    }
    return u"<iq type=\"result\"><query xmlns=\"jabber:iq:roster\" timestamp=\"1300000000\">"_s
        + items + u"</query></iq>"_s;
}

// Both lists are filled from the replies in the constructor, outside any timed loop, so the save
// and load benchmarks start from a full account.
struct Account
{
    QTemporaryDir dir;
    TGroupList groups { GroupKindBrief };
    TRosterList roster;

    Account()
    {
        groups.Merge(GroupReply(), false);
        roster.Merge(RosterReply(), RosterMerge::Cache);
    }
    // The files live in the temporary folder, which QTemporaryDir removes with the Account.
    QString GroupFile() const { return dir.filePath(u"BriefUserGroup.dat"_s); }
    QString RosterFile() const { return dir.filePath(u"roster.dat"_s); }
};

void BM_SaveCache(benchmark::State &state)
{
    Account account;
    // Each iteration overwrites the same two files; DoNotOptimize keeps the save results from
    // being dropped.
    for (auto _ : state) {
        benchmark::DoNotOptimize(account.groups.SaveToFile(account.GroupFile()));
        benchmark::DoNotOptimize(account.roster.SaveToFile(account.RosterFile()));
    }
}
BENCHMARK(BM_SaveCache)->Unit(benchmark::kMillisecond);

void BM_LoadCache(benchmark::State &state)
{
    Account account;
    // The files are written before timing starts, so each iteration measures only reading them
    // back.
    account.groups.SaveToFile(account.GroupFile());
    account.roster.SaveToFile(account.RosterFile());
    for (auto _ : state) {
        TGroupList groups(GroupKindBrief);
        TRosterList roster;
        // A failed load or a wrong count marks the run as skipped rather than reporting a time for
        // a broken cache.
        if (!groups.LoadFromFile(account.GroupFile()) || !roster.LoadFromFile(account.RosterFile()))
            state.SkipWithError("cache did not load");
        if (groups.Count() != GroupCount + 1 || roster.Count() != FriendCount)
            state.SkipWithError("cache lost entries");
    }
}
BENCHMARK(BM_LoadCache)->Unit(benchmark::kMillisecond);

void BM_FullRosterMerge(benchmark::State &state)
{
    const QString reply = RosterReply();
    for (auto _ : state) {
        // A fresh list each iteration makes every merge start from empty.
        TRosterList roster; // no pacer: the profile requests are not part of this
        roster.Merge(reply, RosterMerge::Full);
        if (roster.Count() != FriendCount)
            state.SkipWithError("merge lost friends");
    }
}
BENCHMARK(BM_FullRosterMerge)->Unit(benchmark::kMillisecond);

} // namespace
