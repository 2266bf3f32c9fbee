#pragma once

#include "db/Connection.h"
#include "orders/ReceiptsRefresh.h"

namespace kx::bench {

// The receipts and payables refreshes and the cost apportionment walked the old way, order
// by order with one statement per order and step, each statement committing
// on its own. They are what the set-based routines in orders/ must match
// value for value, and what those are measured against.
// Two mends over the plain walk, shared with the set-based routines: the
// sums are rounded half away from zero into the two decimals of their
// columns, each share into the four decimals of a money column; a null
// quantity or price counts 0, where the plain product would write null.
// The payables refresh is the receipts refresh on the purchase tables:
// refreshOrderTotalsRowByRow(connection, orders::PurchaseTotals).
void refreshOrderTotalsRowByRow(db::Connection& connection, const orders::OrderTotalsTables& tables);
void refreshReceiptsRowByRow(db::Connection& connection);
void refreshPayablesRowByRow(db::Connection& connection);
void apportionCostsRowByRow(db::Connection& connection);

} // namespace kx::bench
