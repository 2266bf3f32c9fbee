// The data refresh: the set-based run stores exactly what the row-by-row
// walk stores, on a generated shop and on the small cases that decide the
// chain rule and the figures; each part is one transaction and a second
// refresh is refused while one runs; on both kinds.

#include "orders/DataRefresh.h"

#include "bench/DataGenerator.h"
#include "bench/DataRefreshReference.h"
#include "DerivedColumns.h"
#include "db/Transaction.h"
#include "support/DbTest.h"

#include <functional>
#include <optional>
#include <vector>

using kx::Currency;
using namespace kx::db;
using namespace kx::orders;
using kx::test::derivedColumns;
using kx::test::scribble;

namespace {

// Gives both refreshes one signature, so that each case can run through either; the name tells
// them apart in failure messages.
struct Way {
    const char* name;
    std::function<DataRefreshOutcome(Connection&, const DataRefreshRequest&)> run;
};

// The order matters to the generated-shop test, which takes index 0 as the reference and index 1
// as the set-based result.
const Way Ways[] = {
    // In one transaction only to spare the disk a sync per statement.
    {"row by row",
     [](Connection& c, const DataRefreshRequest& r) {
         Transaction tx(c);
         const DataRefreshOutcome outcome = kx::bench::refreshDataRowByRow(c, r);
         // Commits whatever the outcome. A run that ends with TooFewLevels has cleared the chains,
         // and the hierarchy cases expect to find them null afterwards.
         tx.commit();
         return outcome;
     }},
    {"set-based", [](Connection& c, const DataRefreshRequest& r) { return runDataRefresh(c, r).outcome; }},
};

// Leaves maxLevels at its default, so the tests using it depend on that default being enough for
// the generated staff.
const DataRefreshRequest Everything{.staff = true, .orders = true, .purchases = true};

class DataRefreshTest : public kx::test::DbTest {
protected:
    void add(const char* sql, const Params& params = {}) { conn().execute(QLatin1String(sql), params); }

    // Takes variants so that a code, leader or name can be null; an omitted name is null too.
    void addStaff(const QVariant& code, const QVariant& leader, const QVariant& name = {})
    {
        add("INSERT INTO StaffFile (staID, LeaderCode, staName) VALUES (?, ?, ?)", {code, leader, name});
    }
    // Writes only the code and the staff link. Name, leader and chains are what the refresh has to
    // derive.
    void addCustomer(const QString& code, const QVariant& staff)
    {
        add("INSERT INTO CustomerFile (cusID, cus_staID) VALUES (?, ?)", {code, staff});
    }
};

TEST_P(DataRefreshTest, SetBasedStoresWhatTheRowByRowWalkStoresOnAGeneratedShop)
{
    kx::bench::generateData(conn(), {.staff = 25, .topStaff = 3, .customers = 60, .products = 30, .suppliers = 5,
                                     .salesOrders = 150, .linesPerOrder = 4, .receiptsPerOrder = 3,
                                     .purchaseOrders = 40, .days = 30, .seed = 23});
    // What the generator never writes: staff without a leader or under an
    // unknown one, customers of no staff row, nulls in the lines, products
    // no line names, lines of unknown products.
    for (const char* sql : {"UPDATE StaffFile SET LeaderCode = NULL WHERE ID % 9 = 4",
                            "UPDATE StaffFile SET LeaderCode = 'GONE' WHERE ID % 11 = 5",
                            "UPDATE CustomerFile SET cus_staID = 'nobody' WHERE ID % 13 = 0",
                            "UPDATE CustomerFile SET cus_staID = NULL WHERE ID % 17 = 0",
                            "UPDATE SalesOrderDetails SET sodCosts = NULL WHERE ID % 7 = 0",
                            "UPDATE SalesOrderDetails SET sodSalesNumber = sodSalesNumber + 0.35 WHERE ID % 5 = 0",
                            "UPDATE SalesOrderDetails SET sod_proID = 'no such product' WHERE ID % 19 = 0",
                            "UPDATE SalesOrderPayments SET sopMoney = sopMoney / 3 WHERE ID % 3 = 0",
                            "UPDATE PurchaseOrderDetails SET podPurchaseNumber = NULL WHERE ID % 6 = 0",
                            "UPDATE SalesOrder SET sal_cusID = 'unknown' WHERE ID % 29 = 0"})
        conn().execute(QLatin1String(sql));

    // One snapshot of the derived columns for each way, in the order of Ways.
    std::vector<QStringList> stored;
    for (const Way& way : Ways) {
        // Overwrites the derived columns before each way; otherwise the second could pass on the
        // values the first one left.
        scribble(conn());
        EXPECT_EQ(way.run(conn(), Everything), DataRefreshOutcome::Done) << way.name;
        stored.push_back(derivedColumns(conn()));
    }
    // Both lists are indexed together below, so a difference in length has to stop the test here.
    ASSERT_EQ(stored[0].size(), stored[1].size());
    for (qsizetype i = 0; i < stored[0].size(); ++i)
        EXPECT_EQ(stored[0][i], stored[1][i]);

    // Not trivial: deep chains, partner totals and both shares were written.
    const auto count = [&](const char* sql) { return value::toInt64(conn().scalar(QLatin1String(sql))); };
    // The pattern asks for at least three comma-closed codes after the reserved one.
    // ",00000000,A,B,S," matches, ",00000000,A,S," does not, so the customers counted are at least
    // two leaders deep.
    EXPECT_GT(count("SELECT COUNT(*) FROM CustomerFile WHERE AllLeaderVsSelfCode LIKE ',00000000,%,%,%,'"), 5);
    EXPECT_GT(count("SELECT COUNT(*) FROM StaffFile WHERE staYingShou <> 0"), 5);
    EXPECT_GT(count("SELECT COUNT(*) FROM SupplierFile WHERE supShangQian <> 0"), 1);
    EXPECT_GT(count("SELECT COUNT(*) FROM ProductFile WHERE proYiShouBiLi <> 0 AND proGrossProfitBiLi <> 0 "
                    "AND proCunNumber <> 0"), 5);

    // A second run finds nothing to change.
    EXPECT_EQ(runDataRefresh(conn(), Everything).outcome, DataRefreshOutcome::Done);
    // Nothing was scribbled since the set-based run, so a second refresh must reproduce its own
    // result exactly.
    EXPECT_EQ(derivedColumns(conn()), stored[1]);
}

// A staff row: code, leader, name; nullptr = null.
struct Staff {
    const char* code;
    // Null and "" are separate inputs here; both end in the chain ",,".
    const char* leader;
    const char* name;
};

// What a staff row or customer ends with; nullptr = null.
struct Chains {
    const char* code;
    // The leaders from the top down to the direct one, with a comma before, between and after the
    // codes.
    const char* all;
    // The same chain with the staff row's own code added: ",GONE," becomes ",GONE,X,".
    const char* self;
};

struct Customer {
    const char* code;
    // Input: the staff code the customer row is stored with. The fields below it are expected
    // results, taken from that staff row.
    const char* staff;
    const char* staName;
    const char* leader;
    const char* all;
    const char* self;
};

struct HierarchyCase {
    const char* name;
    std::vector<Staff> staff;
    // Kept as text because an entry that is no number is a case of its own.
    const char* levels;
    DataRefreshOutcome outcome;
    std::vector<Chains> staffChains;  // of every staff row with a code
    std::vector<Customer> customers;
};

// A chain ends at the reserved code 00000000 or at a leader that has no staff row. S under
// 00000000 therefore gets ",00000000," without TOP, although the reserved row itself gets ",TOP,".
// The level count limits the leaders between a member and the reserved record: "1" admits S under
// L1, but not S under L2 under L1. One chain that does not fit costs all rows their chains, even S
// beside the loop of A and B, and the customers lose staff name and leader with them.
const HierarchyCase HierarchyCases[] = {
    {"the reserved record, a member under it and his customer",
     {{"00000000", "TOP", "admin"}, {"S", "00000000", "Sam"}},
     "10",
     DataRefreshOutcome::Done,
     {{"00000000", ",TOP,", ",TOP,00000000,"}, {"S", ",00000000,", ",00000000,S,"}},
     {{"C1", "S", "Sam", "00000000", ",00000000,", ",00000000,S,"},
      {"C2", "00000000", "admin", "TOP", ",TOP,", ",TOP,00000000,"},
      {"C3", "nobody", nullptr, nullptr, nullptr, nullptr},
      {"C4", nullptr, nullptr, nullptr, nullptr, nullptr}}},
    {"an unknown leader, no leader, an empty leader",
     {{"00000000", "TOP", "admin"}, {"X", "GONE", "Xu"}, {"Y", nullptr, "Yu"}, {"Z", "", "Zu"}},
     "10",
     DataRefreshOutcome::Done,
     {{"X", ",GONE,", ",GONE,X,"}, {"Y", ",,", ",,Y,"}, {"Z", ",,", ",,Z,"}},
     {{"C1", "X", "Xu", "GONE", ",GONE,", ",GONE,X,"}, {"C2", "Y", "Yu", nullptr, ",,", ",,Y,"}}},
    {"a loop ends with every chain null",
     {{"00000000", "TOP", "admin"}, {"S", "00000000", "Sam"}, {"A", "B", "An"}, {"B", "A", "Bo"}},
     "10",
     DataRefreshOutcome::TooFewLevels,
     {{"00000000", nullptr, nullptr}, {"S", nullptr, nullptr}, {"A", nullptr, nullptr}, {"B", nullptr, nullptr}},
     {{"C1", "S", nullptr, nullptr, nullptr, nullptr}, {"C2", "A", nullptr, nullptr, nullptr, nullptr}}},
    {"no level allowed: a member directly under the reserved record",
     {{"00000000", "TOP", "admin"}, {"S", "00000000", "Sam"}},
     "0",
     DataRefreshOutcome::Done,
     {{"S", ",00000000,", ",00000000,S,"}},
     {{"C1", "S", "Sam", "00000000", ",00000000,", ",00000000,S,"}}},
    {"no level allowed: one leader between",
     {{"00000000", "TOP", "admin"}, {"M", "00000000", "Ma"}, {"S", "M", "Sam"}},
     "0",
     DataRefreshOutcome::TooFewLevels,
     {{"M", nullptr, nullptr}, {"S", nullptr, nullptr}},
     {{"C1", "M", nullptr, nullptr, nullptr, nullptr}}},
    {"one level allowed holds two found leaders",
     {{"00000000", "TOP", "admin"}, {"L1", "00000000", "a"}, {"S", "L1", "c"}},
     "1",
     DataRefreshOutcome::Done,
     {{"S", ",00000000,L1,", ",00000000,L1,S,"}},
     {}},
    {"one leader too many",
     {{"00000000", "TOP", "admin"}, {"L1", "00000000", "a"}, {"L2", "L1", "b"}, {"S", "L2", "c"}},
     "1",
     DataRefreshOutcome::TooFewLevels,
     {{"S", nullptr, nullptr}},
     {}},
    {"a level count that is no number changes nothing",
     {{"00000000", "TOP", "admin"}, {"S", "00000000", "Sam"}},
     "",
     DataRefreshOutcome::InvalidLevels,
     {{"S", "stale", "stale"}},
     {{"C1", "S", "old", "old", "stale", "stale"}}},
};

// Keeps a null apart from an empty text, which matters for both the input rows and the expected
// values.
QVariant textOrNull(const char* text)
{
    return text ? QVariant(QString::fromUtf8(text)) : QVariant();
}

TEST_P(DataRefreshTest, HierarchyChainsFollowTheLeadersToTheTop)
{
    for (const HierarchyCase& k : HierarchyCases) {
        for (const Way& way : Ways) {
            SCOPED_TRACE(testing::Message() << k.name << " / " << way.name);
            // All cases and both ways share one database, so each round starts by emptying the two
            // tables.
            add("DELETE FROM StaffFile");
            add("DELETE FROM CustomerFile");
            for (const Staff& s : k.staff)
                addStaff(textOrNull(s.code), textOrNull(s.leader), textOrNull(s.name));
            for (const Customer& cu : k.customers)
                addCustomer(QString::fromUtf8(cu.code), textOrNull(cu.staff));
            // Gives the rows recognisable old values after they are inserted. A null found later
            // was then written by the run, as for customer C3 of an unknown staff code, and
            // "stale" found later proves that InvalidLevels touched nothing.
            add("UPDATE StaffFile SET AllLeaderCode = 'stale', AllLeaderVsSelfCode = 'stale'");
            add("UPDATE CustomerFile SET cus_staName = 'old', LeaderCode = 'old', AllLeaderCode = 'stale', "
                "AllLeaderVsSelfCode = 'stale'");

            // Requests the staff part alone; the chains and the customers' staff columns all come
            // from it.
            EXPECT_EQ(way.run(conn(), {.staff = true, .maxLevels = QString::fromUtf8(k.levels)}), k.outcome);
            for (const Chains& s : k.staffChains) {
                SCOPED_TRACE(s.code);
                const ResultSet rs = conn().query(
                    QStringLiteral("SELECT AllLeaderCode, AllLeaderVsSelfCode FROM StaffFile WHERE staID = ?"),
                    {QString::fromUtf8(s.code)});
                // Guards the reads of row 0 below.
                ASSERT_EQ(rs.rowCount(), 1);
                // Compared as variants, not as text, so that a null chain and an empty one differ.
                EXPECT_EQ(rs.valueAt(0, 0), textOrNull(s.all));
                EXPECT_EQ(rs.valueAt(0, 1), textOrNull(s.self));
            }
            for (const Customer& cu : k.customers) {
                SCOPED_TRACE(cu.code);
                const ResultSet rs = conn().query(QStringLiteral("SELECT cus_staName, LeaderCode, AllLeaderCode, "
                                                                 "AllLeaderVsSelfCode FROM CustomerFile WHERE cusID = ?"),
                                                  {QString::fromUtf8(cu.code)});
                ASSERT_EQ(rs.rowCount(), 1);
                EXPECT_EQ(rs.valueAt(0, 0), textOrNull(cu.staName));
                EXPECT_EQ(rs.valueAt(0, 1), textOrNull(cu.leader));
                EXPECT_EQ(rs.valueAt(0, 2), textOrNull(cu.all));
                EXPECT_EQ(rs.valueAt(0, 3), textOrNull(cu.self));
            }
        }
    }
}

// A chain longer than the columns' 200 characters is cut, on the staff row
// and on the customers alike (the customer columns are as wide).
TEST_P(DataRefreshTest, LongChainsAreCutToTheColumnWidth)
{
    // The reserved record is the top of a single line of 30 members, each the leader of the next.
    addStaff(QStringLiteral("00000000"), QStringLiteral("TOP"));
    QString leader = QStringLiteral("00000000");
    QString expected = QStringLiteral(",00000000,");
    for (int i = 1; i <= 30; ++i) {
        // Pads the number to seven digits, so each code has 8 characters and adds 9 with its
        // comma. The full chain is 10 + 30 * 9 = 280 characters.
        const QString code = QStringLiteral("S%1").arg(i, 7, 10, QLatin1Char('0'));
        addStaff(code, leader, QStringLiteral("n"));
        expected += code + QLatin1Char(',');
        leader = code;
    }
    // After the loop leader holds the last code, S0000030, so this customer inherits the longest
    // chain.
    addCustomer(QStringLiteral("C"), leader);
    // Fails if codes or count are changed so that nothing would be cut any more.
    ASSERT_GT(expected.size(), 200);

    for (const Way& way : Ways) {
        SCOPED_TRACE(way.name);
        // 29 leaders stand between the last member and the reserved record, so 40 levels are
        // enough and only the column width is tested.
        EXPECT_EQ(way.run(conn(), {.staff = true, .maxLevels = QStringLiteral("40")}), DataRefreshOutcome::Done);
        const ResultSet staff = conn().query(
            QStringLiteral("SELECT AllLeaderCode, AllLeaderVsSelfCode FROM StaffFile WHERE staID = ?"), {leader});
        const ResultSet customer = conn().query(
            QStringLiteral("SELECT AllLeaderCode, AllLeaderVsSelfCode FROM CustomerFile WHERE cusID = 'C'"));
        for (const ResultSet* rs : {&staff, &customer}) {
            // The first 200 characters are the reserved code, 21 whole member codes (10 + 21 * 9 =
            // 199) and the "S" of the next. The cut may thus fall inside a code.
            EXPECT_EQ(value::toText(rs->valueAt(0, 0)), expected.left(200));
            // The member's own code would stand at the far end, beyond the cut, so both columns
            // hold the same text.
            EXPECT_EQ(value::toText(rs->valueAt(0, 1)), expected.left(200));
        }
    }
}

// A product's figures: line quantity, price and unit cost; what was received
// for the one order; purchases; what the product rows hold afterwards.
struct SoldLine {
    const char* product;
    // Amounts follow from this: three at 10.00 with a unit cost of 6.00 are 30 due and 18 of cost.
    int quantity;
    const char* price;
    const char* cost;
};

// The eight amounts stand in the order of the selected columns, and several follow from others:
// profit is received less cost, stock is bought less sold, outstanding is due less received. Stock
// and profit may be negative.
struct Figures {
    const char* product;
    const char* out;
    const char* due;
    const char* received;
    const char* cost;
    const char* profit;
    const char* in;
    const char* stock;
    const char* outstanding;
    // This product's percentage of what all products received; 0 when nothing was received at all.
    double receivedShare;
    // This product's percentage of the total profit. With profits of -1 and 5 the total is 4,
    // which gives -25 and 125, so a share may be negative or above 100.
    double profitShare;
};

struct ProductCase {
    const char* name;
    std::vector<SoldLine> lines;
    const char* receipt; // nullptr: nothing received
    // A product may occur more than once; the quantities add up, as 4 and 1 do to 5 for P2.
    std::vector<std::pair<const char*, int>> bought;
    std::vector<Figures> figures;
};

// A receipt belongs to the order, not to a line, and is divided by what each line is due. In the
// last case 10 and 30 are due and 20.00 came in, so P1 gets 20 * 10 / 40 = 5 and P2 gets 15. With
// nothing paid the loss is the whole cost, -18, and being the only profit figure it still makes a
// share of 100.
const ProductCase ProductCases[] = {
    {"fully paid",
     {{"P1", 3, "10.00", "6.00"}},
     "30.00",
     {{"P1", 10}},
     {{"P1", "3", "30", "30", "18", "12", "10", "7", "0", 100, 100}, {"P3", "0", "0", "0", "0", "0", "0", "0", "0", 0, 0}}},
    {"nothing paid",
     {{"P1", 3, "10.00", "6.00"}},
     nullptr,
     {{"P1", 10}},
     {{"P1", "3", "30", "0", "18", "-18", "10", "7", "30", 0, 100}}},
    {"two products share what was received",
     {{"P1", 1, "10.00", "6.00"}, {"P2", 1, "30.00", "10.00"}},
     "20.00",
     {{"P2", 4}, {"P2", 1}},
     {{"P1", "1", "10", "5", "6", "-1", "0", "-1", "5", 25, -25}, {"P2", "1", "30", "15", "10", "5", "5", "4", "15", 75, 125}}},
};

TEST_P(DataRefreshTest, ProductFiguresAndSharesFromTheLines)
{
    for (const ProductCase& k : ProductCases) {
        for (const Way& way : Ways) {
            SCOPED_TRACE(testing::Message() << k.name << " / " << way.name);
            // Empties the tables so that shares and totals come from this case's rows alone.
            for (const char* table : {"ProductFile", "SalesOrder", "SalesOrderDetails", "SalesOrderPayments",
                                      "PurchaseOrder", "PurchaseOrderDetails"})
                conn().execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
            // All three products exist in each case, whether or not a line names them; P3 shows
            // that an unsold product ends at zero.
            for (const char* p : {"P1", "P2", "P3"})
                add("INSERT INTO ProductFile (proID) VALUES (?)", {QLatin1String(p)});
            add("INSERT INTO SalesOrder (salID, sal_cusID) VALUES ('O1', 'C')");
            for (const SoldLine& l : k.lines)
                add("INSERT INTO SalesOrderDetails (sod_salID, sod_proID, sodSalesNumber, sodSalesPrice, sodCosts) "
                    "VALUES ('O1', ?, ?, ?, ?)",
                    {QLatin1String(l.product), l.quantity, QVariant::fromValue(*Currency::parse(QLatin1String(l.price))),
                     QVariant::fromValue(*Currency::parse(QLatin1String(l.cost)))});
            // Without a receipt no payment row is written, which is not the same as a payment of
            // 0.
            if (k.receipt)
                add("INSERT INTO SalesOrderPayments (sop_salID, sopMoney) VALUES ('O1', ?)",
                    {QVariant::fromValue(*Currency::parse(QLatin1String(k.receipt)))});
            add("INSERT INTO PurchaseOrder (purID, pur_supID) VALUES ('B1', 'SUP')");
            for (const auto& [product, quantity] : k.bought)
                add("INSERT INTO PurchaseOrderDetails (pod_purID, pod_proID, podPurchaseNumber, podPurchasePrice) "
                    "VALUES ('B1', ?, ?, 1)",
                    {QLatin1String(product), quantity});
            // Comes after the inserts, so that even the zeros expected for P3 have to be written
            // by the run.
            scribble(conn());

            EXPECT_EQ(way.run(conn(), {.orders = true, .purchases = true}), DataRefreshOutcome::Done);
            for (const Figures& f : k.figures) {
                SCOPED_TRACE(f.product);
                const ResultSet rs = conn().query(
                    QStringLiteral("SELECT proOutNumber, proYingShou, proYiShou, proCorrespondingCost, proGrossProfit, "
                                   "proInNumber, proCunNumber, proShangQian, proYiShouBiLi, proGrossProfitBiLi "
                                   "FROM ProductFile WHERE proID = ?"),
                    {QLatin1String(f.product)});
                ASSERT_EQ(rs.rowCount(), 1);
                // Must keep the order of the first eight selected columns, because the loop pairs
                // them by index; the two shares follow at 8 and 9.
                const char* const amounts[] = {f.out, f.due, f.received, f.cost, f.profit, f.in, f.stock, f.outstanding};
                for (int i = 0; i < 8; ++i)
                    EXPECT_EQ(value::toCurrency(rs.valueAt(0, i)), *Currency::parse(QLatin1String(amounts[i])))
                        << rs.columnName(i).toStdString();
                EXPECT_DOUBLE_EQ(value::toDouble(rs.valueAt(0, 8)), f.receivedShare);
                EXPECT_DOUBLE_EQ(value::toDouble(rs.valueAt(0, 9)), f.profitShare);
            }
        }
    }
}

// Staff totals sum the member's own customers only; partners without
// orders get 0.
TEST_P(DataRefreshTest, PartnerTotalsSumTheirOwnOrders)
{
    // S and IDLE are both under M, so a total that summed down the hierarchy would show up on M.
    addStaff(QStringLiteral("00000000"), QStringLiteral("TOP"));
    addStaff(QStringLiteral("M"), QStringLiteral("00000000"));
    addStaff(QStringLiteral("S"), QStringLiteral("M"));
    addStaff(QStringLiteral("IDLE"), QStringLiteral("M"));
    addCustomer(QStringLiteral("A"), QStringLiteral("M"));
    addCustomer(QStringLiteral("B"), QStringLiteral("S"));
    addCustomer(QStringLiteral("B2"), QStringLiteral("S"));
    // B has two orders and S has two customers, so sums over several rows are needed at both
    // steps.
    add("INSERT INTO SalesOrder (salID, sal_cusID) VALUES ('O1', 'A'), ('O2', 'B'), ('O3', 'B'), ('O4', 'B2')");
    add("INSERT INTO SalesOrderDetails (sod_salID, sodSalesNumber, sodSalesPrice) VALUES "
        "('O1', 1, 100), ('O2', 2, 10), ('O3', 1, 30), ('O4', 1, 0.05)");
    // O3 has no payment and must count as 0 received without dropping out of the amount due.
    add("INSERT INTO SalesOrderPayments (sop_salID, sopMoney) VALUES ('O1', 40), ('O2', 20), ('O4', 0.05)");
    add("INSERT INTO SupplierFile (supID) VALUES ('X'), ('Y')");
    add("INSERT INTO PurchaseOrder (purID, pur_supID) VALUES ('B1', 'X'), ('B2', 'X')");
    add("INSERT INTO PurchaseOrderDetails (pod_purID, podPurchaseNumber, podPurchasePrice) VALUES "
        "('B1', 2, 5), ('B2', 1, 7)");
    add("INSERT INTO PurchaseOrderPayments (pop_purID, popMoney) VALUES ('B2', 7)");

    // B is due 2 * 10 + 30 = 50 and has paid 20, which leaves 30. S adds B2's 0.05 on both sides:
    // 50.05, 20.05 and again 30. M stays at the 100 of customer A although S works under it.
    // Supplier X comes to 2 * 5 + 7 = 17 less 7.
    const struct {
        const char* sql;
        const char* key;
        const char* totals[3];
    } expected[] = {
        {"SELECT cusYingShou, cusYiShou, cusShangQian FROM CustomerFile WHERE cusID = ?", "A", {"100", "40", "60"}},
        {"SELECT cusYingShou, cusYiShou, cusShangQian FROM CustomerFile WHERE cusID = ?", "B", {"50", "20", "30"}},
        {"SELECT staYingShou, staYiShou, staShangQian FROM StaffFile WHERE staID = ?", "M", {"100", "40", "60"}},
        {"SELECT staYingShou, staYiShou, staShangQian FROM StaffFile WHERE staID = ?", "S", {"50.05", "20.05", "30"}},
        {"SELECT staYingShou, staYiShou, staShangQian FROM StaffFile WHERE staID = ?", "IDLE", {"0", "0", "0"}},
        {"SELECT supYingShou, supYiShou, supShangQian FROM SupplierFile WHERE supID = ?", "X", {"17", "7", "10"}},
        {"SELECT supYingShou, supYiShou, supShangQian FROM SupplierFile WHERE supID = ?", "Y", {"0", "0", "0"}},
    };
    for (const Way& way : Ways) {
        SCOPED_TRACE(way.name);
        scribble(conn());
        // The staff part is not requested: the totals go by the customer's staff code and need no
        // chains.
        EXPECT_EQ(way.run(conn(), {.orders = true, .purchases = true}), DataRefreshOutcome::Done);
        for (const auto& e : expected) {
            SCOPED_TRACE(e.key);
            const ResultSet rs = conn().query(QLatin1String(e.sql), {QLatin1String(e.key)});
            ASSERT_EQ(rs.rowCount(), 1);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(value::toCurrency(rs.valueAt(0, i)), *Currency::parse(QLatin1String(e.totals[i])));
        }
    }
}

// A shop with a bit of everything, refreshed once so that each part's
// previous values are known.
class DataRefreshPartsTest : public DataRefreshTest {
protected:
    void SetUp() override
    {
        DataRefreshTest::SetUp();
        kx::bench::generateData(conn(), {.staff = 8, .topStaff = 2, .customers = 20, .products = 10,
                                         .suppliers = 3, .salesOrders = 40, .linesPerOrder = 3,
                                         .receiptsPerOrder = 2, .purchaseOrders = 10, .days = 10, .seed = 3});
        // Leaves known wrong values behind, among them 7 in staYingShou. The cancel test looks for
        // that 7 to show that the partner totals were not written.
        scribble(conn());
    }
};

// Levels too few end the run: the later parts keep their values.
TEST_P(DataRefreshPartsTest, TooFewLevelsStopTheLaterParts)
{
    const QStringList before = derivedColumns(conn());
    // The reserved number "0" allows no leader between a member and the top, which the generated
    // staff does not meet.
    const DataRefreshResult result = runDataRefresh(conn(), {.staff = true, .orders = true, .purchases = true,
                                                              .maxLevels = QStringLiteral("0")});
    EXPECT_EQ(result.outcome, DataRefreshOutcome::TooFewLevels);
    // The staff part does not count as done, although clearing the chains is stored.
    EXPECT_TRUE(result.done.empty());
    EXPECT_EQ(value::toInt64(conn().scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM StaffFile WHERE AllLeaderCode IS NOT NULL OR AllLeaderVsSelfCode IS NOT NULL"))),
              0);
    const QStringList after = derivedColumns(conn());
    for (qsizetype i = 0; i < before.size(); ++i) {
        // Those two tables hold the cleared chains and names, so only the entries of the other
        // tables can be compared with before.
        if (!before[i].startsWith(QLatin1String("StaffFile")) && !before[i].startsWith(QLatin1String("CustomerFile"))) {
            EXPECT_EQ(after[i], before[i]);
        }
    }
}

// A part stopped midway keeps its previous values whole, including the
// order totals written by its first step; the part before it stays done.
TEST_P(DataRefreshPartsTest, CancelledPartRollsBackWhole)
{
    const QStringList before = derivedColumns(conn());
    std::vector<RefreshPart> done;
    // Counts the progress reports since the last finished part; the callback below sets it back to
    // 0.
    int calls = 0;
    bool passedStaff = false;
    // Returning false is what stops the run. The test is on the fifth report after the staff part,
    // so it depends on how many reports the orders part makes; a change in its steps may need
    // another number.
    const auto progress = [&](int) {
        ++calls;
        // Stop once the staff part is committed and the orders part has
        // refreshed the order totals.
        return !(passedStaff && calls > 4);
    };
    EXPECT_THROW(runDataRefresh(conn(), Everything, progress,
                                [&](RefreshPart part) {
                                    done.push_back(part);
                                    passedStaff = true;
                                    calls = 0;
                                }),
                 RefreshCancelled);
    // The callback runs only for finished parts, so the cancelled one must not be listed.
    ASSERT_EQ(done, std::vector<RefreshPart>{RefreshPart::Staff});
    // The exception has to leave no transaction open, or the reads below would still see the
    // unfinished part.
    EXPECT_EQ(conn().transactionDepth(), 0);
    const QStringList after = derivedColumns(conn());
    int changed = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        // Staff and customer entries may differ, since their part was committed; they are counted
        // while the rest must be unchanged.
        if (before[i].startsWith(QLatin1String("StaffFile")) || before[i].startsWith(QLatin1String("CustomerFile")))
            changed += before[i] != after[i];
        else
            EXPECT_EQ(after[i], before[i]);
    }
    // Shows that cancelling the orders part did not take the committed staff part back with it.
    EXPECT_GT(changed, 0);
    // The chains are written; the partner totals are not.
    EXPECT_EQ(value::toInt64(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE staYingShou <> 7"))), 0);
}

// While one refresh holds the database, a second one from another
// connection is refused at once and changes nothing.
TEST_P(DataRefreshPartsTest, ASecondRefreshIsRefusedWhileOneRuns)
{
    ConnectionParams params = database().params();
    // The second run waits inside the first one's progress report, on the same thread. The first
    // cannot finish meanwhile, so a longer wait would only slow the test.
    params.busyTimeoutMs = 200;
    std::unique_ptr<Connection> other = openConnection(params);
    // Stays empty until the second run has been tried, which also keeps it to a single try.
    std::optional<DataRefreshResult> second;
    const auto progress = [&](int percent) {
        // Starting it from within the report makes sure the first run is under way, with no need
        // for threads or timing.
        if (!second && percent > 10)
            second = runDataRefresh(*other, Everything);
        return true;
    };
    const DataRefreshResult first = runDataRefresh(conn(), Everything, progress);
    EXPECT_EQ(first.outcome, DataRefreshOutcome::Done);
    // If no report exceeded 10 percent, the second run never took place and there is no result to
    // look at.
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->outcome, DataRefreshOutcome::AnotherRunning);
    // A refused run must leave its connection without an open transaction, since the same
    // connection is used for the run below.
    EXPECT_EQ(other->transactionDepth(), 0);
    // Once it is over, the other connection may run one.
    EXPECT_EQ(runDataRefresh(*other, {.purchases = true}).outcome, DataRefreshOutcome::Done);
}

} // namespace

KX_INSTANTIATE_BOTH_KINDS(DataRefreshTest);
// Needed besides the line above: GoogleTest instantiates each parameterized suite separately, and
// the derived fixture is a suite of its own.
KX_INSTANTIATE_BOTH_KINDS(DataRefreshPartsTest);
