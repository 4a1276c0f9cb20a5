// The store's lookups at 100,000 remembered pages, the size a long-used
// browser reaches. The visit recorder runs on every click of the tab strip.

#include "Dmsystem.h"
#include "bench/common/FilledStore.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;

// The address-bar list and the record manager's full list: the ids in list
// order (the rows are read only when shown).
void BM_recordIds(benchmark::State &state)
{
    TDm dm(filledStoreFolder(kRows));
    for (auto _ : state)
        benchmark::DoNotOptimize(dm.recordIds());
}
BENCHMARK(BM_recordIds)->Unit(benchmark::kMillisecond);

// One screenful of the list: the records of 30 ids.
void BM_recordsByIds(benchmark::State &state)
{
    TDm dm(filledStoreFolder(kRows));
    const QVector<qint64> ids = dm.recordIds().mid(5000, 30);
    for (auto _ : state)
        benchmark::DoNotOptimize(dm.recordsByIds(ids));
}
BENCHMARK(BM_recordsByIds)->Unit(benchmark::kMicrosecond);

// A click on a tab whose page is already recorded: one lookup.
void BM_visitKnownPage(benchmark::State &state)
{
    TDm dm(filledStoreFolder(kRows));
    int i = 0;
    for (auto _ : state) {
        const QString title = QStringLiteral("新闻页面 %1 - 岚舟").arg((qint64(i++) * 7919) % kRows);
        if (!dm.findByTitle(title))
            dm.insertVisit(title, "http://127.0.0.1/");
    }
}
BENCHMARK(BM_visitKnownPage)->Unit(benchmark::kMicrosecond);

// A click on a tab with a new page: lookup, then a durable insert.
void BM_visitNewPage(benchmark::State &state)
{
    TDm dm(filledStoreFolder(kRows));
    static int i = 0;
    for (auto _ : state) {
        const QString title = QStringLiteral("new page %1").arg(i++);
        if (!dm.findByTitle(title))
            dm.insertVisit(title, "http://127.0.0.1/new");
    }
}
BENCHMARK(BM_visitNewPage)->Unit(benchmark::kMicrosecond);

// Typing into the record manager's search box: every keystroke searches.
void BM_recordIdsByTitle(benchmark::State &state)
{
    TDm dm(filledStoreFolder(kRows));
    for (auto _ : state)
        benchmark::DoNotOptimize(dm.recordIdsByTitle("页面 4242"));
}
BENCHMARK(BM_recordIdsByTitle)->Unit(benchmark::kMillisecond);

// Picking a day in the record manager.
void BM_recordIdsOfDay(benchmark::State &state)
{
    TDm dm(filledStoreFolder(kRows));
    for (auto _ : state)
        benchmark::DoNotOptimize(dm.recordIdsOfDay(QDate(2023, 6, 1)));
}
BENCHMARK(BM_recordIdsOfDay)->Unit(benchmark::kMicrosecond);

} // namespace

// Opening the store as both programs do: the file's shape (its four tables)
// is checked before the first statement.
void BM_openWithShapeCheck(benchmark::State &state)
{
    const QString folder = filledStoreFolder(kRows);
    for (auto _ : state) {
        TDm dm(folder);
        dm.open();
    }
}
BENCHMARK(BM_openWithShapeCheck)->Unit(benchmark::kMicrosecond);

// The browser's check of the whole file at start-up. It reads every page, so
// it runs off the user-interface thread on a connection of its own.
void BM_quickCheck(benchmark::State &state)
{
    const QString file = filledStoreFolder(kRows) + QStringLiteral("lzdat.dll");
    for (auto _ : state)
        benchmark::DoNotOptimize(TDm::quickCheck(file));
}
BENCHMARK(BM_quickCheck)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
