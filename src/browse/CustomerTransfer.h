#pragma once

#include "db/Connection.h"
#include "db/ListStatement.h"

#include <QStringList>

#include <functional>

namespace kx::browse {

// What the move of one customer came to.
enum class TransferOutcome {
    Moved,
    LeftUnsettled, // it owes money and unsettled customers were not included
    NotFound,
};

// Moves one customer (by cusID) to the staff member `target`: only
// cus_staID changes. A customer with an outstanding amount (cusShangQian
// not zero; null counts zero) stays unless `includeUnsettled`.
TransferOutcome transferCustomer(db::Connection& c, const QString& customer, const QString& target,
                                 bool includeUnsettled);

// Moves every customer of the list by the same rule in one transaction: a
// failure moves none of them. `progress` hears (done, total) after each.
// Returns how many moved.
int transferCustomers(db::Connection& c, const QStringList& customers, const QString& target, bool includeUnsettled,
                      const std::function<void(int done, int total)>& progress = {});

// The cusID of every row of a customer list statement (over the customer
// view, aliased v), in its order.
QStringList customersOf(db::Connection& c, const db::ListStatement& list);

} // namespace kx::browse
