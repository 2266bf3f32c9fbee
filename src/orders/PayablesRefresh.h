#pragma once

#include "orders/ReceiptsRefresh.h"

namespace kx::orders {

// The payables refresh behind "刷新付款": for every purchase order
//   purYingShou  := Σ podPurchaseNumber × podPurchasePrice of its lines,
//   purYiShou    := Σ popMoney of its payments,
//   purShangQian := purYingShou − purYiShou,
// a missing or null operand counting 0, each rounded half away from zero to
// the columns' two decimals. One writing transaction that writes only the
// rows whose values change; progress, cancelling and errors as for
// refreshReceipts(), of which it is the purchase side.
void refreshPayables(db::Connection& connection, const RefreshProgress& progress = {});

} // namespace kx::orders
