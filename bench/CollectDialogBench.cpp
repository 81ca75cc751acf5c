// Opening the collect dialog for an account with 2,000 groups and 1,000
// friends: the show sequence fills the three grids, then the friend list is
// shown (its tree built from the roster) and the window painted once. The
// aim is well under 150 ms. Offscreen unless a display is chosen.

#include "TestApp.h"
#include "TestProgram.h"
#include "collect/SiteInfo.h"
#include "collect/U_Collected.h"
#include "platform/Folders.h"
#include "session/Commands.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <benchmark/benchmark.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

QApplication &BenchApp()
{
    return testsupport::EnsureWidgetApp("pintaro_bench");
}

void FillAccount(TSessionCore &session, int groups, int friends)
{
    for (int i = 0; i < groups; ++i) {
        auto g = std::make_unique<TGroup>();
        g->Kind = session.Brief.Kind;
        g->GroupId = QString::number(100 + i);
        g->Name = u"分类%1"_s.arg(i);
        session.Brief.Add(std::move(g));
    }
    auto group = std::make_unique<TRosterGroup>();
    group->Name = u"好友"_s;
    for (int i = 0; i < friends; ++i) {
        auto r = std::make_unique<TRoster>();
        r->Jid = u"f%1@localhost"_s.arg(i);
        r->Name = u"好友%1"_s.arg(i);
        group->Members << r->Jid;
        if (i % 3 == 0)
            session.Roster.OnLine.SetOnline(r->Jid, u"r"_s);
        session.Roster.Add(std::move(r));
    }
    session.RosterGroups.Add(std::move(group));
}

void BM_OpenCollectDialog(benchmark::State &state)
{
    BenchApp();
    QTemporaryDir home;
    SetPintaroHome(home.path());
    {
        testsupport::TestProgram program;
        FillAccount(*program.context.Session, int(state.range(0)), int(state.range(1)));
        auto *dialog = program.context.Hub.Create<Tfrm_Collected>(windows::CollectDialog);
        dialog->Detect = [] {
            SiteInfo().Title = u"Tea 茶"_s;
            SiteInfo().Url = u"http://tea.example/"_s;
        };
        for (auto _ : state) {
            dialog->ShowSequence();
            dialog->Brief->Share->Toggle->click();
            benchmark::DoNotOptimize(dialog->grab());
            state.PauseTiming();
            dialog->CloseDialog();
            QApplication::processEvents();
            state.ResumeTiming();
        }
    }
    SetPintaroHome(QString());
}
BENCHMARK(BM_OpenCollectDialog)
    ->Args({ 2000, 1000 })
    ->Args({ 20, 10 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace
