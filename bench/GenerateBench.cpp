// How long filling a fresh embedded database takes, per number of sales orders.
// Everything else grows with the orders in the proportions of the defaults, so
// one figure answers "how long does a database of this size take to make".

#include "bench/DataGenerator.h"

#include "data/DatabaseSetup.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

kx::bench::GenerateOptions optionsForOrders(int orders)
{
    kx::bench::GenerateOptions o;
    o.salesOrders = orders;
    o.customers = std::max(1, orders / 5);
    o.products = std::max(1, orders / 20);
    o.purchaseOrders = orders / 10;
    return o;
}

// Arguments: sales orders, and 1 when the file is enciphered with a key.
void BM_GenerateEmbedded(benchmark::State& state)
{
    const kx::bench::GenerateOptions options = optionsForOrders(static_cast<int>(state.range(0)));
    qint64 rows = 0;
    for (auto _ : state) {
        // Making and removing the file is not part of the figure.
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        kx::db::ConnectionParams params;
        params.kind = kx::db::Kind::Embedded;
        params.file = dir->filePath(QStringLiteral("bench.db"));
        params.password = state.range(1) ? QStringLiteral("bench-key") : QString();
        params.createIfMissing = true;
        auto connection = kx::db::openConnection(params);
        kx::db::createSchema(*connection);
        state.ResumeTiming();

        const auto perTable = kx::bench::generateData(*connection, options).perTable();

        state.PauseTiming();
        rows = std::accumulate(perTable.begin(), perTable.end(), qint64{0});
        connection.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["orders/s"] = benchmark::Counter(static_cast<double>(options.salesOrders),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_GenerateEmbedded)
    ->ArgNames({"orders", "key"})
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
