// The sales order window's list over a million generated sales orders, on
// the paged list, on either database kind: opening it, "本月订单", a customer
// short-name search and "所有" after another list. bench/run-order-list-bench.sh
// makes the data; by hand:
//   KX_BENCH_EMBEDDED=FILE [KX_BENCH_KEY=KEY]   an embedded database
//   KX_BENCH_SERVER_DB=NAME (+ PGHOST/PGPORT/PGUSER)  a server database
// A database generated before the list's indexes existed gets them first,
// as the program's start does. Each step's time is the time until the
// first page is in (the manual time); "complete_ms" is when the key list,
// the row count and the footer's totals were in as well, "rows" how many
// the list holds, "peak_MB" the process's peak resident memory so far.

#include "bench/BenchDatabase.h"
#include "db/PagedList.h"
#include "orders/SalesOrderConditions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

using namespace kx;

namespace {


// Two letters of the short name of a customer from the middle of the file,
// as a user would type them.
QString shortNamePrefix(db::Connection& c)
{
    const QVariant middle = c.scalar(QStringLiteral("SELECT MAX(ID) / 2 FROM CustomerFile"));
    return db::value::toText(
               c.scalar(QStringLiteral("SELECT cusNameAbbreviation FROM CustomerFile WHERE ID >= ? ORDER BY ID LIMIT 1"),
                        {QVariant::fromValue(db::value::toInt64(middle))}))
        .left(2);
}

enum class Step { Open, ThisMonth, ShortName, All };

void BM_OrderList(benchmark::State& state, db::Kind kind, Step step)
{
    db::Connection* c = bench::benchConnection(kind, state);
    if (!c)
        return;
    // The generated orders hang under the reserved staff record, which the
    // admin account's scope names; the visibility condition is still read.
    const orders::SalesOrderStore store(*c, QStringLiteral(",00000000,"));
    const QDate today = QDate::currentDate();
    orders::OrderSelection selection;
    if (step == Step::ThisMonth)
        selection.kind = orders::OrderSelection::Kind::ThisMonth;
    if (step == Step::ShortName) {
        selection.kind = orders::OrderSelection::Kind::ShortName;
        selection.text = shortNamePrefix(*c);
        state.SetLabel(selection.text.toStdString());
    }
    const db::ListStatement statement =
        orders::salesOrderList(store, selection, orders::Inclusion::All, today);
    for (auto _ : state) {
        db::PagedList list(*c);
        if (step != Step::Open) {
            // The list the step replaces: "所有" follows "已剔除", the
            // others the list as the window opens.
            list.setStatement(orders::salesOrderList(
                store, {}, step == Step::All ? orders::Inclusion::Excluded : orders::Inclusion::All, today));
            list.waitUntilComplete();
        }
        QElapsedTimer clock;
        clock.start();
        list.setStatement(statement);
        const double first = clock.nsecsElapsed() / 1e6;
        list.waitUntilComplete();
        const double complete = clock.nsecsElapsed() / 1e6;
        state.SetIterationTime(first / 1000.0);
        state.counters["complete_ms"] = complete;
        state.counters["rows"] = list.rowCount();
        state.counters["peak_MB"] = bench::peakMegabytes();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::pair<Step, const char*> steps[] = {
        {Step::Open, "open"}, {Step::ThisMonth, "this_month"}, {Step::ShortName, "short_name"}, {Step::All, "all"}};
    for (db::Kind kind : {db::Kind::Embedded, db::Kind::Server}) {
        const std::string kindName = db::kindName(kind).toStdString();
        for (const auto& [step, stepName] : steps)
            benchmark::RegisterBenchmark(("OrderList/" + kindName + "/" + stepName).c_str(), BM_OrderList, kind, step)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
