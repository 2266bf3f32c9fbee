// The receipts refresh and the cost apportionment: the set-based routines
// store exactly what the order-by-order walk stores, on generated shops and
// on the small cases that decide the arithmetic, on both kinds.

#include "orders/ReceiptsRefresh.h"

#include "bench/DataGenerator.h"
#include "bench/ReceiptsReference.h"
#include "db/Transaction.h"
#include "support/DbTest.h"

#include <algorithm>
#include <functional>
#include <vector>

using kx::Currency;
using namespace kx::db;

namespace {

// The columns the two recomputations write, every row in key order.
QStringList writtenColumns(Connection& c)
{
    // Orders come first and order lines after them, each part by ID, so the same index in two
    // snapshots names the same row as long as no row was added or removed between them.
    // rowVersions() keeps the same order, and the tests compare the lists index by index.
    QStringList rows;
    for (const char* sql : {"SELECT ID, salYingShou, salYiShou, salShangQian FROM SalesOrder ORDER BY ID",
                            "SELECT ID, sodCostsApportionmentWL, sodCostsApportionmentQT, "
                            "sodCostsApportionmentYSK FROM SalesOrderDetails ORDER BY ID"}) {
        const ResultSet rs = c.query(QLatin1String(sql));
        for (const QVariantList& row : rs.rows()) {
            QStringList cells;
            // A null becomes the word "null", so one way storing 0 where the other leaves null
            // shows as a difference.
            for (const QVariant& v : row)
                cells << (v.isNull() ? QStringLiteral("null") : value::toText(v));
            rows << cells.join(QLatin1Char('|'));
        }
    }
    return rows;
}

qint64 rows(Connection& c, const QString& sql)
{
    return value::toInt64(c.scalar(sql));
}

// Values no recomputation writes, so a row it skipped shows.
void scribble(Connection& c)
{
    c.execute(QStringLiteral("UPDATE SalesOrder SET salYingShou = 999, salYiShou = 999, salShangQian = 999"));
    // The last share is set to null and not to 999, so the isNull() checks on small orders fail
    // for a line that a way did not write. Quantities, prices, receipts and charges stay
    // untouched, which gives both ways the same input.
    c.execute(QStringLiteral("UPDATE SalesOrderDetails SET sodCostsApportionmentWL = 999, "
                             "sodCostsApportionmentQT = 999, sodCostsApportionmentYSK = NULL"));
}

// One way of doing both recomputations, receipts first and then costs, with the name that failures
// are traced under.
struct Way {
    const char* name;
    std::function<void(Connection&)> run;
};

// The position matters: tests take Ways[0] as the walk that gives the reference values and Ways[1]
// as the set-based routines under test.
const Way Ways[] = {
    // In one transaction only to spare the disk a sync per statement: the
    // values are those of the walk committing each statement.
    {"row by row",
     [](Connection& c) {
         Transaction tx(c);
         kx::bench::refreshReceiptsRowByRow(c);
         kx::bench::apportionCostsRowByRow(c);
         tx.commit();
     }},
    {"set-based", [](Connection& c) { kx::orders::refreshReceipts(c); kx::orders::apportionCosts(c); }},
};

class ReceiptsRefreshTest : public kx::test::DbTest {};

TEST_P(ReceiptsRefreshTest, SetBasedStoresWhatTheRowByRowWalkStoresOnAGeneratedShop)
{
    // The edits that follow depend on their order. Prices are zeroed after the edits that make
    // some null or add 0.0005, so each line still belonging to an order whose ID divides by 10
    // ends at price 0 and that order has no value to spread costs over.
    kx::bench::generateData(conn(), {.staff = 6, .topStaff = 2, .customers = 30, .products = 20, .suppliers = 3,
                                     .salesOrders = 150, .linesPerOrder = 5, .receiptsPerOrder = 3,
                                     .purchaseOrders = 5, .days = 30, .seed = 11});
    // What the generator never writes: nulls, quantities and prices whose
    // product has six decimals, lines of no order, orders of no value.
    for (const char* sql : {"UPDATE SalesOrderDetails SET sodSalesNumber = NULL WHERE ID % 17 = 0",
                            "UPDATE SalesOrderDetails SET sodSalesPrice = NULL WHERE ID % 19 = 0",
                            "UPDATE SalesOrderDetails SET sodSalesNumber = sodSalesNumber + 0.35 WHERE ID % 7 = 0",
                            "UPDATE SalesOrderDetails SET sodSalesPrice = sodSalesPrice + 0.0005 WHERE ID % 5 = 0",
                            "UPDATE SalesOrderDetails SET sod_salID = 'no such order' WHERE ID % 23 = 0",
                            "UPDATE SalesOrderDetails SET sodSalesPrice = 0 WHERE sod_salID IN "
                            "(SELECT salID FROM SalesOrder WHERE ID % 10 = 0)",
                            "UPDATE SalesOrderPayments SET sopMoney = NULL WHERE ID % 13 = 0",
                            "UPDATE SalesOrderPayments SET sopMoney = sopMoney / 3 WHERE ID % 3 = 0",
                            "UPDATE SalesOrder SET salLogisticsCost = NULL WHERE ID % 11 = 0",
                            "UPDATE SalesOrder SET salOtherCharges = 3.3333 WHERE ID % 4 = 0"})
        conn().execute(QLatin1String(sql));

    // Holds the walk's result at 0 and the set-based one at 1. scribble() runs before each way, so
    // the second cannot pass on values the first left behind.
    std::vector<QStringList> stored;
    for (const Way& way : Ways) {
        scribble(conn());
        way.run(conn());
        stored.push_back(writtenColumns(conn()));
    }
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(stored[0].size(), stored[1].size());
    for (qsizetype i = 0; i < stored[0].size(); ++i)
        EXPECT_EQ(stored[0][i], stored[1][i]);

    // The shop is not trivial: shares were spread and some orders are open.
    EXPECT_GT(rows(conn(), QStringLiteral("SELECT COUNT(*) FROM SalesOrderDetails "
                                                     "WHERE sodCostsApportionmentWL <> 0 AND sodCostsApportionmentYSK <> 0")),
              100);
    // Two ways that both stored only zeros would agree as well, so this count and the one before
    // it demand real values. They read what the set-based run left, as it ran last.
    EXPECT_GT(rows(conn(), QStringLiteral("SELECT COUNT(*) FROM SalesOrder WHERE salShangQian <> 0")), 10);
}

// One order: its lines (quantity, price; "" = null), receipts, freight and
// other charges, and what both ways must store for it.
struct Line {
    // Quantity and price multiply to the line's amount, and a null in either makes that amount 0:
    // a null quantity at 10.00 adds nothing to the receivable.
    const char* quantity;
    const char* price;
    // Expected share of the freight, in proportion to the line's amount. With amounts 20 and 5 out
    // of 25, a freight of 5.00 splits into 4 and 1. Shares keep four decimals: a freight of 0.01
    // over amounts 0.01 and 0.02 gives 0.0033 and 0.0067.
    const char* wl;
    // Expected share of the other charges, spread by the same proportion: 2.50 over amounts 20 and
    // 5 gives 2 and 0.5.
    const char* qt;
    // Expected share of the money received. With 15.00 received on an order of 25.00, the lines of
    // 20 and 5 get 12 and 3.
    const char* ysk;
};

struct Case {
    const char* name;
    // Given in insertion order, since the check reads the stored lines back by ID and compares row
    // i with lines[i].
    std::vector<Line> lines;
    std::vector<const char*> receipts;
    // Freight and other charges are spread over the lines but not added to the receivable: an
    // order of 25.00 with 5.00 and 2.50 of charges still expects 25.00. An empty text is stored as
    // null and counts as 0.
    const char* freight;
    const char* otherCharges;
    // The sum of the line amounts, rounded to cents with halves away from zero, so 1 x 0.125 gives
    // 0.13. The shares divide by this rounded total: 0.125 / 0.13 x 0.13 received gives 0.1250,
    // where dividing by the unrounded 0.125 would give 0.13.
    const char* receivable;
    // The receipts are summed first and rounded afterwards: 10.00 - 2.005 = 7.995 becomes 8.00,
    // while rounding each receipt first would give 7.99. The line's share in that case is 8, so
    // shares start from the rounded total too.
    const char* received;
    // Receivable minus received, below zero when more came in than was due: 0 - 7.00 gives -7.00.
    const char* outstanding;
};

const Case Cases[] = {
    {"two lines, two receipts", {{"2", "10.00", "0", "0", "12"}, {"1", "5.00", "0", "0", "3"}}, {"10.00", "5.00"},
     "0", "0", "25.00", "15.00", "10.00"},
    {"freight spread by amount", {{"2", "10.00", "4", "2", "20"}, {"1", "5.00", "1", "0.5", "5"}}, {"25.00"},
     "5.00", "2.50", "25.00", "25.00", "0"},
    {"receivable 0", {{"0", "10.00", "0", "0", "0"}, {"3", "0", "0", "0", "0"}}, {"7.00"}, "5.00", "1.00", "0",
     "7.00", "-7.00"},
    {"no lines, no receipts", {}, {}, "5.00", "1.00", "0", "0", "0"},
    {"nulls count 0", {{"", "10.00", "0", "0", "0"}, {"2", "", "0", "0", "0"}, {"3", "1.50", "0", "1", "4.5"}},
     {"", "4.50"}, "", "1.00", "4.50", "4.50", "0"},
    {"shares to four decimals", {{"1", "0.01", "0.0033", "0", "0.01"}, {"2", "0.01", "0.0067", "0", "0.02"}},
     {"0.03"}, "0.01", "0", "0.03", "0.03", "0"},
    {"sums half away from zero to cents", {{"1", "0.125", "0", "0", "0.1250"}}, {"0.125"}, "0", "0", "0.13", "0.13",
     "0"},
    {"refund below zero", {{"1", "10.00", "0", "0", "8"}}, {"10.00", "-2.005"}, "0", "0", "10.00", "8.00",
     "2.00"},
};

QVariant amountOrNull(const char* text)
{
    // The parse result is dereferenced unchecked, so a text in Cases must be either empty or a
    // valid amount.
    return *text ? QVariant::fromValue(*Currency::parse(QLatin1String(text))) : QVariant();
}

Currency amount(const QVariant& v)
{
    return value::toCurrency(v);
}

// Has no form for null, unlike amountOrNull(): each expected text must be an amount. Comparing as
// Currency and not as text lets "0.5" match a stored 0.5000.
Currency expected(const char* text)
{
    return *Currency::parse(QLatin1String(text));
}

TEST_P(ReceiptsRefreshTest, SmallOrdersGiveTheirTotalsAndShares)
{
    // The inserts share one transaction, which is committed before either way runs.
    Transaction filling(conn());
    int n = 0;
    for (const Case& k : Cases) {
        // Orders are coded O1, O2 and so on by their place in Cases. The check below counts
        // through Cases again to find the order that belongs to each case.
        const QString code = QStringLiteral("O%1").arg(++n);
        conn().execute(QStringLiteral("INSERT INTO SalesOrder (salID, sal_cusID, salLogisticsCost, salOtherCharges) "
                                      "VALUES (?, 'C', ?, ?)"),
                       {code, amountOrNull(k.freight), amountOrNull(k.otherCharges)});
        for (const Line& l : k.lines)
            conn().execute(QStringLiteral("INSERT INTO SalesOrderDetails (sod_salID, sod_proID, sodSalesNumber, "
                                          "sodSalesPrice) VALUES (?, 'P', ?, ?)"),
                           {code, amountOrNull(l.quantity), amountOrNull(l.price)});
        for (const char* money : k.receipts)
            conn().execute(QStringLiteral("INSERT INTO SalesOrderPayments (sop_salID, sopMoney) VALUES (?, ?)"),
                           {code, amountOrNull(money)});
    }
    // A line of no order gets no share.
    conn().execute(QStringLiteral("INSERT INTO SalesOrderDetails (sod_salID, sod_proID, sodSalesNumber, sodSalesPrice, "
                                  "sodCostsApportionmentWL) VALUES ('gone', 'P', 1, 10, 3)"));
    filling.commit();

    for (const Way& way : Ways) {
        SCOPED_TRACE(way.name);
        scribble(conn());
        way.run(conn());
        // Starts the codes at O1 again for each way; without it the second way would look for
        // orders that were not inserted.
        n = 0;
        for (const Case& k : Cases) {
            SCOPED_TRACE(k.name);
            const QString code = QStringLiteral("O%1").arg(++n);
            const ResultSet order = conn().query(
                QStringLiteral("SELECT salYingShou, salYiShou, salShangQian FROM SalesOrder WHERE salID = ?"), {code});
            ASSERT_EQ(order.rowCount(), 1);
            EXPECT_EQ(amount(order.valueAt(0, 0)), expected(k.receivable));
            EXPECT_EQ(amount(order.valueAt(0, 1)), expected(k.received));
            EXPECT_EQ(amount(order.valueAt(0, 2)), expected(k.outstanding));
            const ResultSet lines = conn().query(
                QStringLiteral("SELECT sodCostsApportionmentWL, sodCostsApportionmentQT, sodCostsApportionmentYSK "
                               "FROM SalesOrderDetails WHERE sod_salID = ? ORDER BY ID"),
                {code});
            // Stops before the loop if a line is missing or extra, because i also indexes k.lines.
            // The case with no lines expects 0 rows and skips the loop.
            ASSERT_EQ(lines.rowCount(), static_cast<int>(k.lines.size()));
            for (int i = 0; i < lines.rowCount(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(amount(lines.valueAt(i, 0)), expected(k.lines[i].wl));
                EXPECT_EQ(amount(lines.valueAt(i, 1)), expected(k.lines[i].qt));
                EXPECT_EQ(amount(lines.valueAt(i, 2)), expected(k.lines[i].ysk));
                // A zero share must be stored as 0 and not left as the null that scribble() put
                // there.
                EXPECT_FALSE(lines.valueAt(i, 2).isNull());
            }
        }
        // This line held 999, 999 and null before the run. Both ways must write it although no
        // order matches, so a routine that reaches lines only through their order would fail here.
        const ResultSet orphan = conn().query(QStringLiteral(
            "SELECT sodCostsApportionmentWL, sodCostsApportionmentQT, sodCostsApportionmentYSK "
            "FROM SalesOrderDetails WHERE sod_salID = 'gone'"));
        for (int column = 0; column < 3; ++column) {
            EXPECT_FALSE(orphan.valueAt(0, column).isNull());
            EXPECT_EQ(amount(orphan.valueAt(0, column)), Currency());
        }
    }
}

// A version of every row writtenColumns() lists, in its order, that changes
// whenever the row is written, even with the values it held: the server's
// row version; on the embedded kind a count kept by triggers that
// startCountingWrites() installs.
void startCountingWrites(Connection& c)
{
    // The server's xmin system column already changes with a new row version, so there is nothing
    // to install.
    if (c.kind() == Kind::Server)
        return;
    // Temporary objects belong to this connection, so the routine being counted has to run on the
    // same one. Call this once per connection, before the first rowVersions(), which reads the
    // table.
    c.execute(QStringLiteral("CREATE TEMP TABLE written (tbl TEXT, id INTEGER)"));
    // An UPDATE trigger fires for each row the statement touches, even when the new values equal
    // the old ones, and that is the kind of write the test looks for. Inserts are not counted.
    for (const char* table : {"SalesOrder", "SalesOrderDetails"})
        c.execute(QStringLiteral("CREATE TEMP TRIGGER written_%1 AFTER UPDATE ON main.%1 "
                                 "BEGIN INSERT INTO written (tbl, id) VALUES ('%1', NEW.ID); END")
                      .arg(QLatin1String(table)));
}

QStringList rowVersions(Connection& c)
{
    QStringList versions;
    for (const char* table : {"SalesOrder", "SalesOrderDetails"}) {
        // xmin names the transaction that wrote the row version, so a rewrite shows only if it
        // happens in a later transaction than the one before the first snapshot. The embedded kind
        // instead counts the logged updates of the row, 0 if there were none.
        const QString version = c.kind() == Kind::Server
            ? QStringLiteral("CAST(xmin AS text)")
            : QStringLiteral("(SELECT COUNT(*) FROM temp.written w WHERE w.tbl = '%1' AND w.id = t.ID)")
                  .arg(QLatin1String(table));
        const ResultSet rs =
            c.query(QStringLiteral("SELECT %1 FROM %2 t ORDER BY ID").arg(version, QLatin1String(table)));
        for (const QVariantList& row : rs.rows())
            versions << value::toText(row[0]);
    }
    return versions;
}

// After a refresh, what a later refresh finds: a few edits and stray values.
// It writes exactly the rows whose values change, and stores what the walk
// stores.
TEST_P(ReceiptsRefreshTest, SetBasedWritesOnlyTheRowsWhoseValuesChange)
{
    kx::bench::generateData(conn(), {.staff = 4, .topStaff = 1, .customers = 10, .products = 10, .suppliers = 2,
                                     .salesOrders = 40, .linesPerOrder = 4, .receiptsPerOrder = 2,
                                     .purchaseOrders = 2, .days = 10, .seed = 5});
    // Brings every total and share up to date first, so that the edits below are the only reason
    // for the next run to write.
    Ways[1].run(conn());

    struct Edit {
        const char* sql;
        Params params;
    };
    // Each edit reaches different columns. The 0.0001 is one step in a share's last decimal and
    // must still be noticed. The receipt of 1.25 changes its order's received and outstanding
    // totals. The new line, 2 x 3.5, raises its order's receivable by 7.00 and so shifts the
    // proportions of its other lines. Added freight changes only line shares, not the order's
    // totals.
    const Edit edits[] = {
        // Totals and shares that were right but now hold something else.
        {"UPDATE SalesOrder SET salShangQian = salShangQian + ? WHERE ID = ?", {1, 3}},
        {"UPDATE SalesOrder SET salYiShou = NULL WHERE ID = ?", {5}},
        {"UPDATE SalesOrderDetails SET sodCostsApportionmentQT = sodCostsApportionmentQT + ? WHERE ID = ?",
         {0.0001, 7}},
        {"UPDATE SalesOrderDetails SET sodCostsApportionmentYSK = NULL WHERE ID = ?", {11}},
        // What users change between two refreshes: a receipt, a line, freight.
        {"INSERT INTO SalesOrderPayments (sop_salID, sopMoney) "
         "VALUES ((SELECT salID FROM SalesOrder WHERE ID = ?), ?)",
         {9, 1.25}},
        {"INSERT INTO SalesOrderDetails (sod_salID, sod_proID, sodSalesNumber, sodSalesPrice) "
         "VALUES ((SELECT salID FROM SalesOrder WHERE ID = ?), 'P', ?, ?)",
         {12, 2, 3.5}},
        {"UPDATE SalesOrder SET salLogisticsCost = COALESCE(salLogisticsCost, 0) + ? WHERE ID = ?", {4, 14}},
    };
    for (const Edit& e : edits)
        conn().execute(QLatin1String(e.sql), e.params);

    // Taken after the edits, so their own writes do not count. Both the counters and the first
    // versions must be in place before the routine runs again.
    const QStringList before = writtenColumns(conn());
    startCountingWrites(conn());
    const QStringList versionsBefore = rowVersions(conn());
    Ways[1].run(conn());
    const QStringList after = writtenColumns(conn());
    const QStringList versionsAfter = rowVersions(conn());

    ASSERT_EQ(before.size(), after.size());
    ASSERT_EQ(versionsBefore.size(), after.size());
    int written = 0;
    for (qsizetype i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(after[i].toStdString());
        const bool changed = before[i] != after[i];
        // Works in both directions: a row rewritten with the values it already held fails, and so
        // does a changed value whose version stayed the same.
        EXPECT_EQ(versionsBefore[i] != versionsAfter[i], changed);
        written += changed;
    }
    // Each edit changed at least one row; most rows were left alone.
    EXPECT_GE(written, 7);
    EXPECT_LT(written, after.size() / 4);

    // The walk comes last because its own writes would disturb the version comparison. It starts
    // from the set-based result and must leave each value as it is.
    Ways[0].run(conn());
    EXPECT_EQ(writtenColumns(conn()), after);
}

// Progress rises to 100 once the work is kept; a stop asked for midway
// leaves every stored total as it was.
TEST_P(ReceiptsRefreshTest, ReportsProgressAndKeepsNothingWhenStopped)
{
    // The stored receivable of 7 is deliberately wrong for a line of 2 x 10, so a cancelled
    // refresh that kept its work would turn it into 20 and show.
    conn().execute(QStringLiteral("INSERT INTO SalesOrder (salID, sal_cusID, salYingShou, salLogisticsCost) "
                                  "VALUES ('O1', 'C', 7, 5)"));
    conn().execute(QStringLiteral("INSERT INTO SalesOrderDetails (sod_salID, sod_proID, sodSalesNumber, sodSalesPrice) "
                                  "VALUES ('O1', 'P', 2, 10)"));
    const QStringList before = writtenColumns(conn());

    using Routine = void (*)(Connection&, const kx::orders::RefreshProgress&);
    // A function pointer carries no default arguments, so each call through Routine has to pass a
    // progress callback.
    for (const Routine routine : {Routine(&kx::orders::refreshReceipts), Routine(&kx::orders::apportionCosts)}) {
        int calls = 0;
        // The callback agrees on its first call and on any report of 0, then asks to stop at the
        // first later report above 0. With reports 0, 0, 40 the third call returns false.
        EXPECT_THROW(routine(conn(), [&](int percent) { return ++calls == 1 || percent == 0; }),
                     kx::orders::RefreshCancelled);
        EXPECT_EQ(writtenColumns(conn()), before);
        // The cancelled routine must also have closed its transaction; one left open would enclose
        // the work of the next routine.
        EXPECT_EQ(conn().transactionDepth(), 0);
    }

    for (const Routine routine : {Routine(&kx::orders::refreshReceipts), Routine(&kx::orders::apportionCosts)}) {
        std::vector<int> seen;
        routine(conn(), [&](int percent) { seen.push_back(percent); return true; });
        // With fewer than two reports the order check below would prove nothing. Equal neighbours
        // are allowed, as is_sorted() accepts repeats.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(seen.back(), 100);
    }
    // The only line carries the whole amount, 20 of 20, and so the whole freight of 5. This also
    // shows that the routines work normally after a cancelled run.
    EXPECT_EQ(amount(conn().scalar(QStringLiteral("SELECT sodCostsApportionmentWL FROM SalesOrderDetails"))),
              expected("5"));
}

KX_INSTANTIATE_BOTH_KINDS(ReceiptsRefreshTest);

} // namespace
