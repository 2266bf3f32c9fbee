// "刷新收款", "刷新付款" and "刷新数据" over a large shop: the receipts refresh with the
// cost apportionment, and the payables refresh, as the set-based routines
// run them, against the order-by-order walk they replace, on the same
// database in the same run. Each benchmark's time is the set-based work; its
// counters give both times and how many times faster the set-based work is.
//
// The set-based routines write only the rows whose values change, so the
// time depends on what the shop holds when they start. Every run, walk and
// set-based alike, starts from one of two states, made afresh before each
// run and not timed:
//   state 0, stale: every order's totals and every line's shares hold
//     values other than a refresh's (a null among them), so every row
//     changes;
//   state 1, edited: a refreshed shop in which 1% of the orders got a new
//     line or receipt (payment) since, as between two refreshes of a
//     working day.
// The walk writes every row in both; it is timed once per state.
//
// The embedded kind runs on a generated file in a temporary folder. The
// server kind runs when libpq's environment names a server (PGHOST, ...; e.g.
// scripts/pg-test-cluster.sh start build/pg-test.env and source that file);
// it makes a database of its own there and drops it afterwards.
//
// Arguments: sales (purchase) orders; whether the walk commits every statement on its
// own (1), as the window did, or runs in one transaction (0); the state. A
// walk committing each statement on the embedded kind syncs the disk some
// 400,000 times for 100,000 sales orders, so that pairing is measured on
// fewer orders; so is the payables walk, which still syncs once per
// purchase order.

#include "bench/DataGenerator.h"
#include "bench/DataRefreshReference.h"
#include "bench/ReceiptsReference.h"

#include "data/DatabaseSetup.h"
#include "db/Transaction.h"
#include "orders/DataRefresh.h"
#include "orders/PayablesRefresh.h"
#include "orders/ReceiptsRefresh.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using namespace kx;

bench::GenerateOptions optionsForOrders(int orders)
{
    // About 3 lines and 1.5 receipts per order.
    bench::GenerateOptions o;
    o.salesOrders = orders;
    o.linesPerOrder = 5;
    o.receiptsPerOrder = 3;
    o.customers = std::max(1, orders / 5);
    o.products = std::max(1, orders / 20);
    o.purchaseOrders = std::max(1, orders / 100);
    return o;
}

bench::GenerateOptions optionsForPurchases(int purchases)
{
    // About 3 lines and 1 payment per purchase order; a few sales orders
    // for the purchase orders generated from sales.
    bench::GenerateOptions o;
    o.salesOrders = std::max(1, purchases / 100);
    o.customers = std::max(1, purchases / 500);
    o.products = std::max(1, purchases / 20);
    o.suppliers = std::max(1, purchases / 200);
    o.purchaseOrders = purchases;
    o.linesPerPurchase = 5;
    o.paymentsPerPurchase = 2;
    return o;
}

// One generated shop per kind and size, made when first asked for.
struct Shop {
    std::unique_ptr<QTemporaryDir> dir;
    QString serverDatabase;
    std::unique_ptr<db::Connection> connection;
    bench::GenerateCounts counts;
};

using ShopKey = std::tuple<db::Kind, int, int>; // kind, sales orders, purchase orders

std::map<ShopKey, Shop>& shops()
{
    static std::map<ShopKey, Shop> all;
    return all;
}

db::ConnectionParams serverParams(const QString& database)
{
    db::ConnectionParams p;
    p.kind = db::Kind::Server;
    p.fromEnvironment = true;
    p.database = database;
    return p;
}

Shop* shop(db::Kind kind, const bench::GenerateOptions& options, benchmark::State& state)
{
    auto& all = shops();
    const ShopKey key{kind, options.salesOrders, options.purchaseOrders};
    if (auto it = all.find(key); it != all.end())
        return &it->second;
    Shop s;
    if (kind == db::Kind::Embedded) {
        s.dir = std::make_unique<QTemporaryDir>();
        db::ConnectionParams p;
        p.kind = db::Kind::Embedded;
        p.file = s.dir->filePath(QStringLiteral("receipts.db"));
        p.createIfMissing = true;
        s.connection = db::openConnection(p);
    } else {
        if (qEnvironmentVariableIsEmpty("PGHOST")) {
            state.SkipWithError("no server named: set PGHOST etc. (scripts/pg-test-cluster.sh)");
            return nullptr;
        }
        s.serverDatabase = QStringLiteral("kx_bench_receipts_%1_%2_%3")
                               .arg(QCoreApplication::applicationPid())
                               .arg(options.salesOrders)
                               .arg(options.purchaseOrders);
        db::ensureServerDatabase(serverParams(s.serverDatabase));
        s.connection = db::openConnection(serverParams(s.serverDatabase));
    }
    db::createSchema(*s.connection);
    s.counts = bench::generateData(*s.connection, options);
    return &all.emplace(key, std::move(s)).first->second;
}

void dropShops()
{
    for (auto& [key, s] : shops()) {
        s.connection.reset();
        if (!s.serverDatabase.isEmpty()) {
            try {
                auto server = db::openConnection(serverParams(QStringLiteral("postgres")));
                server->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                    .arg(server->dialect().quoteIdentifier(s.serverDatabase)));
            } catch (const db::DbError&) {
            }
        }
    }
    shops().clear();
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

enum class Start { Stale = 0, Edited = 1 };

// The stale totals of every order of `t`, a null among them.
void staleTotals(db::Connection& c, const orders::OrderTotalsTables& t)
{
    c.execute(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = NULL, %4 = ?")
                  .arg(QLatin1String(t.orders), QLatin1String(t.due), QLatin1String(t.paid),
                       QLatin1String(t.outstanding)),
              {-1, -1});
}

// Half a percent of the orders of `t` get a payment, another half a line of
// a product named in `productColumn`; `round` varies which orders, so each
// run finds edits of its own.
void editOrders(db::Connection& c, const orders::OrderTotalsTables& t, const char* productColumn, int round)
{
    db::Transaction tx(c);
    const int slot = round % 100;
    c.execute(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT %4, ? FROM %5 WHERE ID % 200 = ?")
                  .arg(QLatin1String(t.payments), QLatin1String(t.paymentOrder), QLatin1String(t.money),
                       QLatin1String(t.code), QLatin1String(t.orders)),
              {12.5, slot});
    c.execute(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) SELECT %6, ?, ?, ? FROM %7 WHERE ID % 200 = ?")
                  .arg(QLatin1String(t.lines), QLatin1String(t.lineOrder), QLatin1String(productColumn),
                       QLatin1String(t.quantity), QLatin1String(t.price), QLatin1String(t.code),
                       QLatin1String(t.orders)),
              {QStringLiteral("P"), 2, 7.35, slot + 100});
    tx.commit();
}

// Brings the shop into the state a run starts from.
void prepareReceipts(db::Connection& c, Start start, int round)
{
    if (start == Start::Stale) {
        db::Transaction tx(c);
        staleTotals(c, orders::SalesTotals);
        c.execute(QStringLiteral("UPDATE SalesOrderDetails SET sodCostsApportionmentWL = ?, "
                                 "sodCostsApportionmentQT = NULL, sodCostsApportionmentYSK = ?"),
                  {-1, -1});
        tx.commit();
        return;
    }
    orders::refreshReceipts(c);
    orders::apportionCosts(c);
    editOrders(c, orders::SalesTotals, "sod_proID", round);
}

void preparePayables(db::Connection& c, Start start, int round)
{
    if (start == Start::Stale) {
        staleTotals(c, orders::PurchaseTotals);
        return;
    }
    orders::refreshPayables(c);
    editOrders(c, orders::PurchaseTotals, "pod_proID", round);
}

const orders::DataRefreshRequest WholeRefresh{.staff = true, .orders = true, .purchases = true};

// The data refresh: stale, every derived column of every table holds
// another value; edited, both kinds of order edited after a refresh.
void prepareDataRefresh(db::Connection& c, Start start, int round)
{
    if (start == Start::Stale) {
        db::Transaction tx(c);
        prepareReceipts(c, start, round);
        preparePayables(c, start, round);
        for (const char* sql :
             {"UPDATE StaffFile SET AllLeaderCode = NULL, AllLeaderVsSelfCode = ',', staYingShou = -1, "
              "staYiShou = NULL, staShangQian = -1",
              "UPDATE CustomerFile SET cus_staName = NULL, LeaderCode = NULL, AllLeaderCode = ',', "
              "AllLeaderVsSelfCode = NULL, cusYingShou = -1, cusYiShou = NULL, cusShangQian = -1",
              "UPDATE SupplierFile SET supYingShou = -1, supYiShou = NULL, supShangQian = -1",
              "UPDATE ProductFile SET proYingShou = -1, proYiShou = NULL, proShangQian = -1, proInNumber = -1, "
              "proOutNumber = -1, proCunNumber = -1, proCorrespondingCost = -1, proGrossProfit = -1, "
              "proYiShouBiLi = -1, proGrossProfitBiLi = NULL"})
            c.execute(QLatin1String(sql));
        tx.commit();
        return;
    }
    orders::runDataRefresh(c, WholeRefresh);
    editOrders(c, orders::SalesTotals, "sod_proID", round);
    editOrders(c, orders::PurchaseTotals, "pod_proID", round);
}

// What one benchmark family measures.
struct Workload {
    bench::GenerateOptions (*options)(int orders);
    void (*prepare)(db::Connection&, Start, int round);
    void (*walk)(db::Connection&);
    void (*setBased)(db::Connection&);
};

const Workload Receipts{&optionsForOrders, &prepareReceipts,
                        [](db::Connection& c) {
                            bench::refreshReceiptsRowByRow(c);
                            bench::apportionCostsRowByRow(c);
                        },
                        [](db::Connection& c) {
                            orders::refreshReceipts(c);
                            orders::apportionCosts(c);
                        }};

const Workload Payables{&optionsForPurchases, &preparePayables, &bench::refreshPayablesRowByRow,
                        [](db::Connection& c) { orders::refreshPayables(c); }};

const Workload DataRefresh{&optionsForOrders, &prepareDataRefresh,
                           [](db::Connection& c) { bench::refreshDataRowByRow(c, WholeRefresh); },
                           [](db::Connection& c) { orders::runDataRefresh(c, WholeRefresh); }};

void runRefresh(benchmark::State& state, db::Kind kind, const Workload& work)
{
    const int orders = static_cast<int>(state.range(0));
    const bool commitEach = state.range(1) != 0;
    const auto start = static_cast<Start>(state.range(2));
    Shop* s = shop(kind, work.options(orders), state);
    if (!s)
        return;
    db::Connection& c = *s->connection;

    static int round = 0;
    double rowByRow = 0;
    double setBased = 0;
    try {
        work.prepare(c, start, ++round);
        rowByRow = secondsOf([&] {
            std::unique_ptr<db::Transaction> tx;
            if (!commitEach)
                tx = std::make_unique<db::Transaction>(c);
            work.walk(c);
            if (tx)
                tx->commit();
        });
        for (auto _ : state) {
            work.prepare(c, start, ++round);
            const double seconds = secondsOf([&] { work.setBased(c); });
            state.SetIterationTime(seconds);
            setBased += seconds;
        }
    } catch (const db::DbError& e) {
        state.SkipWithError(e.what());
        return;
    }
    setBased /= static_cast<double>(state.iterations());
    const bool sales = &work != &Payables;
    state.counters["orders"] = static_cast<double>(sales ? s->counts.salesOrders : s->counts.purchaseOrders);
    state.counters["lines"] = static_cast<double>(sales ? s->counts.salesOrderLines : s->counts.purchaseOrderLines);
    state.counters[sales ? "receipts" : "payments"] =
        static_cast<double>(sales ? s->counts.salesReceipts : s->counts.purchasePayments);
    state.counters["set_s"] = setBased;
    state.counters["rowbyrow_s"] = rowByRow;
    state.counters["ratio"] = rowByRow / setBased;
}

// Registers one benchmark family, three runs of each argument triple.
void registerRefresh(const char* name, db::Kind kind, const Workload& work,
                     std::initializer_list<std::vector<int64_t>> runs)
{
    auto* b = benchmark::RegisterBenchmark(name, [kind, &work](benchmark::State& state) {
        runRefresh(state, kind, work);
    });
    b->ArgNames({"orders", "commitEach", "state"});
    for (const std::vector<int64_t>& args : runs)
        b->Args(args);
    b->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    registerRefresh("BM_ReceiptsRefreshEmbedded", db::Kind::Embedded, Receipts,
                    {{100000, 0, 0}, {100000, 0, 1}, {2000, 1, 0}, {2000, 1, 1}});
    registerRefresh("BM_ReceiptsRefreshServer", db::Kind::Server, Receipts, {{100000, 1, 0}, {100000, 1, 1}});
    registerRefresh("BM_PayablesRefreshEmbedded", db::Kind::Embedded, Payables,
                    {{100000, 0, 0}, {100000, 0, 1}, {2000, 1, 0}, {2000, 1, 1}});
    registerRefresh("BM_PayablesRefreshServer", db::Kind::Server, Payables, {{100000, 1, 0}, {100000, 1, 1}});
    // "刷新数据" with every box ticked: its walk only in one transaction.
    registerRefresh("BM_DataRefreshEmbedded", db::Kind::Embedded, DataRefresh, {{100000, 0, 0}, {100000, 0, 1}});
    registerRefresh("BM_DataRefreshServer", db::Kind::Server, DataRefresh, {{100000, 0, 0}, {100000, 0, 1}});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dropShops();
    return 0;
}
