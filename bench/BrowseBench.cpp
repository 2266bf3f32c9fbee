// The staff browse window's reloads over a million generated sales orders,
// on the paged list the window uses, on either database kind: the staff
// tree, the customers of a member's subtree and of the member alone, one
// customer's orders, one order's goods and payments, and "所有" on the order
// pane. bench/run-order-list-bench.sh makes the data (set KX_BENCH_BINARY to
// bench_browse); by hand:
//   KX_BENCH_EMBEDDED=FILE [KX_BENCH_KEY=KEY]   an embedded database
//   KX_BENCH_SERVER_DB=NAME (+ PGHOST/PGPORT/PGUSER)  a server database
// Each step's time is the time until the first page is in; "complete_ms"
// is when the key list and the footer's totals were in as well.

#include "bench/BenchDatabase.h"
#include "browse/BrowseViews.h"
#include "db/PagedList.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace kx;

namespace {

const QString AdminScope = QStringLiteral(",00000000,");

enum class Step { Tree, Subtree, Direct, CustomerOrders, OrderGoods, OrderPayments, AllOrders };

// The member under the reserved record with the most customers below it,
// and one customer and order of it: what a user clicks first.
struct Picks {
    QString staff, customer, order;
};

Picks picks(db::Connection& c)
{
    Picks p;
    p.staff = db::value::toText(c.scalar(QStringLiteral(
        "SELECT cus_staID FROM CustomerFile GROUP BY cus_staID ORDER BY COUNT(*) DESC, cus_staID LIMIT 1")));
    const db::ResultSet middle = c.query(
        QStringLiteral("SELECT sal_cusID, salID FROM SalesOrder WHERE ID = (SELECT MAX(ID) / 2 FROM SalesOrder)"));
    if (!middle.isEmpty()) {
        p.customer = db::value::toText(middle.valueAt(0, 0));
        p.order = db::value::toText(middle.valueAt(0, 1));
    }
    return p;
}

db::ListStatement statementOf(db::Connection& c, Step step, const Picks& p)
{
    const db::Dialect& d = c.dialect();
    using namespace browse;
    switch (step) {
    case Step::Tree: {
        const db::SqlCondition visible = db::visibilityCondition(d, AdminScope);
        db::ListStatement s;
        s.columns = QStringLiteral("ID, staID, staName, LeaderCode, staYingShou, staYiShou, staShangQian");
        s.from = QStringLiteral("StaffFile");
        s.where = visible.sql;
        s.params = visible.params;
        s.key = QStringLiteral("ID");
        return s;
    }
    case Step::Subtree:
        return viewList(d, customerView(), AdminScope, {staffCondition(d, StaffScope::Subtree, p.staff)});
    case Step::Direct:
        return viewList(d, customerView(), AdminScope, {staffCondition(d, StaffScope::Direct, p.staff)});
    case Step::CustomerOrders:
        return viewList(d, orderView(), AdminScope, {{QStringLiteral("v.sal_cusID = ?"), {p.customer}}});
    case Step::OrderGoods:
        return viewList(d, salesDetailView(), AdminScope, {{QStringLiteral("v.sod_salID = ?"), {p.order}}});
    case Step::OrderPayments:
        return viewList(d, salesPaymentView(), AdminScope, {{QStringLiteral("v.sop_salID = ?"), {p.order}}});
    case Step::AllOrders:
        return viewList(d, orderView(), AdminScope, {});
    }
    return {};
}

void BM_Browse(benchmark::State& state, db::Kind kind, Step step)
{
    db::Connection* c = bench::benchConnection(kind, state);
    if (!c)
        return;
    const Picks p = picks(*c);
    const db::ListStatement statement = statementOf(*c, step, p);
    for (auto _ : state) {
        db::PagedList list(*c);
        QElapsedTimer clock;
        clock.start();
        list.setStatement(statement);
        const double first = clock.nsecsElapsed() / 1e6;
        list.waitUntilComplete();
        const double complete = clock.nsecsElapsed() / 1e6;
        state.SetIterationTime(first / 1000.0);
        state.counters["complete_ms"] = complete;
        state.counters["rows"] = list.rowCount();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::pair<Step, const char*> steps[] = {
        {Step::Tree, "staff_tree"},          {Step::Subtree, "customers_subtree"},
        {Step::Direct, "customers_direct"},  {Step::CustomerOrders, "customer_orders"},
        {Step::OrderGoods, "order_goods"},   {Step::OrderPayments, "order_payments"},
        {Step::AllOrders, "all_orders"}};
    for (db::Kind kind : {db::Kind::Embedded, db::Kind::Server}) {
        const std::string kindName = db::kindName(kind).toStdString();
        for (const auto& [step, name] : steps)
            benchmark::RegisterBenchmark(("Browse/" + kindName + "/" + name).c_str(), BM_Browse, kind, step)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
