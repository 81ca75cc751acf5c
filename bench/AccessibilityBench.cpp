// The page in front asked of the browsers on the accessibility bus, as the
// collect dialog asks it: every browser window's selected document and its
// address. It needs a desktop session whose bus is on and a browser with
// many tabs; tools/accessibility-bench.sh starts both (weston headless,
// Firefox with 50 tabs) and runs this benchmark in that session. Elsewhere
// it reports that the bus is off and measures nothing.

#include "platform/AccessibilityPages.h"

#include <QtCore/QCoreApplication>
#include <benchmark/benchmark.h>

using namespace pintaro;

namespace {

void BM_AccessiblePagesOnTheBus(benchmark::State &state)
{
    static int argc = 1;
    static char name[] = "pintaro_bench";
    static char *argv[] = { name, nullptr };
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // the session bus wants one
    const std::unique_ptr<AccessibilityPages> bus = OpenAccessibilityPages();
    if (!bus) {
        state.SkipWithError("the accessibility bus is off in this session");
        return;
    }
    qsizetype pages = 0;
    for (auto _ : state) {
        const QList<TAccessiblePage> found = bus->BrowserPages();
        pages = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_AccessiblePagesOnTheBus)->Unit(benchmark::kMillisecond);

} // namespace
