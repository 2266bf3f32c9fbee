#pragma once

// The generated databases the list benchmarks run on, named by the
// environment (bench/run-list-bench.sh and run-order-list-bench.sh set it):
//   KX_BENCH_EMBEDDED=FILE [KX_BENCH_KEY=KEY]          an embedded database
//   KX_BENCH_SERVER_DB=NAME (+ PGHOST/PGPORT/PGUSER)   a server database

#include "db/Connection.h"

#include <optional>

namespace benchmark {
class State;
}

namespace kx::bench {

// The settings of the database of a kind; none when the environment names none.
std::optional<db::ConnectionParams> benchDatabase(db::Kind kind);

// One open connection per kind for the whole run, with the indexes the
// program adds at start; null when the environment names no database.
db::Connection* benchConnection(db::Kind kind);
// The same for a benchmark, which is skipped with a message when there is none.
db::Connection* benchConnection(db::Kind kind, benchmark::State& state);

// The process's peak resident memory (VmHWM) in megabytes.
double peakMegabytes();

} // namespace kx::bench
