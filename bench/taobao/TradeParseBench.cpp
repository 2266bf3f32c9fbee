// Reply text into trade records: a page of 40 full trades as the trade
// download reads it, and one large reply of 10,000 trades. The figure is
// bytes of reply text per second, parse and records together (freeing the
// records afterwards is not part of it).
//
// A 10,000-trade reply needs a few hundred megabytes of memory the process
// has not touched before (parser tape, records); on a virtual machine whose
// page faults are slow that first touch dominates. --warm_heap keeps freed
// memory in the process (no mmap, no trimming) so the figure shows the work
// itself; run with and without it to see both.

#include "bench/taobao/TradeJsonGenerator.h"

#include "taobao/Json.h"
#include "taobao/JsonRecord.h"
#include "taobao/TradeRecords.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void BM_TradesReplyToRecords(benchmark::State& state)
{
    const std::string reply = kx::bench::GenerateTradesReply(int(state.range(0)));
    int64_t trades = 0;
    for (auto _ : state) {
        auto records = std::make_unique<kx::taobao::TTrades>();
        {
            const kx::taobao::JsonValue root = kx::taobao::ParseJson(reply);
            kx::taobao::ParseObjectArray(root.O("trades_sold_get_response").O("trades").O("trade"), *records);
        } // the parsed document is freed inside the figure, the records outside it
        if (records->Count() != state.range(0)) {
            state.SkipWithError("wrong number of trades");
            break;
        }
        trades += records->Count();
        state.PauseTiming();
        records.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
    state.counters["reply_bytes"] = double(reply.size());
    state.counters["trades/s"] = benchmark::Counter(double(trades), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TradesReplyToRecords)->Arg(40)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The JSON parse alone, for comparison.
void BM_TradesReplyParseOnly(benchmark::State& state)
{
    const std::string reply = kx::bench::GenerateTradesReply(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(kx::taobao::ParseJson(reply));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}
BENCHMARK(BM_TradesReplyParseOnly)->Arg(40)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--warm_heap") continue;
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        break;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
