#pragma once

#include "db/Connection.h"

#include <functional>
#include <stdexcept>

namespace kx::orders {

// Receives rising percentages, finally 100 once the work is committed;
// returning false before that asks the routine to stop. A stopped routine
// rolls back and raises RefreshCancelled: nothing of it is kept.
using RefreshProgress = std::function<bool(int percent)>;

// Each routine below runs in a writing transaction of its own; called inside
// a transaction of the caller it becomes a savepoint of that one, so the
// caller's commit or rollback decides, and the final 100 then only says the
// step is over.

struct RefreshCancelled : std::runtime_error {
    RefreshCancelled() : std::runtime_error("refresh cancelled") {}
};

// Where one kind of order keeps its three money totals and the lines and
// payments they are summed from. Only the two tables below exist; every
// name in them is the program's own and goes into SQL as it stands.
struct OrderTotalsTables {
    const char* orders;       // the order table, keyed by ID
    const char* code;         // the order's code, which lines and payments name
    const char* due;          // Σ quantity × price of the lines
    const char* paid;         // Σ money of the payments
    const char* outstanding;  // due − paid
    const char* lines;
    const char* lineOrder;
    const char* quantity;
    const char* price;
    const char* payments;
    const char* paymentOrder;
    const char* money;
};

extern const OrderTotalsTables SalesTotals;
extern const OrderTotalsTables PurchaseTotals;

// Recomputes the three totals of every order of `tables` as described at
// refreshReceipts(), which is this for SalesTotals.
void refreshOrderTotals(db::Connection& connection, const OrderTotalsTables& tables,
                        const RefreshProgress& progress = {});

// A line's amount as SQL; a null quantity or price counts 0. Shared with
// the row-by-row check so both multiply the same way.
QString lineAmountSql(const OrderTotalsTables& tables);

// The receipts refresh behind "刷新收款": for every sales order
//   salYingShou  := Σ sodSalesNumber × sodSalesPrice of its lines,
//   salYiShou    := Σ sopMoney of its receipts,
//   salShangQian := salYingShou − salYiShou,
// a missing or null operand counting 0, each rounded half away from zero to
// the columns' two decimals. One writing transaction of a few set-based
// statements; raises db::DbError when a statement fails (nothing is kept).
// Both routines write only the rows whose stored values differ from the
// new ones (a null differs from every value): a second run writes nothing.
void refreshReceipts(db::Connection& connection, const RefreshProgress& progress = {});

// The cost apportionment that follows it: each line's share of its order's
// freight, other charges and received amount, in proportion to the line's
// sales amount:
//   sodCostsApportionmentWL  := amount × salLogisticsCost / salYingShou,
//   sodCostsApportionmentQT  := amount × salOtherCharges  / salYingShou,
//   sodCostsApportionmentYSK := amount × salYiShou        / salYingShou,
// amount = sodSalesNumber × sodSalesPrice. The factors are floating point
// (numerator / receivable), 0 when the receivable is 0 or the line has no
// order; null operands count 0. Each share is rounded half away from zero
// to four decimals. Reads what refreshReceipts() wrote.
void apportionCosts(db::Connection& connection, const RefreshProgress& progress = {});

// A sales line's amount: lineAmountSql(SalesTotals).
QString lineAmountSql();

} // namespace kx::orders
