// The generated shop data: reproducible, as large as asked, and consistent
// enough that the windows and the refreshes can run on it, on both kinds.

#include "bench/DataGenerator.h"

#include "GeneratorTestSupport.h"
#include "db/Visibility.h"
#include "support/DbTest.h"

#include <QMap>
#include <QRegularExpression>

#include <functional>
#include <set>
#include <stdexcept>
#include <vector>

using kx::Currency;
using kx::bench::GenerateCounts;
using kx::bench::GenerateOptions;
using kx::bench::generateData;
using kx::test::count;
using kx::test::FreshDatabase;
using kx::test::smallOptions;
using kx::test::tableText;
using namespace kx::db;

namespace {

// The tables the generator fills, written out again here so that a table
// left out of the generator's own list is noticed.
const char* const GeneratedTables[] = {"StaffFile",  "CustomerFile",      "ProductFile",        "SupplierFile",
                                       "SalesOrder", "SalesOrderDetails", "SalesOrderPayments", "PurchaseOrder",
                                       "PurchaseOrderDetails", "PurchaseOrderPayments", "TaoBaoSellProduct",
                                       "TaoBaoSell", "TaoBaoSellDetails", "TaoBaoSellCustomer"};

// The code of the reserved staff record, which heads the hierarchy. Generated top staff have it as
// their leader.
const QString Reserved = QStringLiteral("00000000");

// The rows of a table that the generator made: all but the reserved staff record.
qint64 generatedRows(Connection& c, const char* table)
{
    // The condition and its bound value are added together and only for StaffFile, so the number
    // of placeholders matches the number of parameters for every table.
    const bool staff = qstrcmp(table, "StaffFile") == 0;
    return count(c, QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(QLatin1String(table), staff ? QStringLiteral(" WHERE staID <> ?") : QString()),
                 staff ? Params{Reserved} : Params{});
}

// Each TEST_P below runs once for each database kind. conn() and kind() give the database of the
// current run.
class DataGeneratorTest : public kx::test::DbTest {};

TEST_P(DataGeneratorTest, SameSeedGivesTheSameRowsOnEitherKindAndAnotherSeedOthers)
{
    const GenerateOptions options = smallOptions();
    generateData(conn(), options);

    // The twin of the same kind shows that a run can be repeated. The twin of the other kind shows
    // that the rows do not depend on the database engine, for instance on its row order or number
    // formatting.
    for (const Kind twinKind : {kind(), kind() == Kind::Embedded ? Kind::Server : Kind::Embedded}) {
        SCOPED_TRACE(twinKind == Kind::Embedded ? "embedded twin" : "server twin");
        // The twin holds the schema alone, so the reserved staff record is also written by the
        // generator and compared.
        FreshDatabase twin(twinKind, FreshDatabase::Content::Schema);
        generateData(twin.connection(), options);
        for (const char* table : GeneratedTables)
            EXPECT_EQ(tableText(conn(), table), tableText(twin.connection(), table)) << table;
    }

    // A step of one is the smallest change of seed, and it must already give other rows in the
    // tables listed below.
    GenerateOptions reseeded = options;
    reseeded.seed += 1;
    FreshDatabase other(kind(), FreshDatabase::Content::Schema);
    generateData(other.connection(), reseeded);
    for (const char* table : {"CustomerFile", "SalesOrder", "SalesOrderDetails", "PurchaseOrder", "TaoBaoSell",
                              "TaoBaoSellCustomer"})
        EXPECT_NE(tableText(conn(), table), tableText(other.connection(), table)) << table;
}

// Rows of a child table per row of its order.
struct ChildRows {
    const char* child;
    // The column of the child table that holds the order code. The rows are grouped by it.
    const char* parentColumn;
    const char* which;        // condition on the child rows counted
    // The highest number of rows allowed for one order, the bound itself included.
    int mostPerOrder;
    const char* parent;       // when set, every row of it has at least one child
    // Compared with parentColumn to find orders without children. It is null, like parentWhich,
    // when parent is null.
    const char* parentKey;
    const char* parentWhich;  // the parent rows that must have children
};

TEST_P(DataGeneratorTest, WritesTheRowsAskedForAndReportsThem)
{
    const GenerateOptions options = smallOptions();
    std::vector<int> progress;
    const GenerateCounts n = generateData(conn(), options, [&](int percent) { progress.push_back(percent); });

    EXPECT_EQ(n.staff, options.staff);
    EXPECT_EQ(n.customers, options.customers);
    EXPECT_EQ(n.products, options.products);
    EXPECT_EQ(n.suppliers, options.suppliers);
    EXPECT_EQ(n.salesOrders, options.salesOrders);
    EXPECT_EQ(n.purchaseOrders, options.purchaseOrders);
    // Every product is listed once for sale, so this count follows the products and has no option
    // of its own.
    EXPECT_EQ(n.listedItems, options.products);
    EXPECT_EQ(n.downloadedTrades, options.downloadTrades);

    // The order must be that of GeneratedTables, because the loop below pairs the two by index. A
    // value in the wrong place would be compared with the rows of another table.
    const qint64 reported[] = {n.staff,          n.customers,       n.products,      n.suppliers,
                               n.salesOrders,    n.salesOrderLines, n.salesReceipts, n.purchaseOrders,
                               n.purchaseOrderLines, n.purchasePayments, n.listedItems, n.downloadedTrades,
                               n.downloadedTradeOrders, n.downloadedBuyers};
    static_assert(std::size(reported) == std::size(GeneratedTables));
    // The generator's list is indexed in the loop below, so a different length has to stop the
    // test here.
    ASSERT_EQ(std::size(kx::bench::GeneratedTables), std::size(GeneratedTables));
    for (size_t t = 0; t < std::size(GeneratedTables); ++t) {
        SCOPED_TRACE(GeneratedTables[t]);
        EXPECT_STREQ(kx::bench::GeneratedTables[t], GeneratedTables[t]);
        // Each total is checked three ways: against the rows counted in the table, against the
        // named field and against the perTable() entry at the same index.
        EXPECT_EQ(generatedRows(conn(), GeneratedTables[t]), reported[t]);
        EXPECT_EQ(n.perTable()[t], reported[t]);
        EXPECT_GT(reported[t], 0);
    }

    // Purchase orders generated from a sales order hold that order's lines
    // of one supplier; those entered directly keep to their own bound.
    const ChildRows children[] = {
        {"SalesOrderDetails", "sod_salID", "1 = 1", options.linesPerOrder, "SalesOrder", "salID", "1 = 1"},
        {"SalesOrderPayments", "sop_salID", "1 = 1", options.receiptsPerOrder, nullptr, nullptr, nullptr},
        {"PurchaseOrderDetails", "pod_purID", "pod_Auto_salID IS NULL", options.linesPerPurchase, "PurchaseOrder",
         "purID", "pur_Auto_salID IS NULL"},
        {"PurchaseOrderDetails", "pod_purID", "pod_Auto_salID IS NOT NULL", options.linesPerOrder, "PurchaseOrder",
         "purID", "pur_Auto_salID IS NOT NULL"},
        {"PurchaseOrderPayments", "pop_purID", "1 = 1", options.paymentsPerPurchase, nullptr, nullptr, nullptr},
    };
    // The inner query gives one row per order with its number of children, and the outer one takes
    // the extremes. Orders with 1, 3 and 2 lines give orders = 3, fewest = 1 and most = 3.
    for (const ChildRows& c : children) {
        SCOPED_TRACE(std::string(c.child) + " where " + c.which);
        const ResultSet rs = conn().query(
            QStringLiteral("SELECT COUNT(*) AS orders, MIN(n) AS fewest, MAX(n) AS most FROM "
                           "(SELECT %1, COUNT(*) AS n FROM %2 WHERE %3 GROUP BY %1) per_order")
                .arg(QLatin1String(c.parentColumn), QLatin1String(c.child), QLatin1String(c.which)));
        // With no child rows at all, the upper bound below would hold without having tested
        // anything.
        EXPECT_GT(rs[QStringLiteral("orders")].toInt(), 0);
        EXPECT_GE(rs[QStringLiteral("fewest")].toInt(), 1);
        EXPECT_LE(rs[QStringLiteral("most")].toInt(), c.mostPerOrder);
        // An order without children forms no group, so the minimum above cannot reveal it. It has
        // to be searched for from the parent's side.
        if (c.parent) {
            // All texts go into one arg() call, which replaces the numbered places in a single
            // pass, so they may appear in any order and more than once.
            EXPECT_EQ(count(conn(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %3 AND %2 NOT IN "
                                                   "(SELECT %4 FROM %5 WHERE %6)")
                                        .arg(QLatin1String(c.parent), QLatin1String(c.parentKey),
                                             QLatin1String(c.parentWhich), QLatin1String(c.parentColumn),
                                             QLatin1String(c.child), QLatin1String(c.which))),
                      0)
                << "an order without lines";
        }
    }

    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Together with the sorted check, no equal neighbours means that the percentages strictly
    // increase.
    EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end()), progress.end()) << "a percentage repeated";
    EXPECT_EQ(progress.back(), 100);
}

TEST_P(DataGeneratorTest, EveryCodeIsUniqueAndEveryReferenceNamesARow)
{
    generateData(conn(), smallOptions());

    const std::pair<const char*, const char*> keys[] = {
        {"StaffFile", "staID"},       {"CustomerFile", "cusID"}, {"ProductFile", "proID"},
        {"SupplierFile", "supID"},    {"SalesOrder", "salID"},   {"PurchaseOrder", "purID"},
        {"TaoBaoSellProduct", "tao_proID"}, {"TaoBaoSell", "tao_salID"}, {"TaoBaoSellDetails", "tao_sodID"},
        {"TaoBaoSellCustomer", "tao_cusID"},
    };
    // COUNT(DISTINCT) skips nulls as well as repeats, so the difference is 0 only when every row
    // has a code of its own. Five rows with one repeated code give 5 - 4 = 1.
    for (const auto& [table, key] : keys)
        EXPECT_EQ(count(conn(), QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT %2) FROM %1")
                                    .arg(QLatin1String(table), QLatin1String(key))),
                  0)
            << table << "." << key;

    struct Reference {
        const char* table;
        const char* column;
        const char* target;
        const char* key;
        // For an optional column a null is accepted, but at least one row must be filled.
        bool optional = false; // empty in some rows
    };
    const Reference references[] = {
        {"CustomerFile", "cus_staID", "StaffFile", "staID"},
        {"SalesOrder", "sal_cusID", "CustomerFile", "cusID"},
        {"SalesOrderDetails", "sod_salID", "SalesOrder", "salID"},
        {"SalesOrderDetails", "sod_proID", "ProductFile", "proID"},
        {"SalesOrderDetails", "sod_supID", "SupplierFile", "supID"},
        {"SalesOrderPayments", "sop_salID", "SalesOrder", "salID"},
        {"PurchaseOrder", "pur_supID", "SupplierFile", "supID"},
        {"PurchaseOrderDetails", "pod_purID", "PurchaseOrder", "purID"},
        {"PurchaseOrderDetails", "pod_proID", "ProductFile", "proID"},
        {"PurchaseOrderPayments", "pop_purID", "PurchaseOrder", "purID"},
        {"PurchaseOrder", "pur_Auto_salID", "SalesOrder", "salID", true},
        {"PurchaseOrder", "pur_Auto_cusID", "CustomerFile", "cusID", true},
        {"PurchaseOrderDetails", "pod_Auto_salID", "SalesOrder", "salID", true},
        {"PurchaseOrderDetails", "pod_Auto_cusID", "CustomerFile", "cusID", true},
        {"TaoBaoSell", "tao_sal_cusID", "TaoBaoSellCustomer", "tao_cusID"},
        {"TaoBaoSell", "A7", "TaoBaoSellProduct", "tao_proID"},
        {"TaoBaoSellDetails", "tao_sod_salID", "TaoBaoSell", "tao_salID"},
        {"TaoBaoSellDetails", "tao_sod_proID", "TaoBaoSellProduct", "tao_proID"},
        {"TaoBaoSellCustomer", "tao_cusSodID", "TaoBaoSell", "tao_salID"},
    };
    for (const Reference& r : references) {
        // A null compared with NOT IN gives unknown, and the row would drop out of the count. A
        // required column therefore counts its nulls explicitly, while an optional one leaves them
        // out.
        const QString missing = r.optional ? QStringLiteral("%2 IS NOT NULL AND ") : QStringLiteral("%2 IS NULL OR ");
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ") + missing
                            + QStringLiteral("%2 NOT IN (SELECT %4 FROM %3)");
        // The places are filled only after the parts have been joined, so each %2 in the whole
        // statement receives the same column.
        EXPECT_EQ(count(conn(), sql.arg(QLatin1String(r.table), QLatin1String(r.column), QLatin1String(r.target),
                                        QLatin1String(r.key))),
                  0)
            << r.table << "." << r.column << " -> " << r.target;
        // A column that is null in every row would pass the check above without testing a single
        // reference.
        if (r.optional) {
            EXPECT_GT(count(conn(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NOT NULL")
                                        .arg(QLatin1String(r.table), QLatin1String(r.column))),
                      0)
                << r.table << "." << r.column << " is never filled";
        }
    }
}

TEST_P(DataGeneratorTest, HierarchyChainsAreTheLevelRefreshsUnderTheReservedRecord)
{
    // Enough staff under few tops that unchecked chains would grow too deep.
    // The database holds the schema alone: the reserved record is written too.
    GenerateOptions options = smallOptions();
    options.staff = 400;
    options.topStaff = 2;
    options.customers = 200;
    generateData(conn(), options);

    struct StaffRow {
        QString name, leader, chain, chainWithSelf;
    };
    QMap<QString, StaffRow> staff;
    const ResultSet rs = conn().query(
        QStringLiteral("SELECT staID, staName, LeaderCode, AllLeaderCode, AllLeaderVsSelfCode FROM StaffFile"));
    // The column numbers follow the SELECT list: code, name, leader, chain, chain with self.
    // Changing that list means changing these indexes.
    for (int r = 0; r < rs.rowCount(); ++r)
        staff.insert(value::toText(rs.valueAt(r, 0)), {value::toText(rs.valueAt(r, 1)), value::toText(rs.valueAt(r, 2)),
                                                       value::toText(rs.valueAt(r, 3)), value::toText(rs.valueAt(r, 4))});
    // The reserved record comes on top of the staff asked for, so 400 staff give 401 rows.
    ASSERT_EQ(rs.rowCount(), options.staff + 1);
    ASSERT_TRUE(staff.contains(Reserved));
    const QString top = QStringLiteral("TOP");
    EXPECT_EQ(staff[Reserved].leader, top);
    // Every code has a comma on both sides, so a search for a code wrapped in commas finds whole
    // codes only. The visibility test below searches in this form.
    EXPECT_EQ(staff[Reserved].chain, QStringLiteral(",TOP,"));
    EXPECT_EQ(staff[Reserved].chainWithSelf, QStringLiteral(",TOP,00000000,"));

    int tops = 0;
    int deepest = 0;
    for (auto it = staff.cbegin(); it != staff.cend(); ++it) {
        const QString& code = it.key();
        const StaffRow& s = it.value();
        // The reserved record was checked above. Rebuilding its chain here would give "," and not
        // ",TOP,", because the walk stops before it adds "TOP".
        if (code == Reserved)
            continue;
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(code.size(), 8) << "leader codes hold 8 characters";
        // The level refresh: each leader, from the direct one up, goes in
        // front of the chain until the leader is "TOP".
        QString chain;
        int found = 0;
        // For staff 00000001 directly under the reserved record, the walk adds "00000000," and
        // then meets "TOP". The chain is ",00000000," and the one with self ",00000000,00000001,".
        // The limit on found ends the walk if the leaders form a loop. It cannot cut a valid
        // chain, since a staff member has at most 399 colleagues and the reserved record above
        // him.
        for (QString c = s.leader; c != top && found <= options.staff; c = staff.value(c).leader) {
            // Without this stop, value() would return an empty row for an unknown leader and the
            // walk would go on with an empty code.
            ASSERT_TRUE(staff.contains(c)) << "unknown leader " << c.toStdString();
            chain.prepend(c + QLatin1Char(','));
            ++found;
        }
        EXPECT_EQ(s.chain, QLatin1Char(',') + chain);
        EXPECT_EQ(s.chainWithSelf, QLatin1Char(',') + chain + code + QLatin1Char(','));
        EXPECT_TRUE(s.chain.startsWith(QStringLiteral(",00000000,"))) << s.chain.toStdString();
        if (s.leader == Reserved)
            ++tops;
        // A staff member directly under the reserved record has found = 1 and so stands on level
        // 2.
        const int levels = found + 1; // the codes in AllLeaderVsSelfCode
        EXPECT_LE(levels, kx::bench::MaxStaffLevels);
        deepest = std::max(deepest, levels);
    }
    EXPECT_EQ(tops, options.topStaff);
    // The loop checks that no chain is too deep, and this checks that the limit is reached.
    // Without it a flat hierarchy would pass, and the limit would never have been tried.
    EXPECT_EQ(deepest, kx::bench::MaxStaffLevels) << "the hierarchy should use every level";

    const ResultSet customers = conn().query(QStringLiteral(
        "SELECT cusID, cus_staID, cus_staName, LeaderCode, AllLeaderCode, AllLeaderVsSelfCode FROM CustomerFile"));
    ASSERT_EQ(customers.rowCount(), options.customers);
    for (int r = 0; r < customers.rowCount(); ++r) {
        const QString owner = value::toText(customers.valueAt(r, 1));
        SCOPED_TRACE(value::toText(customers.valueAt(r, 0)).toStdString());
        // This must come before the lookups below, because operator[] on this map inserts an empty
        // row for an unknown code.
        ASSERT_TRUE(staff.contains(owner) && owner != Reserved) << owner.toStdString();
        EXPECT_EQ(value::toText(customers.valueAt(r, 2)), staff[owner].name);
        // The customer repeats the owner's own columns. LeaderCode is therefore the owner's leader
        // and not the owner, whose code appears only at the end of the chain with self.
        EXPECT_EQ(value::toText(customers.valueAt(r, 3)), staff[owner].leader);
        EXPECT_EQ(value::toText(customers.valueAt(r, 4)), staff[owner].chain);
        EXPECT_EQ(value::toText(customers.valueAt(r, 5)), staff[owner].chainWithSelf);
    }
}

// The visibility condition of the program's login on generated data: the
// admin account's node sees every record, a staff member his own subtree.
TEST_P(DataGeneratorTest, EveryScopeSeesItsSubtreeAndTheAdminEverything)
{
    GenerateOptions options = smallOptions();
    // Three tops over 60 staff leave room for subtrees that are neither empty nor the whole, which
    // the checks on the middle heads need.
    options.staff = 60;
    options.topStaff = 3;
    options.customers = 300;
    generateData(conn(), options);

    // The subtrees follow the leader codes alone, not the chains under test.
    QMap<QString, QString> leaderOf, ownerOf;
    const ResultSet staffRows = conn().query(QStringLiteral("SELECT staID, LeaderCode FROM StaffFile"));
    for (int r = 0; r < staffRows.rowCount(); ++r)
        leaderOf.insert(value::toText(staffRows.valueAt(r, 0)), value::toText(staffRows.valueAt(r, 1)));
    const ResultSet customerRows = conn().query(QStringLiteral("SELECT cusID, cus_staID FROM CustomerFile"));
    for (int r = 0; r < customerRows.rowCount(); ++r)
        ownerOf.insert(value::toText(customerRows.valueAt(r, 0)), value::toText(customerRows.valueAt(r, 1)));
    // Walks from a code up to its leaders until it meets head, so a head lies under itself. The
    // walk ends at "TOP", which is not a key of the map, and the step limit ends it if the leaders
    // form a loop. The code is taken by value because the walk overwrites it.
    auto under = [&](QString code, const QString& head) {
        for (int steps = 0; steps <= kx::bench::MaxStaffLevels && leaderOf.contains(code); ++steps) {
            if (code == head)
                return true;
            code = leaderOf.value(code);
        }
        return false;
    };
    // Staff are judged by their own code, customers by the code of their owner. QMap is iterated
    // in key order, so the list comes out sorted.
    auto subtreeOf = [&](const QMap<QString, QString>& rows, const QString& head, bool byOwner) {
        QStringList codes;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            if (under(byOwner ? it.value() : it.key(), head))
                codes << it.key();
        return codes;
    };

    // Heads: the admin's node, a top staff member, one in the middle with
    // staff below him, and one without.
    QString top, middle, leaf;
    for (auto it = leaderOf.cbegin(); it != leaderOf.cend(); ++it) {
        // keys(value) returns all staff who have this code as their leader, so a non-empty list
        // means that he leads someone.
        const bool leads = !leaderOf.keys(it.key()).isEmpty();
        // Each slot keeps the first match in code order, and the else branches stop one staff
        // member from filling two slots.
        if (top.isEmpty() && it.value() == Reserved)
            top = it.key();
        else if (middle.isEmpty() && it.value() != Reserved && it.key() != Reserved && leads)
            middle = it.key();
        else if (leaf.isEmpty() && it.key() != Reserved && !leads)
            leaf = it.key();
    }
    // An empty head would turn the comparison below into one about no one, so the data must supply
    // all three.
    ASSERT_FALSE(top.isEmpty() || middle.isEmpty() || leaf.isEmpty());

    for (const QString& head : {Reserved, top, middle, leaf}) {
        SCOPED_TRACE(head.toStdString());
        // The head is wrapped in commas to match the form of the stored chains. One condition
        // serves both tables because both carry the same chain columns.
        const SqlCondition visible = visibilityCondition(conn().dialect(), QLatin1Char(',') + head + QLatin1Char(','));
        QStringList staffSeen = kx::test::columnTexts(
            conn(), QStringLiteral("SELECT staID FROM StaffFile WHERE ") + visible.sql, visible.params);
        QStringList customersSeen = kx::test::columnTexts(
            conn(), QStringLiteral("SELECT cusID FROM CustomerFile WHERE ") + visible.sql, visible.params);
        // The queries have no ORDER BY, so the rows may come in any order, while the expected
        // lists are sorted.
        staffSeen.sort();
        customersSeen.sort();
        EXPECT_EQ(staffSeen, subtreeOf(leaderOf, head, false));
        EXPECT_EQ(customersSeen, subtreeOf(ownerOf, head, true));
        if (head == Reserved) {
            // The admin also sees the reserved record itself, hence 60 + 1 = 61.
            EXPECT_EQ(staffSeen.size(), options.staff + 1);
            EXPECT_EQ(customersSeen.size(), options.customers);
        } else if (head != leaf) {
            // A head with staff below him sees himself and at least one more, yet not every
            // customer, since the other branches have their own. This guards against a condition
            // that lets everything through.
            EXPECT_GT(staffSeen.size(), 1);
            EXPECT_LT(customersSeen.size(), options.customers);
        }
    }
}

// Sums of one amount per order code.
QMap<QString, Currency> sumsPerOrder(Connection& c, const QString& sql)
{
    // The query must give the order code first and the amount second. operator[] starts a new code
    // at zero, so an order without rows has no entry at all.
    QMap<QString, Currency> sums;
    const ResultSet rs = c.query(sql);
    for (int r = 0; r < rs.rowCount(); ++r)
        sums[value::toText(rs.valueAt(r, 0))] += value::toCurrency(rs.valueAt(r, 1));
    return sums;
}

TEST_P(DataGeneratorTest, OrdersHaveKnownStatusesDatesInTheirPeriodAndAreNeverOverpaid)
{
    const GenerateOptions options = smallOptions();
    generateData(conn(), options);

    const std::set<QString> statuses = {QStringLiteral("等待买家付款"), QStringLiteral("等待买家确认收货"),
                                        QStringLiteral("交易成功"),
                                        QStringLiteral("付款以前，卖家或买家主动关闭交易"), QStringLiteral("已结束")};
    // In these two states, awaiting payment and closed before payment, no money has come in, so
    // receipts are not allowed.
    const std::set<QString> unpaid = {QStringLiteral("等待买家付款"), QStringLiteral("付款以前，卖家或买家主动关闭交易")};
    // The form has a fixed width with the largest unit first, so comparing the texts below also
    // compares the times.
    const QRegularExpression dateForm(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    const QString first = QLatin1String(kx::bench::GeneratedBaseDate);
    // The first moment after the period, which is why it is compared with less-than. With days =
    // 10 it becomes "2026-01-11 00:00:00". This holds only while the base date is 1 January 2026
    // and days is at most 30.
    const QString last = QStringLiteral("2026-01-%1 00:00:00").arg(options.days + 1, 2, 10, QLatin1Char('0'));

    // The product is taken for each line and the lines are added as Currency, so the total is not
    // summed by the database.
    const QMap<QString, Currency> receivable = sumsPerOrder(
        conn(), QStringLiteral("SELECT sod_salID, sodSalesNumber * sodSalesPrice FROM SalesOrderDetails"));
    const QMap<QString, Currency> received =
        sumsPerOrder(conn(), QStringLiteral("SELECT sop_salID, sopMoney FROM SalesOrderPayments"));
    const ResultSet orders = conn().query(QStringLiteral("SELECT salID, salDate, salStatus FROM SalesOrder"));
    int outstanding = 0;
    for (int r = 0; r < orders.rowCount(); ++r) {
        const QString id = value::toText(orders.valueAt(r, 0));
        const QString date = value::toText(orders.valueAt(r, 1));
        const QString status = value::toText(orders.valueAt(r, 2));
        SCOPED_TRACE(id.toStdString());
        EXPECT_TRUE(statuses.count(status)) << status.toStdString();
        EXPECT_TRUE(dateForm.match(date).hasMatch()) << date.toStdString();
        EXPECT_GE(date, first);
        EXPECT_LT(date, last);
        // value() gives a zero amount for an unknown code, so an order without lines fails here
        // too.
        EXPECT_GT(receivable.value(id), Currency());
        if (unpaid.count(status)) {
            EXPECT_FALSE(received.contains(id)) << "an unpaid order has receipts";
        }
        EXPECT_LE(received.value(id), receivable.value(id));
        // Only orders with some money received count, so unpaid orders cannot satisfy the check
        // after the loop.
        if (received.contains(id) && received.value(id) < receivable.value(id))
            ++outstanding;
    }
    EXPECT_GT(outstanding, 0) << "some paid orders should still be partly owed";

    // The dates are texts in the form checked above, so the comparison in SQL also follows time.
    EXPECT_EQ(count(conn(), QStringLiteral("SELECT COUNT(*) FROM SalesOrderPayments p JOIN SalesOrder s "
                                           "ON s.salID = p.sop_salID WHERE p.sopDate < s.salDate")),
              0)
        << "a receipt dated before its order";

    const QMap<QString, Currency> payable = sumsPerOrder(
        conn(), QStringLiteral("SELECT pod_purID, podPurchaseNumber * podPurchasePrice FROM PurchaseOrderDetails"));
    const QMap<QString, Currency> paid =
        sumsPerOrder(conn(), QStringLiteral("SELECT pop_purID, popMoney FROM PurchaseOrderPayments"));
    // Purchases without payments have no entry in paid and cannot be overpaid. A payment for an
    // unknown purchase is compared with zero and fails.
    for (auto it = paid.cbegin(); it != paid.cend(); ++it)
        EXPECT_LE(it.value(), payable.value(it.key())) << it.key().toStdString();
}

TEST_P(DataGeneratorTest, FillsOnlyADatabaseWithoutData)
{
    // One row already there, of the shop or of a download: nothing at all is written.
    const std::pair<const char*, const char*> present[] = {{"CustomerFile", "cusID"}, {"TaoBaoSell", "tao_salID"}};
    for (const auto& [table, key] : present) {
        SCOPED_TRACE(table);
        FreshDatabase db(kind(), FreshDatabase::Content::Schema);
        // Only the key is filled. Any row counts as data, however little it holds.
        db.connection().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(QLatin1String(table), QLatin1String(key)),
                                {QStringLiteral("1")});
        EXPECT_THROW(generateData(db.connection(), smallOptions()), DbError);
        // Not even the reserved staff record may have been added, which shows that the refusal
        // comes before the first write.
        EXPECT_EQ(count(db.connection(), QStringLiteral("SELECT COUNT(*) FROM StaffFile")), 0);
        EXPECT_EQ(count(db.connection(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 1);
    }

    // The reserved rows of a new database are not data, and the reserved
    // staff record stays as it was; a second run is refused.
    FreshDatabase initialized(kind(), FreshDatabase::Content::SchemaAndReservedRows);
    Connection& c = initialized.connection();
    const QString reservedRow = QStringLiteral("SELECT * FROM StaffFile WHERE staID = ?");
    // The whole row is copied out before the generator runs, so a change in any column shows up in
    // the comparison at the end.
    const QVariantList before = c.query(reservedRow, {Reserved}).rows().at(0);
    const GenerateOptions options = smallOptions();
    EXPECT_NO_THROW(generateData(c, options));
    EXPECT_THROW(generateData(c, options), DbError);
    // Exactly one run's worth of orders shows that the refused second run added none.
    EXPECT_EQ(count(c, QStringLiteral("SELECT COUNT(*) FROM SalesOrder")), options.salesOrders);
    EXPECT_EQ(count(c, QStringLiteral("SELECT COUNT(*) FROM StaffFile")), options.staff + 1);
    const ResultSet after = c.query(reservedRow, {Reserved});
    ASSERT_EQ(after.rowCount(), 1);
    EXPECT_EQ(after.rows().at(0), before);
}

// The TEST_P bodies above run only through this line, once for each kind.
KX_INSTANTIATE_BOTH_KINDS(DataGeneratorTest);

TEST(DataGeneratorOptionsTest, ImpossibleOptionsAreRefusedBeforeAnythingIsWritten)
{
    // Each row spoils otherwise valid options. The limit on staff comes from the eight-digit
    // codes: 99999999 is the last that fits, and 100000000 needs nine digits.
    const std::pair<const char*, std::function<void(GenerateOptions&)>> cases[] = {
        {"negative count", [](GenerateOptions& o) { o.products = -1; }},
        {"customers without staff", [](GenerateOptions& o) { o.staff = 0; }},
        {"staff without a top", [](GenerateOptions& o) { o.topStaff = 0; }},
        {"staff codes beyond 8 digits", [](GenerateOptions& o) { o.staff = 100000000; }},
        {"sales without customers", [](GenerateOptions& o) { o.customers = 0; }},
        {"orders without suppliers", [](GenerateOptions& o) { o.suppliers = 0; }},
        {"sales orders without lines", [](GenerateOptions& o) { o.linesPerOrder = 0; }},
        {"purchase orders without lines", [](GenerateOptions& o) { o.linesPerPurchase = 0; }},
        {"negative receipts", [](GenerateOptions& o) { o.receiptsPerOrder = -1; }},
        {"empty period", [](GenerateOptions& o) { o.days = 0; }},
        {"a share above all", [](GenerateOptions& o) { o.purchasesFromSales = 101; }},
        {"a negative share", [](GenerateOptions& o) { o.purchasesFromSales = -1; }},
        {"negative downloads", [](GenerateOptions& o) { o.downloadTrades = -1; }},
        {"downloads without products", [](GenerateOptions& o) {
             // The orders are set to zero as well, since they also need products. Only the
             // downloads are then left to cause the refusal.
             o.products = 0;
             o.salesOrders = 0;
             o.purchaseOrders = 0;
         }},
    };
    // All cases share this database. It has to stay empty throughout, because the last part of the
    // test generates into it and a database with data is refused.
    FreshDatabase db(Kind::Embedded, FreshDatabase::Content::Schema);
    for (const auto& [name, spoil] : cases) {
        GenerateOptions options = smallOptions();
        spoil(options);
        // Bad options raise std::invalid_argument, while a database that already holds data raises
        // DbError, so a caller can tell the two apart.
        EXPECT_THROW(generateData(db.connection(), options), std::invalid_argument) << name;
    }
    EXPECT_EQ(count(db.connection(), QStringLiteral("SELECT COUNT(*) FROM StaffFile")), 0);

    // What is not asked for is simply left out.
    GenerateOptions onlyRecords = smallOptions();
    onlyRecords.salesOrders = 0;
    onlyRecords.purchaseOrders = 0;
    // Zero lines per order is accepted here because no sales orders are asked for. The same value
    // is refused above, where there are orders to fill.
    onlyRecords.linesPerOrder = 0;
    onlyRecords.downloadTrades = 0;
    const GenerateCounts n = generateData(db.connection(), onlyRecords);
    EXPECT_EQ(n.customers, onlyRecords.customers);
    EXPECT_EQ(n.salesOrders + n.salesOrderLines + n.purchaseOrders, 0);
    for (const char* table : {"TaoBaoSellProduct", "TaoBaoSell", "TaoBaoSellDetails", "TaoBaoSellCustomer"})
        EXPECT_EQ(count(db.connection(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0) << table;
    // The listed items are zero although products were generated, so the listing belongs to the
    // downloads and is left out with them.
    EXPECT_EQ(n.listedItems + n.downloadedTrades + n.downloadedTradeOrders + n.downloadedBuyers, 0);
}

} // namespace
