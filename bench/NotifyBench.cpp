// The received-items window with many rows: showing 500 items a friend sent,
// and one row changing among them.

#include "PushedStanzas.h"
#include "TestApp.h"
#include "notify/U_NotifyCommon.h"
#include "notify/U_ReceiveMsg.h"
#include "session/AppContext.h"

#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

QApplication &GuiApp()
{
    return testsupport::EnsureWidgetApp("pintaro_bench");
}

struct Window
{
    Window()
    {
        GuiApp();
        context.Hub.OwnJid = [] { return u"bob@localhost"_s; };
        window = std::make_unique<Tfrm_ReceiveMsg>(context);
        window->show();
        QApplication::processEvents();
    }
    ~Window() { window->close(); }

    TAppContext context { QStringList { u"pintaro_bench"_s } };
    std::unique_ptr<Tfrm_ReceiveMsg> window;
};

// From the first item to every row laid out and the window painted.
void BM_ReceivedItemsShown(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QStringList stanzas;
    for (int i = 0; i < rows; ++i)
        stanzas << SharedBookmarkPush(i);
    for (auto _ : state) {
        state.PauseTiming();
        Window w;
        state.ResumeTiming();
        for (const QString &stanza : std::as_const(stanzas))
            w.window->Receive(stanza);
        QApplication::processEvents();
        w.window->repaint();
        state.PauseTiming();
        if (w.window->Rows().Count() != std::min(rows, Tfrm_ReceiveMsg::MaxRows))
            state.SkipWithError("not every row was made");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(qint64(state.iterations()) * rows);
}
BENCHMARK(BM_ReceivedItemsShown)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(5);

// A row changing among many: one collected (it leaves the column and the
// counter follows) and a new one arriving in its place.
void BM_ReceivedItemsRowChange(benchmark::State &state)
{
    Window w;
    int next = 0;
    for (; next < state.range(0); ++next)
        w.window->Receive(SharedBookmarkPush(next));
    QApplication::processEvents();
    for (auto _ : state) {
        const QString name = w.window->Rows().Rows().front().Name;
        emit w.window->Frame(name)->lbl_Collect->clicked();
        w.window->Receive(SharedBookmarkPush(next++));
        QApplication::processEvents();
    }
    if (w.window->Rows().Count() != Tfrm_ReceiveMsg::MaxRows)
        state.SkipWithError("the rows did not follow");
}
BENCHMARK(BM_ReceivedItemsRowChange)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace
