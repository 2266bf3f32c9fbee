/*
 * Builds the SQL text and bound values behind the statistics windows; no statement is run here.
 * The view functions return plain SELECT strings, the condition functions return a fragment
 * together with its values, and viewList and salesProfitSums wrap a view as "(...) v" and put the
 * fragments after it. Conditions meant for a view therefore name its columns through the alias v.
 * An empty condition stands for no restriction, which is how the "all" choices are expressed.
 */
#include "browse/BrowseViews.h"

namespace kx::browse {

namespace {

// The customer's own columns; its copies of the hierarchy codes are left
// out, the views take the staff record's.
const QString CustomerColumns = QStringLiteral(
    "c.ID, c.cusID, c.cusName, c.cusNameAbbreviation, c.cusAnotherName, c.cusSex, c.cusMobileTelephone, "
    "c.cusOtherTelephone, c.cusQQ, c.cusEmail, c.cusProvince, c.cusCity, c.cusCounty, c.cusDistrict, c.cusUnitName, "
    "c.cusProperty, c.cusRemarks, c.cusPostCode, c.cusSodID, c.cusPhotoAddress, c.cus_staID, c.cus_staName, "
    "c.cusYingShou, c.cusYiShou, c.cusShangQian");
// Needs StaffFile joined as f. viewList tests AllLeaderVsSelfCode for visibility, so a view that
// selects none of these codes can only be listed with an empty userScope.
const QString StaffColumns = QStringLiteral("f.staID, f.staName, f.LeaderCode, f.AllLeaderCode, f.AllLeaderVsSelfCode");
const QString OrderCustomerColumns = QStringLiteral(
    "c.cusName, c.cusNameAbbreviation, c.cusSex, c.cusMobileTelephone, c.cusOtherTelephone, c.cusRemarks, "
    "c.cusPhotoAddress, c.cusProvince, c.cusCity, c.cusCounty, c.cusDistrict, c.cusQQ, c.cusEmail, c.cusProperty, "
    "c.cus_staID, c.cusUnitName");
// Expects the sales order under the alias s. The staff member is reached through the customer, so
// an order whose customer is gone has no staff columns either.
const QString OrderJoins = QStringLiteral("LEFT JOIN CustomerFile c ON s.sal_cusID = c.cusID "
                                          "LEFT JOIN StaffFile f ON c.cus_staID = f.staID");

} // namespace

QString customerView()
{
    // One arg call fills both markers in a single pass, so inserted text is not searched for
    // markers again.
    return QStringLiteral("SELECT %1, %2 FROM CustomerFile c LEFT JOIN StaffFile f ON c.cus_staID = f.staID")
        .arg(CustomerColumns, StaffColumns);
}

QString orderView()
{
    // The customer's ID is not among the selected columns: two columns called ID in the sub-select
    // would make v.ID, the default key of viewList, ambiguous.
    return QStringLiteral("SELECT s.*, %1, %2 FROM SalesOrder s %3").arg(OrderCustomerColumns, StaffColumns, OrderJoins);
}

QString salesDetailView()
{
    // The order has to be joined as s before OrderJoins, whose first condition reads s.sal_cusID.
    // A line of 3 pieces at price 20 and cost 12 gives jine 60 and ChengBen 36; a null factor
    // makes the product null, and SUM skips it.
    return QStringLiteral("SELECT d.*, p.proName, p.proCosts, u.supName, "
                          "d.sodSalesNumber * d.sodSalesPrice AS jine, d.sodSalesNumber * d.sodCosts AS ChengBen, "
                          "s.salDate, s.salYn, c.cusID, c.cusName, c.cus_staID, %1 "
                          "FROM SalesOrderDetails d LEFT JOIN SalesOrder s ON d.sod_salID = s.salID %2 "
                          "LEFT JOIN SupplierFile u ON d.sod_supID = u.supID "
                          "LEFT JOIN ProductFile p ON d.sod_proID = p.proID")
        .arg(StaffColumns, OrderJoins);
}

QString salesPaymentView()
{
    // Walks from payment to order to customer to staff member, so that each row carries cus_staID
    // for staffCondition and AllLeaderVsSelfCode for the visibility test.
    return QStringLiteral("SELECT y.*, c.cus_staID, f.staID, f.LeaderCode, f.AllLeaderCode, f.AllLeaderVsSelfCode "
                          "FROM SalesOrderPayments y LEFT JOIN SalesOrder s ON y.sop_salID = s.salID %1")
        .arg(OrderJoins);
}

QString purchaseDetailView()
{
    // The supplier is taken from the purchase order, so it is empty when the order is gone; in the
    // sales detail view the line names its own supplier.
    return QStringLiteral("SELECT d.*, p.proName, p.proCosts, d.podPurchaseNumber * d.podPurchasePrice AS jine, "
                          "s.purDate, u.supID, u.supName "
                          "FROM PurchaseOrderDetails d LEFT JOIN ProductFile p ON d.pod_proID = p.proID "
                          "LEFT JOIN PurchaseOrder s ON d.pod_purID = s.purID "
                          "LEFT JOIN SupplierFile u ON s.pur_supID = u.supID");
}

QString purchaseOrderView()
{
    return QStringLiteral("SELECT s.*, u.supName, u.supNameAbbreviation "
                          "FROM PurchaseOrder s LEFT JOIN SupplierFile u ON s.pur_supID = u.supID");
}

QString purchasePaymentView()
{
    // The purchase order serves only as the bridge to the supplier; none of its columns are
    // selected.
    return QStringLiteral("SELECT y.*, u.supID, u.supName FROM PurchaseOrderPayments y "
                          "LEFT JOIN PurchaseOrder s ON y.pop_purID = s.purID "
                          "LEFT JOIN SupplierFile u ON s.pur_supID = u.supID");
}

// Translates the button into a kind of the order selection, so the date rules stay in
// orders::periodCondition. All leaves the switch and yields the empty condition.
db::SqlCondition periodCondition(const db::Dialect& dialect, const QString& column, Period period, const QDate& today)
{
    using Kind = orders::OrderSelection::Kind;
    switch (period) {
    case Period::Today:
        return orders::periodCondition(dialect, column, Kind::Today, today);
    case Period::Month:
        return orders::periodCondition(dialect, column, Kind::ThisMonth, today);
    case Period::Year:
        return orders::periodCondition(dialect, column, Kind::ThisYear, today);
    case Period::All:
        break;
    }
    return {};
}

StaffScope staffScope(bool restricted, bool directOnly)
{
    // directOnly is tested first and wins even if restricted is false. The two coupling functions
    // below do not return such a pair.
    if (directOnly)
        return StaffScope::Direct;
    return restricted ? StaffScope::Subtree : StaffScope::Visible;
}

ScopePair restrictedChanged(ScopePair pair, bool restricted)
{
    pair.restricted = restricted;
    // Unticking turns {true, true} into {false, false}; ticking leaves directOnly as it was.
    if (!restricted)
        pair.directOnly = false;
    return pair;
}

ScopePair directOnlyChanged(ScopePair pair, bool directOnly)
{
    pair.directOnly = directOnly;
    // Ticking turns {false, false} into {true, true}; unticking gives {true, false}, which
    // staffScope reads as Subtree.
    if (directOnly)
        pair.restricted = true;
    return pair;
}

db::SqlCondition staffCondition(const db::Dialect& dialect, StaffScope scope, const QString& staffCode,
                                const QString& alias)
{
    // The caller passes the bare code; only Subtree adds commas, so 12 is bound as ",12,". Rows
    // without a staff member drop out under Direct and Subtree, because a null cus_staID satisfies
    // neither test. Visible adds nothing here, since viewList applies the visibility condition
    // from its userScope.
    switch (scope) {
    case StaffScope::Visible:
        return {};
    case StaffScope::Direct:
        // The views join the staff record on the customer's cus_staID, so
        // testing that column is the same and reads its index.
        return {alias + QStringLiteral(".cus_staID = ?"), {staffCode}};
    case StaffScope::Subtree:
        // The member as a whole element of the staff record's chain (",1,"
        // is not in ",10,"). The staff file is small: its matching members
        // are found first and the rows read through the cus_staID index.
        return {QStringLiteral("%1.cus_staID IN (SELECT staID FROM StaffFile WHERE %2)")
                    .arg(alias, dialect.containsCondition(QStringLiteral("AllLeaderVsSelfCode"))),
                {QLatin1Char(',') + staffCode + QLatin1Char(',')}};
    }
    return {};
}

db::ListStatement viewList(const db::Dialect& dialect, const QString& view, const QString& userScope,
                           const QList<db::SqlCondition>& conditions, const QString& key)
{
    db::ListStatement s;
    s.columns = QStringLiteral("v.*");
    // Outside the brackets only the columns the view selects can be named; its inner aliases such
    // as c, f and s end here.
    s.from = QLatin1Char('(') + view + QStringLiteral(") v");
    db::SqlCondition all;
    // The view must select AllLeaderVsSelfCode when userScope is given; the purchase views do not
    // select it by name. Each condition goes in together with its values because the ? marks are
    // bound by position.
    if (!userScope.isEmpty())
        orders::addCondition(all, db::visibilityCondition(dialect, userScope, QStringLiteral("v.AllLeaderVsSelfCode")));
    for (const db::SqlCondition& c : conditions)
        orders::addCondition(all, c);
    s.where = all.sql;
    s.params = all.params;
    s.key = key;
    s.keyExpression = QStringLiteral("v.") + key;
    return s;
}

db::ListStatement productList(bool includeIdle)
{
    db::ListStatement s;
    s.from = QStringLiteral("ProductFile");
    // One non-zero number is enough to keep a product: 5 bought and null sold stays, null and 0 is
    // left out. The brackets hold the OR together if another condition is joined with AND.
    if (!includeIdle)
        s.where = QStringLiteral("(COALESCE(proInNumber, 0) <> 0 OR COALESCE(proOutNumber, 0) <> 0)");
    s.sortColumn = QStringLiteral("proID");
    s.sortIsText = true;
    return s;
}

db::ListStatement supplierList()
{
    db::ListStatement s;
    s.from = QStringLiteral("SupplierFile");
    return s;
}

db::SqlCondition salesRangeCondition(const db::Dialect& dialect, SalesRange range, const QString& alias)
{
    const QString column = alias + QStringLiteral(".salYn");
    switch (range) {
    case SalesRange::Included:
        return {column + QStringLiteral(" = ?"), {dialect.trueValue()}};
    case SalesRange::Excluded:
        // A null flag is not equal to 0 in SQL, so it needs its own test. The brackets keep the OR
        // whole when the condition is joined to others.
        return {QStringLiteral("(%1 = 0 OR %1 IS NULL)").arg(column), {}};
    case SalesRange::All:
        break;
    }
    return {};
}

db::SqlCondition equalTo(const QString& column, const QVariant& value)
{
    // A null value finds no rows, since "column = NULL" is not true in SQL; the searches below use
    // IS NULL for that case.
    return {column + QStringLiteral(" = ?"), {value}};
}

db::SqlCondition productNameSearch(const db::Dialect& dialect, const QString& column, const QString& text)
{
    // Tested before the prefix search, because an empty prefix would match every product that has
    // a name.
    if (text.isEmpty())
        return {column + QStringLiteral(" IS NULL"), {}};
    return {dialect.prefixCondition(column), {db::Dialect::likePrefix(text)}};
}

db::SqlCondition productCodeSearch(const QString& column, const QString& code)
{
    if (code.isEmpty())
        return {column + QStringLiteral(" IS NULL"), {}};
    return equalTo(column, code);
}

db::BoundSql overallProfitSums(const db::Dialect& dialect)
{
    // Each sum has its own sub-select, so the tables are not joined. In a join, an order with 3
    // lines and 2 payments would count each payment three times and each line twice.
    return {QStringLiteral("SELECT (SELECT %1 FROM SalesOrderDetails) AS receivable, "
                           "(SELECT %2 FROM SalesOrderPayments) AS received, "
                           "(SELECT %3 FROM SalesOrderDetails) AS cost, "
                           "(SELECT %4 FROM SalesOrder) AS logistics, "
                           "(SELECT %5 FROM SalesOrder) AS other")
                .arg(dialect.money(QStringLiteral("SUM(sodSalesNumber * sodSalesPrice)")),
                     dialect.money(QStringLiteral("SUM(sopMoney)")),
                     dialect.money(QStringLiteral("SUM(sodSalesNumber * sodCosts)")),
                     dialect.money(QStringLiteral("SUM(salLogisticsCost)")),
                     dialect.money(QStringLiteral("SUM(salOtherCharges)"))),
            {}};
}

db::BoundSql salesProfitSums(const db::Dialect& dialect, const QList<db::SqlCondition>& conditions)
{
    db::SqlCondition all;
    for (const db::SqlCondition& c : conditions)
        orders::addCondition(all, c);
    // Received, logistics and other come from the shares stored on each line, so a choice of lines
    // takes only its part of an order. With lines of 300 and 100 and a logistics cost of 40 shared
    // by receivable, choosing the first line counts 30.
    QString sql = QStringLiteral("SELECT %1 AS receivable, %2 AS received, %3 AS cost, %4 AS logistics, %5 AS other "
                                 "FROM (%6) v")
                      .arg(dialect.money(QStringLiteral("SUM(v.jine)")),
                           dialect.money(QStringLiteral("SUM(v.sodCostsApportionmentYSK)")),
                           dialect.money(QStringLiteral("SUM(v.ChengBen)")),
                           dialect.money(QStringLiteral("SUM(v.sodCostsApportionmentWL)")),
                           dialect.money(QStringLiteral("SUM(v.sodCostsApportionmentQT)")), salesDetailView());
    // Appended after arg has run, so a percent sign in a condition cannot be taken for a marker.
    if (!all.sql.isEmpty())
        sql += QStringLiteral(" WHERE ") + all.sql;
    return {sql, all.params};
}

// Null names are dropped before the list is returned; otherwise all lines whose product is gone
// would together add one empty entry.
QString purchaseProductNamesSql(const db::Dialect& dialect)
{
    // The order applies outside: the server orders DISTINCT rows only by
    // what they select.
    return QStringLiteral("SELECT n.proName FROM (SELECT DISTINCT v.proName FROM (%1) v WHERE v.proName IS NOT NULL) n "
                          "ORDER BY %2")
        .arg(purchaseDetailView(), dialect.codePointOrder(QStringLiteral("n.proName")));
}

} // namespace kx::browse
