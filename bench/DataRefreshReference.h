#pragma once

#include "db/Connection.h"
#include "orders/DataRefresh.h"

namespace kx::bench {

// The data refresh walked the old way: every step reads its driving table
// once and runs one query and one update per row, each statement on its
// own. It is what orders::runDataRefresh must match value for value. It
// keeps the mends the set-based routines make: sums rounded half away from
// zero to their columns' decimals, null operands counting 0, customer
// chains cut to the 200 characters of their columns like the staff ones.
// Answers Done, InvalidLevels or TooFewLevels (with every chain null).
orders::DataRefreshOutcome refreshDataRowByRow(db::Connection& connection, const orders::DataRefreshRequest& request);

// The steps on their own.
bool refreshHierarchyRowByRow(db::Connection& connection, int maxLevels);
void refreshCustomerTotalsRowByRow(db::Connection& connection);
void refreshStaffTotalsRowByRow(db::Connection& connection);
void refreshSupplierTotalsRowByRow(db::Connection& connection);
void refreshProductFiguresRowByRow(db::Connection& connection);

} // namespace kx::bench
