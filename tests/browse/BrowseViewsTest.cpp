// The statistics windows' views on both kinds: every row of the table a
// view stands for, orphans included, with the same joined columns; the
// staff conditions of the "受左列约束" / "仅限直属客户" pair and its coupling.

#include "browse/BrowseViews.h"

#include "orders/ListedCodes.h"
#include "support/DbTest.h"

using namespace kx::db;
using namespace kx::browse;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

class BrowseViewsTest : public kx::test::DbTest {
protected:
    kx::test::FreshDatabase::Content content() const override
    {
        return kx::test::FreshDatabase::Content::SchemaAndReservedRows;
    }

    void SetUp() override
    {
        DbTest::SetUp();
        // Staff 1, 10 (under 1? no: its own), 21 and 1's member 5.
        const char* staff[][3] = {{"1", "一", ",TOP,00000000,1,"},
                                  {"10", "十", ",TOP,00000000,10,"},
                                  {"21", "廿一", ",TOP,00000000,21,"},
                                  {"5", "五", ",TOP,00000000,1,5,"}};
        for (const auto& [code, name, chain] : staff)
            conn().execute(QStringLiteral("INSERT INTO StaffFile (staID, staName, AllLeaderVsSelfCode) VALUES (?, ?, ?)"),
                           {u(code), u(name), u(chain)});
        const char* customers[][2] = {{"C1", "1"}, {"C5", "5"}, {"C10", "10"}, {"C21", "21"}, {"CX", nullptr}};
        for (const auto& [code, staffCode] : customers)
            conn().execute(QStringLiteral("INSERT INTO CustomerFile (cusID, cusName, cus_staID, AllLeaderVsSelfCode) "
                                          "VALUES (?, ?, ?, 'stale copy')"),
                           {u(code), u(code) + u("名"), staffCode ? QVariant(u(staffCode)) : QVariant()});
        // O9 names a customer that is gone.
        const char* orders[][2] = {{"O1", "C1"}, {"O5", "C5"}, {"O10", "C10"}, {"O9", "C404"}};
        for (const auto& [code, customer] : orders)
            conn().execute(QStringLiteral("INSERT INTO SalesOrder (salID, sal_cusID) VALUES (?, ?)"), {u(code), u(customer)});
        // A line and a payment of an order that is gone.
        conn().execute(QStringLiteral("INSERT INTO SalesOrderDetails (sod_salID, sod_proID, sodSalesNumber, sodSalesPrice, "
                                      "sodCosts) VALUES ('O1', 'P1', 2, 5, 3), ('O404', 'P1', 1, 1, 1), ('O5', 'P404', 1, 2, 0)"));
        conn().execute(QStringLiteral("INSERT INTO SalesOrderPayments (sop_salID, sopMoney) VALUES ('O1', 4), ('O404', 1)"));
        conn().execute(QStringLiteral("INSERT INTO ProductFile (proID, proName, proCosts) VALUES ('P1', '杯', 3)"));
        conn().execute(QStringLiteral("INSERT INTO SupplierFile (supID, supName) VALUES ('S1', '甲')"));
        conn().execute(QStringLiteral("INSERT INTO PurchaseOrder (purID, pur_supID) VALUES ('B1', 'S1'), ('B2', 'S404')"));
        conn().execute(QStringLiteral("INSERT INTO PurchaseOrderDetails (pod_purID, pod_proID, podPurchaseNumber, "
                                      "podPurchasePrice) VALUES ('B1', 'P1', 3, 2), ('B404', 'P1', 1, 1)"));
        conn().execute(QStringLiteral("INSERT INTO PurchaseOrderPayments (pop_purID, popMoney) VALUES ('B1', 1), ('B404', 2)"));
    }

    // One column of a view's rows by ID, "-" for null.
    QStringList column(const QString& view, const char* name, const QString& userScope = {},
                       const QList<SqlCondition>& conditions = {})
    {
        const ListStatement s = viewList(conn().dialect(), view, userScope, conditions);
        const ListSql sql(conn().dialect(), s);
        const BoundSql first = sql.firstRows(100);
        const ResultSet rows = conn().query(first.sql, first.params);
        QStringList values;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const QVariant v = rows.valueAt(r, QLatin1String(name));
            values << (value::isNull(v) ? QStringLiteral("-") : value::toText(v));
        }
        return values;
    }
};

// The same rows on both kinds: the outer joins keep every row of the table
// a view stands for, with empty joined columns for what is gone.
TEST_P(BrowseViewsTest, ViewsKeepOrphans)
{
    const struct {
        const char* what;
        QString view;
        const char* column;
        QStringList expected;
    } cases[] = {
        {"customers with the staff record's chain", customerView(), "AllLeaderVsSelfCode",
         {",TOP,00000000,1,", ",TOP,00000000,1,5,", ",TOP,00000000,10,", ",TOP,00000000,21,", "-"}},
        {"orders, one without a customer", orderView(), "cusName", {"C1名", "C5名", "C10名", "-"}},
        {"orders' staff", orderView(), "staName", {"一", "五", "十", "-"}},
        {"lines, one without an order", salesDetailView(), "staID", {"1", "-", "5"}},
        {"lines' products", salesDetailView(), "proName", {"杯", "杯", "-"}},
        {"lines' amounts", salesDetailView(), "jine", {"10", "1", "2"}},
        {"payments, one without an order", salesPaymentView(), "staID", {"1", "-"}},
        {"purchase lines, one without an order", purchaseDetailView(), "supName", {"甲", "-"}},
        {"purchase orders, one without a supplier", purchaseOrderView(), "supName", {"甲", "-"}},
        {"purchase payments, one without an order", purchasePaymentView(), "supID", {"S1", "-"}},
    };
    for (const auto& c : cases) {
        QStringList got = column(c.view, c.column);
        // Amounts come back as 10, 10.0 or 10.0000 depending on the kind.
        for (QString& v : got) {
            if (v.contains(QLatin1Char('.')) && v != QStringLiteral("-"))
                v = QString::number(v.toDouble());
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// Staff 1 with "受左列约束" lists the customers whose chain holds the
// element 1 (its own and member 5's), not those of 10 or 21; both boxes
// only its own. The visibility condition still applies.
TEST_P(BrowseViewsTest, StaffConditions)
{
    const struct {
        StaffScope scope;
        const char* userScope;
        QStringList expected;
    } cases[] = {
        {StaffScope::Subtree, ",00000000,", {"C1", "C5"}},
        {StaffScope::Direct, ",00000000,", {"C1"}},
        {StaffScope::Visible, ",00000000,", {"C1", "C5", "C10", "C21", "CX"}},
        {StaffScope::Visible, ",10,", {"C10", "CX"}},
        {StaffScope::Subtree, ",5,", {"C5"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(column(customerView(), "cusID", QLatin1String(c.userScope),
                         {staffCondition(conn().dialect(), c.scope, QStringLiteral("1"))}),
                  c.expected)
            << static_cast<int>(c.scope) << c.userScope;
}

TEST(ScopePairTest, DirectOnlyPullsRestrictedAlongAndBack)
{
    ScopePair p;
    p = directOnlyChanged(p, true);
    EXPECT_TRUE(p.restricted);
    EXPECT_EQ(staffScope(p.restricted, p.directOnly), StaffScope::Direct);
    p = restrictedChanged(p, false);
    EXPECT_FALSE(p.directOnly);
    EXPECT_EQ(staffScope(p.restricted, p.directOnly), StaffScope::Visible);
    p = restrictedChanged(p, true);
    EXPECT_FALSE(p.directOnly);
    EXPECT_EQ(staffScope(p.restricted, p.directOnly), StaffScope::Subtree);
}

KX_INSTANTIATE_BOTH_KINDS(BrowseViewsTest);

// The product and supplier windows' statements: the product list with and
// without idle products, the statistics range, the searches, the overview
// sums and the period condition's clock on each kind.
class BrowseListsTest : public kx::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // P3 bought and sold nothing; P4's quantities are empty (never refreshed).
        conn().execute(QStringLiteral("INSERT INTO ProductFile (proID, proName, proInNumber, proOutNumber) VALUES "
                                      "('P2', '碗', 0, 3), ('P1', '杯', 5, 0), ('P3', '盘', 0, 0), ('P4', '勺', NULL, NULL)"));
        const QString thisYear = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 10:00:00"));
        const int yes = conn().dialect().trueValue();
        conn().execute(QStringLiteral("INSERT INTO SalesOrder (salID, salDate, salYn, salLogisticsCost, salOtherCharges) "
                                      "VALUES ('S1', ?, ?, 7, 1), ('S2', ?, 0, 2, NULL), ('S3', '2001-03-04 00:00:00', NULL, "
                                      "NULL, NULL)"),
                       {thisYear, yes, thisYear});
        conn().execute(QStringLiteral("INSERT INTO SalesOrderDetails (sod_salID, sod_proID, sodSalesNumber, sodSalesPrice, "
                                      "sodCosts, sodCostsApportionmentYSK, sodCostsApportionmentWL, sodCostsApportionmentQT) "
                                      "VALUES ('S1', 'P1', 2, 10.5, 4, 15, 3, 1), ('S2', 'P1', 1, 9, 5, 9, 2, 0), "
                                      "('S3', 'P2', 3, 1, 1, NULL, NULL, NULL)"));
        conn().execute(QStringLiteral("INSERT INTO SalesOrderPayments (sop_salID, sopMoney) VALUES ('S1', 20), ('S2', 4.5)"));
    }

    QStringList values(const ListStatement& s, const char* name)
    {
        const BoundSql first = ListSql(conn().dialect(), s).firstRows(100);
        const ResultSet rows = conn().query(first.sql, first.params);
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << value::toText(rows.valueAt(r, QLatin1String(name)));
        return out;
    }
    QStringList details(const QList<SqlCondition>& conditions)
    {
        return values(viewList(conn().dialect(), salesDetailView(), {}, conditions), "sod_salID");
    }
    // The five sums as numbers, "-" for null.
    QStringList sums(const BoundSql& sql)
    {
        const ResultSet rs = conn().query(sql.sql, sql.params);
        QStringList out;
        for (const char* c : {"receivable", "received", "cost", "logistics", "other"}) {
            const QVariant v = rs.valueAt(0, QLatin1String(c));
            out << (value::isNull(v) ? QStringLiteral("-") : QString::number(value::toCurrency(v).toDouble()));
        }
        return out;
    }
};

TEST_P(BrowseListsTest, ProductListLeavesOutIdleProductsUnlessAsked)
{
    EXPECT_EQ(values(productList(false), "proID"), (QStringList{"P1", "P2"}));
    EXPECT_EQ(values(productList(true), "proID"), (QStringList{"P1", "P2", "P3", "P4"}));
}

// "已纳入" is the kind's stored yes; an empty flag counts as excluded.
TEST_P(BrowseListsTest, SalesRange)
{
    const struct {
        SalesRange range;
        QStringList expected;
    } cases[] = {
        {SalesRange::Included, {"S1"}},
        {SalesRange::Excluded, {"S2", "S3"}},
        {SalesRange::All, {"S1", "S2", "S3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(details({salesRangeCondition(conn().dialect(), c.range)}), c.expected) << static_cast<int>(c.range);
}

TEST_P(BrowseListsTest, ProductSearches)
{
    conn().execute(QStringLiteral("INSERT INTO SalesOrderDetails (sod_salID, sod_proID) VALUES ('S1', NULL), ('S1', 'P404')"));
    const Dialect& d = conn().dialect();
    EXPECT_EQ(details({productNameSearch(d, QStringLiteral("v.proName"), u("杯"))}), (QStringList{"S1", "S2"}));
    // Neither a line without a product nor one whose product is gone has a name.
    EXPECT_EQ(details({productNameSearch(d, QStringLiteral("v.proName"), {})}), (QStringList{"S1", "S1"}));
    EXPECT_EQ(details({productCodeSearch(QStringLiteral("v.sod_proID"), QStringLiteral("P2"))}), QStringList{"S3"});
    EXPECT_EQ(details({productCodeSearch(QStringLiteral("v.sod_proID"), {})}), QStringList{"S1"});
}

TEST_P(BrowseListsTest, ProfitSums)
{
    const Dialect& d = conn().dialect();
    EXPECT_EQ(sums(overallProfitSums(d)), (QStringList{"33", "24.5", "16", "9", "1"}));
    EXPECT_EQ(sums(salesProfitSums(d, {equalTo(QStringLiteral("v.sod_proID"), QStringLiteral("P1"))})),
              (QStringList{"30", "24", "13", "5", "1"}));
    EXPECT_EQ(sums(salesProfitSums(d, {salesRangeCondition(d, SalesRange::Excluded)})),
              (QStringList{"12", "9", "8", "2", "0"}));
    // Nothing matches: every sum is empty.
    EXPECT_EQ(sums(salesProfitSums(d, {equalTo(QStringLiteral("v.sod_proID"), QStringLiteral("P404"))})),
              (QStringList{"-", "-", "-", "-", "-"}));
    conn().execute(QStringLiteral("DELETE FROM SalesOrderDetails"));
    conn().execute(QStringLiteral("DELETE FROM SalesOrderPayments"));
    conn().execute(QStringLiteral("DELETE FROM SalesOrder"));
    EXPECT_EQ(sums(overallProfitSums(d)), (QStringList{"-", "-", "-", "-", "-"}));
}

// "本年" on the server takes the year from the client's clock (here a
// client living in 2001); the embedded kind asks the database's clock.
TEST_P(BrowseListsTest, ThisYearFollowsTheKindsClock)
{
    const SqlCondition year = periodCondition(conn().dialect(), QStringLiteral("v.salDate"), Period::Year, QDate(2001, 7, 1));
    EXPECT_EQ(details({year}), kind() == Kind::Server ? QStringList{"S3"} : (QStringList{"S1", "S2"}));
}

TEST_P(BrowseListsTest, PurchaseProductNamesAreDistinct)
{
    conn().execute(QStringLiteral("INSERT INTO PurchaseOrderDetails (pod_proID) VALUES ('P2'), ('P1'), ('P2'), (NULL)"));
    const ResultSet rs = conn().query(purchaseProductNamesSql(conn().dialect()));
    QStringList names;
    for (int r = 0; r < rs.rowCount(); ++r)
        names << value::toText(rs.valueAt(r, 0));
    EXPECT_EQ(names, (QStringList{u("杯"), u("碗")}));
}

KX_INSTANTIATE_BOTH_KINDS(BrowseListsTest);



} // namespace
