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
const QString StaffColumns = QStringLiteral("f.staID, f.staName, f.LeaderCode, f.AllLeaderCode, f.AllLeaderVsSelfCode");
const QString OrderCustomerColumns = QStringLiteral(
    "c.cusName, c.cusNameAbbreviation, c.cusSex, c.cusMobileTelephone, c.cusOtherTelephone, c.cusRemarks, "
    "c.cusPhotoAddress, c.cusProvince, c.cusCity, c.cusCounty, c.cusDistrict, c.cusQQ, c.cusEmail, c.cusProperty, "
    "c.cus_staID, c.cusUnitName");
const QString OrderJoins = QStringLiteral("LEFT JOIN CustomerFile c ON s.sal_cusID = c.cusID "
                                          "LEFT JOIN StaffFile f ON c.cus_staID = f.staID");

} // namespace

QString customerView()
{
    return QStringLiteral("SELECT %1, f.staID, f.staName, f.LeaderCode, f.AllLeaderCode, f.AllLeaderVsSelfCode "
                          "FROM CustomerFile c LEFT JOIN StaffFile f ON c.cus_staID = f.staID")
        .arg(CustomerColumns);
}

QString orderView()
{
    return QStringLiteral("SELECT s.*, %1, %2 FROM SalesOrder s %3").arg(OrderCustomerColumns, StaffColumns, OrderJoins);
}

QString salesDetailView()
{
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
    return QStringLiteral("SELECT y.*, c.cus_staID, f.staID, f.LeaderCode, f.AllLeaderCode, f.AllLeaderVsSelfCode "
                          "FROM SalesOrderPayments y LEFT JOIN SalesOrder s ON y.sop_salID = s.salID %1")
        .arg(OrderJoins);
}

QString purchaseDetailView()
{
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
    return QStringLiteral("SELECT y.*, u.supID, u.supName FROM PurchaseOrderPayments y "
                          "LEFT JOIN PurchaseOrder s ON y.pop_purID = s.purID "
                          "LEFT JOIN SupplierFile u ON s.pur_supID = u.supID");
}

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
    if (directOnly)
        return StaffScope::Direct;
    return restricted ? StaffScope::Subtree : StaffScope::Visible;
}

ScopePair restrictedChanged(ScopePair pair, bool restricted)
{
    pair.restricted = restricted;
    if (!restricted)
        pair.directOnly = false;
    return pair;
}

ScopePair directOnlyChanged(ScopePair pair, bool directOnly)
{
    pair.directOnly = directOnly;
    if (directOnly)
        pair.restricted = true;
    return pair;
}

db::SqlCondition staffCondition(const db::Dialect& dialect, StaffScope scope, const QString& staffCode,
                                const QString& alias)
{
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
    s.from = QLatin1Char('(') + view + QStringLiteral(") v");
    db::SqlCondition all;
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

} // namespace kx::browse
