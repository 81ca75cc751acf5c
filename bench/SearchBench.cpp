// The search index at the size of a heavy account: 100,000 items filled in
// one go (as after the first sign-in on a new computer), the answer to each
// keystroke of typical queries, the same keystrokes through the window
// until its list is painted, and the database's size per 10,000 items.

#include "TestApp.h"
#include "TestProgram.h"
#include "search/SearchIndex.h"
#include "search/U_Search.h"
#include "session/AccountStore.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

// Titles, addresses and keywords made of common words, as a mixed
// Chinese/English account has them, the same on every run.
QList<TSearchItem> MakeItems(int count)
{
    static const QStringList chinese
        = u"书签 管理 学习 编程 旅游 美食 新闻 音乐 电影 科技 设计 健康 "
          "教程 指南 工具 软件 开发 数据 网络 安全 手机 电脑 游戏 体育 "
          "财经 股票 汽车 房产 教育 读书 历史 文化 艺术 摄影 天气 地图 "
          "购物 优惠 招聘 生活 家居 宠物 育儿 医疗 法律 政策 国际 本地 "
          "微博 论坛 博客 视频 直播 下载 搜索 翻译 词典 邮箱"_s.split(u' ');
    static const QStringList english
        = u"linux python rust guide news music video design tools "
          "open source cloud data server client browser mobile game "
          "travel food recipe health science space photo weather map "
          "shop deal job home pet kids law world local forum blog "
          "stream search translate mail docs wiki api web app kernel "
          "desktop release notes review tutorial book history art"_s.split(u' ');
    std::mt19937 random(20261213);
    const auto pick = [&random](const QStringList &words) {
        return words[int(random() % unsigned(words.size()))];
    };
    QList<TSearchItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        TSearchItem item;
        item.Kind = i % 5 == 0 ? TSearchItem::Site : TSearchItem::Page;
        const int cjk = 1 + int(random() % 3);
        for (int k = 0; k < cjk; ++k)
            item.Name += pick(chinese);
        item.Name += u' ' + pick(english) + u' ' + pick(english);
        item.Url = u"https://%1.%2.com/%3/%4-%5.html"_s.arg(
            pick(english), pick(english), pick(english), pick(english), QString::number(i));
        if (random() % 2)
            item.Keywords = pick(chinese) + u' ' + pick(english);
        item.GroupName = pick(chinese);
        items.append(std::move(item));
    }
    return items;
}

struct TFilledIndex
{
    explicit TFilledIndex(int count)
    {
        testsupport::EnsureWidgetApp("pintaro_bench");
        store.Open(dir.filePath(u"acct"_s));
        QList<TSearchItem> items = MakeItems(count);
        QList<TSearchItem> pages, sites;
        for (TSearchItem &item : items)
            (item.Kind == TSearchItem::Site ? sites : pages).append(std::move(item));
        index.ReplaceKind(TSearchItem::Page, pages, u"1"_s);
        index.ReplaceKind(TSearchItem::Site, sites, u"1"_s);
    }
    QTemporaryDir dir;
    TAccountStore store;
    TSearchIndex index { store };
};

TFilledIndex &HundredThousand()
{
    static auto *filled = new TFilledIndex(100000);
    return *filled;
}

// Each keystroke of these, one after another, as typed.
const QStringList Typed
    = { u"linux"_s, u"书签管理"_s, u"python 教程"_s, u"编程"_s, u"k"_s, u"电"_s };

QStringList Keystrokes()
{
    QStringList strokes;
    for (const QString &query : Typed)
        for (int n = 1; n <= query.size(); ++n)
            strokes << query.left(n);
    return strokes;
}

void BM_SearchFill(benchmark::State &state)
{
    testsupport::EnsureWidgetApp("pintaro_bench");
    const QList<TSearchItem> items = MakeItems(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        TAccountStore store;
        store.Open(dir.filePath(u"acct"_s));
        TSearchIndex index(store);
        index.Ready();
        state.ResumeTiming();
        index.ReplaceKind(TSearchItem::Page, items, u"1"_s);
        state.PauseTiming();
        // The size the file settles at, written ahead log folded in.
        QSqlQuery(store.Database()).exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        const qint64 bytes = QFileInfo(store.Path()).size();
        state.counters["MB_per_10k_items"] = double(bytes) / 1e6 * 10000.0 / double(items.size());
        store.Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SearchFill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// One keystroke's query at 100,000 items; the slowest of them reported too.
void BM_SearchKeystroke(benchmark::State &state)
{
    TSearchIndex &index = HundredThousand().index;
    const QStringList strokes = Keystrokes();
    qsizetype next = 0;
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(index.Find(strokes[next++ % strokes.size()]));
        const std::chrono::duration<double, std::milli> took
            = std::chrono::steady_clock::now() - start;
        slowest = std::max(slowest, took.count());
    }
    state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(200);

// A keystroke through the window until the list shows its answer: the
// line's change, the query, the model, and the painting of the rows.
void BM_SearchWindowKeystroke(benchmark::State &state)
{
    TSearchIndex &index = HundredThousand().index;
    testsupport::TestProgram program;
    TSearchWindow window(program.context, index);
    window.Present();
    QApplication::processEvents();
    const QStringList strokes = Keystrokes();
    qsizetype next = 0;
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        window.edt_Search->setText(strokes[next++ % strokes.size()]);
        window.lst_Results->viewport()->repaint();
        const std::chrono::duration<double, std::milli> took
            = std::chrono::steady_clock::now() - start;
        slowest = std::max(slowest, took.count());
    }
    state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_SearchWindowKeystroke)->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace
