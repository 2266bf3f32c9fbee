/*
 * Finds the benchmark databases through environment variables and keeps one connection per kind
 * for the rest of the process. The overload with a State wraps the plain one, which gets its
 * settings from benchDatabase; the peak memory reading stands apart from both.
 */
#include "bench/BenchDatabase.h"

#include "data/DatabaseSetup.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace kx::bench {

std::optional<db::ConnectionParams> benchDatabase(db::Kind kind)
{
    db::ConnectionParams p;
    p.kind = kind;
    if (kind == db::Kind::Embedded) {
        p.file = qEnvironmentVariable("KX_BENCH_EMBEDDED");
        p.password = qEnvironmentVariable("KX_BENCH_KEY");
        if (p.file.isEmpty())
            return std::nullopt;
    } else {
        p.database = qEnvironmentVariable("KX_BENCH_SERVER_DB");
        p.fromEnvironment = true;
        if (p.database.isEmpty())
            return std::nullopt;
    }
    return p;
}

db::Connection* benchConnection(db::Kind kind)
{
    // Holds opened databases only: a kind without one is looked up again on each call.
    static std::map<db::Kind, std::unique_ptr<db::Connection>> open;
    if (auto it = open.find(kind); it != open.end())
        return it->second.get();
    const std::optional<db::ConnectionParams> params = benchDatabase(kind);
    if (!params)
        return nullptr;
    // Stored only after the indexes are in, so an exception from either step leaves the map
    // without this kind.
    auto c = db::openConnection(*params);
    // A database generated before an index existed gets it first, as the
    // program's start does.
    db::addMissingIndexes(*c);
    return open.emplace(kind, std::move(c)).first->second.get();
}

db::Connection* benchConnection(db::Kind kind, benchmark::State& state)
{
    db::Connection* c = benchConnection(kind);
    if (!c)
        state.SkipWithError("no bench database of this kind (see bench/BenchDatabase.h)");
    return c;
}

double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // From "VmHWM: 20480 kB" this drops the six characters of the label, takes the first word
        // and returns 20480 / 1024 = 20.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace kx::bench
