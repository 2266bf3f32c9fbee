// The payables refresh: the set-based routine stores exactly what the
// order-by-order walk stores, on a generated shop and on the small cases
// that decide the arithmetic, writes only the rows that change and keeps
// nothing when stopped, on both kinds.

#include "orders/PayablesRefresh.h"

#include "bench/DataGenerator.h"
#include "bench/ReceiptsReference.h"
#include "db/Transaction.h"
#include "support/DbTest.h"

#include <algorithm>
#include <vector>

using kx::Currency;
using namespace kx::db;

namespace {

void countWrites(Connection& c)
{
    if (c.kind() == Kind::Server)
        return;
    c.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS written (id INTEGER)"));
    c.execute(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS written_PurchaseOrder AFTER UPDATE ON "
                             "main.PurchaseOrder BEGIN INSERT INTO written (id) VALUES (NEW.ID); END"));
}

// The three totals of every purchase order in key order, with a version of
// the row that changes whenever it is written, even with the values it held:
// the server's row version; on the embedded kind a count kept by the
// trigger countWrites() installs, from the first call on.
struct Stored {
    QStringList totals;
    QStringList versions;
};

Stored stored(Connection& c)
{
    countWrites(c);
    const QString version = c.kind() == Kind::Server
        ? QStringLiteral("CAST(xmin AS text)")
        : QStringLiteral("(SELECT COUNT(*) FROM temp.written w WHERE w.id = p.ID)");
    const ResultSet rs = c.query(
        QStringLiteral("SELECT ID, purYingShou, purYiShou, purShangQian, %1 FROM PurchaseOrder p ORDER BY ID")
            .arg(version));
    Stored s;
    for (const QVariantList& row : rs.rows()) {
        QStringList cells;
        for (int i = 0; i < 4; ++i)
            cells << (row[i].isNull() ? QStringLiteral("null") : value::toText(row[i]));
        s.totals << cells.join(QLatin1Char('|'));
        s.versions << value::toText(row[4]);
    }
    return s;
}

// Values no refresh writes, so a row it skipped shows; a null among them.
void scribble(Connection& c)
{
    c.execute(QStringLiteral("UPDATE PurchaseOrder SET purYingShou = 999, purYiShou = NULL, purShangQian = 999"));
}

void rowByRow(Connection& c)
{
    // In one transaction only to spare the disk a sync per statement: the
    // values are those of the walk committing each statement.
    Transaction tx(c);
    kx::bench::refreshPayablesRowByRow(c);
    tx.commit();
}

class PayablesRefreshTest : public kx::test::DbTest {};

TEST_P(PayablesRefreshTest, SetBasedStoresWhatTheRowByRowWalkStoresOnAGeneratedShop)
{
    kx::bench::generateData(conn(), {.staff = 4, .topStaff = 1, .customers = 10, .products = 20, .suppliers = 5,
                                     .salesOrders = 20, .linesPerOrder = 3, .receiptsPerOrder = 1,
                                     .purchaseOrders = 150, .days = 30, .seed = 17});
    // What the generator never writes: nulls, quantities and prices whose
    // product has four decimals, lines and payments of no order, orders of
    // no value, refunds.
    for (const char* sql : {"UPDATE PurchaseOrderDetails SET podPurchaseNumber = NULL WHERE ID % 17 = 0",
                            "UPDATE PurchaseOrderDetails SET podPurchasePrice = NULL WHERE ID % 19 = 0",
                            "UPDATE PurchaseOrderDetails SET podPurchaseNumber = podPurchaseNumber + 0.35 "
                            "WHERE ID % 7 = 0",
                            "UPDATE PurchaseOrderDetails SET podPurchasePrice = podPurchasePrice + 0.0005 "
                            "WHERE ID % 5 = 0",
                            "UPDATE PurchaseOrderDetails SET pod_purID = 'no such order' WHERE ID % 23 = 0",
                            "UPDATE PurchaseOrderDetails SET podPurchasePrice = 0 WHERE pod_purID IN "
                            "(SELECT purID FROM PurchaseOrder WHERE ID % 10 = 0)",
                            "UPDATE PurchaseOrderPayments SET popMoney = NULL WHERE ID % 13 = 0",
                            "UPDATE PurchaseOrderPayments SET popMoney = popMoney / 3 WHERE ID % 3 = 0",
                            "UPDATE PurchaseOrderPayments SET popMoney = -popMoney WHERE ID % 11 = 0",
                            "UPDATE PurchaseOrderPayments SET pop_purID = 'no such order' WHERE ID % 29 = 0"})
        conn().execute(QLatin1String(sql));

    scribble(conn());
    rowByRow(conn());
    const QStringList walked = stored(conn()).totals;
    scribble(conn());
    kx::orders::refreshPayables(conn());
    const QStringList setBased = stored(conn()).totals;
    ASSERT_EQ(walked.size(), 150);
    ASSERT_EQ(setBased.size(), walked.size());
    for (qsizetype i = 0; i < walked.size(); ++i)
        EXPECT_EQ(setBased[i], walked[i]);

    // The shop is not trivial: some orders are open, some overpaid.
    const auto count = [&](const char* where) {
        return value::toInt64(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM PurchaseOrder WHERE %1")
                                                .arg(QLatin1String(where))));
    };
    EXPECT_GT(count("purShangQian > 0"), 10);
    EXPECT_GT(count("purShangQian < 0"), 0);
    EXPECT_GT(count("purYingShou > 0 AND purYiShou > 0"), 10);
}

// One purchase order: its lines (quantity, price; "" = null), payments, and
// the payable, paid and outstanding amounts both ways must store for it.
struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> lines;
    std::vector<const char*> payments;
    const char* payable;
    const char* paid;
    const char* outstanding;
};

const Case Cases[] = {
    {"3 × 4.00, 5.00 paid", {{"3", "4.00"}}, {"5.00"}, "12.00", "5.00", "7.00"},
    {"nulls count 0", {{"", "4.00"}, {"2", ""}, {"1", "2.50"}}, {"", "1.00"}, "2.50", "1.00", "1.50"},
    {"no lines", {}, {"5.00"}, "0", "5.00", "-5.00"},
    {"no payments", {{"2", "3.00"}}, {}, "6.00", "0", "6.00"},
    {"no lines, no payments", {}, {}, "0", "0", "0"},
    {"refund below the payments", {{"1", "10.00"}}, {"10.00", "-2.005"}, "10.00", "8.00", "2.00"},
    {"halves away from zero", {{"1", "0.125"}}, {"0.125"}, "0.13", "0.13", "0"},
    {"negative halves away from zero", {{"-1", "0.125"}}, {"0.005"}, "-0.13", "0.01", "-0.14"},
    {"outstanding from the rounded totals", {{"1", "0.004"}}, {"0.006"}, "0", "0.01", "-0.01"},
};

QVariant amountOrNull(const char* text)
{
    return *text ? QVariant::fromValue(*Currency::parse(QLatin1String(text))) : QVariant();
}

Currency expected(const char* text)
{
    return *Currency::parse(QLatin1String(text));
}

TEST_P(PayablesRefreshTest, SmallOrdersGiveTheirTotals)
{
    Transaction filling(conn());
    int n = 0;
    for (const Case& k : Cases) {
        const QString code = QStringLiteral("CG%1").arg(++n);
        conn().execute(QStringLiteral("INSERT INTO PurchaseOrder (purID, pur_supID) VALUES (?, 'S')"), {code});
        for (const auto& [quantity, price] : k.lines)
            conn().execute(QStringLiteral("INSERT INTO PurchaseOrderDetails (pod_purID, pod_proID, "
                                          "podPurchaseNumber, podPurchasePrice) VALUES (?, 'P', ?, ?)"),
                           {code, amountOrNull(quantity), amountOrNull(price)});
        for (const char* money : k.payments)
            conn().execute(QStringLiteral("INSERT INTO PurchaseOrderPayments (pop_purID, popMoney) VALUES (?, ?)"),
                           {code, amountOrNull(money)});
    }
    filling.commit();

    using Routine = void (*)(Connection&);
    for (const auto& [way, run] : {std::pair{"row by row", Routine(&rowByRow)},
                                   std::pair{"set-based", Routine([](Connection& c) {
                                                 kx::orders::refreshPayables(c);
                                             })}}) {
        SCOPED_TRACE(way);
        scribble(conn());
        run(conn());
        n = 0;
        for (const Case& k : Cases) {
            SCOPED_TRACE(k.name);
            const ResultSet order = conn().query(
                QStringLiteral("SELECT purYingShou, purYiShou, purShangQian FROM PurchaseOrder WHERE purID = ?"),
                {QStringLiteral("CG%1").arg(++n)});
            ASSERT_EQ(order.rowCount(), 1);
            const char* const want[] = {k.payable, k.paid, k.outstanding};
            for (int column = 0; column < 3; ++column) {
                EXPECT_FALSE(order.valueAt(0, column).isNull());
                EXPECT_EQ(value::toCurrency(order.valueAt(0, column)), expected(want[column])) << column;
            }
        }
    }
}

// After a refresh, what a later one finds: a few edits and stray values. It
// writes exactly the rows whose values change, and stores what the walk
// stores; the sales orders' totals are not its business.
TEST_P(PayablesRefreshTest, WritesOnlyTheRowsWhoseValuesChange)
{
    kx::bench::generateData(conn(), {.staff = 4, .topStaff = 1, .customers = 10, .products = 10, .suppliers = 3,
                                     .salesOrders = 10, .linesPerOrder = 3, .receiptsPerOrder = 1,
                                     .purchaseOrders = 40, .days = 10, .seed = 5});
    kx::orders::refreshPayables(conn());
    const QVariant salesTotals = conn().scalar(QStringLiteral("SELECT SUM(salYingShou) FROM SalesOrder"));

    struct Edit {
        const char* sql;
        Params params;
    };
    const Edit edits[] = {
        // Totals that were right but now hold something else.
        {"UPDATE PurchaseOrder SET purShangQian = purShangQian + ? WHERE ID = ?", {1, 3}},
        {"UPDATE PurchaseOrder SET purYiShou = NULL WHERE ID = ?", {5}},
        // What users change between two refreshes: a payment, a line, a price.
        {"INSERT INTO PurchaseOrderPayments (pop_purID, popMoney) "
         "VALUES ((SELECT purID FROM PurchaseOrder WHERE ID = ?), ?)",
         {9, 1.25}},
        {"INSERT INTO PurchaseOrderDetails (pod_purID, pod_proID, podPurchaseNumber, podPurchasePrice) "
         "VALUES ((SELECT purID FROM PurchaseOrder WHERE ID = ?), 'P', ?, ?)",
         {12, 2, 3.5}},
        {"UPDATE PurchaseOrderDetails SET podPurchasePrice = podPurchasePrice + ? WHERE pod_purID = "
         "(SELECT purID FROM PurchaseOrder WHERE ID = ?)",
         {0.5, 14}},
    };
    for (const Edit& e : edits)
        conn().execute(QLatin1String(e.sql), e.params);

    const Stored before = stored(conn());
    kx::orders::refreshPayables(conn());
    const Stored after = stored(conn());

    ASSERT_EQ(before.totals.size(), after.totals.size());
    int written = 0;
    for (qsizetype i = 0; i < after.totals.size(); ++i) {
        SCOPED_TRACE(after.totals[i].toStdString());
        const bool changed = before.totals[i] != after.totals[i];
        EXPECT_EQ(before.versions[i] != after.versions[i], changed);
        written += changed;
    }
    EXPECT_EQ(written, 5);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT SUM(salYingShou) FROM SalesOrder")), salesTotals);

    rowByRow(conn());
    EXPECT_EQ(stored(conn()).totals, after.totals);
}

// Progress rises to 100 once the work is kept; a stop asked for midway
// leaves every stored total as it was.
TEST_P(PayablesRefreshTest, ReportsProgressAndKeepsNothingWhenStopped)
{
    conn().execute(QStringLiteral("INSERT INTO PurchaseOrder (purID, purYingShou) VALUES ('CG1', 7)"));
    conn().execute(QStringLiteral("INSERT INTO PurchaseOrderDetails (pod_purID, pod_proID, podPurchaseNumber, "
                                  "podPurchasePrice) VALUES ('CG1', 'P', 3, 4)"));
    const QStringList before = stored(conn()).totals;

    int calls = 0;
    EXPECT_THROW(kx::orders::refreshPayables(conn(), [&](int percent) { return ++calls == 1 || percent == 0; }),
                 kx::orders::RefreshCancelled);
    EXPECT_EQ(stored(conn()).totals, before);
    EXPECT_EQ(conn().transactionDepth(), 0);

    std::vector<int> seen;
    kx::orders::refreshPayables(conn(), [&](int percent) { seen.push_back(percent); return true; });
    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
    EXPECT_EQ(value::toCurrency(conn().scalar(QStringLiteral("SELECT purShangQian FROM PurchaseOrder"))),
              expected("12"));
}

KX_INSTANTIATE_BOTH_KINDS(PayablesRefreshTest);

} // namespace
