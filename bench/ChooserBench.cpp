// The order windows' customer chooser over a million generated customers:
// the list rebuilt on a key stroke, for a customer's short name typed one
// character at a time, for a prefix no customer has, for the empty text and
// for the prefixes that try the lookup hardest, on either database kind. The same data as bench/run-list-bench.sh makes:
//   KX_BENCH_EMBEDDED=FILE [KX_BENCH_KEY=KEY]   an embedded database
//   KX_BENCH_SERVER_DB=NAME (+ PGHOST/PGPORT/PGUSER)  a server database
// A database generated before the chooser's indexes existed gets them
// first, as the program's start does. Each iteration is one key stroke;
// "entries" is how many the list holds.

#include "bench/BenchDatabase.h"
#include "orders/ChooserLookup.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

using namespace kx;

namespace {


// A short name from the middle of the table, as a user would type it.
QString typedName(db::Connection& c)
{
    const QVariant middle = c.scalar(QStringLiteral("SELECT MAX(ID) / 2 FROM CustomerFile"));
    return db::value::toText(c.scalar(
        QStringLiteral("SELECT cusNameAbbreviation FROM CustomerFile WHERE ID >= ? ORDER BY ID LIMIT 1"), {middle}));
}

// The lookup reads the index while at most this many rows match and walks
// the file newest first past it (ChooserLookup.cpp).
constexpr int IndexedAtMost = 10000;

// The two-letter prefix whose match count is nearest the lookup's bound
// from above (the walk meets matches most rarely) or from below (the index
// read sorts the most keys).
QString prefixNearTheBound(db::Connection& c, bool above)
{
    const QString prefix = QStringLiteral("lower(substr(cusNameAbbreviation, 1, 2))");
    return db::value::toText(c.scalar(
        QStringLiteral("SELECT p FROM (SELECT %1 AS p, COUNT(*) AS n FROM CustomerFile GROUP BY %1) AS g "
                       "WHERE %2 ORDER BY n %3 LIMIT 1")
            .arg(prefix, above ? QStringLiteral("n > ?") : QStringLiteral("n <= ?"),
                 above ? QStringLiteral("ASC") : QStringLiteral("DESC")),
        {IndexedAtMost}));
}

enum Step { Typed1 = 1, Typed2, Typed3, Typed4, NoMatch, Empty, JustAboveTheBound, JustBelowTheBound };

void BM_CustomerChooser(benchmark::State& state, db::Kind kind, Step step)
{
    db::Connection* c = bench::benchConnection(kind, state);
    if (!c)
        return;
    QString typed;
    if (step <= Typed4)
        typed = typedName(*c).left(step);
    else if (step == NoMatch)
        typed = QStringLiteral("zzq9");
    else if (step != Empty)
        typed = prefixNearTheBound(*c, step == JustAboveTheBound);
    state.SetLabel(typed.toStdString());
    qsizetype entries = 0;
    for (auto _ : state)
        entries = orders::chooserEntries(*c, orders::ChooserKind::Customer, typed).size();
    state.counters["entries"] = static_cast<double>(entries);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::pair<const char*, Step> steps[] = {
        {"typed1", Typed1},   {"typed2", Typed2}, {"typed3", Typed3},
        {"typed4", Typed4},   {"nomatch", NoMatch}, {"empty", Empty},
        {"abovebound", JustAboveTheBound}, {"belowbound", JustBelowTheBound},
    };
    for (db::Kind kind : {db::Kind::Embedded, db::Kind::Server}) {
        const std::string kindName = db::kindName(kind).toStdString();
        for (const auto& [stepName, length] : steps)
            benchmark::RegisterBenchmark(("CustomerChooser/" + kindName + "/" + stepName).c_str(), BM_CustomerChooser,
                                         kind, length)
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
