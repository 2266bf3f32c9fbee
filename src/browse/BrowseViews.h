#pragma once

#include "db/ListStatement.h"
#include "db/Visibility.h"
#include "orders/OrderSelection.h"

#include <QDate>
#include <QString>

namespace kx::browse {

// The joined views the statistics windows list from, as sub-selects that
// a statement names with an alias ("(<view>) v") and narrows with its own
// conditions. Every join is a left join from the table a row stands for,
// so the embedded engine (no right join) and the server give the same
// rows: a line whose order is gone, an order whose customer is gone, all
// still appear with empty joined columns.
//
// customer view: every customer with its staff member's staID, staName and
// hierarchy codes (LeaderCode, AllLeaderCode, AllLeaderVsSelfCode — the
// staff record's, not the customer's copies).
QString customerView();
// order view: every sales order with its customer's columns and its staff
// member's staID, staName and hierarchy codes.
QString orderView();
// sales detail view: every sales line with proName, proCosts, supName,
// jine (quantity × price), ChengBen (quantity × cost), its order's salDate
// and salYn, cusID, cusName, cus_staID, staID, staName and the hierarchy codes.
QString salesDetailView();
// sales payment view: every sales payment with cus_staID, staID and the
// hierarchy codes.
QString salesPaymentView();
// purchase detail view: every purchase line with proName, proCosts, jine,
// purDate, supID and supName.
QString purchaseDetailView();
// purchase order view: every purchase order with supName and supNameAbbreviation.
QString purchaseOrderView();
// purchase payment view: every purchase payment with supID and supName.
QString purchasePaymentView();

// A period button: "本日", "本月", "本年", "所有".
enum class Period { Today, Month, Year, All };
// The period condition on a date-time column of a view (whole days; the
// server kind takes the client's `today`, the embedded kind the database's
// clock). "所有" gives no condition.
db::SqlCondition periodCondition(const db::Dialect& dialect, const QString& column, Period period, const QDate& today);

// The pair "受左列约束" / "仅限直属客户" as a staff condition for the staff
// member selected on the left.
enum class StaffScope {
    Visible, // neither box: the visibility condition only
    Subtree, // "受左列约束": the row's chain holds the member as a whole element
    Direct,  // both: the row's staff member is the member
};
StaffScope staffScope(bool restricted, bool directOnly);
// The pair's coupling: ticking "仅限直属客户" ticks "受左列约束"; unticking
// "受左列约束" unticks "仅限直属客户". Returns the pair after a change of one box.
struct ScopePair {
    bool restricted = false;
    bool directOnly = false;
};
ScopePair restrictedChanged(ScopePair pair, bool restricted);
ScopePair directOnlyChanged(ScopePair pair, bool directOnly);
// The staff condition on a view's rows (`alias`.cus_staID, the staff
// member the view joined): none for Visible.
db::SqlCondition staffCondition(const db::Dialect& dialect, StaffScope scope, const QString& staffCode,
                                const QString& alias = QStringLiteral("v"));

// A list over a view (aliased v) under the user's visibility (when
// `userScope` is given) and the conditions, keyed and ordered by v.ID.
db::ListStatement viewList(const db::Dialect& dialect, const QString& view, const QString& userScope,
                           const QList<db::SqlCondition>& conditions, const QString& key = QStringLiteral("ID"));

// The product list: products ordered by code, all of them or only those
// with a purchased or sold quantity after the last data refresh (an empty
// quantity counts as none).
db::ListStatement productList(bool includeIdle);
// The supplier list: every supplier.
db::ListStatement supplierList();

// The statistics range of sales ("纳入统计", salYn on the view `alias`):
// "已纳入" is the dialect's stored yes; "已剔除" is no, an empty flag
// included; "所有" gives no condition.
enum class SalesRange { Included, Excluded, All };
db::SqlCondition salesRangeCondition(const db::Dialect& dialect, SalesRange range,
                                     const QString& alias = QStringLiteral("v"));

// `column` = value.
db::SqlCondition equalTo(const QString& column, const QVariant& value);
// The product searches of a goods page: a name beginning with `text`, or
// no name for an empty text; a product code, or none for an empty code.
db::SqlCondition productNameSearch(const db::Dialect& dialect, const QString& column, const QString& text);
db::SqlCondition productCodeSearch(const QString& column, const QString& code);

// The five inputs of the profit overview, each one aggregate statement
// with the columns receivable, received, cost, logistics and other (null
// when nothing was summed): over all data (every sales line, payment and
// order), or over the sales detail view's lines that satisfy `conditions`
// (received, logistics and other as apportioned to each line).
db::BoundSql overallProfitSums(const db::Dialect& dialect);
db::BoundSql salesProfitSums(const db::Dialect& dialect, const QList<db::SqlCondition>& conditions);

// The distinct product names of the purchase detail view, in code-point order.
QString purchaseProductNamesSql(const db::Dialect& dialect);

} // namespace kx::browse
