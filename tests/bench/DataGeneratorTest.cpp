// The generated shop data: reproducible, as large as asked, and consistent
// enough that the windows and the refreshes can run on it, on both kinds.

#include "bench/DataGenerator.h"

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
using kx::test::FreshDatabase;
using namespace kx::db;

namespace {

GenerateOptions smallOptions()
{
    return {.staff = 12, .topStaff = 2, .customers = 40, .products = 15, .suppliers = 4, .salesOrders = 80,
            .linesPerOrder = 4, .receiptsPerOrder = 3, .purchaseOrders = 25, .linesPerPurchase = 3,
            .paymentsPerPurchase = 2, .days = 30, .seed = 7};
}

const char* const GeneratedTables[] = {"StaffFile",  "CustomerFile",      "ProductFile",        "SupplierFile",
                                       "SalesOrder", "SalesOrderDetails", "SalesOrderPayments", "PurchaseOrder",
                                       "PurchaseOrderDetails", "PurchaseOrderPayments"};

// Every value of every row in key order, one text per row.
QStringList tableText(Connection& c, const char* table)
{
    const ResultSet rs = c.query(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(QLatin1String(table)));
    QStringList rows;
    for (const QVariantList& row : rs.rows()) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << value::toText(v);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

qint64 count(Connection& c, const QString& sql)
{
    return value::toInt64(c.scalar(sql));
}

class DataGeneratorTest : public kx::test::DbTest {};

TEST_P(DataGeneratorTest, SameSeedGivesTheSameRowsAndAnotherSeedOthers)
{
    const GenerateOptions options = smallOptions();
    generateData(conn(), options);

    FreshDatabase twin(kind(), FreshDatabase::Content::Schema);
    generateData(twin.connection(), options);
    for (const char* table : GeneratedTables)
        EXPECT_EQ(tableText(conn(), table), tableText(twin.connection(), table)) << table;

    GenerateOptions reseeded = options;
    reseeded.seed += 1;
    FreshDatabase other(kind(), FreshDatabase::Content::Schema);
    generateData(other.connection(), reseeded);
    for (const char* table : {"CustomerFile", "SalesOrder", "SalesOrderDetails"})
        EXPECT_NE(tableText(conn(), table), tableText(other.connection(), table)) << table;
}

// Rows of a child table per row of its order.
struct ChildRows {
    const char* child;
    const char* parentColumn;
    int GenerateOptions::*orders;
    int GenerateOptions::*mostPerOrder;
    bool everyOrderHasOne;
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

    const qint64 reported[] = {n.staff,          n.customers,       n.products,      n.suppliers,
                               n.salesOrders,    n.salesOrderLines, n.salesReceipts, n.purchaseOrders,
                               n.purchaseOrderLines, n.purchasePayments};
    for (size_t t = 0; t < std::size(GeneratedTables); ++t)
        EXPECT_EQ(count(conn(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(GeneratedTables[t]))),
                  reported[t])
            << GeneratedTables[t];

    const ChildRows children[] = {
        {"SalesOrderDetails", "sod_salID", &GenerateOptions::salesOrders, &GenerateOptions::linesPerOrder, true},
        {"SalesOrderPayments", "sop_salID", &GenerateOptions::salesOrders, &GenerateOptions::receiptsPerOrder, false},
        {"PurchaseOrderDetails", "pod_purID", &GenerateOptions::purchaseOrders, &GenerateOptions::linesPerPurchase, true},
        {"PurchaseOrderPayments", "pop_purID", &GenerateOptions::purchaseOrders, &GenerateOptions::paymentsPerPurchase, false},
    };
    for (const ChildRows& c : children) {
        const ResultSet rs = conn().query(
            QStringLiteral("SELECT COUNT(*) AS orders, MIN(n) AS fewest, MAX(n) AS most FROM "
                           "(SELECT %1, COUNT(*) AS n FROM %2 GROUP BY %1) per_order")
                .arg(QLatin1String(c.parentColumn), QLatin1String(c.child)));
        SCOPED_TRACE(c.child);
        EXPECT_GE(rs[QStringLiteral("fewest")].toInt(), 1);
        EXPECT_LE(rs[QStringLiteral("most")].toInt(), options.*c.mostPerOrder);
        if (c.everyOrderHasOne) {
            EXPECT_EQ(rs[QStringLiteral("orders")].toInt(), options.*c.orders);
        } else {
            EXPECT_GT(rs[QStringLiteral("orders")].toInt(), 0);
        }
    }

    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end()), progress.end()) << "a percentage repeated";
    EXPECT_EQ(progress.back(), 100);
}

TEST_P(DataGeneratorTest, EveryCodeIsUniqueAndEveryReferenceNamesARow)
{
    generateData(conn(), smallOptions());

    const std::pair<const char*, const char*> keys[] = {
        {"StaffFile", "staID"},       {"CustomerFile", "cusID"}, {"ProductFile", "proID"},
        {"SupplierFile", "supID"},    {"SalesOrder", "salID"},   {"PurchaseOrder", "purID"},
    };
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
    };
    for (const Reference& r : references)
        EXPECT_EQ(count(conn(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL OR %2 NOT IN (SELECT %4 FROM %3)")
                                    .arg(QLatin1String(r.table), QLatin1String(r.column), QLatin1String(r.target),
                                         QLatin1String(r.key))),
                  0)
            << r.table << "." << r.column << " -> " << r.target;
}

TEST_P(DataGeneratorTest, HierarchyChainsFollowTheLeadersAndCustomersCopyThem)
{
    // Enough staff under few tops that unchecked chains would grow too deep.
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
    for (int r = 0; r < rs.rowCount(); ++r)
        staff.insert(value::toText(rs.valueAt(r, 0)), {value::toText(rs.valueAt(r, 1)), value::toText(rs.valueAt(r, 2)),
                                                       value::toText(rs.valueAt(r, 3)), value::toText(rs.valueAt(r, 4))});
    ASSERT_EQ(staff.size(), options.staff);

    const QString top = QStringLiteral("TOP");
    int tops = 0;
    int deepest = 0;
    for (auto it = staff.cbegin(); it != staff.cend(); ++it) {
        const QString& code = it.key();
        const StaffRow& s = it.value();
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(code.size(), 8) << "leader codes hold 8 characters";
        QString expectedChain;
        if (s.leader == top) {
            ++tops;
            expectedChain = QStringLiteral(",TOP,");
        } else {
            ASSERT_TRUE(staff.contains(s.leader)) << "unknown leader " << s.leader.toStdString();
            const StaffRow& leader = staff[s.leader];
            expectedChain = (leader.leader == top ? QStringLiteral(",") : leader.chain) + s.leader + QStringLiteral(",");
        }
        EXPECT_EQ(s.chain, expectedChain);
        EXPECT_EQ(s.chainWithSelf, s.chain + code + QStringLiteral(","));

        // Walking up must reach TOP (no cycle) within the generator's depth.
        int levels = 1;
        for (QString c = s.leader; c != top && levels <= options.staff; c = staff.value(c).leader)
            ++levels;
        EXPECT_LE(levels, kx::bench::MaxStaffLevels);
        deepest = std::max(deepest, levels);
    }
    EXPECT_EQ(tops, options.topStaff);
    EXPECT_GT(deepest, 2) << "the hierarchy should have middle levels";

    const ResultSet customers = conn().query(QStringLiteral(
        "SELECT cusID, cus_staID, cus_staName, LeaderCode, AllLeaderCode, AllLeaderVsSelfCode FROM CustomerFile"));
    ASSERT_EQ(customers.rowCount(), options.customers);
    for (int r = 0; r < customers.rowCount(); ++r) {
        const StaffRow owner = staff.value(value::toText(customers.valueAt(r, 1)));
        SCOPED_TRACE(value::toText(customers.valueAt(r, 0)).toStdString());
        EXPECT_EQ(value::toText(customers.valueAt(r, 2)), owner.name);
        EXPECT_EQ(value::toText(customers.valueAt(r, 3)), owner.leader);
        EXPECT_EQ(value::toText(customers.valueAt(r, 4)), owner.chain);
        EXPECT_EQ(value::toText(customers.valueAt(r, 5)), owner.chainWithSelf);
    }
}

// Sums of one amount per order code.
QMap<QString, Currency> sumsPerOrder(Connection& c, const QString& sql)
{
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
    const std::set<QString> unpaid = {QStringLiteral("等待买家付款"), QStringLiteral("付款以前，卖家或买家主动关闭交易")};
    const QRegularExpression dateForm(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    const QString first = QLatin1String(kx::bench::GeneratedBaseDate);
    const QString last = QStringLiteral("2026-01-%1 00:00:00").arg(options.days + 1, 2, 10, QLatin1Char('0'));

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
        EXPECT_GT(receivable.value(id), Currency());
        if (unpaid.count(status)) {
            EXPECT_FALSE(received.contains(id)) << "an unpaid order has receipts";
        }
        EXPECT_LE(received.value(id), receivable.value(id));
        if (received.contains(id) && received.value(id) < receivable.value(id))
            ++outstanding;
    }
    EXPECT_GT(outstanding, 0) << "some paid orders should still be partly owed";

    EXPECT_EQ(count(conn(), QStringLiteral("SELECT COUNT(*) FROM SalesOrderPayments p JOIN SalesOrder s "
                                           "ON s.salID = p.sop_salID WHERE p.sopDate < s.salDate")),
              0)
        << "a receipt dated before its order";

    const QMap<QString, Currency> payable = sumsPerOrder(
        conn(), QStringLiteral("SELECT pod_purID, podPurchaseNumber * podPurchasePrice FROM PurchaseOrderDetails"));
    const QMap<QString, Currency> paid =
        sumsPerOrder(conn(), QStringLiteral("SELECT pop_purID, popMoney FROM PurchaseOrderPayments"));
    for (auto it = paid.cbegin(); it != paid.cend(); ++it)
        EXPECT_LE(it.value(), payable.value(it.key())) << it.key().toStdString();
}

TEST_P(DataGeneratorTest, FillsOnlyADatabaseWithoutData)
{
    // One customer already there: nothing at all is written.
    conn().execute(QStringLiteral("INSERT INTO CustomerFile (cusID, cusName) VALUES (?, ?)"),
                   {QStringLiteral("KH000001"), QStringLiteral("张三")});
    EXPECT_THROW(generateData(conn(), smallOptions()), DbError);
    EXPECT_EQ(count(conn(), QStringLiteral("SELECT COUNT(*) FROM StaffFile")), 0);
    EXPECT_EQ(count(conn(), QStringLiteral("SELECT COUNT(*) FROM CustomerFile")), 1);

    // The reserved rows of a new database are not data; a second run is refused.
    FreshDatabase initialized(kind(), FreshDatabase::Content::SchemaAndReservedRows);
    const GenerateOptions options = smallOptions();
    EXPECT_NO_THROW(generateData(initialized.connection(), options));
    EXPECT_THROW(generateData(initialized.connection(), options), DbError);
    EXPECT_EQ(count(initialized.connection(), QStringLiteral("SELECT COUNT(*) FROM SalesOrder")), options.salesOrders);
    EXPECT_EQ(count(initialized.connection(), QStringLiteral("SELECT COUNT(*) FROM StaffFile")), options.staff + 1);
}

KX_INSTANTIATE_BOTH_KINDS(DataGeneratorTest);

TEST(DataGeneratorOptionsTest, ImpossibleOptionsAreRefusedBeforeAnythingIsWritten)
{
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
    };
    FreshDatabase db(Kind::Embedded, FreshDatabase::Content::Schema);
    for (const auto& [name, spoil] : cases) {
        GenerateOptions options = smallOptions();
        spoil(options);
        EXPECT_THROW(generateData(db.connection(), options), std::invalid_argument) << name;
    }
    EXPECT_EQ(count(db.connection(), QStringLiteral("SELECT COUNT(*) FROM StaffFile")), 0);

    // What is not asked for is simply left out.
    GenerateOptions onlyRecords = smallOptions();
    onlyRecords.salesOrders = 0;
    onlyRecords.purchaseOrders = 0;
    onlyRecords.linesPerOrder = 0;
    const GenerateCounts n = generateData(db.connection(), onlyRecords);
    EXPECT_EQ(n.customers, onlyRecords.customers);
    EXPECT_EQ(n.salesOrders + n.salesOrderLines + n.purchaseOrders, 0);
}

} // namespace
