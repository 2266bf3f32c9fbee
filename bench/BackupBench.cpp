// Backup and restore of a generated database, with and without a backup
// password, on either kind (bench/run-backup-bench.sh makes the data):
//   KX_BENCH_EMBEDDED=FILE [KX_BENCH_KEY=KEY]          an embedded database
//   KX_BENCH_SERVER_DB=NAME (+ PGHOST/PGPORT/PGUSER)   a server database
// The backup files go to KX_BENCH_BACKUP_DIR (default: a temporary folder).
// A restore puts the database's own backup back in its place, so the data
// stays as generated. Real time: the work is mostly the tools' processes
// and the disk; "MB" is the backup file's size.

#include "bench/BenchDatabase.h"
#include "maintenance/DatabaseBackup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace kx;

namespace {

QString backupFolder()
{
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        const QString base = qEnvironmentVariable("KX_BENCH_BACKUP_DIR");
        return base.isEmpty() ? std::make_unique<QTemporaryDir>()
                              : std::make_unique<QTemporaryDir>(base + QStringLiteral("/kaixun-backup-XXXXXX"));
    }();
    return dir->path();
}

void backup(const db::ConnectionParams& p, const QString& file, const QString& password)
{
    if (p.kind == db::Kind::Server)
        maintenance::BackupServerDatabase(p, file, password);
    else
        maintenance::BackupEmbeddedDatabase(p.file, p.password, file, password);
}

void restore(const db::ConnectionParams& p, const QString& file, const QString& password)
{
    if (p.kind == db::Kind::Server)
        maintenance::RestoreServerDatabase(p, file, password);
    else
        maintenance::RestoreEmbeddedDatabase(p.file, p.password, file, password);
}

void BM_Backup(benchmark::State& state, db::Kind kind, bool restoring, const QString& password)
{
    const std::optional<db::ConnectionParams> params = bench::benchDatabase(kind);
    if (!params) {
        state.SkipWithError("no bench database of this kind (see bench/BenchDatabase.h)");
        return;
    }
    const QString file = backupFolder() + QStringLiteral("/%1-%2.bak")
                                              .arg(db::kindName(kind), password.isEmpty() ? QStringLiteral("plain") : QStringLiteral("encrypted"));
    try {
        if (restoring && !QFileInfo::exists(file))
            backup(*params, file, password);
        for (auto _ : state) {
            if (restoring)
                restore(*params, file, password);
            else
                backup(*params, file, password);
        }
    } catch (const maintenance::BackupError& e) {
        state.SkipWithError(e.what());
        return;
    }
    const qint64 size = QFileInfo(file).size();
    state.counters["MB"] = double(size) / (1 << 20);
    state.SetBytesProcessed(state.iterations() * size);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (db::Kind kind : {db::Kind::Embedded, db::Kind::Server}) {
        const std::string kindName = db::kindName(kind).toStdString();
        for (bool restoring : {false, true}) {
            for (const QString& password : {QString(), QStringLiteral("bench-backup")}) {
                const std::string name = std::string(restoring ? "Restore/" : "Backup/") + kindName
                                         + (password.isEmpty() ? "/plain" : "/encrypted");
                benchmark::RegisterBenchmark(name.c_str(), BM_Backup, kind, restoring, password)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
