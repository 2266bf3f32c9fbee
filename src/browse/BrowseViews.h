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

} // namespace kx::browse
