// Boxlet's zipFile (level 9) and unZip against Info-ZIP's zip -9 and unzip on
// one generated 50 MB file of mixed text and binary, in the same run. After
// the figures it prints the two ratios Boxlet / Info-ZIP (goal: at most 1.15).
//
// The tools run through std::system; each iteration times only the one
// operation (manual time), so removing the previous archive is not counted.

#include "Boxlet.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// The input size is also the byte count that timeEach credits to each iteration, for unzipping as
// well as zipping.
constexpr size_t kFileSize = 50u << 20;
// The file divides into whole blocks: 50 MB / 64 KB = 800.
constexpr size_t kBlock = 64u << 10;

// The paths are empty until main fills them in, which has to happen before the benchmarks run.
struct Workspace {
    fs::path root;
    fs::path data;          // the 50 MB input
    fs::path boxletArchive; // written by zipFile, extracted by both
    fs::path toolArchive;   // written by zip -9
};

// One shared instance, because a benchmark function receives only its State and has no other way
// to get the paths.
Workspace& workspace()
{
    static Workspace ws;
    return ws;
}

// Order-like text lines, integer tables and noise in 64 KB blocks, from a
// fixed seed (the raw generator output is the same on every platform).
void generateData(const fs::path& path)
{
    static const char* const words[] = {"订单", "客户", "凯迅", "shipped", "paid", "refund", "Taobao",
                                        "商品", "数量", "金额", "address", "Hangzhou", "备注", "SF"};
    std::mt19937_64 random(20240601);
    std::string content;
    content.reserve(kFileSize);
    while (content.size() < kFileSize) {
        // The draw picks the block's content by weight: 0-11 gives text (60%), 12-16 integers
        // (25%), 17-19 noise (15%).
        const uint64_t kind = random() % 20;
        std::string block;
        if (kind < 12) {
            while (block.size() < kBlock) {
                block += std::to_string(100000 + random() % 900000);
                for (int w = 0; w < 6; ++w) {
                    block += '\t';
                    block += words[random() % std::size(words)];
                }
                block += '\t' + std::to_string(random() % 100000) + "." + std::to_string(random() % 100) + "\r\n";
            }
        } else if (kind < 17) {
            // A slowly rising sequence: each step adds 0 to 63, so neighbouring values mostly
            // share their high bytes and compress partly. The sum wraps at 32 bits, and 16384
            // values of 4 bytes fill a block exactly.
            uint32_t value = static_cast<uint32_t>(random());
            while (block.size() < kBlock) {
                value += static_cast<uint32_t>(random() % 64);
                block.append(reinterpret_cast<const char*>(&value), sizeof value);
            }
        } else {
            // Raw generator output has almost no redundancy, so these blocks stay near full size
            // in an archive.
            while (block.size() < kBlock) {
                const uint64_t bits = random();
                block.append(reinterpret_cast<const char*>(&bits), sizeof bits);
            }
        }
        // Only text blocks can be longer than kBlock here, as the last line runs past the limit;
        // the cut may fall inside a line or a UTF-8 character.
        block.resize(kBlock);
        content += block;
    }
    content.resize(kFileSize);
    // The temporary stream closes the file at the end of this statement, before a benchmark opens
    // it.
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

// True only for exit status 0. A tool's time includes starting the shell and the process, while
// Boxlet runs inside this process.
bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Keeps the shell from splitting or expanding the path. The path must not contain a single quote
// itself, which holds for the names main builds.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Reports its own clock reading through SetIterationTime, so each benchmark using it must be
// registered with UseManualTime. A failed operation ends the loop with an error, and RatioReporter
// then leaves that run out. `produced` is looked at only after the loop, for its size.
template <typename Operation>
void timeEach(benchmark::State& state, Operation operation, const fs::path& produced)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = operation();
        const auto end = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("the operation failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
    // With an error code a missing file does not throw; the output_bytes counter is just left out.
    std::error_code error;
    if (fs::is_regular_file(produced, error))
        state.counters["output_bytes"] = static_cast<double>(fs::file_size(produced, error));
}

void BM_Zip_Boxlet(benchmark::State& state)
{
    const Workspace& ws = workspace();
    timeEach(
        state, [&] { return zipFile(ws.data.c_str(), ws.boxletArchive.c_str(), nullptr); }, ws.boxletArchive);
}

void BM_Zip_InfoZip(benchmark::State& state)
{
    const Workspace& ws = workspace();
    // -j stores the bare file name without its folders, and -q keeps the tool's messages out of
    // the benchmark table.
    const std::string command = "zip -q -9 -j " + quoted(ws.toolArchive) + " " + quoted(ws.data);
    timeEach(
        state,
        [&] {
            // zip updates an archive that already exists, so each iteration has to start without
            // one.
            fs::remove(ws.toolArchive);
            return run(command);
        },
        ws.toolArchive);
}

void BM_Unzip_Boxlet(benchmark::State& state)
{
    const Workspace& ws = workspace();
    // output_bytes shows up only if the archive holds the input under its bare file name, directly
    // below this folder.
    const fs::path dest = ws.root / "out-boxlet";
    timeEach(
        state, [&] { return unZip(ws.boxletArchive.c_str(), dest.c_str(), nullptr); }, dest / ws.data.filename());
}

void BM_Unzip_InfoZip(benchmark::State& state)
{
    const Workspace& ws = workspace();
    const fs::path dest = ws.root / "out-unzip";
    // -o overwrites without asking; from the second iteration on the file is already there and
    // unzip would wait for an answer.
    const std::string command = "unzip -q -o " + quoted(ws.boxletArchive) + " -d " + quoted(dest);
    timeEach(
        state, [&] { return run(command); }, dest / ws.data.filename());
}

// The zip benchmarks come first: the unzip ones extract Boxlet's archive.
BENCHMARK(BM_Zip_Boxlet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// The iteration count becomes part of the run's name, as in
// "BM_Zip_InfoZip/iterations:3/manual_time". main looks the results up by these names, so a count
// changed here must be changed there too.
BENCHMARK(BM_Zip_InfoZip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Unzip_Boxlet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Unzip_InfoZip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Keeps each benchmark's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour codes are used only on a terminal, so redirected output stays plain text.
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // A failed run is not stored, which makes its ratio "not measured"; a later run of the
        // same name replaces the earlier one.
        for (const Run& r : runs)
            if (!r.error_occurred)
                seconds_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(const char* label, const std::string& ours, const std::string& theirs) const
    {
        // A name is absent when its benchmark failed or was filtered out on the command line.
        // Otherwise 1150 ms against 1000 ms prints 1.150.
        const auto a = seconds_.find(ours), b = seconds_.find(theirs);
        if (a == seconds_.end() || b == seconds_.end() || b->second <= 0)
            std::printf("%s: not measured\n", label);
        else
            std::printf("%s: %.3f (goal <= 1.15)\n", label, a->second / b->second);
    }

private:
    // Keyed by full run name. The values are in each run's display unit, here milliseconds; the
    // ratio is right as long as both sides are registered with the same unit.
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Checked before the folder is made, so this exit leaves nothing behind.
    if (std::system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0) {
        std::fprintf(stderr, "bench_zip needs Info-ZIP zip and unzip (scripts/install-deps.sh)\n");
        return 1;
    }

    Workspace& ws = workspace();
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char folder[] = "/tmp/bench-zip-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    ws.root = folder;
    ws.data = ws.root / "orders-mixed.dat";
    ws.boxletArchive = ws.root / "boxlet.zip";
    ws.toolArchive = ws.root / "infozip.zip";
    generateData(ws.data);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("zip ratio Boxlet/Info-ZIP", "BM_Zip_Boxlet/iterations:3/manual_time",
                        "BM_Zip_InfoZip/iterations:3/manual_time");
    reporter.printRatio("unzip ratio Boxlet/Info-ZIP", "BM_Unzip_Boxlet/iterations:5/manual_time",
                        "BM_Unzip_InfoZip/iterations:5/manual_time");

    // With an error code a failed clean-up neither throws nor changes the exit code. A missed goal
    // does not change it either; the ratios are only printed.
    std::error_code error;
    fs::remove_all(ws.root, error);
    benchmark::Shutdown();
    return 0;
}
