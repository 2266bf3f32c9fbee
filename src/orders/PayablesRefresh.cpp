/*
 * Runs the shared order totals refresh with the purchase tables, passing connection and progress
 * through.
 */
#include "orders/PayablesRefresh.h"

namespace kx::orders {

void refreshPayables(db::Connection& connection, const RefreshProgress& progress)
{
    refreshOrderTotals(connection, PurchaseTotals, progress);
}

} // namespace kx::orders
